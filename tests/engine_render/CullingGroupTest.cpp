/*
 * Moves a camera over sets of bounding spheres, runs frames and checks what a CullingGroup reports
 * about them. Each frame may send events through onStateChanged, which the fixture collects and
 * Take() hands over, while IsVisible and GetDistance give the current state. Some tests read the
 * renderer's spheresTested count instead, to check how much work a frame did. The order is the
 * same throughout: set the spheres, run a frame, then look at the results.
 */
#include "RenderFixture.hpp"
#include "engine/render/CullingGroup.hpp"

#include <algorithm>
#include <cmath>

using namespace engine;
using render_test::RenderFixture;

namespace {

class CullingGroupTest : public RenderFixture {
protected:
    void SetUp() override {
        group = std::make_unique<CullingGroup>();
        // The group judges visibility by this camera's view, the one MoveCamera moves in the
        // tests.
        group->SetTargetCamera(camera);
        group->onStateChanged = [this](const CullingGroupEvent& e) { events.push_back(e); };
    }
    // Returns the events since the previous call and empties the list. A test that runs several
    // frames must call it after each one, or older events are counted with the new.
    std::vector<CullingGroupEvent> Take() {
        auto v = events;
        events.clear();
        return v;
    }
    std::unique_ptr<CullingGroup> group;
    std::vector<CullingGroupEvent> events;
};

TEST_F(CullingGroupTest, ReportsOnlyChanges) {
    // View: x ±8.889, y ±5.
    BoundingSphere spheres[3] = {{{0.f, 0.f, 0.f}, 1.f}, {{20.f, 0.f, 0.f}, 1.f}, {{-9.5f, 0.f, 0.f}, 1.f}};
    // The third sphere's centre lies left of the edge at -8.889, but its radius carries it to -9.5
    // + 1 = -8.5, inside the view.
    group->SetBoundingSpheres(spheres, 3);
    rt.RunFrame();
    auto ev = Take();
    ASSERT_EQ(ev.size(), 2u) << "the first test reports the visible spheres";
    EXPECT_EQ(ev[0].index, 0);
    EXPECT_TRUE(ev[0].hasBecomeVisible);
    EXPECT_FALSE(ev[0].wasVisible);
    EXPECT_EQ(ev[1].index, 2) << "a sphere overlapping the edge by its radius counts";
    EXPECT_TRUE(group->IsVisible(0));
    EXPECT_FALSE(group->IsVisible(1));

    rt.RunFrame();
    EXPECT_TRUE(Take().empty());

    MoveCamera(20.f, 0.f);
    rt.RunFrame();
    ev = Take();
    // The view now covers x 11.1 to 28.9: sphere 1 at 20 enters while spheres 0 and 2 leave, which
    // makes three changes.
    ASSERT_EQ(ev.size(), 3u);
    for (const auto& e : ev) {
        if (e.index == 1) EXPECT_TRUE(e.hasBecomeVisible);
        else EXPECT_TRUE(e.hasBecomeInvisible);
    }
}

TEST_F(CullingGroupTest, ZeroRadiusUsesTheCentreOnly) {
    struct Case {
        float x;
        bool visible;
    };
    const Case cases[] = {{8.88f, true}, {8.90f, false}, {0.f, true}, {-8.90f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        // A y of 4.99 is just inside the limit of 5, so x alone decides each case.
        BoundingSphere s{{c.x, 4.99f, 0.f}, 0.f};
        group->SetBoundingSpheres(&s, 1);
        rt.RunFrame();
        EXPECT_EQ(group->IsVisible(0), c.visible);
        // The second case is hidden right after a visible one and still expects no event. Setting
        // the spheres again therefore has to forget the old state instead of reporting a change
        // from it.
        EXPECT_EQ(Take().size(), c.visible ? 1u : 0u);
    }
}

TEST_F(CullingGroupTest, DistanceBandsChangeWithTheReferencePoint) {
    BoundingSphere s{{0.f, 0.f, 0.f}, 1.f};
    const float bands[] = {5.f, 10.f};
    group->SetBoundingSpheres(&s, 1);
    group->SetBoundingDistances(bands, 2);
    group->SetDistanceReferencePoint(Vec3{3.f, 0.f, 0.f});  // 2 from the surface: band 0
    rt.RunFrame();
    auto ev = Take();
    ASSERT_EQ(ev.size(), 1u);
    EXPECT_EQ(ev[0].currentDistance, 0);
    group->SetDistanceReferencePoint(Vec3{8.f, 0.f, 0.f});  // 7: band 1
    rt.RunFrame();
    ev = Take();
    ASSERT_EQ(ev.size(), 1u);
    EXPECT_TRUE(ev[0].isVisible && ev[0].wasVisible);
    EXPECT_EQ(ev[0].previousDistance, 0);
    EXPECT_EQ(ev[0].currentDistance, 1);
    // The surface is 30 - 1 = 29 away, past both limits, so the band equals the number of
    // distances, 2.
    group->SetDistanceReferencePoint(Vec3{30.f, 0.f, 0.f});
    rt.RunFrame();
    ev = Take();
    ASSERT_EQ(ev.size(), 1u);
    EXPECT_EQ(ev[0].currentDistance, 2) << "beyond the last distance";
    EXPECT_EQ(group->GetDistance(0), 2);
}

TEST_F(CullingGroupTest, DisposedGroupIsSilentAndCallbackMayDisableObjects) {
    auto* member = GameObject::Create("member");
    BoundingSphere s{{0.f, 0.f, 0.f}, 2.f};
    group->SetBoundingSpheres(&s, 1);
    // Replaces the fixture's collector, so events stays empty in this test and the object's active
    // flag is the evidence.
    group->onStateChanged = [&](const CullingGroupEvent& e) { member->SetActive(e.isVisible); };
    member->SetActive(false);
    rt.RunFrame();
    EXPECT_TRUE(member->activeSelf());
    MoveCamera(100.f, 0.f);
    rt.RunFrame();
    EXPECT_FALSE(member->activeSelf());
    group->Dispose();
    // Back at the origin the sphere is in view again, so a group still working would reactivate
    // the object.
    MoveCamera(0.f, 0.f);
    rt.RunFrame();
    EXPECT_FALSE(member->activeSelf()) << "a disposed group reports nothing";
}

TEST_F(CullingGroupTest, UnchangedViewTestsNoSpheres) {
    std::vector<BoundingSphere> spheres(500);
    for (int i = 0; i < 500; ++i) spheres[size_t(i)] = {{float(i) - 250.f, 0.f, 0.f}, 0.5f};
    group->SetBoundingSpheres(spheres.data(), 500);
    rt.RunFrame();
    EXPECT_EQ(render.lastStats().spheresTested, 500);
    rt.RunFrame();
    EXPECT_EQ(render.lastStats().spheresTested, 0);
    int visible = 0;
    for (int i = 0; i < 500; ++i) visible += group->IsVisible(i);
    // Centres are one unit apart with radius 0.5. The one at 9 reaches in to 8.5 and counts; the
    // one at 10 stops at 9.5 and does not.
    EXPECT_EQ(visible, 19) << "spheres at -9..9 overlap the ±8.889 view";
}

TEST_F(CullingGroupTest, GridMatchesBruteForceUnderAMovingZoomingCamera) {
    // Spheres of many sizes (some larger than the view); the camera walks,
    // zooms out far and back. After each frame every sphere's state is the
    // brute-force answer, and each change was reported exactly once.
    uint32_t rng = 11;
    auto rnd = [&] {
        rng = rng * 1664525u + 1013904223u;
        // Dropping the low 8 bits leaves 24, and dividing by 2^24 gives a value from 0 up to but
        // not including 1. The fixed seed repeats the same spheres on every run.
        return (rng >> 8) / 16777216.f;
    };
    std::vector<BoundingSphere> spheres(2000);
    for (auto& s : spheres) s = {{rnd() * 400.f - 200.f, rnd() * 120.f - 60.f, 0.f}, rnd() < 0.02f ? 40.f : rnd() * 2.f};
    group->SetBoundingSpheres(spheres.data(), int(spheres.size()));
    EXPECT_FALSE(group->tested());
    std::vector<bool> was(spheres.size(), false);
    for (int frame = 0; frame < 150; ++frame) {
        SCOPED_TRACE(frame);
        MoveCamera(std::sin(frame * 0.05f) * 150.f, std::cos(frame * 0.04f) * 40.f);
        // Frame 40 alone widens the view over the whole field, and frame 41 shrinks it back, so
        // almost every sphere changes state twice in a row.
        camera->SetOrthographicSize(frame == 40 ? 1000.f : 5.f + 2.f * std::sin(frame * 0.1f));
        rt.RunFrame();
        EXPECT_TRUE(group->tested());
        std::vector<int> changes(spheres.size(), 0);
        for (const auto& e : Take()) changes[size_t(e.index)]++;
        Rect v = camera->ViewRect();
        for (size_t i = 0; i < spheres.size(); ++i) {
            const BoundingSphere& s = spheres[i];
            // Clamping the centre to the view gives the view's nearest point, and the distance to
            // it decides the overlap.
            float nx = std::clamp(s.position.x, v.xMin(), v.xMax()), ny = std::clamp(s.position.y, v.yMin(), v.yMax());
            float dx = s.position.x - nx, dy = s.position.y - ny;
            // The comparison is strict, so a sphere just touching the edge is out. A zero radius
            // needs its own branch, since 0 < 0 would reject even a centre inside the view.
            bool in = s.radius > 0.f ? dx * dx + dy * dy < s.radius * s.radius : (dx == 0.f && dy == 0.f);
            ASSERT_EQ(group->IsVisible(int(i)), in) << "sphere " << i;
            EXPECT_EQ(changes[i], in != was[i] ? 1 : 0) << "sphere " << i;
            was[i] = in;
        }
    }
}

TEST_F(CullingGroupTest, ASmallCameraStepTestsOnlySpheresNearTheEdge) {
    std::vector<BoundingSphere> spheres(10000);
    // A grid of 500 columns and 20 rows, 2 units apart: x runs from -500 to 498 and y from -20 to
    // 18. Index 500 starts the second row.
    for (int i = 0; i < 10000; ++i) spheres[size_t(i)] = {{float(i % 500) * 2.f - 500.f, float(i / 500) * 2.f - 20.f, 0.f}, 0.5f};
    group->SetBoundingSpheres(spheres.data(), 10000);
    rt.RunFrame();
    EXPECT_EQ(render.lastStats().spheresTested, 10000) << "the first test sees them all";
    MoveCamera(0.3f, 0.f);
    rt.RunFrame();
    EXPECT_GT(render.lastStats().spheresTested, 0);
    EXPECT_LT(render.lastStats().spheresTested, 400) << "a step costs the view's edge, not the level";
}

}  // namespace
