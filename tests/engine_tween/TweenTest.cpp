// Tweens driven through a real Runtime on a virtual 60 fps clock.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/log/Log.hpp"
#include "engine/object/GameObject.hpp"
#include "engine/runtime/Runtime.hpp"
#include "engine/tween/Tweens.hpp"

using namespace engine;

namespace {

// Runs tweens on a Runtime that advances 1/60 s per frame, so a duration turns into a frame count:
// 0.5 s is 30 frames. Tweens read and write the fixture's fields through getter and setter
// lambdas, and the tests look at those fields between batches of frames. Callbacks are logged with
// the frame they fired in, so one string comparison checks that a callback ran, when, how often
// and in what order. The ease functions are tested first, without a clock; single tweens follow,
// then sequences, which take over the tweens appended or joined to them.
class TweenTest : public ::testing::Test {
protected:
    Runtime rt{RuntimeConfig{1.0 / 60.0}};
    float value = 0.f;
    Color colour = Color::White();
    std::vector<std::string> calls;

    void Frames(int n) { rt.RunFrames(n); }
    int Frame() const { return static_cast<int>(rt.frame()); }
    // The address of `value` is the tween's target key, which lets a test stop it with
    // tween::Kill(&value). The lambdas hold `this`, so the tween works on the live field, not on a
    // copy.
    Tween Float(float end, float duration) {
        return tween::FloatTo([this] { return value; }, [this](float v) { value = v; }, end, duration, &value);
    }
    Tween Colour(Color end, float duration) {
        return tween::ColorTo([this] { return colour; }, [this](Color c) { colour = c; }, end, duration, &colour);
    }
    // The frame number is read when the returned function runs, not when Record is called. A
    // callback firing in frame 60 therefore logs "60:done" even though it was made in frame 0.
    std::function<void()> Record(const std::string& what) {
        return [this, what] { calls.push_back(std::to_string(Frame()) + ":" + what); };
    }
};

}  // namespace

TEST(EaseTest, EveryEaseStartsAtZeroEndsAtOneAndHitsItsMidpoint) {
    // The overshoot factor of the Back eases. At progress 0.5, InBack gives 2.70158 * 0.125 -
    // 1.70158 * 0.25 = -0.0877, and OutBack mirrors it to 1.0877.
    const float back = 1.70158f;
    struct Case {
        Ease ease;
        float mid;
    };
    // The midpoints are worked out apart from the engine's code. InQuart is 0.5^4 = 0.0625 and
    // OutQuart its mirror, 0.9375; OutBounce is 7.5625 * 0.0455^2 + 0.75 = 0.7656. The InOut eases
    // meet at 0.5, so for them this tells little about the shape of the curve.
    const Case cases[] = {
        {Ease::Linear, 0.5f},
        {Ease::InSine, 1.f - std::cos(math::kPi / 4.f)},
        {Ease::OutSine, std::sin(math::kPi / 4.f)},
        {Ease::InOutSine, 0.5f},
        {Ease::InQuad, 0.25f},
        {Ease::OutQuad, 0.75f},
        {Ease::InOutQuad, 0.5f},
        {Ease::InCubic, 0.125f},
        {Ease::OutCubic, 0.875f},
        {Ease::InOutCubic, 0.5f},
        {Ease::InQuart, 0.0625f},
        {Ease::OutQuart, 0.9375f},
        {Ease::InOutQuart, 0.5f},
        {Ease::InQuint, 0.03125f},
        {Ease::OutQuint, 0.96875f},
        {Ease::InExpo, std::pow(2.f, -5.f)},
        {Ease::OutExpo, 1.f - std::pow(2.f, -5.f)},
        {Ease::InOutExpo, 0.5f},
        {Ease::InBack, (back + 1.f) * 0.125f - back * 0.25f},
        {Ease::OutBack, 1.f - (back + 1.f) * 0.125f + back * 0.25f},
        {Ease::InOutBack, 0.5f},
        {Ease::InCirc, 1.f - std::sqrt(0.75f)},
        {Ease::OutCirc, std::sqrt(0.75f)},
        {Ease::OutBounce, 7.5625f * std::pow(0.5f - 1.5f / 2.75f, 2.f) + 0.75f},
        {Ease::Flash, 0.5f},  // three flashes: the middle one is on its way down
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(EaseName(c.ease));
        EXPECT_NEAR(EvaluateEase(c.ease, 0.f), 0.f, 1e-6f);
        EXPECT_NEAR(EvaluateEase(c.ease, 0.5f), c.mid, 1e-5f);
        EXPECT_NEAR(EvaluateEase(c.ease, 1.f), 1.f, 1e-6f);
        Ease parsed;
        // Names must survive the round trip: the text EaseName gives has to parse back to the same
        // ease.
        ASSERT_TRUE(ParseEase(EaseName(c.ease), parsed));
        EXPECT_EQ(parsed, c.ease);
    }
    EXPECT_LT(EvaluateEase(Ease::InBack, 0.2f), 0.f) << "Back pulls back first";
    EXPECT_GT(EvaluateEase(Ease::OutBack, 0.8f), 1.f) << "and overshoots on the way out";
    EXPECT_NEAR(EvaluateEase(Ease::Flash, 1.f, 2.f), 0.f, 1e-6f) << "an even flash count ends where it started";
    EXPECT_NEAR(EvaluateEase(Ease::Linear, 2.f), 1.f, 1e-6f) << "progress is clamped";
    Ease unused;
    // "OutQuartic" begins with the valid name "OutQuart", so this fails if the parser accepts a
    // mere prefix.
    EXPECT_FALSE(ParseEase("OutQuartic", unused));
}

