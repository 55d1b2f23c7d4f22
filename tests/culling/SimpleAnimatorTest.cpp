// The sprite-list animator's timeline and the two cycle-offset randomisers.
#include <cmath>
#include <set>

#include "CullingFixture.hpp"
#include "culling/CycleOffsetRandomizer.hpp"
#include "culling/SimpleAnimator.hpp"
#include "engine/render/Animator.hpp"
#include "engine/time/Time.hpp"

namespace culling_test {
namespace {

// Builds animators over sprites f0, f1 and so on, steps the game's frames and compares the sprite
// on show with a table of moments. Time moves only through RunFrame, so a test runs one frame
// after building an animator to get it started, then waits for absolute times with RunUntil. The
// later tests check that bad requests, culling and stopping leave the current frame alone, and
// that random rates and phases stay within bounds over many seeded draws.
constexpr int kDone = -2;

class SimpleAnimatorTest : public CullingFixture {
protected:
    // The object is switched off before the component is added and on again once the list is
    // filled, so the animator never becomes active with an empty animations list. With frames = 0
    // the list still holds one animation, which has no sprites.
    SimpleAnimator* Make(int frames, float fps, bool loop, engine::Vec3 at = {0, 0, 0}) {
        engine::GameObject* go = Sprite("Deco", at);
        go->SetActive(false);
        auto* a = go->AddComponent<SimpleAnimator>();
        SimpleAnimator::Anim anim{"Idle", {}, {}, fps, loop};
        for (int i = 0; i < frames; ++i) anim.frames.push_back(engine::Sprite::Find("f" + std::to_string(i)));
        a->animations.push_back(anim);
        go->SetActive(true);
        return a;
    }
    /// The index of the sprite shown (-1 for none of the frames).
    static int Shown(const SimpleAnimator& a) {
        // Compares sprite pointers, not names, so it sees what the renderer really holds instead
        // of trusting currentFrame. A missing renderer, sprite or current animation gives -1.
        const engine::Sprite* s = a.spriteRenderer() ? a.spriteRenderer()->sprite() : nullptr;
        const SimpleAnimator::Anim* c = a.current();
        if (!c || !s) return -1;
        for (size_t i = 0; i < c->frames.size(); ++i)
            if (c->frames[i] == s) return int(i);
        return -1;
    }
    // Takes an absolute time, not a duration, and may end up to one frame late. A time already
    // reached runs nothing, so samples must be listed in rising order.
    void RunUntil(float t) {
        while (engine::Time::time() < t) rt.RunFrame();
    }
};

struct Sample {
    float t;    ///< seconds after the start
    // kDone is -2 because -1 is already taken by Shown for "none of the frames".
    int frame;  ///< shown, or kDone: stopped on the last sprite
};
struct Timeline {
    const char* name;
    int frames;
    float fps;
    bool loop;
    std::vector<Sample> samples;
};

TEST_F(SimpleAnimatorTest, Timelines) {
    // Samples sit between flips, so a frame of rounding can't change the result. At 5 per second a
    // sprite lasts 0.2 s: frame 1 shows from 0.2 to 0.4 and is read at 0.3. Played once, the
    // fourth sprite comes at 0.6 and its time is up at 0.8, so 0.9 reads kDone.
    const Timeline cases[] = {
        {"4 frames at 5 per second, looping", 4, 5.f, true, {{0.1f, 0}, {0.3f, 1}, {0.5f, 2}, {0.7f, 3}, {0.9f, 0}, {1.1f, 1}}},
        {"4 frames at 5 per second, once", 4, 5.f, false, {{0.1f, 0}, {0.7f, 3}, {0.9f, kDone}, {3.f, kDone}}},
        {"3 frames at 10 per second, looping", 3, 10.f, true, {{0.05f, 0}, {0.15f, 1}, {0.25f, 2}, {0.35f, 0}}},
        {"one frame, looping", 1, 2.f, true, {{0.1f, 0}, {0.9f, 0}, {2.1f, 0}}},
        {"one frame, once", 1, 2.f, false, {{0.1f, 0}, {0.9f, kDone}}},
        {"no frames: idle", 0, 5.f, true, {{0.1f, -1}, {1.f, -1}}},
        {"a rate of 0: idle", 3, 0.f, true, {{0.1f, -1}, {1.f, -1}}},
    };
    for (const Timeline& c : cases) {
        SCOPED_TRACE(c.name);
        SimpleAnimator* a = Make(c.frames, c.fps, c.loop);
        rt.RunFrame();  // its first frame: PlayByIndex(0), then the first flip
        const float start = engine::Time::time();
        for (const Sample& s : c.samples) {
            SCOPED_TRACE(s.t);
            RunUntil(start + s.t);
            if (s.frame == kDone) {
                EXPECT_TRUE(a->done());
                EXPECT_FALSE(a->playing());
                EXPECT_EQ(Shown(*a), c.frames - 1) << "the last sprite stays";
            } else {
                EXPECT_EQ(Shown(*a), s.frame);
                EXPECT_FALSE(a->done());
            }
        }
        engine::Destroy(a->gameObject());
        rt.RunFrame();
    }
}

TEST_F(SimpleAnimatorTest, OutOfRangePlaysAndUnknownNamesChangeNothing) {
    SimpleAnimator* a = Make(3, 5.f, true);
    rt.RunFrame();
    ASSERT_EQ(a->currentIndex(), 0);
    // Only index 0 exists, so 1 is the first index past the end.
    for (int index : {-1, 1, 99}) {
        SCOPED_TRACE(index);
        a->PlayByIndex(index);
        EXPECT_EQ(a->currentIndex(), 0);
    }
    a->Play("Nope");
    EXPECT_EQ(a->currentIndex(), 0);
    a->animations.push_back({"Other", {}, {}, 5.f, true});  // no frames
    a->Play("Other");
    // An animation without frames is still selected by name; it just shows nothing, hence the
    // currentFrame of -1 below.
    EXPECT_EQ(a->currentIndex(), 1);
    for (int i = 0; i < 30; ++i) rt.RunFrame();  // idle, no crash
    EXPECT_EQ(a->currentFrame, -1);
}

TEST_F(SimpleAnimatorTest, CulledForTenSecondsItGoesOnWithTheNextFrame) {
    SimpleAnimator* a = Make(4, 5.f, true, {40, 0, 0});
    rt.RunFrame();
    EXPECT_FALSE(a->enabled()) << "out of view: culled";
    MoveView(40.f, 0.f);
    rt.RunFrame();
    ASSERT_TRUE(a->enabled());
    RunUntil(engine::Time::time() + 0.3f);
    const int before = a->currentFrame;
    MoveView(0.f, 0.f);
    rt.RunFrame();
    ASSERT_FALSE(a->enabled());
    RunUntil(engine::Time::time() + 10.f);
    EXPECT_EQ(a->currentFrame, before) << "no flips while off";
    MoveView(40.f, 0.f);
    // One frame is enough to enable the animator, as above; the second gives it time to flip.
    rt.RunFrame();
    rt.RunFrame();
    // Ten seconds at 5 per second would be 50 flips, and 50 % 4 = 2, so catching up would land on
    // before + 2 and fail here.
    EXPECT_EQ(a->currentFrame, (before + 1) % 4) << "the next frame, not 50 frames on";
}

TEST_F(SimpleAnimatorTest, StopAndResume) {
    SimpleAnimator* a = Make(4, 5.f, true);
    rt.RunFrame();
    a->Stop();
    const int f = a->currentFrame;
    RunUntil(engine::Time::time() + 1.f);
    EXPECT_EQ(a->currentFrame, f);
    a->Resume();
    rt.RunFrame();
    EXPECT_EQ(a->currentFrame, f) << "resumes one period later";
    // 0.25 s is more than one period of 0.2 s and less than two, so exactly one flip is due.
    RunUntil(engine::Time::time() + 0.25f);
    EXPECT_EQ(a->currentFrame, (f + 1) % 4);
}

TEST_F(SimpleAnimatorTest, TheRandomiserKeepsAtLeastOneFramePerSecondAndAStartFrameInRange) {
    struct Row {
        int frames;
        float fps;
    } rows[] = {{4, 5.f}, {2, 1.f}, {1, 0.5f}, {5, 1.2f}, {3, 0.f}, {4, 24.f}};
    // A fixed seed makes the draws, and so the bounds checked on them, repeat from run to run.
    CycleOffsetRandom::Seed(7);
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(r.frames) + " frames at " + std::to_string(r.fps));
        std::set<int> starts;
        for (int n = 0; n < 40; ++n) {
            SimpleAnimator* a = Make(r.frames, r.fps, true);
            a->gameObject()->AddComponent<CycleOffsetRandomizerSimpleAnimation>();
            rt.RunFrame();
            const float rate = a->animations[0].framesPerSec;
            EXPECT_GE(rate, 1.f) << "never below one frame per second";
            const float base = r.fps > 0.f ? r.fps : 1.f;
            // A rate of 0 counts as 1. For 1.2 the limit is 2.4, which leaves the whole rates 1
            // and 2; for 0.5 it is 1, so only 1 passes.
            EXPECT_LE(rate, std::max(1.f, base * 2.f));
            EXPECT_EQ(rate, std::floor(rate));
            EXPECT_TRUE(std::isfinite(a->secsPerFrame));
            EXPECT_FLOAT_EQ(a->secsPerFrame, 1.f / rate) << "the new rate applies now";
            starts.insert(a->currentFrame);
            engine::Destroy(a->gameObject());
        }
        rt.RunFrame();
        // The start frame k lies in [0, frames − 2] (the first update has
        // flipped once more: k + 1).
        for (int s : starts) {
            // A single frame leaves no start frame to draw, so both -1 and 0 are accepted.
            EXPECT_GE(s, r.frames > 1 ? 0 : -1);
            EXPECT_LE(s, std::max(0, r.frames - 1));
        }
        // Two frames allow only k = 0, so differing phases are asked for only from four frames up,
        // where k can be 0, 1 or 2.
        if (r.frames >= 4) EXPECT_GT(starts.size(), 1u) << "phases differ";
    }
}

