// The on-screen player buttons of a touch build, in the running game
// (headless, Level2): a finger on the right button runs the character right,
// two quick taps dash, both buttons held fire the jetpack, with the thumb
// control setting off, on, and switched on in play; the pause screen hides
// them and resuming shows them; a desktop build has none.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <sstream>

#include "core/frame/ApplicationManager.hpp"
#include "core/frame/GameManager.hpp"
#include "core/frame/GameSettings.hpp"
#include "core/frame/LevelManager.hpp"
#include "core/utils/PlatformUtils.hpp"
#include "engine/input/InputDevice.hpp"
#include "engine/input/InputSystem.hpp"
#include "engine/input/TouchButtonControl.hpp"
#include "engine/input/TouchControls.hpp"
#include "engine/input/Vibration.hpp"
#include "engine/object/GameObject.hpp"
#include "engine/store/SettingsStore.hpp"
#include "game/GameApp.hpp"
#include "player/PlayerController.hpp"
#include "player/input/HapticButton.hpp"
#include "ui/TouchButtonsOverlay.hpp"
#include "ui/UIManager.hpp"

namespace fs = std::filesystem;
using engine::InputControlType;

namespace {

/// The live variant of an on-screen button ("TouchLeft" or "TouchRight"):
/// the child that is active, or none.
engine::TouchButtonControl* LiveControl(const char* button) {
    // A missing button and one switched off anywhere up its parent chain both give nullptr, so
    // callers can use the result as "is it shown".
    engine::GameObject* b = engine::GameObject::Find(button);
    if (!b || !b->activeInHierarchy()) return nullptr;
    // The first active child that has a TouchButtonControl wins; an active child without one is
    // passed over.
    for (engine::Transform* child : b->transform().children())
        if (child->gameObject()->activeInHierarchy())
            if (auto* c = child->gameObject()->GetComponent<engine::TouchButtonControl>()) return c;
    return nullptr;
}

/// The middle of a live button, as a finger position (0..1 of the screen).
engine::Vec2 Middle(const engine::TouchButtonControl& c) {
    const engine::TouchControls& touch = engine::InputSystem::Current()->Touch();
    // ScreenRect is asked for in the touch screen's own size and the centre is then divided by
    // that same size, which gives the 0..1 range FingerDown takes. On a 1280 wide screen, a rect
    // at x 1100 with width 180 has its centre at 1190, so 1190 / 1280 = 0.93.
    const engine::Rect r = c.Button()->ScreenRect(touch.ScreenSize());
    return {(r.x + r.width * 0.5f) / touch.ScreenSize().x, (r.y + r.height * 0.5f) / touch.ScreenSize().y};
}

// SwitchedOnInPlay starts from the same stored setting as Off; the test turns the setting on at
// frame 40, before the first finger at 60.
enum class Thumb { Off, On, SwitchedOnInPlay };

// Each test gets its own data folder. A test that needs certain settings stores them there first,
// then Play runs a whole game over that folder and hands every frame with a live player to the
// test's callback. The callback moves the fingers and samples values, and the expectations are
// checked after the game has ended.
class TouchButtonsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name keep the folders of tests running side by side apart.
        dir = fs::temp_directory_path() / ("gv_touch_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir / "data");
    }
    void TearDown() override {
        // Play resets this too, but a failed assertion inside Play returns before its own reset,
        // and the layout is static state that would carry over into the next test.
        Hob::PlataformUtils::PlatformUtils::SetMobileLayout(false);
        fs::remove_all(dir);
    }
    // Call it before Play: the game opens the same data folder when it starts. Tests that skip it
    // begin with no settings file at all.
    void StoreThumbControl(bool on, bool vibration = false) {
        engine::SettingsStore store(engine::SettingsStore::FileIn(dir / "data"));
        store.SetInt(GameSettings::Keys::ThumbControl, on ? 1 : 0);
        store.SetInt(GameSettings::Keys::TouchVibration, vibration ? 1 : 0);
        store.SetInt(GameSettings::Keys::FirstRun, 1);  // or the first start writes the defaults over it
        // The values have to be on disk before RunGame reads the folder, so the store is flushed
        // and shut down here.
        store.Flush();
        store.Shutdown();
    }
    /// Level2 in a touch build (or not) with these power-ups; `look` runs
    /// after every frame with the live player.
    void Play(bool mobile, int powerUps, int frames, const std::function<void(int, PlayerController&)>& look) {
        GameOptions opts;
        opts.headless = true;
        opts.contentDir = std::string(GV_SOURCE_DIR) + "/content";
        opts.dataDir = (dir / "data").string();
        opts.level = "Level2";
        opts.mobileLayout = mobile;
        opts.powerUp = powerUps;
        opts.frames = frames;
        // Frames without a live player don't reach `look`. The tests' maps then hold no entry for
        // them, and reading such a frame with [] gives 0.
        opts.onFrame = [&](int frame) {
            if (PlayerController* p = PlayerController::Live()) look(frame, *p);
        };
        std::ostringstream out, err;
        // A failed ASSERT leaves only Play, not the test that called it; the test's own
        // expectations still run afterwards.
        ASSERT_EQ(RunGame(opts, out, err), 0) << err.str();
        Hob::PlataformUtils::PlatformUtils::SetMobileLayout(false);
    }
    /// Fingers put on and lifted from the buttons at given frames.
    struct Finger {
        // Frame numbers as passed to Touches: the finger lands in frame `down` and lifts in frame
        // `up`.
        int down, up;
        const char* button;
    };
    void Touches(int frame, const std::vector<Finger>& fingers) {
        engine::TouchControls& touch = engine::InputSystem::Current()->Touch();
        for (size_t i = 0; i < fingers.size(); ++i) {
            const Finger& f = fingers[i];
            if (frame == f.down) {
                // The control is looked up at the moment of the press, not earlier, because the
                // live variant can change while the game runs.
                engine::TouchButtonControl* c = LiveControl(f.button);
                ASSERT_NE(c, nullptr) << f.button << " is not shown at frame " << frame;
                // The finger's id is its place in the list plus one, so the same list must be
                // passed each frame for the lift to match its press. Two entries for one button,
                // as in the double tap, count as two different fingers.
                touch.FingerDown(static_cast<int64_t>(i + 1), Middle(*c));
            }
            // Lifting goes by id alone and needs no live button.
            if (frame == f.up) touch.FingerUp(static_cast<int64_t>(i + 1));
        }
    }
    fs::path dir;
};

