/*
 * Drives an Animator through its parameters and checks which state it picks and which sprite its
 * object shows. The fixture loads both controllers from the JSON text and starts each test on
 * "Plain". Tests then set parameters and let time pass, either with Update and an exact number of
 * seconds or with whole runtime frames where pausing and enabling matter.
 */
#include "RenderFixture.hpp"
#include "engine/log/Log.hpp"
#include "engine/render/Animator.hpp"

using namespace engine;
using render_test::RenderFixture;

namespace {

// Two controllers over tiny sprites: "Plain" without a jetpack parameter,
// "Jet" with one.
const char* kControllers = R"({
  "sprites": {
    "idle0": {"size": [8, 8], "shapes": [{"rect": [0, 0, 8, 8], "fill": "#111"}]},
    "idle1": {"base": "idle0"},
    "run0":  {"base": "idle0"}, "run1": {"base": "idle0"}, "run2": {"base": "idle0"},
    "fall0": {"base": "idle0"},
    "dash0": {"base": "idle0"}, "dash1": {"base": "idle0"},
    "jet0":  {"base": "idle0"}
  },
  "controllers": {
    "Plain": {
      "parameters": [{"name": "Grounded", "type": "bool", "default": true},
                     {"name": "Walk", "type": "float"},
                     {"name": "Level", "type": "int", "default": 2},
                     {"name": "Dash", "type": "trigger"}],
      "states": [
        {"name": "Idle", "frames": ["idle0", "idle1"], "fps": 2, "when": [["Grounded"], ["Walk", "<", 0.1]]},
        {"name": "Dash", "frames": ["dash0", "dash1"], "fps": 10, "loop": false, "hold": true, "when": [["Dash"]]},
        {"name": "Run", "frames": ["run0", "run1", "run2"], "fps": 10, "when": [["Grounded"], ["Walk", ">=", 0.1]]},
        {"name": "Fall", "frames": ["fall0"], "when": [["!Grounded"]]}
      ]
    },
    "Jet": {
      "parameters": [{"name": "Grounded", "type": "bool", "default": true},
                     {"name": "Walk", "type": "float"},
                     {"name": "Jetpacking", "type": "bool"}],
      "states": [
        {"name": "Jetpack", "frames": ["jet0"], "when": [["Jetpacking"]]},
        {"name": "Idle", "frames": ["idle0"], "when": [["Grounded"]]}
      ]
    }
  }
})";

class AnimatorTest : public RenderFixture {
protected:
    // SetController already picks a state and shows its first sprite, so tests may look at the
    // animator before any update. The sprites have to be loaded first, because the controllers
    // name them.
    void SetUp() override {
        auto r = art.LoadText(kControllers, "controllers.json");
        ASSERT_TRUE(r) << r.error().ToString();
        auto* go = GameObject::Create("player");
        sr = go->AddComponent<SpriteRenderer>();
        anim = go->AddComponent<Animator>();
        ASSERT_TRUE(anim->SetController("Plain"));
    }
    // Names the sprite the renderer holds now; "none" stands for no sprite, so a comparison fails
    // with a readable text.
    std::string Shown() const { return sr->sprite() ? sr->sprite()->name() : "none"; }
    SpriteRenderer* sr = nullptr;
    Animator* anim = nullptr;
};

TEST_F(AnimatorTest, ParametersChooseStatesInTheSameFrame) {
    EXPECT_EQ(anim->currentStateName(), "Idle");
    EXPECT_EQ(Shown(), "idle0");
    EXPECT_EQ(anim->GetInteger("Level"), 2) << "defaults from the controller";
    anim->SetFloat("Walk", 1.f);
    rt.RunFrame();
    EXPECT_EQ(anim->currentStateName(), "Run");
    EXPECT_EQ(Shown(), "run0");
    // Walk is still 1 here, but Run also requires Grounded, which leaves Fall as the only state
    // whose conditions hold.
    anim->SetBool("Grounded", false);
    rt.RunFrame();
    EXPECT_EQ(anim->currentStateName(), "Fall");
}

TEST_F(AnimatorTest, FramesAdvanceWithSpeed) {
    anim->SetFloat("Walk", 1.f);
    // An update of zero seconds re-evaluates the states without using up any of the first frame's
    // time.
    anim->Update(0.f);
    ASSERT_EQ(anim->currentStateName(), "Run");
    const char* expected[] = {"run0", "run1", "run2", "run0"};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Shown(), expected[i]);
        anim->Update(0.1f);  // 10 fps: one frame each
    }
    anim->SetSpeed(0.f);
    std::string before = Shown();
    anim->Update(1.f);
    EXPECT_EQ(Shown(), before) << "speed 0 freezes the pose";
    // At double speed 0.05 s counts as 0.1 s, one whole frame at 10 fps.
    anim->SetSpeed(2.f);
    anim->Update(0.05f);
    EXPECT_NE(Shown(), before);
}

