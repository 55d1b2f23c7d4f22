/*
 * Drives sprites and the main camera through whole frames and checks which renderers count as
 * visible and which notifications their probes receive. A test sets up or changes the scene, runs
 * a frame, then empties the probe's log with Take(), so the next check sees just the events that
 * came after it. Visibility is expected to follow the camera's position and zoom, the sprite's own
 * or its parent's position, its enabled and active state and its image. The larger tests recompute
 * the answer from bounds and view rectangle with a plain overlap test and compare it with the
 * renderer's flag and the render world's count.
 */
#include "RenderFixture.hpp"

using namespace engine;
using render_test::RenderFixture;
using render_test::VisibilityProbe;

namespace {

using V = std::vector<std::string>;

class VisibilityTest : public RenderFixture {};

TEST_F(VisibilityTest, CameraMoveReportsEnterAndLeave) {
    VisibilityProbe* near = nullptr;
    VisibilityProbe* far = nullptr;
    MakeSprite("near", {0.f, 0.f}, &near);
    MakeSprite("far", {30.f, 0.f}, &far);
    rt.RunFrame();
    EXPECT_EQ(near->Take(), V{"visible"});
    EXPECT_EQ(far->Take(), V{"invisible"}) << "a renderer first found out of view is told so once";

    rt.RunFrame();
    EXPECT_TRUE(far->Take().empty()) << "the initial state is told once only";

    rt.RunFrame();
    EXPECT_TRUE(near->Take().empty()) << "no change, no notification";
    EXPECT_EQ(render.lastStats().tested, 0) << "an unchanged frame tests nothing";

    // The view becomes about 21.1 to 38.9 in x, so the two sprites swap states within one frame.
    MoveCamera(30.f, 0.f);
    rt.RunFrame();
    EXPECT_EQ(near->Take(), V{"invisible"});
    EXPECT_EQ(far->Take(), V{"visible"});
}

TEST_F(VisibilityTest, ViewEdgeIsExact) {
    // View half width is 5 × 16/9 = 8.889; the 1-unit sprite reaches 0.5 to each side.
    struct Case {
        float x;
        bool visible;
    };
    // The limit is 8.889 + 0.5 = 9.389: at 9.38 the sprite still overlaps the view by 0.009, at
    // 9.40 it misses it by 0.011.
    const Case cases[] = {{9.38f, true}, {9.40f, false}, {-9.38f, true}, {-9.40f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE("x = " + std::to_string(c.x));
        auto* sr = MakeSprite("s", {c.x, 0.f});
        rt.RunFrame();
        EXPECT_EQ(sr->isVisible(), c.visible);
        Destroy(sr->gameObject());
        // Destroy takes effect at the end of a frame, so this one clears the sprite away before
        // the next case.
        rt.RunFrame();
    }
}

TEST_F(VisibilityTest, MovingObjectEntersAndLeaves) {
    VisibilityProbe* p = nullptr;
    auto* sr = MakeSprite("mover", {-20.f, 0.f}, &p);
    rt.RunFrame();
    EXPECT_EQ(p->Take(), V{"invisible"}) << "its initial state";
    sr->transform().SetPosition({0.f, 3.f, 0.f});
    rt.RunFrame();
    EXPECT_EQ(p->Take(), V{"visible"});
    // Only the sprite changed position since the last frame; the camera stood still.
    EXPECT_EQ(render.lastStats().moved, 1);
    sr->transform().SetPosition({0.f, 40.f, 0.f});
    rt.RunFrame();
    EXPECT_EQ(p->Take(), V{"invisible"});
}

TEST_F(VisibilityTest, ParentMoveCarriesChildRenderer) {
    auto* parent = GameObject::Create("parent");
    VisibilityProbe* p = nullptr;
    auto* child = MakeSprite("child", {0.f, 0.f}, &p);
    child->transform().SetParent(&parent->transform(), false);
    rt.RunFrame();
    EXPECT_EQ(p->Take(), V{"visible"});
    // The child's own local position is untouched; its world bounds move because the parent's do.
    parent->transform().SetPosition({50.f, 0.f, 0.f});
    rt.RunFrame();
    EXPECT_EQ(p->Take(), V{"invisible"});
}

TEST_F(VisibilityTest, NotificationReachesDisabledComponent) {
    VisibilityProbe* p = nullptr;
    MakeSprite("culled", {40.f, 0.f}, &p);
    // Only the probe is disabled here; the sprite renderer beside it stays enabled and is still
    // tested against the view.
    p->SetEnabled(false);  // a behaviour switched off while unseen
    rt.RunFrame();
    EXPECT_EQ(p->Take(), V{"invisible"}) << "the initial state reaches it too";
    MoveCamera(40.f, 0.f);
    rt.RunFrame();
    EXPECT_EQ(p->Take(), V{"visible"});
}

TEST_F(VisibilityTest, DisablingAVisibleRendererMakesItInvisible) {
    VisibilityProbe* p = nullptr;
    auto* sr = MakeSprite("s", {0.f, 0.f}, &p);
    rt.RunFrame();
    ASSERT_EQ(p->Take(), V{"visible"});
    sr->SetEnabled(false);
    // The flag drops inside SetEnabled, before a frame has run; the notification follows with the
    // next frame.
    EXPECT_FALSE(sr->isVisible());
    rt.RunFrame();
    EXPECT_EQ(p->Take(), V{"invisible"});
    sr->SetEnabled(true);
    rt.RunFrame();
    EXPECT_EQ(p->Take(), V{"visible"});
    sr->gameObject()->SetActive(false);
    rt.RunFrame();
    EXPECT_EQ(p->Take(), V{"invisible"});
}

TEST_F(VisibilityTest, SpriteChangeAndNoSpriteRetested) {
    VisibilityProbe* p = nullptr;
    auto* sr = MakeSprite("s", {0.f, 0.f}, &p);
    rt.RunFrame();
    ASSERT_EQ(p->Take(), V{"visible"});
    // The cast selects the overload taking a sprite pointer rather than the one called with a
    // name.
    sr->SetSprite(static_cast<const Sprite*>(nullptr));
    rt.RunFrame();
    EXPECT_EQ(p->Take(), V{"invisible"}) << "a renderer with nothing to draw is not visible";
    sr->SetSprite("unit");
    rt.RunFrame();
    EXPECT_EQ(p->Take(), V{"visible"});
}

TEST_F(VisibilityTest, NoMainCameraMeansNothingVisible) {
    VisibilityProbe* p = nullptr;
    MakeSprite("s", {0.f, 0.f}, &p);
    rt.RunFrame();
    ASSERT_EQ(p->Take(), V{"visible"});
    // The camera object stays active and tagged; disabling its Camera component is enough to leave
    // no view.
    camera->SetEnabled(false);
    rt.RunFrame();
    EXPECT_EQ(p->Take(), V{"invisible"});
}

TEST_F(VisibilityTest, ZoomOutShowsEverythingAndZoomInHidesAgain) {
    // The level start's warm-up: a huge view reports all, the normal one
    // switches off what is out of sight.
    std::vector<VisibilityProbe*> probes(20);
    // The vector already has its 20 entries, so the address of each slot is valid to hand out.
    // With these positions none starts in view: sprite 8 is nearest in x at -4, but its y is -12.
    for (int i = 0; i < 20; ++i) MakeSprite("s" + std::to_string(i), {i * 37.f - 300.f, i * 11.f - 100.f}, &probes[i]);
    rt.RunFrame();
    int visibleAtStart = 0;
    // Take() also removes the initial "invisible" events, so the count after zooming out holds
    // only what the zoom caused.
    for (auto* p : probes) visibleAtStart += p->Take() == V{"visible"};
    camera->SetOrthographicSize(1000.f);
    rt.RunFrame();
    int nowVisible = 0;
    for (auto* p : probes) nowVisible += !p->Take().empty();
    EXPECT_EQ(nowVisible, 20 - visibleAtStart);
    camera->SetOrthographicSize(5.f);
    rt.RunFrame();
    int hidden = 0;
    for (auto* p : probes) hidden += p->Take() == V{"invisible"};
    EXPECT_EQ(hidden, 20 - visibleAtStart);
    EXPECT_EQ(render.visibleCount(), size_t(visibleAtStart));
}

TEST_F(VisibilityTest, CameraMoveTestsOnlyRenderersNearTheEdge) {
    // 2,000 renderers spread over a wide strip; a small camera step must not
    // test them all.
    for (int i = 0; i < 2000; ++i) MakeSprite("s", {float(i % 400) * 3.f - 600.f, float(i / 400) * 2.f - 4.f});
    // The first frame places all the sprites; the statistics checked below belong to the frame
    // after the small step.
    rt.RunFrame();
    MoveCamera(0.3f, 0.f);
    rt.RunFrame();
    EXPECT_GT(render.lastStats().tested, 0);
    EXPECT_LT(render.lastStats().tested, 200);
    // The grid and a brute-force test agree.
    size_t expected = 0;
    // Columns at x = -9 to 9 in steps of 3, times 5 rows, overlap the view: 35 sprites, the same
    // before and after the step of 0.3.
    Rect v = camera->ViewRect();
    for (GameObject* go : rt.world().objects())
        if (auto* sr = go->GetComponent<SpriteRenderer>()) {
            Bounds b = sr->bounds();
            // Touching edges count as inside, so the comparisons include equality.
            bool in = b.min().x <= v.xMax() && b.max().x >= v.xMin() && b.min().y <= v.yMax() && b.max().y >= v.yMin();
            expected += in;
            EXPECT_EQ(sr->isVisible(), in) << go->transform().position().x;
        }
    EXPECT_EQ(render.visibleCount(), expected);
}

TEST_F(VisibilityTest, RandomWalkMatchesBruteForce) {
    // Camera and objects move about; after every frame the grid's answer is
    // the brute-force one, and notifications match the changes.
    std::vector<SpriteRenderer*> srs;
    std::vector<VisibilityProbe*> probes(300);
    uint32_t rng = 7;
    auto rnd = [&] {
        // Unsigned overflow wraps by definition and the seed is fixed, so each run repeats the
        // same walk. The upper 24 bits divided by 2^24 give a value from 0 to just below 1.
        rng = rng * 1664525u + 1013904223u;
        return (rng >> 8) / 16777216.f;
    };
    for (int i = 0; i < 300; ++i) srs.push_back(MakeSprite("s", {rnd() * 100.f - 50.f, rnd() * 60.f - 30.f}, &probes[i]));
    // Starting from false makes a sprite in view in frame 0 count as a change, which must report
    // "visible".
    std::vector<bool> was(300, false);
    for (int frame = 0; frame < 120; ++frame) {
        MoveCamera(std::sin(frame * 0.1f) * 30.f, std::cos(frame * 0.07f) * 15.f);
        // The size swings between 4 and 10, so the view's edges move by zoom as well as by travel.
        camera->SetOrthographicSize(4.f + 3.f * std::sin(frame * 0.05f) + 3.f);
        for (int k = 0; k < 10; ++k) {
            auto* sr = srs[size_t(rnd() * 299.f)];
            sr->transform().SetPosition({rnd() * 100.f - 50.f, rnd() * 60.f - 30.f, 0.f});
        }
        rt.RunFrame();
        Rect v = camera->ViewRect();
        for (size_t i = 0; i < srs.size(); ++i) {
            Bounds b = srs[i]->bounds();
            bool in = b.min().x <= v.xMax() && b.max().x >= v.xMin() && b.min().y <= v.yMax() && b.max().y >= v.yMin();
            ASSERT_EQ(srs[i]->isVisible(), in) << "frame " << frame << " renderer " << i;
            auto ev = probes[i]->Take();
            if (in != was[i]) EXPECT_EQ(ev, V{in ? "visible" : "invisible"});
            else if (frame == 0) EXPECT_EQ(ev, V{"invisible"}) << "never seen: told its initial state";
            else EXPECT_TRUE(ev.empty());
            was[i] = in;
        }
    }
}

TEST_F(VisibilityTest, DestroyedObjectGetsNoNotification) {
    VisibilityProbe* p = nullptr;
    auto* sr = MakeSprite("s", {0.f, 0.f}, &p);
    rt.RunFrame();
    p->Take();
    Destroy(sr->gameObject());
    rt.RunFrame();  // torn down at the end of this frame
    // Destroy leaves the object alive until a frame ends, so p is not read after this point.
    rt.RunFrame();  // nothing may reach the dead object
    EXPECT_EQ(render.rendererCount(), 0u);
}

}  // namespace
