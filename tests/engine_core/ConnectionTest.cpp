// Connections that end their listener: for the object events, the input
// callback lists and the runtime's hooks. Each case checks who is called
// by a raise after a connection ended, was moved, or outlived its event.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/input/CallbackList.hpp"
#include "engine/object/Event.hpp"
#include "engine/runtime/Runtime.hpp"

using namespace engine;

namespace {

// An empty fixture: the suite runs each typed test once for Event<int> and once for
// CallbackList<int>, so both must keep the same rules for connections.
template <class E>
class Connections : public ::testing::Test {};
using EventTypes = ::testing::Types<Event<int>, CallbackList<int>>;
TYPED_TEST_SUITE(Connections, EventTypes);

// The two types name their count differently; the requires test picks at compile time the one that
// exists, so the other branch need not compile.
template <class E>
size_t Listeners(const E& e) {
    if constexpr (requires { e.ListenerCount(); })
        return e.ListenerCount();
    else
        return e.Count();
}

}  // namespace

TYPED_TEST(Connections, EndingTheConnectionRemovesOnlyItsListener) {
    TypeParam ev;
    std::vector<std::string> log;
    // Held in an optional so that reset() can run the connection's destructor in the middle of the
    // test.
    std::optional<Connection> a = ev.Connect([&](int v) { log.push_back("a" + std::to_string(v)); });
    Connection b = ev.Connect([&](int v) { log.push_back("b" + std::to_string(v)); });
    ev.Raise(1);
    a.reset();
    ev.Raise(2);
    EXPECT_EQ(log, (std::vector<std::string>{"a1", "b1", "b2"}));
    EXPECT_EQ(Listeners(ev), 1u);
    b.Disconnect();
    EXPECT_FALSE(b.Connected());
    EXPECT_EQ(Listeners(ev), 0u);
}

TYPED_TEST(Connections, AMovedConnectionKeepsTheListenerAndAnAssignedOneEndsTheOld) {
    TypeParam ev;
    int first = 0, second = 0;
    Connection held;
    {
        Connection c = ev.Connect([&](int) { ++first; });
        held = std::move(c);
        // The move empties c, so its destructor at the end of this block has no listener to
        // remove.
        EXPECT_FALSE(c.Connected());
    }
    ev.Raise(0);
    EXPECT_EQ(first, 1) << "the moved-from connection ending must not remove the listener";
    // The new listener is connected first, then the assignment ends the one held before; the next
    // raise therefore adds to second alone.
    held = ev.Connect([&](int) { ++second; });
    ev.Raise(0);
    EXPECT_EQ(first, 1) << "assigning a new connection ends the listener it held";
    EXPECT_EQ(second, 1);
    EXPECT_TRUE(held.Connected());
}

TYPED_TEST(Connections, EndingConnectionsDuringARaiseKeepsTheRaiseGoing) {
    TypeParam ev;
    std::vector<std::string> log;
    // Declared before the listeners because the lambda of self captures all three by reference and
    // changes them while it runs.
    std::unique_ptr<Connection> self, later, added;
    Connection before = ev.Connect([&](int) { log.push_back("before"); });
    // After self.reset() the body still uses its captures, so the event must keep the running
    // callable alive until it returns, even though its connection is gone.
    self = std::make_unique<Connection>(ev.Connect([&](int) {
        log.push_back("self");
        self.reset();   // a listener ends its own connection
        later.reset();  // and that of a listener further on
        added = std::make_unique<Connection>(ev.Connect([&](int) { log.push_back("added"); }));
    }));
    later = std::make_unique<Connection>(ev.Connect([&](int) { log.push_back("later"); }));
    Connection last = ev.Connect([&](int) { log.push_back("last"); });
    ev.Raise(0);
    // The raise skips "later", which ended before its turn, still reaches "last", and leaves out
    // "added", which joined during the raise and is first called by the next one.
    EXPECT_EQ(log, (std::vector<std::string>{"before", "self", "last"}));
    log.clear();
    ev.Raise(0);
    EXPECT_EQ(log, (std::vector<std::string>{"before", "last", "added"}));
}

TYPED_TEST(Connections, AConnectionThatOutlivesItsEventDoesNothing) {
    auto ev = std::make_unique<TypeParam>();
    int calls = 0;
    Connection c = ev->Connect([&](int) { ++calls; });
    ev->Raise(0);
    EXPECT_TRUE(c.Connected());
    // Destroying the event with a connection still open must mark that connection as ended, or
    // Disconnect would reach into freed memory.
    ev.reset();
    EXPECT_FALSE(c.Connected());
    c.Disconnect();  // under the sanitizers: touches nothing freed
    EXPECT_EQ(calls, 1);
}

TYPED_TEST(Connections, BareListenersStayUntilRemoved) {
    TypeParam ev;
    int bare = 0, connected = 0;
    // Add returns an id and no owning object, so the listener lasts until Remove; the connected
    // one beside it ends with its block, before the raise.
    auto id = ev.Add([&](int) { ++bare; });
    { Connection c = ev.Connect([&](int) { ++connected; }); }
    ev.Raise(0);
    EXPECT_EQ(bare, 1);
    EXPECT_EQ(connected, 0);
    ev.Remove(id);
    ev.Raise(0);
    EXPECT_EQ(bare, 1);
}

TEST(HookConnections, AHookEndsWithItsConnectionAndAConnectionMayOutliveTheRuntime) {
    std::vector<std::string> log;
    // Declared outside the block so that it outlives rt, whose end must disconnect it.
    Connection kept;
    {
        Runtime rt{RuntimeConfig{1.0 / 60.0}};
        Connection ended = rt.ConnectHook(Phase::Update, 0, [&] { log.push_back("ended"); });
        kept = rt.ConnectHook(Phase::Update, 1, [&] { log.push_back("kept"); });
        rt.RunFrame();
        ended.Disconnect();
        rt.RunFrame();
        EXPECT_TRUE(kept.Connected());
    }
    // The first frame logs "ended" and "kept", the second only "kept".
    EXPECT_EQ(log, (std::vector<std::string>{"ended", "kept", "kept"}));
    EXPECT_FALSE(kept.Connected());
    kept.Disconnect();
}
