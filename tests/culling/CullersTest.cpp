// The polling cullers and the particle culler.
#include <cmath>

#include "CullingFixture.hpp"
#include "culling/CustomParticleCulling.hpp"
#include "culling/SimpleAnimator.hpp"
#include "culling/StaticBGCulling.hpp"
#include "culling/StaticGFXAnimatorCulling.hpp"
#include "culling/StaticGFXSimpleAnimatorCulling.hpp"
#include "culling/TilemapCuller.hpp"
#include "engine/physics/Collider2D.hpp"
#include "engine/render/Animator.hpp"
#include "engine/render/ParticleSystem.hpp"
#include "engine/routine/RoutineScheduler.hpp"

namespace culling_test {
namespace {

using engine::Vec3;

// The culling switches are static members shared by all tests in the process, so the destructor
// sets them back to true; otherwise a test that clears one would leave the cullers of later tests
// switched off.
class CullersTest : public CullingFixture {
protected:
    ~CullersTest() override {
        StaticBGCulling::cull = true;
        StaticGFXAnimatorCulling::cull = true;
        StaticGFXSimpleAnimatorCulling::cull = true;
    }
    // Puts the culler on an object of its own and runs one frame, so its first-frame work is over
    // before the test fills its lists. Since the component is disabled by then, the test drives it
    // through StartCulling, Pass or Check. The frame also runs for everything created earlier.
    template <class T>
    T* Culler(const std::string& name) {
        auto* c = engine::GameObject::Create(name)->AddComponent<T>();
        rt.RunFrame();
        EXPECT_FALSE(c->enabled()) << "a polling culler switches itself off at its first frame";
        return c;
    }
    SimpleAnimator* Animated(const std::string& name, Vec3 at) {
        engine::GameObject* go = Sprite(name, at);
        auto* a = go->AddComponent<SimpleAnimator>();
        a->animations.push_back({"Idle", {}, {engine::Sprite::Find("f0"), engine::Sprite::Find("f1")}, 5.f, true});
        return a;
    }
    void RunSeconds(float s) {
        // Counts frames at 60 per second and adds one so that the last one lies past the time
        // asked for: 2.5 s gives 150 + 1 = 151 frames, 0.5 s gives 31.
        for (int i = 0; i < int(std::ceil(s * 60.f)) + 1; ++i) rt.RunFrame();
    }
};

TEST_F(CullersTest, TwoCullersOfOneClassStopIndependently) {
    engine::GameObject* farA = Sprite("FarA", {100, 0, 0});
    engine::GameObject* farB = Sprite("FarB", {-100, 0, 0});
    auto* a = Culler<StaticBGCulling>("CullerA");
    auto* b = Culler<StaticBGCulling>("CullerB");
    a->cullableObjs.emplace_back(farA);
    b->cullableObjs.emplace_back(farB);
    a->StartCulling();
    b->StartCulling();
    RunSeconds(2.5f);
    // These are asserts because the rest of the test means nothing unless both objects were
    // switched off first.
    ASSERT_FALSE(farA->activeSelf());
    ASSERT_FALSE(farB->activeSelf());
    a->StopCulling();
    EXPECT_FALSE(a->culling());
    EXPECT_TRUE(farA->activeSelf()) << "a stopped culler gives back what it switched off";
    EXPECT_TRUE(b->culling()) << "the other culler of the class runs on";
    // The culling() flag alone would not prove that B's routine still works, so its object is
    // switched on by hand and has to go off again within 31 frames. FarA is listed with the
    // stopped culler only, so it must stay on.
    farB->SetActive(true);  // as if the player came near: B switches it off again
    RunSeconds(0.5f);
    EXPECT_FALSE(farB->activeSelf());
    EXPECT_TRUE(farA->activeSelf());
}

TEST_F(CullersTest, RoutinesEndWhenTheLevelChangesAndWithTheirObject) {
    engine::GameObject* far = Sprite("Far", {0, 100, 0});
    auto* a = Culler<StaticGFXAnimatorCulling>("Culler");
    auto* anim = far->AddComponent<engine::Animator>();
    a->animators.emplace_back(anim);
    a->StartCulling();
    EXPECT_FALSE(anim->enabled()) << "the first pass runs at once";
    LevelManager::OnWillChangeLevel.Raise();
    EXPECT_FALSE(a->culling());
    EXPECT_TRUE(anim->enabled());
    // The baseline is taken after the level change has ended the first routine. Other routines may
    // be running, so the test compares with this count and not with zero: one more after the
    // restart, the same again once the culler is destroyed.
    const int before = engine::RoutineScheduler::Get().runningCount();
    a->StartCulling();
    EXPECT_TRUE(a->culling());
    EXPECT_EQ(engine::RoutineScheduler::Get().runningCount(), before + 1);
    engine::Destroy(a->gameObject());
    RunSeconds(0.5f);
    EXPECT_EQ(engine::RoutineScheduler::Get().runningCount(), before) << "no routine outlives its culler";
}

// Calls Pass with a player position directly, without a routine or any waiting. The limit is
// exclusive and works on both sides: 39.99 stays on, while 40 and -40 go off.
TEST_F(CullersTest, BackgroundObjectsWithinFortyUnitsOfThePlayer) {
    auto* c = Culler<StaticBGCulling>("Culler");
    struct Row {
        float x;
        bool active;
    } rows[] = {{0.f, true}, {39.99f, true}, {40.f, false}, {-40.f, false}, {100.f, false}};
    // The rows must go in first: the check below uses the row number as the index into
    // cullableObjs, so these take 0 to 4 and the two special entries follow.
    for (const Row& r : rows) c->cullableObjs.emplace_back(Sprite("Bg", {r.x, 0, 0}));
    engine::GameObject* keptOff = Sprite("KeptOff", {1, 0, 0});
    keptOff->SetActive(false);  // the game keeps it off
    c->cullableObjs.emplace_back(keptOff);
    // An empty entry must be passed over without stopping or crashing the pass.
    c->cullableObjs.emplace_back(nullptr);  // gone
    c->Pass({0, 0, 0});
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].x);
        EXPECT_EQ(c->cullableObjs[i].Get()->activeSelf(), rows[i].active);
    }
    EXPECT_FALSE(keptOff->activeSelf()) << "near, but not culling's to switch on";
    // Walks the player away and back. At 200 every listed object is out of range, including the
    // one at x = 1 that was already off. On the return the culler may switch on only what it
    // switched off itself, so object 0 comes back and KeptOff does not.
    c->Pass({200, 0, 0});
    c->Pass({0, 0, 0});
    EXPECT_FALSE(keptOff->activeSelf());
    EXPECT_TRUE(c->cullableObjs[0].Get()->activeSelf());
}