const char* Name(Thumb t) {
    return t == Thumb::Off ? "thumb control off" : t == Thumb::On ? "thumb control on" : "switched on in play";
}

TEST_F(TouchButtonsTest, TheRightButtonRunsDoubleTapDashesAndBothFireTheJetpack) {
    struct Case {
        Thumb thumb;
        const char* what;  // "run", "dash", "jetpack"
    } cases[] = {
        {Thumb::Off, "run"}, {Thumb::Off, "dash"},   {Thumb::Off, "jetpack"},          {Thumb::On, "run"},
        {Thumb::On, "dash"}, {Thumb::On, "jetpack"}, {Thumb::SwitchedOnInPlay, "run"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << Name(c.thumb) << ", " << c.what);
        // All cases share the test's one data folder, so the setting is written again for each of
        // them; SwitchedOnInPlay stores it as off.
        StoreThumbControl(c.thumb == Thumb::On);
        const std::string what = c.what;
        std::vector<Finger> fingers;
        int powerUps = 0;
        if (what == "run") fingers = {{60, 100, "TouchRight"}};
        if (what == "dash") {
            powerUps = 1;
            // Two taps of two frames each, with four frames between the first lift at 62 and the
            // second press at 66.
            fingers = {{60, 62, "TouchRight"}, {66, 68, "TouchRight"}};
        }
        if (what == "jetpack") {
            powerUps = 4;
            // Both fingers land in the same frame and lift in the same frame, so neither button is
            // held alone.
            fingers = {{60, 90, "TouchRight"}, {60, 90, "TouchLeft"}};
        }
        std::map<int, float> x;
        bool dashed = false, flew = false;
        // Stays None if no right button is live at frame 59, and None matches neither expected
        // control, so the check after the run fails.
        InputControlType rightTarget = InputControlType::None;
        Play(true, powerUps, 110, [&](int frame, PlayerController& p) {
            // Early enough that the variant has changed by frame 59, when the target is read, and
            // by the press at 60.
            if (c.thumb == Thumb::SwitchedOnInPlay && frame == 40) GameSettings::SetThumbControl(true);
            if (frame == 59)
                if (engine::TouchButtonControl* right = LiveControl("TouchRight")) rightTarget = right->target;
            Touches(frame, fingers);
            x[frame] = p.transform().position().x;
            // Collected over all frames, since a dash or flight may begin and end between any two
            // chosen frames.
            dashed |= p.isDashing();
            flew |= p.jetpackState() != PlayerController::JetpackState::Off;
        });
        // The thumb variant drives the control that only that setting binds.
        EXPECT_EQ(rightTarget, c.thumb == Thumb::Off ? InputControlType::RightBumper : InputControlType::Action2);
        // Frame 60 is sampled just after the finger lands, so it is the start of the run. The span
        // from 40 to 59 covers the time after the switch in play and before the press.
        if (what == "run") {
            EXPECT_GT(x[100] - x[60], 0.5f) << "ran right while the finger was on the button";
            EXPECT_LT(std::abs(x[59] - x[40]), 0.01f) << "stood still before";
        }
        if (what == "dash") {
            EXPECT_TRUE(dashed);
        }
        // Checked in every case: running and dashing must leave the jetpack off.
        EXPECT_EQ(flew, what == "jetpack");
    }
}

