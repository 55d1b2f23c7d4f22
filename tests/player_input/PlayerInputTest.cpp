// The player's per-step input: snapshot rules, thumb control at run time,
// the un-pause gate and touch vibration.

#include <gtest/gtest.h>

#include "Rig.hpp"
#include "core/log/HobLog.hpp"
#include "engine/log/Log.hpp"
#include "player/input/GeneralControlActions.hpp"
#include "player/input/GloomInputState.hpp"
#include "player/input/PlayerControllerActions.hpp"
#include "player/input/PlayerInputRules.hpp"

using namespace engine;
using Gloom::GloomInputState;
using playertest::Rig;

namespace {

// Stands in for the player controller: the fields and the order of the
// steps that use the input (take the snapshot, gate, vibrate, keep it).
struct PlayerController {
    static inline const Hob::LogSystem::HobLog<PlayerController> Log{};

    PlayerControllerActions input;
    GloomInputState _inputState;
    GloomInputState _lastInputState;
    bool HACKjustUnlockedInput = false;
    bool touchVibration = false;
    GeneralControlActions* general = nullptr;
    int handledSteps = 0;  // steps in which input handling went on
    std::vector<GloomInputState> seen;

    PlayerController() { input.BindDefaults(false); }

    void PlayerUpdate(int frameCount) {
        _inputState = GloomInputState::Take(input, frameCount, _lastInputState);
        PlayerInputRules::VibrateOnPress(_inputState, touchVibration);
        if (PlayerInputRules::PassUnpauseGate(HACKjustUnlockedInput, general, Log)) {
            ++handledSteps;
            seen.push_back(_inputState);
        }
        _lastInputState = _inputState;
    }
};

TEST(GloomInputState, ResetWasAndToString) {
    GloomInputState s{42, true, true, false, false, false, true};
    EXPECT_EQ(s.ToString(), "FrameCount:42 RIsP:True RWasP:True RWasR:False LIsP:False LWasP:False LWasR:True");
    s.ResetWas();
    EXPECT_EQ(s, (GloomInputState{42, true, false, false, false, false, false}));
}

TEST(GloomInputState, PressIsSeenOnceWhenThePlayerUpdatesTwiceInAFrame) {
    Rig r;
    PlayerController p;
    r.Frame();
    p.PlayerUpdate(r.frame);

    r.Key(Key::RightArrow, true);
    r.Frame();
    p.PlayerUpdate(r.frame);  // first physics step of the frame
    EXPECT_TRUE(p._inputState.RightWasPressed);
    EXPECT_TRUE(p._inputState.RightIsPressed);
    p.PlayerUpdate(r.frame);  // second physics step of the same frame
    EXPECT_FALSE(p._inputState.RightWasPressed);
    EXPECT_TRUE(p._inputState.RightIsPressed);
    EXPECT_EQ(p._inputState.FrameCount, r.frame);

    r.Key(Key::RightArrow, false);
    r.Frame();
    p.PlayerUpdate(r.frame);
    EXPECT_TRUE(p._inputState.RightWasReleased);
    EXPECT_FALSE(p._inputState.RightIsPressed);
    p.PlayerUpdate(r.frame);
    EXPECT_FALSE(p._inputState.RightWasReleased);
}

TEST(GloomInputState, EdgesOfAFrameWithoutAnUpdateReachTheNextUpdate) {
    Rig r;
    PlayerController p;
    r.Frame();
    p.PlayerUpdate(r.frame);

    // A frame with no physics step: a whole tap of Left inside it.
    r.Key(Key::A, true);
    r.Key(Key::A, false);
    r.Frame();
    // The next frame's step still sees the tap, once.
    r.Frame();
    p.PlayerUpdate(r.frame);
    EXPECT_TRUE(p._inputState.LeftWasPressed);
    EXPECT_TRUE(p._inputState.LeftWasReleased);
    EXPECT_FALSE(p._inputState.LeftIsPressed);
    r.Frame();
    p.PlayerUpdate(r.frame);
    EXPECT_FALSE(p._inputState.LeftWasPressed);
    EXPECT_FALSE(p._inputState.LeftWasReleased);
}

TEST(GloomInputState, ForgetUnseenEdgesDropsPressesMadeWhileNoUpdateRan) {
    Rig r;
    PlayerController p;
    r.Frame();
    p.PlayerUpdate(r.frame);
    r.Key(Key::D, true);  // pressed during a level load: the game is paused, no update runs
    r.Frame();
    r.Frame();
    p.input.ForgetUnseenEdges();  // the un-pause at the end of the load
    r.Frame();
    p.PlayerUpdate(r.frame);
    EXPECT_TRUE(p._inputState.RightIsPressed);
    EXPECT_FALSE(p._inputState.RightWasPressed);
}

TEST(GloomInputState, HoldingLeftArrowAndATogetherIsOneHeldMoveLeft) {
    Rig r;
    PlayerController p;
    r.Frame();
    r.Key(Key::LeftArrow, true);
    r.Frame();
    p.PlayerUpdate(r.frame);
    r.Key(Key::A, true);
    r.Frame();
    p.PlayerUpdate(r.frame);
    EXPECT_TRUE(p._inputState.LeftIsPressed);
    EXPECT_FALSE(p._inputState.LeftWasPressed);
    r.Key(Key::LeftArrow, false);
    r.Frame();
    p.PlayerUpdate(r.frame);
    EXPECT_TRUE(p._inputState.LeftIsPressed);
    EXPECT_FALSE(p._inputState.LeftWasReleased);
}

TEST(ThumbControl, SwitchedOffAtRunTime) {
    Rig r;
    PlayerController p;
    p.input.BindDefaults(true);
    r.Frame();

    r.Pad(InputControlType::Action2, 1.f);
    r.Pad(InputControlType::DPadLeft, 1.f);
    r.Frame();
    p.PlayerUpdate(r.frame);
    EXPECT_TRUE(p._inputState.RightIsPressed);
    EXPECT_TRUE(p._inputState.LeftIsPressed);

    // The thumb-control option goes off while both are held: the setter
    // rebinds the player's set, without a restart.
    p.input.BindDefaults(false);
    r.Frame();
    p.PlayerUpdate(r.frame);
    EXPECT_FALSE(p._inputState.RightIsPressed);
    EXPECT_TRUE(p._inputState.RightWasReleased);
    EXPECT_FALSE(p._inputState.LeftIsPressed);

    // A fresh press of face button 2 no longer moves right; the keys still do.
    r.Pad(InputControlType::Action2, 0.f);
    r.Frame();
    r.Pad(InputControlType::Action2, 1.f);
    r.Frame();
    p.PlayerUpdate(r.frame);
    EXPECT_FALSE(p._inputState.RightIsPressed);
    EXPECT_FALSE(p._inputState.RightWasPressed);
    r.Key(Key::D, true);
    r.Frame();
    p.PlayerUpdate(r.frame);
    EXPECT_TRUE(p._inputState.RightWasPressed);

    // And on again.
    p.input.BindDefaults(true);
    r.Key(Key::D, false);
    r.Frame();
    p.PlayerUpdate(r.frame);
    EXPECT_TRUE(p._inputState.RightIsPressed);  // face button 2 is still down
}

// The resume path: the pause screen disabled the player's set; resuming
// enables it, clears the general set and sets the gate flag.
struct PauseRig {
    Rig r;
    std::unique_ptr<GeneralControlActions> general = GeneralControlActions::CreateWithDefaultBindings();
    PlayerController p;