// Check is called pair by pair with a given player position, so Optimize has to build
// animCollPairs first. Pairs keep the order of animators, which lets the row number serve as the
// pair index. The limit is exclusive: 6.99 runs, 7 and -7 do not. The last row, near again, shows
// that a culled pair does not affect the ones after it.
TEST_F(CullersTest, TheSevenUnitRuleSwitchesTheAnimatorOnly) {
    auto* c = Culler<StaticGFXSimpleAnimatorCulling>("Culler");
    struct Row {
        float x;
        bool runs;
    } rows[] = {{0.f, true}, {6.99f, true}, {7.f, false}, {-7.f, false}, {0.f, true}};
    for (const Row& r : rows) c->animators.emplace_back(Animated("Deco", {r.x, 0, 0}));
    c->Optimize();
    for (size_t i = 0; i < std::size(rows); ++i) c->Check(i, {0, 0, 0});
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].x);
        EXPECT_EQ(c->animCollPairs[i].animator.Get()->enabled(), rows[i].runs);
        EXPECT_TRUE(c->animCollPairs[i].renderer.Get()->enabled()) << "what can be seen never vanishes";
    }
}

// Fixes how the work is spread: pair 0 at once, then up to 50 pairs a frame. That gives 1, 51, 101
// and finally 120 pairs checked, the last stage taking the remaining 19.
TEST_F(CullersTest, APassOf120PairsTakesFourFramesAndTheNextStartsOnTheFifth) {
    auto* c = Culler<StaticGFXSimpleAnimatorCulling>("Culler");
    // In view (not culled by their own visibility), beyond 7 units of the player.
    for (int i = 0; i < 120; ++i) c->animators.emplace_back(Animated("Deco", {7.5f, -3.f + i * 0.05f, 0}));
    rt.RunFrame();
    auto offCount = [&] {
        int n = 0;
        for (auto& p : c->animCollPairs) n += !p.animator.Get()->enabled();
        return n;
    };
    auto firstOn = [&] { return c->animCollPairs[0].animator.Get()->enabled(); };
    c->StartCulling();  // the first stage checks pair 0
    const int expected[] = {1, 51, 101, 120};
    for (int frame = 0; frame < 3; ++frame) {
        SCOPED_TRACE(frame);
        EXPECT_EQ(offCount(), expected[frame]);
        rt.RunFrame();
    }
    EXPECT_EQ(offCount(), expected[3]) << "the fourth frame ends the pass";
    // The player now stands on pair 0, and the farthest pair is 119 × 0.05 = 5.95 units away, so
    // the new pass will switch on all of them in the end. Its first stage reaches pair 0 only,
    // hence 119 still off after one frame. Moving the player changes nothing until that frame
    // runs.
    player->transform().SetPosition({7.5f, -3.f, 0.f});  // the next pass sees the player here
    EXPECT_FALSE(firstOn());
    rt.RunFrame();  // fifth frame: the next pass begins with pair 0
    EXPECT_TRUE(firstOn());
    EXPECT_EQ(offCount(), 119);
}

