#pragma once
// A listener's hold on one subscription to an event (Event, CallbackList,
// a Runtime hook): move-only; destroying it, or Disconnect, removes the
// listener. A component that subscribes a callback capturing `this` keeps
// the connection as a member, so the callback cannot outlive it.
//
// Safe in both orders: a connection that outlives its event does nothing
// when it ends, and a connection ended while its event is being raised
// follows that event's rule for removal during a raise (the listener is not
// called again, and the raise goes on).

#include <cstdint>
#include <memory>
#include <utility>

namespace engine {

class Connection {
public:
    /// Removes listener `id` from the event behind `source`.
    using RemoveFn = void (*)(void* source, uint64_t id);

    Connection() = default;
    Connection(std::weak_ptr<void> source, RemoveFn remove, uint64_t id)
        : _source(std::move(source)), _remove(remove), _id(id) {}
    Connection(Connection&& o) noexcept
        : _source(std::move(o._source)), _remove(std::exchange(o._remove, nullptr)), _id(std::exchange(o._id, 0)) {}
    Connection& operator=(Connection&& o) noexcept {
        if (this != &o) {
            Disconnect();
            _source = std::move(o._source);
            _remove = std::exchange(o._remove, nullptr);
            _id = std::exchange(o._id, 0);
        }
        return *this;
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection() { Disconnect(); }

    /// Removes the listener now (nothing when already done or the event is gone).
    void Disconnect() {
        if (_remove)
            if (std::shared_ptr<void> s = _source.lock()) _remove(s.get(), _id);
        _source.reset();
        _remove = nullptr;
        _id = 0;
    }
    /// True while this holds a listener of an event that still exists.
    bool Connected() const { return _remove != nullptr && !_source.expired(); }
    explicit operator bool() const { return Connected(); }

private:
    std::weak_ptr<void> _source;
    RemoveFn _remove = nullptr;
    uint64_t _id = 0;
};

/// The event side of its connections: a shared cell that names the event
/// while it lives. Connections keep only a weak reference to it, so they
/// see the event gone once it is destroyed. The cell is made on the first
/// Make, so an event nobody connects to allocates nothing for it. The owner
/// must not move while connected (events are members of their component or
/// static, and are neither copied nor moved).
/// `RemoveMember` is the owner's removal by id, e.g. &Event::Remove.
template <class Owner, auto RemoveMember>
class ConnectionSource {
public:
    ConnectionSource() = default;
    ConnectionSource(const ConnectionSource&) = delete;
    ConnectionSource& operator=(const ConnectionSource&) = delete;

    Connection Make(Owner* owner, uint64_t id) {
        if (!_cell) _cell = std::make_shared<Owner*>(owner);
        return Connection(_cell, &RemoveFrom, id);
    }

private:
    template <class R, class Id>
    static void Call(Owner* o, R (Owner::*remove)(Id), uint64_t id) {
        (o->*remove)(static_cast<Id>(id));
    }
    static void RemoveFrom(void* cell, uint64_t id) { Call(*static_cast<Owner**>(cell), RemoveMember, id); }
    std::shared_ptr<Owner*> _cell;
};

}  // namespace engine