TEST_F(SimpleAnimatorTest, TheAnimatorRandomiserDrawsAPhaseOfOneCycleAndASpeed) {
    auto* ctrl = new engine::AnimatorController();
    engine::AnimatorStateDef st;
    st.name = "Spin";
    st.frames = {engine::Sprite::Find("f0"), engine::Sprite::Find("f1"), engine::Sprite::Find("f2")};
    st.fps = 6.f;
    st.loop = true;
    ctrl->states.push_back(st);
    // All 50 animators share this controller; it is freed when the test returns, after the closing
    // RunFrame.
    std::unique_ptr<engine::AnimatorController> own(ctrl);
    CycleOffsetRandom::Seed(3);
    for (int n = 0; n < 50; ++n) {
        engine::GameObject* go = Sprite("Portal", {0, 0, 0});
        go->SetActive(false);
        auto* anim = go->AddComponent<engine::Animator>();
        go->AddComponent<CycleOffsetRandomizer>();
        go->SetActive(true);
        anim->SetController(ctrl);
        rt.RunFrame();
        EXPECT_GE(anim->speed(), 0.7f);
        EXPECT_LE(anim->speed(), 1.4f);
        const float phase = anim->currentNormalizedTime();
        EXPECT_GE(phase, 0.f);
        // The drawn phase is below 1, but the frame just run may already have advanced it, by at
        // most 1/60 s at the top speed of 1.4. For a length of 0.5 s that allows about 1.047.
        EXPECT_LT(phase, 1.f + 1.4f / 60.f / anim->currentStateLength()) << "within one cycle (plus one frame's advance)";
        engine::Destroy(go);
    }
    rt.RunFrame();
}

TEST_F(SimpleAnimatorTest, SortingOrdersEveryAnimationsFramesByName) {
    SimpleAnimator* a = Make(0, 5.f, true);
    // Names and sprites are parallel lists, so both are checked after the sort: reordering only
    // one would pair names with the wrong sprites.
    a->animations[0].frameNames = {"f2", "f0", "f1"};
    a->animations[0].frames = {engine::Sprite::Find("f2"), engine::Sprite::Find("f0"), engine::Sprite::Find("f1")};
    a->animations.push_back({"Other", {"f4", "f3"}, {engine::Sprite::Find("f4"), engine::Sprite::Find("f3")}, 5.f, true});
    a->DoSort();
    EXPECT_EQ(a->animations[0].frameNames, (std::vector<std::string>{"f0", "f1", "f2"}));
    EXPECT_EQ(a->animations[0].frames[0]->name(), "f0");
    EXPECT_EQ(a->animations[0].frames[2]->name(), "f2");
    EXPECT_EQ(a->animations[1].frames[0]->name(), "f3");
}

}  // namespace
}  // namespace culling_test