// One second is 60 frames, so frame 30 is half way. The ten frames after the end would show a
// second callback or a further write to the value.
TEST_F(TweenTest, FloatTweenReachesItsEndAndCompletesOnce) {
    Tween t = Float(10.f, 1.f).SetEase(Ease::Linear).OnComplete(Record("done"));
    Frames(30);
    EXPECT_NEAR(value, 5.f, 1e-3f);
    EXPECT_TRUE(t.IsActive());
    Frames(30);
    EXPECT_FLOAT_EQ(value, 10.f);
    EXPECT_EQ(calls, std::vector<std::string>{"60:done"});
    EXPECT_FALSE(t.IsActive());
    Frames(10);
    EXPECT_EQ(calls.size(), 1u);
    EXPECT_FLOAT_EQ(value, 10.f);
}

// OutQuad at half time is 1 - 0.5^2 = 0.75, where a linear default would give 0.5.
TEST_F(TweenTest, DefaultEaseIsOutQuad) {
    Float(1.f, 1.f);
    Frames(30);
    EXPECT_NEAR(value, 0.75f, 1e-3f);
}

TEST_F(TweenTest, EaseShapesTheMidpoint) {
    Float(1.f, 1.f).SetEase(Ease::OutQuart);
    Frames(30);
    EXPECT_NEAR(value, 0.9375f, 1e-3f);
}

TEST_F(TweenTest, RestartLoopsJumpBackAndCountLoops) {
    Tween t = Float(1.f, 0.5f).SetEase(Ease::Linear).SetLoops(3).OnComplete(Record("done"));
    Frames(45);  // 1.5 loops in
    EXPECT_NEAR(value, 0.5f, 1e-3f);
    EXPECT_EQ(t.CompletedLoops(), 1);
    Frames(45);
    EXPECT_FLOAT_EQ(value, 1.f);
    EXPECT_EQ(calls, std::vector<std::string>{"90:done"});
}