TEST_F(TouchButtonsTest, OneTapDoesNotDashAndTheLeftButtonAloneRunsLeft) {
    std::map<int, float> x;
    bool dashed = false, flew = false;
    // The tap has been lifted for 18 frames when the left button goes down, so the two are not
    // held together.
    const std::vector<Finger> fingers = {{60, 62, "TouchRight"}, {80, 120, "TouchLeft"}};
    // The power-up value 5 is the sum of the 1 and 4 used by the dash and jetpack cases above.
    Play(true, 5, 125, [&](int frame, PlayerController& p) {
        Touches(frame, fingers);
        x[frame] = p.transform().position().x;
        dashed |= p.isDashing();
        flew |= p.jetpackState() != PlayerController::JetpackState::Off;
    });
    EXPECT_FALSE(dashed);
    EXPECT_FALSE(flew);
    EXPECT_LT(x[120] - x[80], -0.5f);
}

TEST_F(TouchButtonsTest, ThePauseHidesTheButtonsAndResumingShowsThem) {
    std::map<int, size_t> live;  // touch buttons the input system has
    std::map<int, float> x;
    const std::vector<Finger> fingers = {{100, 118, "TouchRight"}};
    bool shownAtStart = false;
    Play(true, 0, 120, [&](int frame, PlayerController& p) {
        engine::TouchControls& touch = engine::InputSystem::Current()->Touch();
        if (frame == 50) shownAtStart = LiveControl("TouchLeft") && LiveControl("TouchRight");
        if (frame == 60) GameManager::Existing()->PauseGameMenu();
        // A finger where the right button was, while paused: nothing to press.
        if (frame == 75) touch.FingerDown(1, {0.93f, 0.86f});
        // Lifted before the resume at 90, which also frees id 1: Touches gives that same id to its
        // first finger at frame 100.
        if (frame == 85) touch.FingerUp(1);
        if (frame == 90) UIManager::Existing()->ResumeGame();
        if (frame >= 100) Touches(frame, fingers);
        live[frame] = touch.Buttons().size();
        x[frame] = p.transform().position().x;
    });
    EXPECT_TRUE(shownAtStart);
    EXPECT_EQ(live[59], 2u);
    EXPECT_EQ(live[70], 0u) << "hidden by the pause screen";
    EXPECT_EQ(live[89], 0u);
    EXPECT_EQ(live[95], 2u) << "back after resuming";
    EXPECT_GT(x[118] - x[100], 0.2f) << "and they work again";
}

