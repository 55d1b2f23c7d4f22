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
        : source_(std::move(source)), remove_(remove), id_(id) {}
    Connection(Connection&& o) noexcept
        : source_(std::move(o.source_)), remove_(std::exchange(o.remove_, nullptr)), id_(std::exchange(o.id_, 0)) {}
    Connection& operator=(Connection&& o) noexcept {
        if (this != &o) {
            Disconnect();
            source_ = std::move(o.source_);
            remove_ = std::exchange(o.remove_, nullptr);
            id_ = std::exchange(o.id_, 0);
        }
        return *this;
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection() { Disconnect(); }

    /// Removes the listener now (nothing when already done or the event is gone).
    void Disconnect() {
        if (remove_)
            if (std::shared_ptr<void> s = source_.lock()) remove_(s.get(), id_);
        source_.reset();
        remove_ = nullptr;
        id_ = 0;
    }
    /// True while this holds a listener of an event that still exists.
    bool Connected() const { return remove_ != nullptr && !source_.expired(); }
    explicit operator bool() const { return Connected(); }

private:
    std::weak_ptr<void> source_;
    RemoveFn remove_ = nullptr;
    uint64_t id_ = 0;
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
        if (!cell_) cell_ = std::make_shared<Owner*>(owner);
        return Connection(cell_, &RemoveFrom, id);
    }

private:
    template <class R, class Id>
    static void Call(Owner* o, R (Owner::*remove)(Id), uint64_t id) {
        (o->*remove)(static_cast<Id>(id));
    }
    static void RemoveFrom(void* cell, uint64_t id) { Call(*static_cast<Owner**>(cell), RemoveMember, id); }
    std::shared_ptr<Owner*> cell_;
};

}  // namespace engine