// A leg takes 6 frames. Frame 6 ends the first leg at clear, frame 9 is half way back, and frame
// 36 ends the sixth leg, which runs backwards and so lands on the starting white.
TEST_F(TweenTest, YoyoWithAnEvenLoopCountEndsAtTheStart) {
    // The respawn blink: white to clear in 0.1 s, six legs back and forth.
    Tween t = Colour(Color::Clear(), 0.1f).SetEase(Ease::Linear).SetLoops(6, LoopType::Yoyo).OnComplete(Record("done"));
    Frames(6);
    EXPECT_NEAR(colour.a, 0.f, 1e-3f);
    Frames(3);
    EXPECT_NEAR(colour.a, 0.5f, 1e-3f) << "half way back";
    Frames(27);
    EXPECT_EQ(calls, std::vector<std::string>{"36:done"}) << "0.6 s later";
    EXPECT_EQ(colour, Color::White());
    EXPECT_FALSE(t.IsActive());
}

// Five legs of 3 frames end at frame 15, and the fifth runs forwards, so the end colour stays.
// Flash with its default odd count finishes at one, which is why it can land there.
TEST_F(TweenTest, YoyoWithAnOddLoopCountEndsAtTheEnd) {
    colour = Color::Clear();
    Colour(Color::White(), 0.05f).SetEase(Ease::Flash).SetLoops(5, LoopType::Yoyo).OnComplete(Record("done"));
    Frames(15);
    EXPECT_EQ(calls.size(), 1u);
    EXPECT_EQ(colour, Color::White());
}

// Each loop starts where the last one ended, so the loop ends read 2, 4 and 6; restarting loops
// would read 2 each time.
TEST_F(TweenTest, IncrementalLoopsKeepGoing) {
    Float(2.f, 0.25f).SetEase(Ease::Linear).SetLoops(3, LoopType::Incremental);
    Frames(15);
    EXPECT_NEAR(value, 2.f, 1e-3f);
    Frames(15);
    EXPECT_NEAR(value, 4.f, 1e-3f);
    Frames(15);
    EXPECT_FLOAT_EQ(value, 6.f);
}

TEST_F(TweenTest, EndlessLoopsNeverComplete) {
    Tween t = Float(1.f, 0.1f).SetLoops(-1, LoopType::Yoyo).OnComplete(Record("done"));
    Frames(600);
    EXPECT_TRUE(t.IsActive());
    EXPECT_TRUE(calls.empty());
    // Ten seconds hold 100 legs of 0.1 s. Asking for 99 leaves room for rounding at the last
    // boundary.
    EXPECT_GE(t.CompletedLoops(), 99);
}

TEST_F(TweenTest, DelayHoldsTheTweenAndTheStartIsReadWhenItEnds) {
    Float(10.f, 0.5f).SetEase(Ease::Linear).SetDelay(0.5f).OnComplete(Record("done"));
    Frames(15);
    EXPECT_EQ(value, 0.f);
    // Half way from here is 4 + (10 - 4) * 0.5 = 7. A start read at creation, when the value was
    // 0, would give 5.
    value = 4.f;  // moved during the delay: the tween starts from here
    Frames(15);
    Frames(15);
    EXPECT_NEAR(value, 7.f, 1e-2f);
    Frames(15);
    EXPECT_FLOAT_EQ(value, 10.f);
    EXPECT_EQ(calls, std::vector<std::string>{"60:done"});
}

TEST_F(TweenTest, RealTimeTweensRunAtTimeScaleZero) {
    float scaledValue = 0.f;
    // SetUpdate(true) puts this tween on unscaled time. The one below has the same length but
    // keeps scaled time, so it shows what a time scale of zero holds back.
    Float(1.f, 0.5f).SetEase(Ease::Linear).SetUpdate(true);
    tween::FloatTo([&] { return scaledValue; }, [&](float v) { scaledValue = v; }, 1.f, 0.5f);
    Time::SetTimeScale(0.f);
    Frames(30);
    EXPECT_FLOAT_EQ(value, 1.f);
    EXPECT_EQ(scaledValue, 0.f);
    // The held tween was paused by the clock, not dropped: with time moving again it needs its
    // full 30 frames.
    Time::SetTimeScale(1.f);
    Frames(30);
    EXPECT_FLOAT_EQ(scaledValue, 1.f);
}