TEST_F(TouchButtonsTest, AGamepadHidesTheButtonsAndAFingerBringsThemBackUnderIt) {
    std::map<int, size_t> live;
    std::map<int, float> x;
    int pad = -1;
    Play(true, 0, 120, [&](int frame, PlayerController& p) {
        engine::InputSystem& input = *engine::InputSystem::Current();
        engine::TouchControls& touch = input.Touch();
        if (frame == 30)
            pad = input.AttachDevice(
                std::make_unique<engine::InputDevice>(engine::InputDeviceKind::Gamepad, "Test pad", "guid-test"));
        // Queued from the callback of frame 69, the press takes effect in frame 70. That is why
        // the expectations below want two buttons at 69 and none at 70.
        if (frame == 69) input.QueueControl(pad, InputControlType::Action1, 1.f);
        if (frame == 71) input.QueueControl(pad, InputControlType::Action1, 0.f);
        // Where the right button sits at 1280 x 720.
        if (frame == 90) touch.FingerDown(1, {0.93f, 0.86f});
        // Touches asserts a live control at the press, and none is listed by then, so this finger
        // is put down at a fixed position and lifted by hand.
        if (frame == 115) touch.FingerUp(1);
        live[frame] = touch.Buttons().size();
        x[frame] = p.transform().position().x;
    });
    EXPECT_EQ(live[69], 2u);
    EXPECT_EQ(live[70], 0u) << "hidden in the frame of the pad's press";
    EXPECT_EQ(live[89], 0u) << "letting go of the pad does not bring them back";
    EXPECT_EQ(live[91], 2u);
    EXPECT_GT(x[115] - x[91], 0.3f) << "the finger that brought them back holds the right button";
}

// Notes each haptic pulse instead of playing it, so the size of the list is the number of pulses
// so far. Vibrate and Stop are ignored.
struct RecordingHaptics : engine::VibrationBackend {
    std::vector<engine::HapticType> haptics;
    void Vibrate(uint32_t) override {}
    void Haptic(engine::HapticType t) override { haptics.push_back(t); }
    void Stop() override {}
};

TEST_F(TouchButtonsTest, AButtonGivesHapticFeedbackOnPressAndReleaseWithVibrationOn) {
    for (bool vibration : {false, true}) {
        SCOPED_TRACE(vibration ? "vibration on" : "vibration off");
        StoreThumbControl(false, vibration);
        // New for each pass, so the counts start at zero. Vibration is given a plain pointer to
        // it, which is why the backend is set back to nullptr before the pass ends.
        RecordingHaptics haptics;
        engine::Vibration::SetBackend(&haptics);
        std::map<int, size_t> pulses;
        std::map<int, bool> held;
        const std::vector<Finger> fingers = {{60, 70, "TouchLeft"}};
        Play(true, 0, 80, [&](int frame, PlayerController&) {
            Touches(frame, fingers);
            pulses[frame] = haptics.haptics.size();
            if (engine::TouchButtonControl* left = LiveControl("TouchLeft"))
                held[frame] = left->GetComponent<HapticButton>()->held;
        });
        engine::Vibration::SetBackend(nullptr);
        EXPECT_EQ(pulses[59], 0u);
        // Frame 65 lies between the press at 60 and the lift at 70, and frame 75 after both, so
        // the counts go 0, 1, 2 with vibration on and stay 0 with it off.
        EXPECT_EQ(pulses[65], vibration ? 1u : 0u) << "one pulse as the finger comes down";
        // The haptic part's `held` follows the setting: with vibration off it stays false even
        // while the finger is down.
        EXPECT_EQ(held[65], vibration);
        EXPECT_EQ(pulses[75], vibration ? 2u : 0u) << "and one as it lifts";
        EXPECT_FALSE(held[75]);
        for (engine::HapticType t : haptics.haptics) EXPECT_EQ(t, engine::HapticType::ImpactLight);
    }
}

