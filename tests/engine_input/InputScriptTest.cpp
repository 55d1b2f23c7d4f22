/*
 * Text scripts of input events are parsed, checked and printed back, then played through a
 * ScriptedInput backend into an InputSystem, where action states show what arrived on each frame.
 * The parser tests look at the event list and at the errors, which carry the script's name and
 * line numbers. The playback tests add the backend first and then begin frames, because the
 * scripted events take effect in BeginFrame. The recorder test joins both halves: live input
 * becomes text, the text is parsed again, and the replay must give the same states frame by frame.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "InputTestUtil.hpp"
#include "engine/input/InputScript.hpp"
#include "engine/log/Log.hpp"

using namespace engine;
using inputtest::Rig;

namespace {

TEST(InputScript, ParsesEveryKindOfLine) {
    const char* text =
        "# a comment line\n"
        "\n"
        "   10 key LeftArrow down   # trailing comment\n"
        "10 action \"Move Right\" down\r\n"
        "12 control LeftStickX -0.75\n"
        "12\tcontrol\tAction2\ttap\n"
        "20 key Return up\n";
    auto s = InputScript::Parse(text, "t.txt");
    ASSERT_TRUE(s) << s.error().ToString();
    const auto& ev = s->Events();
    ASSERT_EQ(ev.size(), 6u);
    EXPECT_EQ(ev[0].frame, 10);
    EXPECT_EQ(ev[0].kind, InputScriptEvent::Kind::Key);
    EXPECT_EQ(ev[0].key, Key::LeftArrow);
    EXPECT_EQ(ev[0].value, 1.f);
    EXPECT_EQ(ev[0].line, 3);
    EXPECT_EQ(ev[1].action, "Move Right");
    EXPECT_EQ(ev[2].control, InputControlType::LeftStickX);
    EXPECT_FLOAT_EQ(ev[2].value, -0.75f);
    EXPECT_EQ(ev[3].value, 1.f);  // tap: down then up in the same frame
    EXPECT_EQ(ev[4].value, 0.f);
    EXPECT_EQ(ev[4].frame, 12);
    EXPECT_EQ(ev[5].key, Key::Return);
    EXPECT_EQ(s->LastFrame(), 20);
    EXPECT_TRUE(s->UsesControls());

    // The two printed forms are compared with each other, not with the source, whose comments and
    // uneven spacing need not survive. Equality shows that whatever ToText writes, Parse reads
    // back without a change that a second print would reveal.
    auto again = InputScript::Parse(s->ToText(), "round-trip");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->ToText(), s->ToText());
}

TEST(InputScript, UsesControlsFollowsWhatParseAndAppendTook) {
    auto keys = InputScript::Parse("1 key A down\n2 action \"Jump\" tap\n", "keys.txt");
    ASSERT_TRUE(keys);
    EXPECT_FALSE(keys->UsesControls());
    InputScriptEvent control;
    control.kind = InputScriptEvent::Kind::Control;
    control.control = InputControlType::Action1;
    control.value = 1.f;
    // Refused (its frame is before the last): still no control line.
    InputScript refused = *keys;
    control.frame = 0;
    EXPECT_FALSE(refused.Append(control));
    EXPECT_FALSE(refused.UsesControls());
    // A fresh copy of the parsed script, so the refused append above has no part in this result.
    // Frame 5 is past the last event at frame 2, so the same event is now accepted.
    InputScript appended = *keys;
    control.frame = 5;
    ASSERT_TRUE(appended.Append(control));
    EXPECT_TRUE(appended.UsesControls());
}

struct BadLine {
    const char* line;
    const char* expect;  // part of the message
};

TEST(InputScript, MalformedLinesAreReportedWithTheirLineNumbers) {
    // The rules differ by kind: a key takes a state word, so 0.5 is an unknown state there, while
    // a control takes a number within its own range. A stick accepts negative values (-0.75 parses
    // above), but a trigger refuses -0.2.
    const BadLine cases[] = {
        {"x1 key A down", "frame \"x1\" is not a whole number"},
        {"-3 key A down", "not a whole number"},
        {"5 key Entr down", "unknown key \"Entr\""},
        {"5 keys A down", "unknown kind \"keys\""},
        {"5 key A pressed", "unknown state \"pressed\""},
        {"5 key A 0.5", "unknown state \"0.5\""},
        {"5 control LeftStik 1", "unknown control \"LeftStik\""},
        {"5 control LeftStickX 1.5", "out of range"},
        {"5 control LeftTrigger -0.2", "out of range"},
        {"5 action \"\" down", "empty action name"},
        {"5 action \"Move Left down", "unterminated"},
        {"5 key A", "expected 4 fields"},
        {"5 key A down now", "found 5"},
        {"99999999999999999999 key A down", "not a whole number"},
    };
    for (const BadLine& c : cases) {
        SCOPED_TRACE(c.line);
        std::string text = "# header\n1 key A down\n" + std::string(c.line) + "\n7 key A up\n";
        auto s = InputScript::Parse(text, "bad.txt");
        ASSERT_FALSE(s);
        const std::vector<InputScriptError>& errors = s.error().lines;
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].line, 3);
        EXPECT_NE(errors[0].message.find(c.expect), std::string::npos) << errors[0].message;
        // rfind with position 0 can match only at the start, so a result of 0 means the text
        // begins with the name and line prefix.
        EXPECT_EQ(errors[0].ToString().rfind("bad.txt:3: ", 0), 0u) << errors[0].ToString();
    }
}

TEST(InputScript, FramesMustNotDecreaseAndEveryBadLineIsListed) {
    auto s = InputScript::Parse("10 key A down\n4 key A up\n10 key B tap\nbad\n", "s");
    ASSERT_FALSE(s);
    const std::vector<InputScriptError>& errors = s.error().lines;
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0].line, 2);
    EXPECT_NE(errors[0].message.find("must not decrease"), std::string::npos);
    EXPECT_EQ(errors[1].line, 4);
    EXPECT_EQ(s.error().ToString(), errors[0].ToString() + "\n" + errors[1].ToString() + "\n")
        << "the whole refusal prints one line per bad line";
}

TEST(InputScript, MissingFileIsAnError) {
    auto s = InputScript::LoadFile("/nonexistent/replay.txt");
    ASSERT_FALSE(s);
    const std::vector<InputScriptError>& errors = s.error().lines;
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].line, 0);
    EXPECT_NE(errors[0].ToString().find("/nonexistent/replay.txt"), std::string::npos);
}

TEST(ScriptedInput, DrivesKeysActionsAndControlsOnTheirFrames) {
    auto script = InputScript::Parse(
        "2 key Space tap\n"
        "3 key D down\n"
        "3 action \"Cheat\" down\n"
        "5 key D up\n"
        "5 control LeftStickX -0.9\n"
        "6 action \"Cheat\" up\n"
        "6 control LeftStickX 0.4\n",
        "play");
    ASSERT_TRUE(script);
    Rig r;
    ScriptedInput backend(*script);
    r.sys.AddBackend(&backend);
    std::vector<std::string> attached;
    // Subscribed after AddBackend and still expected to hear of the gamepad, so the device must
    // not be attached before this point.
    r.sys.OnDeviceAttached.Add([&](const InputDevice& d) { attached.push_back(d.Name()); });

    InputActionSet set;
    InputAction& jump = set.CreateAction("Jump");
    jump.AddKeyBinding(Key::Space);
    InputAction& right = set.CreateAction("Right");
    right.AddKeyBinding(Key::D);
    // Cheat has no binding at all: the script's action lines drive it by name. The other three
    // actions are reached through keys and the stick.
    InputAction& cheat = set.CreateAction("Cheat");
    InputAction& left = set.CreateAction("Left");
    // Bound to the left half of the stick, so -0.9 on frame 5 presses it and 0.4 on frame 6, on
    // the other side, lets it go.
    left.AddControlBinding(InputControlType::LeftStickLeft);

    struct Row {
        bool jumpWas, jumpRel, right, cheat, left;
    };
    const Row expect[] = {
        {false, false, false, false, false},  // 1
        {true, true, false, false, false},    // 2 tap
        {false, false, true, true, false},    // 3
        {false, false, true, true, false},    // 4
        {false, false, false, true, true},    // 5
        {false, false, false, false, false},  // 6
    };
    for (int f = 1; f <= 6; ++f) {
        SCOPED_TRACE(f);
        r.Frame();
        const Row& e = expect[f - 1];
        EXPECT_EQ(jump.WasPressed(), e.jumpWas);
        EXPECT_EQ(jump.WasReleased(), e.jumpRel);
        EXPECT_EQ(right.IsPressed(), e.right);
        EXPECT_EQ(cheat.IsPressed(), e.cheat);
        EXPECT_EQ(left.IsPressed(), e.left);
    }
    EXPECT_TRUE(backend.Finished());
    EXPECT_EQ(attached, std::vector<std::string>{"Scripted gamepad"});
    EXPECT_GE(backend.DeviceId(), 0);
}

TEST(ScriptedInput, LateEventsArriveOnTheFirstPolledFrame) {
    auto script = InputScript::Parse("1 key A down\n3 key A up\n3 key A down\n", "late");
    ASSERT_TRUE(script);
    Rig r;
    InputActionSet set;
    InputAction& a = set.CreateAction("A");
    a.AddKeyBinding(Key::A);
    ScriptedInput backend(*script);
    r.sys.AddBackend(&backend);
    // The first frame begun is 5, after every scripted frame, so down, up and down arrive
    // together. The key ends held, with both a press and a release seen in that frame.
    r.sys.BeginFrame(5);
    EXPECT_TRUE(a.IsPressed());
    EXPECT_TRUE(a.WasPressed());
    EXPECT_TRUE(a.WasReleased());
    EXPECT_EQ(backend.DeviceId(), -1);  // no control lines: no scripted gamepad
}

}  // namespace

namespace {

TEST(ScriptedInput, UnknownActionIsAWarningWithItsLine) {
    auto script = engine::InputScript::Parse("# one\n2 action \"Jump twice\" down\n", "replay.txt");
    ASSERT_TRUE(script);
    engine::LogCapture capture(true);
    inputtest::Rig r;
    engine::InputActionSet set;
    set.CreateAction("Jump");
    engine::ScriptedInput backend(*script);
    r.sys.AddBackend(&backend);
    r.Frame();
    r.Frame();
    // The name must match as a whole: the existing action Jump is neither pressed nor taken as a
    // near match, and the second frame begun adds no second warning.
    EXPECT_EQ(capture.Count(engine::LogLevel::Warning, "replay.txt:2: no action named \"Jump twice\""), 1)
        << capture.Dump();
    EXPECT_FALSE(set.FindAction("Jump")->IsPressed());
}

}  // namespace

namespace {

using namespace engine;

// Per-frame states of a small action set, as a string per frame.
struct Watch {
    // Must stay the first member: the references below are initialised from it, in declaration
    // order, after the constructor has built it on the given system.
    InputActionSet set;
    InputAction& jump = set.CreateAction("Jump");
    InputAction& left = set.CreateAction("Left");
    InputAction& any = set.CreateAction("Any");
    explicit Watch(InputSystem& sys) : set(&sys) {
        jump.AddKeyBinding(Key::Space);
        left.AddKeyBinding(Key::A);
        left.AddControlBinding(InputControlType::LeftStickLeft);
        any.AddControlBinding(InputControlType::RightStickX);
        any.AddControlBinding(InputControlType::Action1);
    }
    // Three digits for each action: held, pressed this frame, released this frame. An action that
    // was just pressed and is still held prints 110.
    std::string Row() const {
        std::string s;
        for (const auto& a : set.Actions())
            s += std::to_string(a->IsPressed()) + std::to_string(a->WasPressed()) +
                 std::to_string(a->WasReleased()) + " ";
        return s;
    }
};

TEST(InputRecorder, ARecordingReplaysToTheSameStates) {
    std::vector<std::string> live;
    InputRecorder recorder;
    {
        // The live system lives only in this block while the recorder outlives it, so the script
        // is read after its source is gone.
        InputSystem sys;
        Watch w(sys);
        int pad = sys.AttachDevice(std::make_unique<InputDevice>(InputDeviceKind::Gamepad, "Pad", "g"));
        recorder.Start(sys);
        auto frame = [&](int f) {
            sys.BeginFrame(f);
            live.push_back(w.Row());
        };
        frame(1);
        sys.QueueKey(Key::Space, true);
        sys.QueueKey(Key::Space, false);  // a tap inside one frame
        sys.QueueControl(pad, InputControlType::LeftStickX, -0.3f);
        frame(2);
        sys.QueueControl(pad, InputControlType::LeftStickX, -0.7f);
        // This float lies just above 0.5. If the text form rounded it to 0.5, the replay would be
        // fed a different value than the live run.
        sys.QueueControl(pad, InputControlType::RightStickX, 0.5000001f);
        frame(3);
        sys.QueueKey(Key::A, true);
        sys.QueueControl(pad, InputControlType::Action1, 1.f);
        // Frame 4 is skipped on purpose; the replay below begins the same list of frames, since
        // the rows are compared by position.
        frame(5);
        sys.DetachDevice(pad);  // held controls let go with the pad
        // A is still held here. Without its release in the recording, the replay would keep it
        // down on frames 6 and 7.
        sys.QueueReleaseAllKeys();
        frame(6);
        frame(7);
    }
    EXPECT_FALSE(recorder.IsRecording());  // the system went away first
    std::string text = recorder.Script().ToText();
    auto script = InputScript::Parse(text, "recorded");
    ASSERT_TRUE(script) << text;

    InputSystem sys;
    Watch w(sys);
    ScriptedInput backend(*script);
    sys.AddBackend(&backend);
    std::vector<std::string> replay;
    for (int f : {1, 2, 3, 5, 6, 7}) {
        sys.BeginFrame(f);
        replay.push_back(w.Row());
    }
    EXPECT_EQ(replay, live) << text;
}

}  // namespace