TEST_F(TweenTest, FixedUpdateTweensAdvanceByFixedSteps) {
    Float(1.f, 0.2f).SetEase(Ease::Linear).SetUpdate(TweenUpdate::Fixed).OnComplete(Record("done"));
    Frames(11);  // 11/60 s = 0.183 s: nine fixed steps of 0.02
    // Nine steps of 0.02 s out of 0.2 s give 0.9. A tween advanced by frames would already read
    // 11/12 = 0.917, outside the tolerance.
    EXPECT_NEAR(value, 0.9f, 1e-3f);
    Frames(1);  // 0.2 s: the tenth step
    EXPECT_EQ(calls, std::vector<std::string>{"12:done"});
}

TEST_F(TweenTest, KillStopsWithoutCallbackAndKillCompleteJumpsToTheEnd) {
    Tween a = Float(10.f, 1.f).SetEase(Ease::Linear).OnComplete(Record("a"));
    Frames(30);
    a.Kill();
    float held = value;
    Frames(60);
    EXPECT_EQ(value, held);
    EXPECT_TRUE(calls.empty());
    EXPECT_FALSE(a.IsActive());

    Tween b = Float(-3.f, 1.f).OnComplete(Record("b"));
    Frames(10);
    // The end value and the callback arrive inside this call, with no frame in between, so the log
    // reads frame 30 + 60 + 10 = 100.
    b.Kill(true);
    EXPECT_FLOAT_EQ(value, -3.f);
    EXPECT_EQ(calls, std::vector<std::string>{"100:b"});
}

TEST_F(TweenTest, KillByTargetTouchesOnlyThatTarget) {
    GameObject* door = GameObject::Create("door");
    GameObject* other = GameObject::Create("other");
    tween::MoveTo(door->transform(), {0.f, 5.f, 0.f}, 1.f);
    tween::MoveXTo(door->transform(), 3.f, 1.f);
    tween::MoveTo(other->transform(), {0.f, 5.f, 0.f}, 1.f);
    Float(1.f, 1.f);
    Frames(10);
    EXPECT_TRUE(tween::IsTweening(door->transform()));
    // Both door tweens share the transform as their key, and Kill returns how many it stopped. The
    // tween on the other object and the float must go on.
    EXPECT_EQ(tween::Kill(door->transform()), 2);
    EXPECT_FALSE(tween::IsTweening(door->transform()));
    EXPECT_TRUE(tween::IsTweening(other->transform()));
    Vec3 held = door->transform().position();
    Frames(10);
    EXPECT_EQ(door->transform().position(), held);
    // By object id (the transform tweens watch their object) and by pointer key.
    EXPECT_EQ(tween::Kill(TweenTarget(other->GetInstanceID())), 1);
    EXPECT_EQ(tween::Kill(&value), 1);
    // Four tweens were started and 2 + 1 + 1 killed, so an active one here means a kill was
    // counted but not carried out.
    EXPECT_EQ(TweenManager::Get().activeCount(), 0);
}

TEST_F(TweenTest, KillAllEndsEverything) {
    int completed = 0;
    Float(1.f, 1.f).OnComplete([&] { ++completed; });
    Colour(Color::Black(), 1.f).OnComplete([&] { ++completed; });
    tween::DelayedCall(0.5f, [&] { ++completed; });
    // The delayed call counts as a tween too, hence three. The 90 frames that follow outlast the
    // longest of them, so a survivor would raise the counter.
    EXPECT_EQ(tween::KillAll(), 3);
    Frames(90);
    EXPECT_EQ(completed, 0);
    Float(2.f, 1.f).OnComplete([&] { ++completed; });
    EXPECT_EQ(tween::KillAll(true), 1);
    EXPECT_EQ(completed, 1);
    EXPECT_FLOAT_EQ(value, 2.f);
}

