/*
 * Pins down what happens when callbacks change the list that is being raised. They run in the
 * order of adding; one added during a raise waits for the next raise, and one removed during a
 * raise before its turn is skipped. Add returns a token, and Remove accepts it once.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/input/CallbackList.hpp"

using engine::CallbackList;

namespace {

TEST(CallbackList, RaisesInOrderOfAdding) {
    CallbackList<int> ev;
    std::vector<std::string> log;
    ev.Add([&](int v) { log.push_back("a" + std::to_string(v)); });
    ev.Add([&](int v) { log.push_back("b" + std::to_string(v)); });
    ev.Raise(7);
    EXPECT_EQ(log, (std::vector<std::string>{"a7", "b7"}));
}

TEST(CallbackList, AddDuringRaiseWaitsForTheNextRaise) {
    CallbackList<> ev;
    std::vector<std::string> log;
    bool added = false;
    ev.Add([&] {
        log.push_back("first");
        if (!added) {
            added = true;
            // Many adds force the storage to grow while a callback runs.
            for (int i = 0; i < 64; ++i) ev.Add([&] { log.push_back("late"); });
        }
    });
    ev.Raise();
    EXPECT_EQ(log, std::vector<std::string>{"first"});
    // The first callback and the 64 added ones. The flag stops further adds, so the second raise
    // logs 65 lines: one "first" and 64 "late".
    EXPECT_EQ(ev.Count(), 65u);
    log.clear();
    ev.Raise();
    EXPECT_EQ(log.size(), 65u);
}

TEST(CallbackList, RemoveDuringRaiseSkipsTheRemoved) {
    CallbackList<> ev;
    std::vector<std::string> log;
    // Declared up front because the first callback captures both by reference before either Add
    // has returned its token.
    CallbackList<>::Token second = 0, self = 0;
    self = ev.Add([&] {
        log.push_back("first");
        EXPECT_TRUE(ev.Remove(second));
        EXPECT_TRUE(ev.Remove(self));  // a callback may remove itself
    });
    second = ev.Add([&] { log.push_back("second"); });
    ev.Add([&] { log.push_back("third"); });
    ev.Raise();
    EXPECT_EQ(log, (std::vector<std::string>{"first", "third"}));
    // Three were added and two removed. The token of second is spent, so another Remove returns
    // false.
    EXPECT_EQ(ev.Count(), 1u);
    EXPECT_FALSE(ev.Remove(second));
}

TEST(CallbackList, NestedRaiseAndClear) {
    CallbackList<int> ev;
    std::vector<int> log;
    ev.Add([&](int depth) {
        log.push_back(depth);
        if (depth < 2) ev.Raise(depth + 1);
    });
    ev.Add([&](int depth) {
        log.push_back(100 + depth);
        if (depth == 0) ev.Clear();
    });
    ev.Raise(0);
    // Raise(0) logs 0, then nests to 1 and 2 before the second callback gets a turn. That one logs
    // 102, 101 and 100 as the raises unwind, so Clear, called at depth 0, comes last.
    EXPECT_EQ(log, (std::vector<int>{0, 1, 2, 102, 101, 100}));
    EXPECT_TRUE(ev.Empty());
    ev.Raise(0);
    EXPECT_EQ(log.size(), 6u);
}

TEST(CallbackList, RemoveAnAddedDuringRaiseBeforeItRuns) {
    CallbackList<> ev;
    int calls = 0;
    ev.Add([&] {
        // Added and removed within the same raise, so it must run neither in this raise nor in the
        // next.
        auto t = ev.Add([&] { ++calls; });
        ev.Remove(t);
    });
    ev.Raise();
    ev.Raise();
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(ev.Count(), 1u);
}

}  // namespace