// From the main menu into a new game, back to the menu and into another:
// each game's buttons join the overlay once and leave it with the level.
TEST_F(TouchButtonsTest, EachGameListsItsButtonsOnceAndTheMenuNone) {
    // Play opens Level2 and reports only frames with a live player; this test also needs the main
    // menu, so it names no level and sets its own callback.
    GameOptions opts;
    opts.headless = true;
    opts.mobileLayout = true;
    opts.contentDir = std::string(GV_SOURCE_DIR) + "/content";
    opts.dataDir = (dir / "data").string();
    // The waits alone end at frame 1293 at the earliest (60, 661, 692, 1293), which leaves over
    // 1100 frames for loading.
    opts.frames = 2400;
    // Even phases wait in the menu and odd ones in a game. After the fourth sample the phase is 4,
    // which matches neither branch, and the remaining frames just run out.
    int phase = 0, since = 0;
    std::vector<std::pair<size_t, size_t>> seen;  // (listed, live) per phase
    opts.onFrame = [&](int frame) {
        ApplicationManager* app = ApplicationManager::Existing();
        LevelManager* lm = LevelManager::Existing();
        if (!app || frame < 30) return;
        const size_t live = engine::InputSystem::Current()->Touch().Buttons().size();
        const bool inGame = lm && lm->isCommonLoaded && UIManager::Existing();
        ++since;
        auto next = [&] {
            // Sampled before the caller starts the next change of scene, so the counts belong to
            // the phase that is ending.
            seen.emplace_back(app->touchButtons.size(), live);
            ++phase;
            since = 0;
        };
        if ((phase == 0 || phase == 2) && !inGame && since > 30) {
            next();
            app->StartNewGame();
        } else if ((phase == 1 || phase == 3) && inGame && since > 600) {
            next();
            // next() has already moved the phase on, so 2 means the first game has just been
            // sampled. After the second game it is 4 and the menu is not loaded again.
            if (phase == 2) UIManager::Existing()->LoadMainMenu();
        }
    };
    std::ostringstream out, err;
    ASSERT_EQ(RunGame(opts, out, err), 0) << err.str();
    ASSERT_EQ(seen.size(), 4u) << "menu, game, menu, game";
    EXPECT_EQ(seen[0], (std::pair<size_t, size_t>{0, 0})) << "none in the menu";
    EXPECT_EQ(seen[1], (std::pair<size_t, size_t>{2, 2})) << "two in the first game";
    EXPECT_EQ(seen[2], (std::pair<size_t, size_t>{0, 0})) << "gone with the level";
    EXPECT_EQ(seen[3], (std::pair<size_t, size_t>{2, 2})) << "two again in the second";
}

TEST_F(TouchButtonsTest, ADesktopBuildHasNoTouchButtons) {
    std::map<int, size_t> live;
    // This and `anyShown` start at values the checks reject, so a run that doesn't reach frame 90
    // fails.
    size_t listed = 99;
    bool anyShown = true;
    Play(false, 0, 100, [&](int frame, PlayerController&) {
        // Resuming is what brings the buttons back on a touch build, so the desktop run goes
        // through a pause as well.
        if (frame == 60) GameManager::Existing()->PauseGameMenu();
        if (frame == 70) UIManager::Existing()->ResumeGame();
        live[frame] = engine::InputSystem::Current()->Touch().Buttons().size();
        if (frame == 90) {
            listed = ApplicationManager::Existing()->touchButtons.size();
            anyShown = LiveControl("TouchLeft") || LiveControl("TouchRight");
        }
    });
    EXPECT_EQ(live[50], 0u);
    EXPECT_EQ(live[90], 0u) << "the resume shows no buttons on a desktop";
    EXPECT_EQ(listed, 0u);
    EXPECT_FALSE(anyShown);
}

}  // namespace