TEST_F(TweenTest, RelativeAndBlendableMovesAddUp) {
    GameObject* go = GameObject::Create("zombie");
    Transform& t = go->transform();
    t.SetPosition({1.f, 1.f, 0.f});
    tween::MoveBy(t, {2.f, 0.f, 0.f}, 0.5f).SetEase(Ease::Linear);
    Frames(30);
    EXPECT_EQ(t.position(), (Vec3{3.f, 1.f, 0.f}));

    // Two moves run on one transform at once, each adding only its own change per step. The totals
    // are therefore 3 + 0.16 = 3.16 in x and 1 + 2 = 3 in y, though they last 12 and 24 frames.
    tween::BlendableMoveBy(t, {0.16f, 0.f, 0.f}, 0.2f).SetEase(Ease::InOutQuad);
    tween::BlendableMoveBy(t, {0.f, 2.f, 0.f}, 0.4f).SetEase(Ease::OutCubic);
    Frames(6);
    t.Translate({0.f, 0.f, 5.f});  // other motion during the moves is kept
    Frames(30);
    Vec3 p = t.position();
    EXPECT_NEAR(p.x, 3.16f, 1e-4f);
    EXPECT_NEAR(p.y, 3.f, 1e-4f);
    EXPECT_NEAR(p.z, 5.f, 1e-4f);
}

TEST_F(TweenTest, AxisMoveLeavesTheOtherAxesAlone) {
    GameObject* go = GameObject::Create("door");
    Transform& t = go->transform();
    t.SetPosition({2.f, 0.f, 0.f});
    tween::MoveYTo(t, 4.f, 0.5f);
    Frames(15);
    // The tween must take x from the transform's current position at each step. Writing back a
    // whole position remembered from the start would return x to 2.
    t.SetPosition({7.f, t.position().y, 0.f});  // something else moves x
    Frames(15);
    EXPECT_EQ(t.position(), (Vec3{7.f, 4.f, 0.f}));
}

// The colour channels are compared exactly, so the fade has to pass them through unchanged rather
// than blend them.
TEST_F(TweenTest, FadeChangesOnlyTheAlpha) {
    colour = Color{0.2f, 0.4f, 0.6f, 1.f};
    tween::FadeTo([this] { return colour; }, [this](Color c) { colour = c; }, 0.f, 0.25f);
    Frames(15);
    EXPECT_EQ(colour, (Color{0.2f, 0.4f, 0.6f, 0.f}));
}

TEST_F(TweenTest, ShakeFadesToRestAndStaysOnItsAxes) {
    GameObject* cam = GameObject::Create("camera");
    Transform& t = cam->transform();
    t.SetPosition({10.f, -4.f, -10.f});
    ShakeSettings s;
    s.duration = 1.f;
    s.strength = {0.5f, 0.f, 0.f};  // x only
    s.vibrato = 20.f;
    s.randomness = 90.f;
    s.fadeOut = true;
    s.seed = 7;
    Tween shake = tween::ShakePosition(t, s).OnComplete(Record("done"));
    float earlyPeak = 0.f, latePeak = 0.f;
    // Stepping a frame at a time samples the offset at each position the shake writes. Peaks are
    // compared instead of single samples because the offset may pass near zero at any moment.
    for (int f = 1; f <= 60; ++f) {
        Frames(1);
        Vec3 p = t.position();
        EXPECT_EQ(p.y, -4.f);
        EXPECT_EQ(p.z, -10.f);
        float off = std::fabs(p.x - 10.f);
        EXPECT_LE(off, 0.5f + 1e-4f);
        if (f <= 15) earlyPeak = std::max(earlyPeak, off);
        if (f >= 52) latePeak = std::max(latePeak, off);
    }
    EXPECT_GT(earlyPeak, 0.2f) << "it did shake";
    EXPECT_LT(latePeak, earlyPeak * 0.4f) << "it faded out";
    EXPECT_NEAR(t.position().x, 10.f, 1e-5f) << "back at rest";
    EXPECT_FALSE(shake.IsActive());
    EXPECT_EQ(calls, std::vector<std::string>{"60:done"});
}

