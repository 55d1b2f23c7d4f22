// The player's snapshot inside the real frame loop: input is polled at step 1
// of each frame and the player reads it from its physics-step handler, as it
// does while HackForceFixed is set.

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "engine/input/InputRuntime.hpp"
#include "engine/input/InputScript.hpp"
#include "engine/input/InputSystem.hpp"
#include "engine/object/GameObject.hpp"
#include "engine/runtime/Runtime.hpp"
#include "player/input/GloomInputState.hpp"
#include "player/input/PlayerControllerActions.hpp"

using namespace engine;
using Gloom::GloomInputState;

namespace {

class PhysicsStepPlayer : public Component {
public:
    PlayerControllerActions input;
    GloomInputState _inputState, _lastInputState;
    // Filled only by FixedUpdate, so a frame without a physics step has no entry until operator[]
    // creates an empty one.
    std::map<int, std::vector<GloomInputState>> steps;  // per frame

    PhysicsStepPlayer() { input.BindDefaults(false); }
    void FixedUpdate() override {
        // Each snapshot is taken against the previous one and the frame number, which is how a
        // second step in the same frame can avoid reporting the press again. The last state is
        // therefore updated only after this call.
        _inputState = GloomInputState::Take(input, Time::frameCount(), _lastInputState);
        steps[Time::frameCount()].push_back(_inputState);
        _lastInputState = _inputState;
    }
};

struct Loop {
    Runtime rt;
    InputSystem sys;
    ScriptedInput script;
    PhysicsStepPlayer* player;

    Loop(double frameTime, const char* text)
        : rt(RuntimeConfig{frameTime}), script(*InputScript::Parse(text, "test")) {
        // Has to come before the player is created: its PlayerControllerActions is constructed
        // without being handed an input system.
        InputSystem::SetCurrent(&sys);
        InstallInputSystem(rt, sys);
        sys.AddBackend(&script);
        player = GameObject::Create("Player")->AddComponent<PhysicsStepPlayer>();
    }
    ~Loop() { InputSystem::SetCurrent(nullptr); }
};

TEST(FrameLoop, PressIsSeenOnlyInTheFirstPhysicsStepOfItsFrame) {
    Loop l(0.05, "3 key RightArrow down\n5 key RightArrow up\n");  // 2 or 3 physics steps a frame
    l.rt.RunFrames(6);
    const auto& f3 = l.player->steps[3];
    ASSERT_GE(f3.size(), 2u);
    EXPECT_TRUE(f3[0].RightWasPressed);
    for (size_t i = 1; i < f3.size(); ++i) {
        EXPECT_FALSE(f3[i].RightWasPressed) << "step " << i;
        EXPECT_TRUE(f3[i].RightIsPressed) << "step " << i;
    }
    // Counting over all frames also catches an edge reported again in a later frame, which the
    // checks on frame 3 would miss.
    int presses = 0, releases = 0;
    for (const auto& [frame, list] : l.player->steps)
        for (const GloomInputState& s : list) {
            presses += s.RightWasPressed;
            releases += s.RightWasReleased;
        }
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(releases, 1);
}

TEST(FrameLoop, ATapInAFrameWithoutAPhysicsStepReachesTheNextStep) {
    // 60 frames a second against 50 physics steps: frame 7 has no step.
    Loop l(1.0 / 60.0, "7 key A tap\n");
    l.rt.RunFrames(9);
    // Uses count because indexing would insert an empty entry for frame 7.
    ASSERT_EQ(l.player->steps.count(7), 0u) << "frame 7 was expected to have no physics step";
    ASSERT_EQ(l.player->steps[8].size(), 1u);
    const GloomInputState& s = l.player->steps[8][0];
    // Both the press and the release happened before this step, so both edges show while the key
    // already reads as up. The step in frame 9 must not see the press again.
    EXPECT_TRUE(s.LeftWasPressed);
    EXPECT_TRUE(s.LeftWasReleased);
    EXPECT_FALSE(s.LeftIsPressed);
    EXPECT_FALSE(l.player->steps[9].at(0).LeftWasPressed);
}

}  // namespace
