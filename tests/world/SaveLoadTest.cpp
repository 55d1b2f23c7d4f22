// The save handler and its storage back end: order of requests, the busy
// state, the quit path, encoding failures and unreadable stored values.

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "WorldFixture.hpp"
#include "core/frame/Prefs.hpp"
#include "engine/routine/RoutineScheduler.hpp"
#include "world/saveload/GenericSaveLoad.hpp"
#include "world/saveload/SaveDataCodec.hpp"
#include "world/saveload/SaveLoad.hpp"

using Hob::SaveLoadSystem::DecodeSaveDataText;
using Hob::SaveLoadSystem::GenericSaveLoad;
using Hob::SaveLoadSystem::SaveLoad;

namespace {

// Makes a record whose content follows from n, so records with different n compare unequal. For n
// = 7 the death count is 7, the level is "Level4" (2 + 7 % 5), the play time is 73.5 and the lit
// torches of Level3 are 7 and 8.
SaveData Record(int n) {
    SaveData d;
    d.deathCount = n;
    d.currLevel = "Level" + std::to_string(2 + n % 5);
    d.playTime = 10.5f * static_cast<float>(n);
    d.perLevelSaveDataDictionary.emplace();
    PerLevelSaveData r;
    r.litTorches = std::vector<int32_t>{n, n + 1};
    r.lastQuickRespawner.levelName = "Level3";
    (*d.perLevelSaveDataDictionary)["Level3"] = r;
    return d;
}

class SaveLoadTest : public WorldFixture {
protected:
    SaveLoadTest() {
        // Each frame of the runtime drives the handler through this hook, so a save makes progress
        // only while frames run. The handler is tested for null because a test may reset it and
        // still run a frame.
        hook = rt.AddHook(engine::Phase::Update, 0, [this] {
            if (handler) handler->RunUpdate();
        });
    }
    // The handler goes first, while the runtime and the store of the base fixture still exist.
    ~SaveLoadTest() override { handler.reset(); }

    // Reads the record back from the store in memory. No text gives nullopt quietly; text that
    // does not decode also gives nullopt but fails the test with the decoder's message.
    std::optional<SaveData> Stored() {
        std::string text = store->GetString(SaveLoad::SaveDataKey);
        if (text.empty()) return std::nullopt;
        auto d = DecodeSaveDataText(text);
        EXPECT_TRUE(d) << d.error().message;
        if (!d) return std::nullopt;
        return std::move(*d);
    }

