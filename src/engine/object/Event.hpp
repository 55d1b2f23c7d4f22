#pragma once
// Multicast events: plain lists of callbacks, raised synchronously.
//
// Connect answers a Connection that removes the listener when it ends: a
// component whose listener captures `this` keeps it as a member. Add answers
// a bare id for Remove, for listeners that cannot outlive what they capture.
// A listener added during a raise is first called by the next raise; one
// removed during a raise (a connection ended inside a listener included) is
// not called again, not even later in the same raise. Raising allocates
// nothing. An event is neither copied nor moved (connections name it).

#include <deque>
#include <functional>
#include <utility>

#include "engine/object/Connection.hpp"

namespace engine {

template <class... Args>
class Event {
public:
    using Fn = std::function<void(Args...)>;

    Event() = default;
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    /// Adds `fn`; it stays until the answered connection ends.
    [[nodiscard]] Connection Connect(Fn fn) { return source_.Make(this, static_cast<uint64_t>(Add(std::move(fn)))); }

    int Add(Fn fn) {
        int id = next_++;
        entries_.push_back({id, std::move(fn), false});
        return id;
    }
    void Remove(int id) {
        for (auto& e : entries_)
            if (e.id == id && !e.removed) {
                e.removed = true;
                ++removed_;
            }
        if (depth_ == 0) Compact();
    }
    void Clear() {
        for (auto& e : entries_) e.removed = true;
        removed_ = entries_.size();
        if (depth_ == 0) Compact();
    }
    bool HasListeners() const { return entries_.size() > removed_; }
    size_t ListenerCount() const { return entries_.size() - removed_; }

    void Raise(Args... args) {
        ++depth_;
        size_t n = entries_.size();
        for (size_t i = 0; i < n; ++i)
            if (!entries_[i].removed) entries_[i].fn(args...);
        if (--depth_ == 0) Compact();
    }
    void operator()(Args... args) { Raise(args...); }

private:
    struct Entry {
        int id;
        Fn fn;
        bool removed;
    };
    void Compact() {
        if (!removed_) return;
        std::deque<Entry> keep;
        for (auto& e : entries_)
            if (!e.removed) keep.push_back(std::move(e));
        entries_ = std::move(keep);
        removed_ = 0;
    }
    std::deque<Entry> entries_;  // deque: adding during a raise never moves the callable being run
    size_t removed_ = 0;
    int depth_ = 0;
    int next_ = 1;
    ConnectionSource<Event, &Event::Remove> source_;
};

}  // namespace engine
