// Self-culling and group culling of the level's cullables: what the
// start-up's zoom switches, what it must leave alone, and how a mover comes
// back.
#include <algorithm>
#include <cmath>

#include "CullingFixture.hpp"
#include "culling/CullingGroupManager.hpp"
#include "culling/EntityCuller.hpp"
#include "culling/HobCullingGroup.hpp"
#include "engine/render/Animator.hpp"
#include "objects/FireballTileId.hpp"
#include "objects/JumpBehaviour.hpp"
#include "objects/SineCombineBehaviour.hpp"

namespace culling_test {
namespace {

using engine::Vec3;

// Adds two things to the shared fixture: the level's start-up sequence, and the place where a sine
// mover belongs at the current play time.
class CullablesTest : public CullingFixture {
protected:
    // Movers and cullables have to exist before this call, since the tests look at what the
    // start-up does to them. It is over only when the game is no longer paused and CullingHack has
    // stopped running. A failed ASSERT in here leaves this helper and not the calling test.
    void StartUp() {
        gm->PauseGame(false, false, 1.f);
        LevelManager::LevelReady();
        ASSERT_LE(FramesUntil([this] { return !gm->paused && !CullingHack::Running(); }, 10), 10);
        rt.RunFrame();  // the manager applies its last changes
    }
    // The place depends on play time alone and not on the frames a mover has lived through, so it
    // also holds for one that was switched off for a while. With a period of 4, no offset and 1
    // second gone, the sine is 1 and the mover stands a full magnitude from its start. The period
    // offset is added before scaling, so it is in the unit of time.
    Vec3 Expected(const SineBehaviour& s) const {
        const float w = 6.2831855f / s.period;
        return s.startPos + s.direction * (s.magnitude * std::sin(w * ((gm->playTime - s.GetTime()) + s.periodOffset)));
    }
};

TEST_F(CullablesTest, TheZoomLeavesOffWhatTheGameKeepsOff) {
    // In view and far away: a fire tile not yet activated (its mover and an
    // animation state machine on the object), a bubble never activated, a
    // note whose float was stopped, and a running platform.
    struct Row {
        const char* name;
        Vec3 at;
        bool started;
        bool stop;
        bool enabledAfter;
    } rows[] = {
        {"IdleFireTileNear", {1, 0, 0}, false, false, false}, {"IdleFireTileFar", {60, 0, 0}, false, false, false},
        {"BubbleNear", {2, 1, 0}, false, false, false},        {"BubbleFar", {-70, 3, 0}, false, false, false},
        {"StoppedNoteNear", {-2, 0, 0}, true, true, true},     {"StoppedNoteFar", {80, 0, 0}, true, true, false},
        {"PlatformNear", {0, -2, 0}, true, false, true},       {"PlatformFar", {0, 90, 0}, true, false, false},
    };
    // Filled in the order of the rows, because the later loops pair both by index.
    std::vector<SineBehaviour*> movers;
    for (const Row& r : rows) {
        movers.push_back(Mover(r.name, r.at, r.started, true));
    }
    // Decorations whose behaviour the game has switched off, near and far.
    std::vector<Cullable*> keptOff;
    for (Vec3 at : {Vec3{3, 0, 0}, Vec3{70, 0, 0}}) {
        keptOff.push_back(Sprite("KeptOff", at)->AddComponent<Cullable>());
        keptOff.back()->SetEnabled(false);
    }
    // The notes are stopped after a first frame and before the start-up, so the start-up meets
    // movers that ran once and were then stopped by the game.
    rt.RunFrame();
    for (size_t i = 0; i < movers.size(); ++i)
        if (rows[i].stop) movers[i]->StopMovement();
    StartUp();
    // One of the two stands in view at x = 3. Being seen must not switch it on, because culling
    // was not what switched it off.
    for (Cullable* c : keptOff) EXPECT_FALSE(c->enabled()) << "seen at the zoom, still the game's to switch on";
    for (size_t i = 0; i < movers.size(); ++i) {
        SCOPED_TRACE(rows[i].name);
        SineBehaviour* s = movers[i];
        // A rough half size for the view. The rows keep well clear of it, with the far ones at
        // least 60 units away; PlatformFar is out by its y alone.
        const bool near = std::fabs(rows[i].at.x) < 8.f && std::fabs(rows[i].at.y) < 5.f;
        EXPECT_EQ(s->enabled(), rows[i].enabledAfter);
        // Being enabled and being registered are separate states: a stopped note in view is
        // enabled again but not registered. Of these rows only PlatformNear should be in the
        // registry.
        EXPECT_EQ(sines->IsRegistered(*s), rows[i].started && !rows[i].stop && near) << "only a running mover in view moves";
        EXPECT_EQ(s->started(), rows[i].started && !rows[i].stop);
        ASSERT_NE(s->animator(), nullptr);
        // The animator follows the view even where the mover stays off: IdleFireTileNear ends with
        // its component disabled and its animator running.
        EXPECT_EQ(s->animator()->enabled(), near) << "the animation is culling's to switch";
    }
}

TEST_F(CullablesTest, AMoverSwitchedOnByItsGroupIsInPlaceWithNoDeltaInTheSameFrame) {
    SineBehaviour* s = Mover("Platform", {40, 0, 0});
    auto* group = engine::GameObject::Create("Group")->AddComponent<SineCullingGroup>();
    // The sphere is placed on the mover, both 40 units from the origin, so they start out of view
    // together.
    group->transform().SetPosition({40, 0, 0});
    group->ActivationRadius = 2.f;
    group->Cullables.emplace_back(s);
    // The list is filled before this call, since the members present now are the ones that get
    // marked as managed.
    group->Awake();  // its creation: the members are taken over
    EXPECT_TRUE(s->ManagedByCullingGroup);
    auto* manager = engine::GameObject::Create("Manager")->AddComponent<CullingGroupManager>();
    manager->HobCullingGroups.emplace_back(group);
    ASSERT_LE(FramesUntil([&] { return manager->ready(); }, 5), 5);
    EXPECT_FALSE(s->enabled()) << "a group never seen is off after the first test";
    for (int i = 0; i < 30; ++i) rt.RunFrame();  // play time goes on
    // Play time jumps without a frame, so the mover's old position is stale when it returns. Only
    // a position computed anew from play time can match the expected one.
    gm->playTime += 0.37f;
    MoveView(40.f, 0.f);
    rt.RunFrame();  // the group's sphere comes into view in this frame's visibility phase
    ASSERT_TRUE(s->enabled());
    const Vec3 p = s->transform().position();
    EXPECT_NEAR(p.y, Expected(*s).y, 1e-4f) << "drawn where it belongs in the frame it came back";
    // The way from the stale position to the right one must not show up as movement, or whatever
    // rides on the mover would be carried along by the whole jump.
    EXPECT_FLOAT_EQ(s->deltaMovement.y, 0.f) << "coming back is no movement (a rider is not thrown)";
    rt.RunFrame();
    // The registration is checked after a second frame, the first one in which the mover takes a
    // normal step.
    EXPECT_TRUE(sines->IsRegistered(*s));
    EXPECT_LT(std::fabs(s->deltaMovement.y), 0.2f) << "then one frame's step";
}

TEST_F(CullablesTest, GroupMembersFollowTheSphereNotTheirOwnSprite) {
    // The member's sprite is far from the sphere: it moves while the sphere
    // is seen, stops when the sphere is not, whatever its sprite does.
    SineBehaviour* s = Mover("Member", {30, 0, 0});
    auto* group = engine::GameObject::Create("Group")->AddComponent<HobCullingGroup>();
    // The group's position is not set, so its sphere stays at the origin while the member's sprite
    // is at x = 30. Sprite and sphere are thus never in view together, and the result shows which
    // of them decides.
    group->ActivationRadius = 1.f;  // at the origin, in view
    group->Cullables.emplace_back(s);
    // Empty entries are legal in both lists; the members and groups next to them must still be
    // handled.
    group->Cullables.emplace_back(nullptr);  // a member that is gone
    group->Awake();
    auto* manager = engine::GameObject::Create("Manager")->AddComponent<CullingGroupManager>();
    manager->HobCullingGroups.emplace_back(group);
    manager->HobCullingGroups.emplace_back(nullptr);  // a group that is gone: skipped
    ASSERT_LE(FramesUntil([&] { return manager->ready(); }, 5), 5);
    EXPECT_TRUE(s->enabled()) << "its sprite is out of view, its sphere is not";
    MoveView(30.f, 0.f);
    rt.RunFrame();
    EXPECT_FALSE(s->enabled()) << "its sprite is in view, its sphere is not";
    // The statistics are those of the last frame, so a frame has to run after the destruction
    // before the sphere count is read.
    engine::Destroy(manager->gameObject());
    rt.RunFrame();
    EXPECT_EQ(render.lastStats().spheresTested, 0) << "the query went with the manager";
}

TEST_F(CullablesTest, ACombinedMoverTakenByAGroupPassesItOnToItsParts) {
    SineBehaviour* a = Mover("A", {0, 0, 0});
    SineBehaviour* b = Mover("B", {0, 0, 0});
    auto* combined = Sprite("Combined", {0, 0, 0})->AddComponent<SineCombineBehaviour>();
    // The parts are assigned before Awake, because the mark is handed on to them there. A part
    // without it would be culled by its own sprite while the whole follows the sphere.
    combined->sine1 = a;
    combined->sine2 = b;
    auto* group = engine::GameObject::Create("Group")->AddComponent<SineCombineCullingGroup>();
    group->Cullables.emplace_back(combined);
    group->Awake();
    EXPECT_TRUE(combined->ManagedByCullingGroup);
    EXPECT_TRUE(a->ManagedByCullingGroup);
    EXPECT_TRUE(b->ManagedByCullingGroup);
}

// The culled() mark says that culling itself did the switching off, which enabled() alone cannot
// tell. With no animator on the object, the switch must cope with a null one.
TEST_F(CullablesTest, ACullableWithoutAnimatorSwitchesOnlyItself) {
    auto* c = Sprite("Decoration", {50, 0, 0})->AddComponent<Cullable>();
    rt.RunFrame();
    EXPECT_FALSE(c->enabled());
    EXPECT_TRUE(c->culled());
    EXPECT_EQ(c->animator(), nullptr);
    MoveView(50.f, 0.f);
    rt.RunFrame();
    EXPECT_TRUE(c->enabled());
    EXPECT_FALSE(c->culled());
}

TEST_F(CullablesTest, WhatTheGameSwitchedOnWhileCulledIsTheGamesAgain) {
    auto* c = Sprite("Decoration", {50, 0, 0})->AddComponent<Cullable>();
    rt.RunFrame();
    ASSERT_TRUE(c->culled());
    c->SetEnabled(true);   // the game takes it over while unseen
    // The component is already on and belongs to the game again, so this call must not change it.
    c->ChangeState(true);  // seen: nothing more to do
    EXPECT_TRUE(c->enabled());
    c->SetEnabled(false);  // the game switches it off
    // The component is already off, so culling takes nothing and sets no mark. The next
    // ChangeState(true) then finds nothing to give back, and the component stays off.
    c->ChangeState(false);
    c->ChangeState(true);
    EXPECT_FALSE(c->enabled()) << "culling only turns on what it turned off";
}

TEST_F(CullablesTest, WhatTheGameSwitchesOffWhileCulledStaysOffWhenSeen) {
    // Culled off-screen, then switched off by the game (its component, or
    // the animation state machine culling also took), then brought into
    // view: the game's switch holds. What the game leaves alone comes back.
    struct Row {
        const char* name;
        bool byGroup;
        bool gameStopsComponent;
        bool gameStopsAnimator;
    } rows[] = {
        {"self-culled, component stopped", false, true, false},
        {"self-culled, animator stopped", false, false, true},
        {"self-culled, untouched", false, false, false},
        {"grouped, component stopped", true, true, false},
        {"grouped, animator stopped", true, false, true},
        {"grouped, untouched", true, false, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // The previous row left the view at x = 40, where the new object is about to appear.
        // Without this step it would start out seen and would not be culled.
        MoveView(0.f, 0.f);
        rt.RunFrame();
        const float x = 40.f;
        engine::GameObject* go = Sprite(r.name, {x, 0, 0});
        go->AddComponent<engine::Animator>();
        auto* c = go->AddComponent<Cullable>();
        CullingGroupManager* manager = nullptr;
        HobCullingGroup* group = nullptr;
        if (r.byGroup) {
            group = engine::GameObject::Create("Group")->AddComponent<HobCullingGroup>();
            group->transform().SetPosition({x, 0, 0});
            group->ActivationRadius = 1.f;
            group->Cullables.emplace_back(c);
            group->Awake();
            manager = engine::GameObject::Create("Manager")->AddComponent<CullingGroupManager>();
            manager->HobCullingGroups.emplace_back(group);
            ASSERT_LE(FramesUntil([&] { return manager->ready(); }, 5), 5);
        } else {
            rt.RunFrame();
        }
        ASSERT_NE(c->animator(), nullptr);
        ASSERT_TRUE(c->culled()) << "off-screen: culling switched it off";
        ASSERT_FALSE(c->animator()->enabled());
        // The component is already disabled by culling, so this call changes no visible state, yet
        // it must still end the mark. A SetEnabled that returned early on an equal value would
        // lose the game's wish, and the object would come back on when seen.
        if (r.gameStopsComponent) c->SetEnabled(false);
        // The animator is tracked apart from the component: stopping it leaves the component's
        // mark in place, and only the component returns.
        if (r.gameStopsAnimator) c->animator()->SetEnabled(false);
        EXPECT_EQ(c->culled(), !r.gameStopsComponent) << "the game's switch ends culling's mark";
        MoveView(x, 0.f);
        rt.RunFrame();
        rt.RunFrame();
        EXPECT_EQ(c->enabled(), !r.gameStopsComponent);
        EXPECT_EQ(c->animator()->enabled(), !r.gameStopsAnimator);
        EXPECT_FALSE(c->culled());
        // Objects, group and manager of a row are removed and a frame is run, so that no sphere or
        // member is left over for the next row.
        engine::Destroy(c->gameObject());
        if (manager) engine::Destroy(manager->gameObject());
        if (group) engine::Destroy(group->gameObject());
        rt.RunFrame();
    }
}

TEST_F(CullablesTest, TheEditorsGatheringByBoxAndKind) {
    SineBehaviour* inBox = Mover("InBox", {1, 1, 0});
    SineBehaviour* outOfBox = Mover("OutOfBox", {9, 0, 0});
    auto* deco = Sprite("Deco", {-1, 0, 0})->AddComponent<Cullable>();
    struct Row {
        const char* name;
        ECullingGroupObjectArea type;
        bool any;
        std::vector<CullableMonobehaviour*> expect;
    } rows[] = {
        {"box, sine movers only", ECullingGroupObjectArea::Box, false, {inBox}},
        {"box, any cullable", ECullingGroupObjectArea::Box, true, {inBox, deco}},
        {"manual: left as authored", ECullingGroupObjectArea::Manual, true, {outOfBox}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        auto* g = engine::GameObject::Create("Group")->AddComponent<HobCullingGroup>();
        g->CullingType = r.type;
        g->AnyCullable = r.any;
        g->ObjectsArea = {6, 6, 0};
        // The list starts with a mover at x = 9, outside the 6 by 6 area around the origin.
        // Gathering by box must replace it, while the manual kind must keep it, so the two kinds
        // cannot be confused.
        g->Cullables.emplace_back(outOfBox);
        g->Gather();
        std::vector<CullableMonobehaviour*> got;
        for (auto& h : g->Cullables) got.push_back(h.Get());
        // Both lists are sorted by address because the order of gathering is not part of the rule.
        std::sort(got.begin(), got.end());
        std::vector<CullableMonobehaviour*> want = r.expect;
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want);
        engine::Destroy(g->gameObject());
    }
    auto* sg = engine::GameObject::Create("SineGroup")->AddComponent<SineCullingGroup>();
    sg->Cullables.emplace_back(outOfBox);
    // This group does not gather: it reports that in the log, its kind reads Manual afterwards and
    // the authored member stays.
    sg->Gather();
    EXPECT_EQ(sg->CullingType, ECullingGroupObjectArea::Manual);
    EXPECT_TRUE(capture.Contains("SineCullingGroup only accept manual update for now."));
    EXPECT_EQ(sg->Cullables.size(), 1u);
}

TEST_F(CullablesTest, TheEntityCullersAuthoringAids) {
    auto* culler = engine::GameObject::Create("Entities")->AddComponent<EntityCuller>();
    auto child = [&](const std::string& name) {
        engine::GameObject* go = engine::GameObject::Create(name);
        go->transform().SetParent(&culler->transform(), false);
        return go;
    };
    // Bubbles: a still one (mover off, id 0), a movable one (id 4), one whose mover runs.
    struct Bubble {
        const char* name;
        int id;
        bool moverOn;
        bool keepsMover;
    } bubbles[] = {{"Still", 0, false, false}, {"Movable", 4, false, true}, {"Running", 0, true, true}};
    // A bubble loses its mover only when its id is 0 and the mover is off. "Movable" fails the
    // first condition and "Running" the second, so just "Still" is stripped and the count below is
    // 1.
    for (const Bubble& b : bubbles) {
        engine::GameObject* go = child(b.name);
        go->AddComponent<JumpBehaviour>()->jumpId = b.id;
        go->AddComponent<SineBehaviour>()->SetEnabled(b.moverOn);
    }
    for (int id : {2, 3}) {
        engine::GameObject* go = child("Fire" + std::to_string(id));
        go->AddComponent<FireballTileId>()->id = id;
        go->AddComponent<SineBehaviour>()->SetEnabled(false);
    }
    child("Decoration")->AddComponent<Cullable>();
    culler->CacheCullableChildren();
    // Only "Decoration" is cached. The children that carry a SineBehaviour are not counted,
    // although that is a cullable type too.
    EXPECT_EQ(culler->cullableEntities.size(), 1u);
    EXPECT_EQ(culler->RemoveSineBehaviourFromStaticJumps(), 1);
    // The argument picks the tile id: Fire3 loses its mover and Fire2 keeps its own, although both
    // movers are off.
    EXPECT_EQ(culler->RemoveSineBehaviourFromStaticFireballTiles(3), 1);
    // The counts are returned at once, but the components are looked up only after a frame has
    // run.
    rt.RunFrame();
    for (const Bubble& b : bubbles) {
        SCOPED_TRACE(b.name);
        EXPECT_EQ(engine::GameObject::Find(b.name)->GetComponent<SineBehaviour>() != nullptr, b.keepsMover);
    }
    EXPECT_NE(engine::GameObject::Find("Fire2")->GetComponent<SineBehaviour>(), nullptr);
    EXPECT_EQ(engine::GameObject::Find("Fire3")->GetComponent<SineBehaviour>(), nullptr);
}

}  // namespace
}  // namespace culling_test