    std::unique_ptr<SaveLoad> handler = std::make_unique<SaveLoad>();
    engine::Runtime::HookId hook = 0;
};

TEST_F(SaveLoadTest, SaveNoneDeletesTheKeyFlushesAndCompletesWithinTheCall) {
    store->SetString(SaveLoad::SaveDataKey, "AAAA");
    store->SetInt("MusicVolume", 1);
    bool done = false;
    handler->Save(static_cast<const SaveData*>(nullptr), [&] { done = true; });
    EXPECT_TRUE(done);
    EXPECT_FALSE(handler->IsBusy());
    EXPECT_FALSE(store->Has(SaveLoad::SaveDataKey));
    // Reading through a reopened store shows that the deletion reached the disk, and that the
    // unrelated setting was kept.
    auto disk = ReopenStore();
    EXPECT_FALSE(disk->Has(SaveLoad::SaveDataKey));
    EXPECT_EQ(disk->GetInt("MusicVolume"), 1);
}

TEST_F(SaveLoadTest, ASaveStaysBusyUntilAFrameWritesTheEncodedValue) {
    SaveData d = Record(7);
    int done = 0;
    handler->Save(&d, [&] {
        // The lock is released first; the busy flag clears after the completion.
        EXPECT_FALSE(handler->IsBusy());
        EXPECT_TRUE(handler->isBusyFlag()) << "a request made by the completion is queued";
        ++done;
    });
    EXPECT_TRUE(handler->IsBusy());
    EXPECT_EQ(done, 0);
    // Nothing is written outside a frame, however long the worker has had.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(store->Has(SaveLoad::SaveDataKey));
    RunUntil([&] { return done == 1; });
    EXPECT_FALSE(handler->IsBusy());
    EXPECT_EQ(Stored(), d);
    // Memory and disk hold the same text, so the write was flushed and not just set.
    EXPECT_EQ(ReopenStore()->GetString(SaveLoad::SaveDataKey), store->GetString(SaveLoad::SaveDataKey));
}

TEST_F(SaveLoadTest, TheRecordIsCopiedSoTheCallerMayChangeItAfterSave) {
    SaveData d = Record(3);
    handler->Save(&d, nullptr);
    // Copied after Save but before the changes below, so it still equals what Save was given. If
    // the handler kept the pointer, the stored record would show 999 deaths and no levels.
    SaveData expected = d;
    d.deathCount = 999;
    d.perLevelSaveDataDictionary->clear();
    RunUntil([&] { return !handler->IsBusy(); });
    EXPECT_EQ(Stored(), expected);
}

TEST_F(SaveLoadTest, TwoSavesInOneFrameAreWrittenInOrderTheSecondAtTheEndOfALaterFrame) {
    SaveData a = Record(1), b = Record(2);
    std::vector<std::string> events;
    int64_t firstWrittenFrame = -1;
    handler->Save(&a, [&] {
        events.push_back("a");
        firstWrittenFrame = rt.frame();
        // The value is already in the store when the completion runs, and b has not yet replaced
        // it.
        EXPECT_EQ(Stored(), a);
    });
    handler->Save(&b, [&] {
        events.push_back("b");
        EXPECT_GT(rt.frame(), firstWrittenFrame);
    });
    // The first save started at once and does not count as queued; only b waits.
    EXPECT_EQ(handler->QueuedCount(), 1u);
    EXPECT_TRUE(handler->QueueRoutineRunning());
    RunUntil([&] { return events.size() == 2 && !handler->IsBusy(); });
    EXPECT_EQ(events, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(Stored(), b);
    // The queue routine may outlast the last request by some frames, so its end is waited for
    // separately.
    RunUntil([&] { return !handler->QueueRoutineRunning(); });
}

TEST_F(SaveLoadTest, ALoadAskedDuringASaveIsAnsweredAfterTheSaveWasWritten) {
    SaveData a = Record(4);
    bool saved = false;
    std::optional<SaveData> loaded;
    bool answered = false;
    handler->Save(&a, [&] { saved = true; });
    handler->Load([&](const SaveData* r) {
        EXPECT_TRUE(saved);
        answered = true;
        if (r) loaded = *r;
    });
    // An idle handler answers a load within the call; here the save under way makes the load wait
    // its turn.
    EXPECT_FALSE(answered);
    RunUntil([&] { return answered; });
    EXPECT_EQ(loaded, a);
}

TEST_F(SaveLoadTest, ARequestArrivingWhileIdleWaitsBehindQueuedOnes) {
    // a is written in a frame's update; b waits for that frame's end. A save c
    // made in between (the handler is idle then) must not jump ahead of b,
    // or b (older) would overwrite c.
    SaveData a = Record(1), b = Record(2), c = Record(3);
    std::vector<std::string> order;
    handler->Save(&a, [&] {
        order.push_back("a");
    });
    handler->Save(&b, [&] { order.push_back("b"); });
    // A late update hook of the same frame, after a was written.
    bool cSent = false;
    auto late = rt.AddHook(engine::Phase::LateUpdate, 0, [&] {
        // A non-empty `order` means that a was written, in the Update phase of this same frame.
        // `cSent` keeps the hook from sending c again in later frames.
        if (!cSent && !order.empty()) {
            EXPECT_FALSE(handler->isBusyFlag());
            EXPECT_EQ(handler->QueuedCount(), 1u);
            handler->Save(&c, [&] { order.push_back("c"); });
            cSent = true;
        }
    });
    RunUntil([&] { return order.size() == 3 && !handler->IsBusy(); });
    // The hook refers to locals of this test, so it must be gone before they are.
    rt.RemoveHook(late);
    EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(Stored(), c);
}

TEST_F(SaveLoadTest, AtMostOneQueuedRequestStartsPerFrame) {
    SaveData a = Record(1);
    std::vector<int64_t> loadFrames;
    handler->Save(&a, nullptr);
    // The save occupies the handler, so all three loads are queued. Their frames must strictly
    // rise: 3, 4, 5 would pass, while 3, 3, 4 would mean that two requests started in one frame.
    for (int i = 0; i < 3; ++i) handler->Load([&](const SaveData*) { loadFrames.push_back(rt.frame()); });
    RunUntil([&] { return loadFrames.size() == 3; });
    EXPECT_LT(loadFrames[0], loadFrames[1]);
    EXPECT_LT(loadFrames[1], loadFrames[2]);
}

TEST_F(SaveLoadTest, NothingStoredLoadsNoneWithTheDebugLine) {
    bool called = false;
    handler->Load([&](const SaveData* r) {
        called = true;
        EXPECT_EQ(r, nullptr);
    });
    // No frame has run: with no save to wait for, the load is answered inside the call.
    EXPECT_TRUE(called);
    EXPECT_TRUE(capture.Contains("GenericSaveLoad - [DEBUG] - No SaveDataKey found, will return null")) << capture.Dump();
    EXPECT_FALSE(handler->IsBusy());
}

TEST_F(SaveLoadTest, AnUnreadableValueIsNoSavedGameAndIsMovedAsideNotOverwritten) {
    struct Case {
        const char* what;
        std::string text;
    };
    std::string valid = Hob::SaveLoadSystem::EncodeSaveDataText(Record(1));
    std::string truncated = valid.substr(0, valid.size() / 2);
    // Base64 text comes in groups of four characters, so the half is cut back to a whole group (50
    // characters would become 48). The text then still decodes to bytes, and it is the record
    // inside that is incomplete.
    truncated.resize(truncated.size() / 4 * 4);
    const Case cases[] = {
        {"not Base64", "this is not base64!"},
        {"Base64 of bytes that are no record", "AAECAwQFBgcICQ=="},
        {"a record cut in half", truncated},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        capture.Clear();
        // Removes what the previous case moved aside, so the check below can pass only through
        // this case's own text.
        store->Delete(GenericSaveLoad::UnreadableSaveDataKey);
        store->SetString(SaveLoad::SaveDataKey, c.text);
        bool called = false;
        handler->Load([&](const SaveData* r) {
            called = true;
            EXPECT_EQ(r, nullptr);
        });
        EXPECT_TRUE(called);
        EXPECT_EQ(capture.Count(engine::LogLevel::Error, "GenericSaveLoad - [ERROR] - The saved game"), 1) << capture.Dump();
        EXPECT_EQ(store->GetString(GenericSaveLoad::UnreadableSaveDataKey), c.text);
        EXPECT_FALSE(store->Has(SaveLoad::SaveDataKey));
    }
    // The decoder's own message is in the log line.
    capture.Clear();
    store->SetString(SaveLoad::SaveDataKey, "abc!");
    handler->Load([](const SaveData*) {});
    auto decoded = DecodeSaveDataText("abc!");
    ASSERT_FALSE(decoded);
    EXPECT_TRUE(capture.Contains(decoded.error().message)) << capture.Dump();
    // The next save leaves the unreadable text alone.
    SaveData d = Record(5);
    handler->Save(&d, nullptr);
    RunUntil([&] { return !handler->IsBusy(); });
    EXPECT_EQ(Stored(), d);
    auto disk = ReopenStore();
    EXPECT_EQ(disk->GetString(GenericSaveLoad::UnreadableSaveDataKey), "abc!");
}

TEST_F(SaveLoadTest, AnEncodingFailureKeepsTheStoredValueAndFreesTheHandler) {
    std::atomic<int> calls{0};
    // The empty routine starter is given just to reach the second argument, a factory for the
    // storage back end. It supplies an encoder that can be made to fail. The counter is atomic
    // because encoding may run on the worker thread.
    handler = std::make_unique<SaveLoad>(SaveLoad::RoutineStarter{}, [&calls] {
        return std::make_unique<GenericSaveLoad>(
            [&calls](const SaveData& d, std::vector<uint8_t>& scratch, std::string& out) {
                // Only the second encoding throws: `first` is call 1, `failing` is call 2 and
                // `later` is call 3, which shows that the handler still works after the failure.
                if (++calls == 2) throw std::runtime_error("out of memory while encoding");
                Hob::SaveLoadSystem::EncodeSaveDataText(d, scratch, out);
            });
    });
    SaveData first = Record(1), failing = Record(2), later = Record(3);
    handler->Save(&first, nullptr);
    RunUntil([&] { return !handler->IsBusy(); });
    ASSERT_EQ(Stored(), first);
    bool completed = false;
    handler->Save(&failing, [&] { completed = true; });
    RunUntil([&] { return !handler->IsBusy(); });
    // A failed save still completes; a caller waiting for its completion would otherwise hang.
    EXPECT_TRUE(completed);
    EXPECT_EQ(Stored(), first);
    EXPECT_EQ(capture.Count(engine::LogLevel::Error, "out of memory while encoding"), 1) << capture.Dump();
    handler->Save(&later, nullptr);
    RunUntil([&] { return !handler->IsBusy(); });
    EXPECT_EQ(Stored(), later);
}

TEST_F(SaveLoadTest, TheQuitPathWritesTheSaveUnderWayAndTheQueuedOnesWithoutAFrame) {
    SaveData a = Record(1), b = Record(2);
    std::vector<std::string> order;
    handler->Save(&a, [&] { order.push_back("a"); });
    handler->Save(&b, [&] { order.push_back("b"); });
    // At this point a is under way and b is queued. No frame runs, so both completions must come
    // from inside this call, and in order.
    handler->FinishAllPending();
    EXPECT_EQ(order, (std::vector<std::string>{"a", "b"}));
    EXPECT_FALSE(handler->IsBusy());
    auto disk = ReopenStore();
    auto decoded = DecodeSaveDataText(disk->GetString(SaveLoad::SaveDataKey));
    ASSERT_TRUE(decoded) << decoded.error().message;
    EXPECT_EQ(*decoded, b);
}

TEST_F(SaveLoadTest, ADestroyedHandlerJoinsItsWorkerWithASaveInFlight) {
    SaveData d = Record(9);
    handler->Save(&d, nullptr);
    handler.reset();  // must neither crash nor leave a thread running
    rt.RunFrame();
    SUCCEED();
}

TEST(ReadWriteLockTest, WritersExcludeEveryoneReadersShare) {
    Hob::SaveLoadSystem::ReadWriteLock l;
    EXPECT_FALSE(l.IsHeld());
    EXPECT_TRUE(l.TryEnterReadLock());
    EXPECT_TRUE(l.TryEnterReadLock());
    EXPECT_FALSE(l.TryEnterWriteLock());
    l.ExitReadLock();
    // Each successful read entry needs its own exit; the lock is free only after the second one.
    l.ExitReadLock();
    EXPECT_FALSE(l.IsHeld());
    EXPECT_TRUE(l.TryEnterWriteLock());
    EXPECT_FALSE(l.TryEnterReadLock());
    EXPECT_FALSE(l.TryEnterWriteLock());
    l.ExitWriteLock();
    EXPECT_FALSE(l.IsHeld());
}

}  // namespace
