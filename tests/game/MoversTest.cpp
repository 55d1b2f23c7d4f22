// Sine movers, fire tiles and moving bubbles in a running game: a fixture
// level placed from Tiled by class, played headless, looked into after
// frames through the game's per-frame probe. The movers' positions are
// checked against their function of play time, the manager's run list and
// the `started` state against what each sequence of enable, disable, stop,
// combine and cull must leave.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "ContentCopy.hpp"
#include "common/FixtureFile.hpp"
#include "core/frame/GameManager.hpp"
#include "engine/object/GameObject.hpp"
#include "game/GameApp.hpp"
#include "objects/Fireballs.hpp"
#include "objects/JumpBubbles.hpp"
#include "objects/Movers.hpp"
#include "world/InteractionsManager.hpp"

namespace {

namespace fs = std::filesystem;
using engine::Vec3;

SineBehaviour* Mover(const char* object) {
    engine::GameObject* go = engine::GameObject::Find(object);
    return go ? go->GetComponent<SineBehaviour>() : nullptr;
}
SineBehaviourManager* Manager() { return SineBehaviourManager::Existing(); }
float PlayTime() { return GameManager::Existing() ? GameManager::Existing()->playTime : -1.f; }
int Registrations(const SineBehaviour* s) {
    int n = 0;
    for (const SineBehaviour* r : Manager()->RuntimeSines()) n += r == s;
    return n;
}
/// Where a sine mover belongs at play time `t`, computed here from its
/// authored fields (not from its last step).
Vec3 Expected(const SineBehaviour& s, float t) {
    const float w = 6.2831855f / s.period;
    return s.startPos + s.direction * (s.magnitude * std::sin(w * ((t - s.GetTime()) + s.periodOffset)));
}
void ExpectAt(const SineBehaviour& s, Vec3 p, const char* what) {
    EXPECT_NEAR(s.transform().position().x, p.x, 1e-4f) << what;
    EXPECT_NEAR(s.transform().position().y, p.y, 1e-4f) << what;
}

class MoversTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("gv_movers_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        gvtest::CopyContentWithLevels(dir, {"levels/movers/Level3.tmj"});
        opts = gvtest::ContentCopyOptions(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    void Script(const std::string& text) {
        auto p = dir / "input.txt";
        std::ofstream(p) << text;
        opts.inputScript = p.string();
    }
    /// Runs the game with `probes` called after the frames they are keyed by.
    nlohmann::json Run(std::map<int, std::function<void()>> probes) {
        opts.onFrame = [&probes](int frame) {
            if (auto it = probes.find(frame); it != probes.end()) it->second();
        };
        std::ostringstream out, err;
        EXPECT_EQ(RunGame(opts, out, err), 0) << err.str();
        opts.onFrame = nullptr;
        return nlohmann::json::parse(out.str());
    }
    fs::path dir;
    GameOptions opts;
};

// Each sequence acts on the level's movers after the level is ready: its
// steps run after frames 60, 61, ... (the manager applies changes at its next
// tick, so a step checks what the one before did), and `later` checks what
// still holds twenty frames on.
struct Sequence {
    const char* name;
    std::vector<std::function<void()>> steps;
    std::function<void()> later;
};

TEST_F(MoversTest, EnableDisableStopCombineAndCullSequences) {
    const Sequence sequences[] = {
        {"a mover enabled in the content moves from the start",
         {},
         [] {
             SineBehaviour* s = Mover("Platform");
             EXPECT_TRUE(s->started());
             EXPECT_EQ(Registrations(s), 1);
             ExpectAt(*s, Expected(*s, PlayTime()), "at its function of play time");
         }},
        {"culled and shown again: at its function of play time, registered once",
         {[] { Mover("Platform")->ChangeState(false); },
          [] {
              SineBehaviour* s = Mover("Platform");
              EXPECT_EQ(Registrations(s), 0) << "culled";
              EXPECT_FALSE(s->enabled());
              static Vec3 frozen;
              frozen = s->transform().position();
              s->ChangeState(true);
              ExpectAt(*s, Expected(*s, PlayTime()), "snaps to its place when shown");
              EXPECT_FLOAT_EQ(s->deltaMovement.y, 0.f) << "the snap is not a movement";
          },
          [] {
              SineBehaviour* s = Mover("Platform");
              EXPECT_EQ(Registrations(s), 1);
              EXPECT_LT(std::fabs(s->deltaMovement.y), 0.1f) << "one frame's step";
          }},
         [] {
             SineBehaviour* s = Mover("Platform");
             EXPECT_EQ(Registrations(s), 1);
             ExpectAt(*s, Expected(*s, PlayTime()), "still in phase");
         }},
        {"disabled and enabled again before a tick: registered exactly once",
         {[] {
             SineBehaviour* s = Mover("Platform");
             s->SetEnabled(false);
             s->SetEnabled(true);
             s->SetEnabled(false);
             s->SetEnabled(true);
         }},
         [] { EXPECT_EQ(Registrations(Mover("Platform")), 1); }},
        {"stopped: at its start, not started, and culling cannot bring it back",
         {[] { Mover("Platform")->StopMovement(); }},
         [] {
             SineBehaviour* s = Mover("Platform");
             EXPECT_FALSE(s->started());
             EXPECT_EQ(Registrations(s), 0);
             ExpectAt(*s, s->startPos, "back at its start");
             s->ChangeState(false);
             s->ChangeState(true);
             EXPECT_FALSE(s->enabled()) << "culling enables only a started mover";
             s->OnBecameVisible();
             EXPECT_FALSE(s->enabled());
         }},
        {"the parts of a combined mover are moved by it, not by the manager",
         {[] {
             SineBehaviour* x = Mover("PartX");
             x->ChangeState(false);
             x->ChangeState(true);
         }},
         [] {
             SineBehaviour *x = Mover("PartX"), *y = Mover("PartY");
             EXPECT_TRUE(x->combined());
             EXPECT_EQ(Registrations(x), 0);
             EXPECT_EQ(Registrations(y), 0);
             EXPECT_FALSE(x->enabled()) << "a combined part is not switched on by culling";
             auto* c = engine::GameObject::Find("Combined")->GetComponent<SineCombineBehaviour>();
             ASSERT_EQ(Manager()->RuntimeCombines().size(), 1u);
             const float t = PlayTime();
             const Vec3 want = c->startPos() + (Expected(*x, t) - x->startPos) + (Expected(*y, t) - y->startPos);
             EXPECT_NEAR(c->transform().position().x, want.x, 1e-4f);
             EXPECT_NEAR(c->transform().position().y, want.y, 1e-4f);
             EXPECT_NEAR(std::fabs(x->direction.x), 1.f, 1e-6f) << "the direction property of the Tiled object";
         }},
        {"the level-load zoom-out shows every mover: only started ones run",
         {[] {
             for (const char* n : {"Platform", "FireA", "FireB", "FireOther", "Bubble", "PartX", "PartY"})
                 Mover(n)->OnBecameVisible();
         }},
         [] {
             for (const char* n : {"FireA", "FireB", "FireOther", "Bubble"}) {
                 SCOPED_TRACE(n);
                 EXPECT_FALSE(Mover(n)->enabled()) << "not started";
             }
             for (const char* n : {"FireA", "FireB", "FireOther", "Bubble", "PartX", "PartY"}) {
                 SCOPED_TRACE(n);
                 EXPECT_EQ(Registrations(Mover(n)), 0);
             }
             EXPECT_EQ(Registrations(Mover("Platform")), 1);
         }},
        {"hundreds of shows and culls in one frame leave each mover once",
         {[] {
             SineBehaviour* s = Mover("Platform");
             for (int i = 0; i < 300; ++i) {
                 s->ChangeState(false);
                 s->ChangeState(true);
             }
         }},
         [] {
             EXPECT_EQ(Registrations(Mover("Platform")), 1);
             EXPECT_EQ(Manager()->RuntimeSines().size(), 1u) << "the platform is the only mover running";
         }},
    };
    opts.level = "Level3";
    opts.frames = 90;
    for (const Sequence& q : sequences) {
        SCOPED_TRACE(q.name);
        bool checked = false;
        std::map<int, std::function<void()>> probes;
        int frame = 60;
        for (const auto& step : q.steps)
            probes[frame++] = [&step] {
                ASSERT_NE(Manager(), nullptr);
                step();
            };
        probes[80] = [&] {
            q.later();
            checked = true;
        };
        Run(std::move(probes));
        EXPECT_TRUE(checked);
    }
}

// Crossing the activators starts the fire tiles of group 3 and the bubble;
// the autosave behind them saves; continuing the saved game brings them back
// started, each with the phase origin it had.
TEST_F(MoversTest, StartedFireTilesAndBubblesAreSavedAndContinuedWithTheirTime) {
    opts.level = "Level3";
    opts.saveFromLevel = true;  // the level run's quit save is what the menu continues
    Script("20 key RightArrow down\n");
    opts.frames = 300;
    float fireA = -1.f, fireB = -1.f;
    Run({{19,
          [] {
              EXPECT_FALSE(Mover("FireA")->started());
              EXPECT_FALSE(Mover("Bubble")->started());
          }},
         {300, [&] {
              SineBehaviour *a = Mover("FireA"), *b = Mover("FireB");
              EXPECT_TRUE(a->started());
              EXPECT_TRUE(b->started());
              EXPECT_FALSE(Mover("FireOther")->started()) << "another group";
              EXPECT_GT(a->GetTime(), 0.f) << "its phase origin is the moment of activation";
              EXPECT_EQ(Registrations(a), 1);
              ExpectAt(*a, Expected(*a, PlayTime()), "fire tile A");
              auto* bubble = engine::GameObject::Find("Bubble")->GetComponent<JumpBehaviour>();
              EXPECT_TRUE(bubble->active);
              EXPECT_TRUE(Mover("Bubble")->started());
              fireA = a->GetTime();
              fireB = b->GetTime();
              // Off-screen at save time it is still a started tile.
              a->ChangeState(false);
              std::vector<int32_t> ids;
              auto data = InteractionsManager::Existing()->GetActiveMovingFireballs(ids);
              EXPECT_EQ(ids, (std::vector<int32_t>{3, 3}));
              a->ChangeState(true);
          }}});
    ASSERT_GT(fireA, 0.f);
    // Continue from the menu: the saved game is the first entry.
    opts.level.clear();
    Script("5 key Return tap\n");
    opts.frames = 240;
    bool restored = false;
    Run({{239,
          [] {
              // Out of view the restored tiles are culled (off) until the
              // camera sees them; seen, they move again from their place.
              for (const char* n : {"FireA", "FireB"})
                  if (SineBehaviour* s = Mover(n); s && !s->enabled()) s->OnBecameVisible();
          }},
         {240, [&] {
              SineBehaviour *a = Mover("FireA"), *b = Mover("FireB");
              ASSERT_TRUE(a && b);
              EXPECT_TRUE(a->started());
              EXPECT_TRUE(a->enabled());
              EXPECT_FLOAT_EQ(a->GetTime(), fireA);
              EXPECT_FLOAT_EQ(b->GetTime(), fireB);
              EXPECT_EQ(Registrations(a), 1);
              ExpectAt(*a, Expected(*a, PlayTime()), "restored fire tile A");
              ExpectAt(*b, Expected(*b, PlayTime()), "restored fire tile B");
              EXPECT_FALSE(Mover("FireOther")->started());
              EXPECT_TRUE(engine::GameObject::Find("Bubble")->GetComponent<JumpBehaviour>()->active);
              EXPECT_TRUE(Mover("Bubble")->started()) << "a started bubble moves again";
              restored = true;
          }}});
    EXPECT_TRUE(restored);
}

}  // namespace