    PauseRig() { p.general = general.get(); }
    void Pause() { p.input.SetEnabled(false); }
    void Resume() {
        p.input.SetEnabled(true);
        general->ClearInputState();
        p.HACKjustUnlockedInput = true;
    }
};

TEST(UnpauseGate, TheKeyThatClosedTheMenuDoesNotMoveTheCharacter) {
    LogCapture log(true);
    PauseRig s;
    s.r.Frame();
    s.Pause();
    s.r.Key(Key::RightArrow, true);  // closes the pause menu and stays held
    s.r.Frame();
    s.Resume();
    const int before = s.p.handledSteps;
    for (int i = 0; i < 5; ++i) {
        s.r.Frame();
        s.p.PlayerUpdate(s.r.frame);
    }
    EXPECT_EQ(s.p.handledSteps, before) << "input handled while the gate was shut";
    EXPECT_TRUE(s.p.HACKjustUnlockedInput);
    EXPECT_EQ(log.Count("Any changed!"), 0);

    // Letting go (any change of a bound input) opens the gate in that step.
    s.r.Key(Key::RightArrow, false);
    s.r.Frame();
    s.p.PlayerUpdate(s.r.frame);
    EXPECT_EQ(s.p.handledSteps, before + 1);
    EXPECT_FALSE(s.p.HACKjustUnlockedInput);
    EXPECT_EQ(log.Count(LogLevel::Info, "PlayerController - [DEBUG] - Any changed!"), 1) << log.Dump();
    ASSERT_FALSE(s.p.seen.empty());
    EXPECT_TRUE(s.p.seen.back().RightWasReleased);
}

TEST(UnpauseGate, ATapOfAnotherKeyOpensIt) {
    LogCapture log(true);
    PauseRig s;
    s.r.Frame();
    s.Pause();
    s.r.Frame();
    s.Resume();
    s.r.Frame();
    s.p.PlayerUpdate(s.r.frame);
    EXPECT_TRUE(s.p.HACKjustUnlockedInput);
    s.r.Key(Key::Space, true);
    s.r.Key(Key::Space, false);
    s.r.Frame();
    s.p.PlayerUpdate(s.r.frame);
    EXPECT_FALSE(s.p.HACKjustUnlockedInput);
}

TEST(UnpauseGate, StickNoiseDoesNotOpenIt) {
    LogCapture log(true);
    PauseRig s;
    s.r.Frame();
    s.Resume();
    for (float v : {0.1f, 0.3f, -0.45f}) {
        s.r.Pad(InputControlType::RightStickX, v);
        s.r.Frame();
        s.p.PlayerUpdate(s.r.frame);
        EXPECT_TRUE(s.p.HACKjustUnlockedInput) << v;
    }
    s.r.Pad(InputControlType::RightStickX, -0.7f);
    s.r.Frame();
    s.p.PlayerUpdate(s.r.frame);
    EXPECT_FALSE(s.p.HACKjustUnlockedInput);
}

TEST(UnpauseGate, WithoutTheGeneralSetTheGateOpens) {
    LogCapture log(true);
    bool flag = true;
    EXPECT_TRUE(PlayerInputRules::PassUnpauseGate(flag, nullptr, PlayerController::Log));
    EXPECT_FALSE(flag);
    EXPECT_EQ(log.Count(LogLevel::Warning, "PlayerController - [WARNING] - no general input actions"), 1)
        << log.Dump();
}

TEST(TouchVibration, PressesOfEitherButtonVibrateOnceWhenOn) {
    playertest::RecordingVibration vib;
    Rig r;
    PlayerController p;
    r.Frame();
    struct Step {
        bool vibration;
        Key key;
        bool down;
        bool expectBuzz;
    };
    const Step steps[] = {
        {true, Key::D, true, true},          // right down
        {true, Key::D, false, false},        // release: nothing
        {false, Key::A, true, false},        // option off
        {true, Key::A, false, false},
        {true, Key::LeftArrow, true, true},  // left down
    };
    for (const Step& st : steps) {
        vib.calls.clear();
        p.touchVibration = st.vibration;
        r.Key(st.key, st.down);
        r.Frame();
        p.PlayerUpdate(r.frame);
        p.PlayerUpdate(r.frame);  // a second step in the frame never buzzes again
        EXPECT_EQ(vib.calls, st.expectBuzz ? std::vector<std::string>{"vibrate 35"} : std::vector<std::string>{});
    }
}

}  // namespace