TEST_F(CullersTest, APassOverNoPairsStillYields) {
    auto* c = Culler<StaticGFXSimpleAnimatorCulling>("Culler");
    c->StartCulling();  // would never return if an empty pass did not wait
    rt.RunFrame();
    EXPECT_TRUE(c->culling());
}

// The decorations stand 20 to 22 units away, so all must be off before the switch is cleared.
// Nothing tells the culler about the change; its running routine has to notice the flag, and two
// frames are allowed for that.
TEST_F(CullersTest, TurningCullingOffTurnsEverythingBackOn) {
    auto* c = Culler<StaticGFXSimpleAnimatorCulling>("Culler");
    for (int i = 0; i < 3; ++i) c->animators.emplace_back(Animated("Deco", {20.f + i, 0, 0}));
    c->StartCulling();
    for (int i = 0; i < 3; ++i) rt.RunFrame();
    for (auto& p : c->animCollPairs) ASSERT_FALSE(p.animator.Get()->enabled());
    StaticGFXSimpleAnimatorCulling::cull = false;
    rt.RunFrame();
    rt.RunFrame();
    for (auto& p : c->animCollPairs) EXPECT_TRUE(p.animator.Get()->enabled());
}

TEST_F(CullersTest, LargeAndStraddlingObjectsStayOn) {
    // The view at size 5 is 17.8 × 10 around the origin; bounds widened as
    // each culler does.
    const engine::Bounds view({0, 0, 0}, {17.78f, 10.f, 0.f});
    // Testing corners alone would miss the first two rows, whose corners all lie outside a view
    // they cover or cross. The margin depends on the object's size: the one starting at x = 10.0,
    // about 1.1 beyond the edge at 8.89, is not near, yet the 21-unit one starting at y = 7.5, 2.5
    // above the top edge, is.
    struct Row {
        const char* name;
        engine::Bounds obj;
        bool near;
    } rows[] = {
        {"larger than the view, all corners outside", engine::Bounds({0, 0, 0}, {60, 40, 0}), true},
        {"wider than the view, corners outside", engine::Bounds({0, 0, 0}, {30, 2, 0}), true},
        {"straddling the right edge", engine::Bounds({9.5f, 0, 0}, {2, 2, 0}), true},
        {"inside", engine::Bounds({1, 1, 0}, {1, 1, 0}), true},
        {"just outside", engine::Bounds({10.5f, 0, 0}, {1, 1, 0}), false},
        {"large, within the extra margin", engine::Bounds({0, 18, 0}, {21, 21, 0}), true},
        {"far away", engine::Bounds({100, 0, 0}, {5, 5, 0}), false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(PollingCuller::IsNearCameraBounds(r.obj, view), r.near);
    }
    // A tile block bigger than the view, centred on it, stays active.
    auto* t = Culler<TilemapCuller>("Tiles");
    engine::GameObject* block = engine::GameObject::Create("Block");
    auto* box = block->AddComponent<engine::BoxCollider2D>();
    // Spans -100 to 100 on both axes, so no corner is in view. The results are read straight after
    // StartCulling, which means the first pass must run within that call.
    box->size = {200.f, 200.f};
    engine::GameObject* far = engine::GameObject::Create("FarBlock");
    far->transform().SetPosition({300, 0, 0});
    auto* farBox = far->AddComponent<engine::BoxCollider2D>();
    rt.RunFrame();
    t->_colliders.emplace_back(box);
    t->_colliders.emplace_back(farBox);
    t->StartCulling();
    EXPECT_TRUE(block->activeSelf());
    EXPECT_FALSE(far->activeSelf());
}

class ParticleCullingTest : public CullersTest {
protected:
    // Play comes before the culler is added, so the culler meets an effect that is already
    // running. The settings are a copy, and changes to it count only once SetSettings hands them
    // back.
    engine::ParticleSystem* Effect(Vec3 at, bool loop) {
        engine::GameObject* go = engine::GameObject::Create("Effect");
        go->transform().SetPosition(at);
        auto* p = go->AddComponent<engine::ParticleSystem>();
        engine::ParticleSettings s = p->settings();
        s.loop = loop;
        s.duration = 0.2f;
        p->SetSettings(s);
        p->Play();
        auto* c = go->AddComponent<CustomParticleCulling>();
        c->target = p;
        c->cullingRadius = 1.f;
        return p;
    }
};

// The effect loops, so it would not stop by itself and the pause must come from culling. With a
// half width of 8.9 the view at 0 is far from x = 60, and moving it to 60 centres it on the
// effect.
TEST_F(ParticleCullingTest, AnEffectStartingOffScreenIsPausedAndPlaysWhenSeen) {
    engine::ParticleSystem* p = Effect({60, 0, 0}, true);
    for (int i = 0; i < 3; ++i) rt.RunFrame();
    EXPECT_TRUE(p->isPaused());
    EXPECT_EQ(p->GetComponent<CustomParticleCulling>()->group()->targetCamera(), cam) << "the game camera";
    MoveView(60.f, 0.f);
    rt.RunFrame();
    EXPECT_TRUE(p->isPlaying());
    MoveView(0.f, 0.f);
    rt.RunFrame();
    EXPECT_TRUE(p->isPaused());
}

TEST_F(ParticleCullingTest, AFinishedOneShotIsNotRestartedAndBandsChangeNothing) {
    engine::ParticleSystem* p = Effect({0, 0, 0}, false);
    for (int i = 0; i < 60; ++i) rt.RunFrame();  // 1 s: the 0.2 s shot is over
    ASSERT_FALSE(p->isPlaying());
    auto* c = p->GetComponent<CustomParticleCulling>();
    // Moving the view away and back makes the effect leave and enter the view, the same change
    // that resumes a paused looping effect. Here it must not start the shot again.
    MoveView(60.f, 0.f);
    rt.RunFrame();
    MoveView(0.f, 0.f);
    rt.RunFrame();
    EXPECT_FALSE(p->isPlaying()) << "a finished one-shot stays finished";
    engine::CullingGroupEvent band;
    band.index = 0;
    // Equal flags mean that visibility did not change and only the distance band did. The effect
    // is started just before, so a handler that paused on band 1 would be caught.
    band.isVisible = band.wasVisible = true;
    band.currentDistance = 1;
    p->Play();
    c->OnStateChanged(band);
    EXPECT_TRUE(p->isPlaying()) << "a band change is not a visibility change";
}

// With dontDisableAnimator set, the animator stays enabled; culling stops its playback and hides
// the renderer instead. The player never moves here, only the view: at y = 62 it spans 57 to 67
// and takes in Far at 60, at y = 70 it spans 65 to 75 and takes in Held. The 0.35 s waits give the
// routine time for another pass.
TEST_F(CullersTest, KeepingTheAnimatorOnStopsAndStartsItsPlaybackOnly) {
    auto* c = Culler<StaticGFXAnimatorCulling>("Culler");
    c->dontDisableAnimator = true;
    engine::GameObject* far = Sprite("Far", {0, 60, 0});
    auto* anim = far->AddComponent<engine::Animator>();
    engine::GameObject* held = Sprite("Held", {0, 70, 0});
    auto* heldAnim = held->AddComponent<engine::Animator>();
    heldAnim->StopPlayback();  // the game holds this one still
    c->animators.emplace_back(anim);
    c->animators.emplace_back(heldAnim);
    c->StartCulling();
    EXPECT_TRUE(anim->enabled());
    EXPECT_FALSE(anim->isPlaying());
    EXPECT_FALSE(far->GetComponent<engine::SpriteRenderer>()->enabled());
    MoveView(0.f, 62.f);
    RunSeconds(0.35f);
    EXPECT_TRUE(anim->isPlaying());
    EXPECT_TRUE(far->GetComponent<engine::SpriteRenderer>()->enabled());
    MoveView(0.f, 70.f);
    RunSeconds(0.35f);
    EXPECT_FALSE(heldAnim->isPlaying()) << "near, but held still by the game";
}

}  // namespace
}  // namespace culling_test