TEST_F(AnimatorTest, TriggerIsConsumedAndHoldingStatePlaysOut) {
    anim->SetFloat("Walk", 1.f);
    anim->Update(0.f);
    anim->SetTrigger("Dash");
    // Run's conditions still hold as well; Dash wins because it comes earlier in the controller's
    // list.
    anim->Update(0.f);
    EXPECT_EQ(anim->currentStateName(), "Dash");
    EXPECT_FALSE(anim->GetBool("Dash")) << "entering the state used the trigger up";
    anim->Update(0.05f);
    EXPECT_EQ(anim->currentStateName(), "Dash") << "holds until its last frame";
    // 0.05 + 0.06 = 0.11 s passes the 0.1 s of the first frame, so the second and last one is up.
    // The state may be left from then on, not only after its full 0.2 s.
    anim->Update(0.06f);  // last frame shown
    anim->Update(0.f);
    EXPECT_EQ(anim->currentStateName(), "Run");
    anim->SetTrigger("Dash");
    anim->ResetTrigger("Dash");
    anim->Update(0.f);
    EXPECT_EQ(anim->currentStateName(), "Run") << "a reset trigger does nothing";
}

TEST_F(AnimatorTest, ControllerSwapResetsParametersAndHasParameterFollows) {
    EXPECT_TRUE(anim->HasParameter("Dash"));
    EXPECT_FALSE(anim->HasParameter("Jetpacking"));
    EXPECT_FALSE(anim->HasParameter("dash")) << "names are exact";
    // Both controllers have a Grounded parameter, so this value would survive a swap that carried
    // parameters over by name.
    anim->SetBool("Grounded", false);
    ASSERT_TRUE(anim->SetController("Jet"));
    EXPECT_TRUE(anim->HasParameter("Jetpacking"));
    EXPECT_FALSE(anim->HasParameter("Dash"));
    EXPECT_TRUE(anim->GetBool("Grounded")) << "the new controller's defaults";
    anim->SetBool("Jetpacking", true);
    // Grounded is true too, so Idle would also fit; Jetpack is listed first.
    anim->Update(0.f);
    EXPECT_EQ(anim->currentStateName(), "Jetpack");
    EXPECT_EQ(Shown(), "jet0");
    EXPECT_FALSE(anim->SetController("Missing"));
    EXPECT_EQ(anim->controller()->name, "Jet") << "an unknown name keeps the controller";
}

TEST_F(AnimatorTest, UnknownParameterIsIgnoredWithOneWarning) {
    LogCapture log(true);
    for (int i = 0; i < 3; ++i) anim->SetBool("Jetpacking", true);
    // A setter of the wrong type warns and leaves the value alone, so Grounded is still true
    // below.
    anim->SetFloat("Grounded", 1.f);  // wrong type
    EXPECT_EQ(log.Count("Jetpacking"), 1);
    EXPECT_EQ(log.Count("float parameter 'Grounded'"), 1);
    EXPECT_TRUE(anim->GetBool("Grounded"));
}

TEST_F(AnimatorTest, PlayAndRebind) {
    // Play enters the state even though Walk is too low for Run's conditions. Half of 0.3 s is
    // 0.15 s, inside frame 1, which covers 0.1 to 0.2 s.
    anim->Play("Run", 0.5f);  // 3 frames at 10 fps: half way is frame 1
    EXPECT_EQ(anim->currentStateName(), "Run");
    EXPECT_EQ(Shown(), "run1");
    EXPECT_NEAR(anim->currentStateLength(), 0.3f, 1e-5f);
    anim->SetInteger("Level", 7);
    // Restores the defaults and picks the state again at once, without an update.
    anim->Rebind();
    EXPECT_EQ(anim->GetInteger("Level"), 2);
    EXPECT_EQ(anim->currentStateName(), "Idle");
}

TEST_F(AnimatorTest, PausedGameFreezesAnimatorsUnlessUnscaled) {
    anim->SetFloat("Walk", 1.f);
    rt.RunFrame();
    Time::SetTimeScale(0.f);
    std::string shown = Shown();
    // Twelve frames are about 0.2 s, two steps in a loop of three sprites. Eighteen would come
    // round to the same sprite and hide an animator that kept running.
    for (int i = 0; i < 12; ++i) rt.RunFrame();
    EXPECT_EQ(Shown(), shown) << "game time stands still";
    anim->useUnscaledTime = true;
    for (int i = 0; i < 12; ++i) rt.RunFrame();
    EXPECT_NE(Shown(), shown) << "real time runs on";
    // The time scale is global, so it has to be put back for the tests that follow.
    Time::SetTimeScale(1.f);
}

TEST_F(AnimatorTest, DisabledAnimatorDoesNotAdvance) {
    anim->SetFloat("Walk", 1.f);
    rt.RunFrame();
    std::string shown = Shown();
    anim->SetEnabled(false);
    // About 0.5 s, five steps: a running animator would end on a different sprite, since five is
    // not a multiple of three.
    for (int i = 0; i < 30; ++i) rt.RunFrame();
    EXPECT_EQ(Shown(), shown);
    anim->SetEnabled(true);
    for (int i = 0; i < 6; ++i) rt.RunFrame();  // 0.1 s: one frame at 10 fps
    EXPECT_NE(Shown(), shown);
}

}  // namespace