TEST_F(TweenTest, ShakeWithoutFadeKeepsItsStrength) {
    Vec3 offset;
    ShakeSettings s;
    s.duration = 1.f;
    s.strength = {0.5f, 0.5f, 0.f};
    s.vibrato = 20.f;
    s.fadeOut = false;
    s.seed = 3;
    tween::Shake([&] { return offset; }, [&](Vec3 v) { offset = v; }, s);
    float latePeak = 0.f;
    for (int f = 1; f <= 60; ++f) {
        Frames(1);
        // The window covers the last third of the shake but stops before frame 60, where the
        // offset returns to zero with or without a fade.
        if (f >= 40 && f < 56) latePeak = std::max(latePeak, offset.Length());
    }
    EXPECT_GT(latePeak, 0.3f);
    EXPECT_NEAR(offset.Length(), 0.f, 1e-5f);
}

TEST_F(TweenTest, ShakeIsDeterministicForASeed) {
    // Each run shakes a local offset through references. Its 12 frames cover the full 0.2 s, so
    // the shake is over before `offset` goes out of scope and before the next run begins.
    auto run = [this](uint32_t seed) {
        Vec3 offset;
        ShakeSettings s;
        s.duration = 0.2f;
        s.strength = {0.5f, 0.5f, 0.f};
        s.vibrato = 50.f;
        s.seed = seed;
        tween::Shake([&] { return offset; }, [&](Vec3 v) { offset = v; }, s);
        std::vector<Vec3> path;
        for (int f = 0; f < 12; ++f) {
            Frames(1);
            path.push_back(offset);
        }
        return path;
    };
    std::vector<Vec3> a = run(11), b = run(11), c = run(12);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
}

TEST_F(TweenTest, TweenOfADestroyedObjectEndsSilently) {
    GameObject* go = GameObject::Create("dvd");
    Tween t = tween::MoveTo(go->transform(), {0.f, 1.f, 0.f}, 1.f).OnComplete(Record("done"));
    // This tween writes to the fixture's own colour, which outlives the object. Passing `go` as
    // the target is what ties it to the object, so it too must end when that is destroyed.
    Tween c = tween::ColorTo([this] { return colour; }, [this](Color x) { colour = x; }, Color::Clear(), 1.f, go)
                  .OnComplete(Record("colour"));
    Frames(10);
    Destroy(go);
    Frames(100);
    EXPECT_FALSE(t.IsActive());
    EXPECT_FALSE(c.IsActive());
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(TweenManager::Get().activeCount(), 0);
}

// The second tween is created during frame 6's update, takes its first step in frame 7 and so
// completes in frame 12. Advancing it at once would finish it a frame early.
TEST_F(TweenTest, OnCompleteMayStartTheNextTweenWhichRunsFromTheNextFrame) {
    Float(1.f, 0.1f).SetEase(Ease::Linear).OnComplete([this] {
        Record("first")();
        Float(0.f, 0.1f).SetEase(Ease::Linear).OnComplete(Record("second"));
    });
    Frames(6);
    EXPECT_EQ(calls, std::vector<std::string>{"6:first"});
    EXPECT_FLOAT_EQ(value, 1.f) << "not advanced in the pass that created it";
    Frames(6);
    EXPECT_EQ(calls, (std::vector<std::string>{"6:first", "12:second"}));
    EXPECT_FLOAT_EQ(value, 0.f);
}

