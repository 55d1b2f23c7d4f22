/*
 * Checks how pooled effect sources are handed out, returned and looked up. An object counts as in
 * use while it is active: a request activates one, and StopSound, the end of a clip or ResetPool
 * deactivates it. Most tests go through the sound manager, which finds the pool in PoolDictionary,
 * while the search test builds small pools and places their cursor. A source may be stopped early
 * and given to a new holder, so returns left over from an earlier play are tested as well.
 */
#include <gtest/gtest.h>

#include "AudioFixture.hpp"
#include "audio/EffectSoundSource.hpp"
#include "audio/PoolDictionary.hpp"
#include "engine/audio/ClipStore.hpp"
#include "engine/log/Log.hpp"
#include "engine/object/GameObject.hpp"

namespace {

using PoolTest = AudioFixture;

/// A pool of `size` objects with the listed positions in use and the cursor
/// at `cursor`; which object does the next request take?
using PoolSearchTest = AudioFixture;

/// A pool whose cursor a test can place.
class PlacedCursorPool : public PoolSystem {
public:
    // Writes the inherited cursor directly, so a case can start its search at a chosen position
    // without making requests first.
    void PlaceCursor(int c) { next = c; }
};

// The search starts one past the cursor, wraps at the end and looks at the cursor's own position
// last. With size 3, cursor 2 and positions 0 and 2 in use, it passes 0 and takes 1. With 1 and 2
// in use and the cursor at 0, it comes round to 0. Only when every position is busy does the pool
// grow.
TEST_F(PoolSearchTest, ARequestLooksAtEveryPositionBeforeGrowing) {
    struct Case {
        int size;
        std::vector<int> inUse;
        int cursor;
        int taken;  // position taken, or -1: the pool grows
    };
    const Case cases[] = {
        {3, {}, 0, 1},         {3, {1}, 0, 2},    {3, {1, 2}, 0, 0},  // the cursor's own position too
        {3, {0, 1, 2}, 0, -1}, {3, {0, 2}, 2, 1}, {4, {0, 1, 3}, 1, 2},    {4, {1, 2, 3}, 3, 0},
        {1, {}, 0, 0},         {1, {0}, 0, -1},   {5, {0, 1, 2, 3}, 4, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("size " + std::to_string(c.size) + ", cursor " + std::to_string(c.cursor));
        engine::LogCapture log(true);
        // Takes the pool of the fixture or of the previous case out of the registry before a new
        // one wakes.
        PoolDictionary::Reset();
        auto* go = engine::GameObject::Create("TestPool");
        // Kept inactive while size is set, because Awake reads it on activation; on an active
        // object the pool would be filled before the case's size was known.
        go->SetActive(false);
        auto* p = go->AddComponent<PlacedCursorPool>();
        p->size = c.size;
        go->SetActive(true);  // Awake makes `size` objects
        ASSERT_EQ(int(p->GetList().size()), c.size);
        // Marks the position as in use, since the search goes by the active state.
        for (int i : c.inUse) p->GetList()[std::size_t(i)].Get()->SetActive(true);
        p->PlaceCursor(c.cursor);
        // Drops anything logged during the set-up, so the warning counts below concern this one
        // request.
        log.Clear();
        engine::GameObject* got = p->GetObject();
        ASSERT_NE(got, nullptr);
        EXPECT_TRUE(got->activeSelf());
        if (c.taken < 0) {
            EXPECT_EQ(int(p->GetList().size()), c.size + 1) << "grew by one";
            EXPECT_EQ(p->GetList().back().Get(), got);
            EXPECT_EQ(log.Count(engine::LogLevel::Warning, PoolSystem::kLimitWarning), 1);
        } else {
            EXPECT_EQ(p->GetList()[std::size_t(c.taken)].Get(), got);
            EXPECT_EQ(int(p->GetList().size()), c.size);
            EXPECT_EQ(log.Count(PoolSystem::kLimitWarning), 0);
        }
    }
}

TEST_F(PoolTest, ResetPoolStopsAndFreesEveryObjectGrownOnesToo) {
    std::vector<EffectSoundSource*> loops;
    // Ten loops against a pool of eight make it grow by two, so the reset has to reach objects
    // that were not there at the start.
    for (int i = 0; i < 10; ++i) loops.push_back(sm->PlayAndLoop("Sounds/SFX/hum", 1.f));
    ASSERT_EQ(pool->GetList().size(), 10u);
    Run(0.1);
    pool->ResetPool();
    Run(0.1);
    for (const auto& h : pool->GetList()) EXPECT_FALSE(h.Get()->activeSelf());
    // A record's stop time is negative while the clip still plays, so 0 or more means it has
    // ended.
    for (const auto& r : Plays("hum")) EXPECT_GE(r.stop, 0) << "every hum stopped";
    EXPECT_EQ(pool->Cursor(), 0);
}

TEST_F(PoolTest, StopSoundPutsTheVolumeBackAndFreesTheSourceForTheNextRequest) {
    EffectSoundSource* fx = sm->PlayAndLoop("Sounds/SFX/hum", 0.5f);
    ASSERT_NE(fx, nullptr);
    EXPECT_FLOAT_EQ(fx->audioSrc->volume(), 0.5f * sm->sfxVolume);
    sm->StopSound(fx);
    EXPECT_FLOAT_EQ(fx->audioSrc->volume(), 1.f);
    EXPECT_EQ(fx->audioSrc->clip(), nullptr);
    EXPECT_FALSE(fx->gameObject()->activeSelf());
    // Every other object is taken before the freed one comes round again.
    std::vector<EffectSoundSource*> got;
    // All objects are free at this point and each one handed out becomes active, so as many
    // requests as there are objects take every one of them, fx included.
    for (std::size_t i = 0, n = pool->GetList().size(); i < n; ++i) got.push_back(sm->GetSoundSource());
    EXPECT_NE(std::find(got.begin(), got.end(), fx), got.end());
}

// A once-played clip returns its source when it ends; stopped early and
// handed to someone else, the old play's return never stops the new holder.
TEST_F(PoolTest, ALateReturnNeverStopsASourceHandedToSomeoneElse) {
    EffectSoundSource* fx = sm->GetSoundSource();
    ASSERT_NE(fx, nullptr);
    fx->PlayAndDestroy(engine::ClipStore::Load("Sounds/SFX/ping"), 1.f);  // 0.2 s
    // Stops the 0.2 s ping early, so its return is still pending when the source changes hands.
    Run(0.06);
    sm->StopSound(fx);
    // The pool hands the same object out again (all others busy).
    std::vector<EffectSoundSource*> others;
    EffectSoundSource* again = nullptr;
    // At most one request per object, with the count read beforehand; the loop ends as soon as fx
    // comes round.
    for (std::size_t i = 0, n = pool->GetList().size(); i < n && again != fx; ++i) {
        again = sm->PlayAndLoop("Sounds/SFX/hum", 1.f);
        others.push_back(again);
    }
    ASSERT_EQ(again, fx);
    // Runs to 0.56 s, well past the 0.2 s at which the ping would have ended and its return would
    // have come due.
    Run(0.5);
    EXPECT_TRUE(fx->gameObject()->activeSelf());
    EXPECT_TRUE(fx->audioSrc->isPlaying()) << "the new holder's hum plays on";
}

TEST_F(PoolTest, APlayedOnceSourceReturnsWhenItStopsPlaying) {
    EffectSoundSource* fx = sm->GetSoundSource();
    fx->PlayAndDestroy(engine::ClipStore::Load("Sounds/SFX/ping"), 0.7f);
    // At 0.16 s the 0.2 s ping is still sounding; the next run goes to 0.26 s, past its end.
    Run(0.16);
    EXPECT_TRUE(fx->gameObject()->activeSelf());
    Run(0.1);
    EXPECT_FALSE(fx->gameObject()->activeSelf());
    EXPECT_FLOAT_EQ(fx->audioSrc->volume(), 1.f);
}

TEST_F(PoolTest, DestroyingOneSourceLeavesTheOthersPendingReturns) {
    EffectSoundSource* a = sm->GetSoundSource();
    EffectSoundSource* b = sm->GetSoundSource();
    a->PlayAndDestroy(engine::ClipStore::Load("Sounds/SFX/ping"), 1.f);
    b->PlayAndDestroy(engine::ClipStore::Load("Sounds/SFX/ping"), 1.f);
    // Both returns are pending at 0.04 s when the first object is destroyed. a must not be used
    // after that.
    Run(0.04);
    engine::Destroy(a->gameObject());
    Run(0.3);
    EXPECT_FALSE(b->gameObject()->activeSelf()) << "b still went back to the pool";
}

TEST_F(PoolTest, ADestroyedPoolLeavesTheRegistry) {
    EXPECT_EQ(PoolDictionary::GetInstance(PoolMap::SOUND_MANAGER), pool);
    engine::Destroy(pool->gameObject());
    // One frame for the destruction to take effect. From here on the fixture's pool pointer must
    // not be used.
    Run(0.02);
    EXPECT_EQ(PoolDictionary::GetInstance(PoolMap::SOUND_MANAGER), nullptr);
    EXPECT_EQ(sm->PlayAndLoop("Sounds/SFX/hum", 1.f), nullptr);
}

TEST_F(PoolTest, TheRegistryKeepsOnePoolSetAtATime) {
    auto* other = engine::GameObject::Create("Other")->AddComponent<PoolSystem>();
    EXPECT_EQ(PoolDictionary::GetInstance(PoolMap::SOUND_MANAGER), other) << "the later pool replaced the first";
    // Adding the pool that is already registered must leave it in place.
    PoolDictionary::AddPool(PoolMap::SOUND_MANAGER, other);
    EXPECT_EQ(PoolDictionary::GetInstance(PoolMap::SOUND_MANAGER), other);
    PoolDictionary::RemovePool(PoolMap::SOUND_MANAGER);
    EXPECT_EQ(PoolDictionary::GetInstance(PoolMap::SOUND_MANAGER), nullptr);
}

}  // namespace