TEST_F(TweenTest, SetterKillingItsOwnTweenIsSafe) {
    // Declared before the tween exists so that the setter can capture the handle by reference and
    // kill the tween it is being called from.
    Tween self;
    int sets = 0;
    self = tween::FloatTo([this] { return value; },
                          [&](float v) {
                              value = v;
                              // The kill and the new tween both happen while the manager is still
                              // inside this setter. Afterwards the count must stay at three, and
                              // the new tween must reach -1 undisturbed by the old one's remaining
                              // step.
                              if (++sets == 3) {
                                  self.Kill();
                                  Float(-1.f, 0.1f);  // may want the record just freed
                              }
                          },
                          5.f, 1.f);
    Frames(20);
    EXPECT_EQ(sets, 3);
    EXPECT_FALSE(self.IsActive());
    EXPECT_FLOAT_EQ(value, -1.f);
}

TEST_F(TweenTest, PauseAndTogglePauseByTarget) {
    GameObject* go = GameObject::Create("sine-tween");
    Transform& t = go->transform();
    Tween m = tween::MoveTo(t, {4.f, 0.f, 0.f}, 1.f).SetEase(Ease::Linear);
    Frames(15);
    // TogglePause returns the number of tweens it touched. The 30 paused frames don't count
    // towards the duration: 15 before and 45 after make up the full second.
    EXPECT_EQ(tween::TogglePause(t), 1);
    EXPECT_FALSE(m.IsPlaying());
    Vec3 held = t.position();
    Frames(30);
    EXPECT_EQ(t.position(), held);
    tween::TogglePause(t);
    Frames(45);
    EXPECT_FLOAT_EQ(t.position().x, 4.f);
}

TEST_F(TweenTest, RestartGoesBackToTheStart) {
    Tween t = Float(1.f, 0.5f).SetEase(Ease::Linear).SetLoops(-1, LoopType::Yoyo);
    Frames(15);
    EXPECT_NEAR(value, 0.5f, 1e-3f);
    // Restart writes the start value at once, before another frame runs, and the next 15 frames
    // repeat the first half leg.
    t.Restart();
    EXPECT_EQ(value, 0.f);
    Frames(15);
    EXPECT_NEAR(value, 0.5f, 1e-3f);
}

TEST_F(TweenTest, StaleHandleDoesNotReachTheRecordsNextUse) {
    Tween old = Float(1.f, 0.05f);
    Frames(5);
    ASSERT_FALSE(old.IsActive());
    Frames(1);  // the record is free again
    Tween fresh = Colour(Color::Black(), 1.f);
    // Each call would leave a trace if the stale handle reached the new tween: Kill or Pause would
    // stop it playing, and endless loops would keep it from finishing within 60 frames.
    old.Kill();
    old.Pause();
    old.SetLoops(-1);
    EXPECT_TRUE(fresh.IsPlaying());
    Frames(60);
    EXPECT_FALSE(fresh.IsActive());
    EXPECT_EQ(colour, Color::Black());
}

TEST_F(TweenTest, DelayedCallRunsOnceAfterItsDelay) {
    tween::DelayedCall(0.5f, Record("call"));
    Frames(40);
    EXPECT_EQ(calls, std::vector<std::string>{"30:call"});
}

// From replaces the 3 the getter would supply. Half way from -1 to 1 is 0; starting at 3 would
// give 2.
TEST_F(TweenTest, FromSetsTheStartValue) {
    value = 3.f;
    Float(1.f, 0.5f).SetEase(Ease::Linear).From(-1.f);
    Frames(15);
    EXPECT_NEAR(value, 0.f, 1e-3f);
}

// ---- Sequences ----------------------------------------------------------------------

TEST_F(TweenTest, SequencePlaysItsItemsInOrder) {
    // The warp text: wait, fade in, fade out, then the callback.
    colour = Color::Clear();
    Sequence s = tween::NewSequence();
    // The items take 1 + 1 + 1 seconds and the callback none, so the sequence ends at frame 180.
    s.AppendInterval(1.f)
        .Append(Colour(Color::White(), 1.f).SetEase(Ease::Linear))
        .Append(Colour(Color::Clear(), 1.f).SetEase(Ease::Linear))
        .AppendCallback(Record("callback"));
    s.tween().OnComplete(Record("done"));
    Frames(59);
    EXPECT_EQ(colour, Color::Clear()) << "still waiting";
    Frames(1);
    Frames(30);
    EXPECT_NEAR(colour.a, 0.5f, 1e-3f);
    // Frame 150 is half way through the fade out. That tween was created while the colour was
    // still clear, so its start must be read when its turn comes; read at creation, it would fade
    // from clear to clear.
    Frames(60);
    EXPECT_NEAR(colour.a, 0.5f, 1e-3f) << "on its way out";
    EXPECT_TRUE(calls.empty());
    Frames(30);
    EXPECT_EQ(colour, Color::Clear());
    // Both fall in the same frame, and the order matters: the last item runs before the sequence
    // reports its own completion.
    EXPECT_EQ(calls, (std::vector<std::string>{"180:callback", "180:done"}));
    EXPECT_FALSE(s.IsActive());
}

TEST_F(TweenTest, SequenceJoinRunsSideBySide) {
    GameObject* go = GameObject::Create("logo");
    // Join starts its tween together with the one just appended, and the sequence lasts as long as
    // the longer of them. At frame 30 the move has finished while the float is half way to 4.
    Sequence s = tween::NewSequence();
    s.Append(tween::MoveXTo(go->transform(), 2.f, 0.5f).SetEase(Ease::Linear))
        .Join(Float(4.f, 1.f).SetEase(Ease::Linear));
    s.tween().OnComplete(Record("done"));
    Frames(30);
    EXPECT_FLOAT_EQ(go->transform().position().x, 2.f);
    EXPECT_NEAR(value, 2.f, 1e-3f);
    Frames(30);
    EXPECT_FLOAT_EQ(value, 4.f);
    EXPECT_EQ(calls, std::vector<std::string>{"60:done"});
}

TEST_F(TweenTest, KillingASequenceKillsItsMembers) {
    Sequence s = tween::NewSequence();
    Tween member = Float(1.f, 1.f).SetEase(Ease::Linear).OnComplete(Record("member"));
    s.Append(member).AppendCallback(Record("callback"));
    Frames(30);
    // The member still has `&value` as its key, yet the count is zero: once in a sequence, it
    // can't be killed by target.
    EXPECT_EQ(tween::Kill(&value), 0) << "a member goes with its sequence, not on its own";
    s.tween().Kill();
    EXPECT_FALSE(member.IsActive());
    float held = value;
    Frames(60);
    EXPECT_EQ(value, held);
    EXPECT_TRUE(calls.empty());
}

TEST_F(TweenTest, SequenceSkipsAMemberWhoseObjectIsDestroyed) {
    GameObject* go = GameObject::Create("gone");
    Sequence s = tween::NewSequence();
    s.Append(tween::MoveTo(go->transform(), {1.f, 1.f, 0.f}, 0.5f).OnComplete(Record("member")))
        .Join(Float(1.f, 0.5f).SetEase(Ease::Linear));
    s.tween().OnComplete(Record("done"));
    Frames(5);
    // The move is 5 frames into its 30 when its object goes. It drops out without its callback,
    // while the joined float and the sequence still finish on time at frame 30.
    Destroy(go);
    Frames(30);
    EXPECT_FLOAT_EQ(value, 1.f);
    EXPECT_EQ(calls, std::vector<std::string>{"30:done"});
}

TEST_F(TweenTest, SequenceRefusesAdditionsOnceItPlays) {
    LogCapture cap(true);
    Sequence s = tween::NewSequence();
    s.AppendInterval(1.f);
    // One frame is enough to set the sequence playing, and from then on its list of items is
    // closed.
    Frames(1);
    Tween late = Float(1.f, 0.1f);
    s.Append(late);
    EXPECT_EQ(cap.Count(LogLevel::Warning, "already playing"), 1) << cap.Dump();
    Frames(6);
    EXPECT_FLOAT_EQ(value, 1.f) << "the refused tween plays on its own";
}
