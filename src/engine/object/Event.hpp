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
    [[nodiscard]] Connection Connect(Fn fn) { return _source.Make(this, static_cast<uint64_t>(Add(std::move(fn)))); }

    int Add(Fn fn) {
        int id = _next++;
        _entries.push_back({id, std::move(fn), false});
        return id;
    }
    void Remove(int id) {
        for (auto& e : _entries)
            if (e.id == id && !e.removed) {
                e.removed = true;
                ++_removed;
            }
        if (_depth == 0) Compact();
    }
    void Clear() {
        for (auto& e : _entries) e.removed = true;
        _removed = _entries.size();
        if (_depth == 0) Compact();
    }
    /// (An empty list, the usual case, is answered without the deque's size.)
    bool HasListeners() const { return !_entries.empty() && _entries.size() > _removed; }
    size_t ListenerCount() const { return _entries.size() - _removed; }

    void Raise(Args... args) {
        ++_depth;
        size_t n = _entries.size();
        for (size_t i = 0; i < n; ++i)
            if (!_entries[i].removed) _entries[i].fn(args...);
        if (--_depth == 0) Compact();
    }
    void operator()(Args... args) { Raise(args...); }

private:
    struct Entry {
        int id;
        Fn fn;
        bool removed;
    };
    void Compact() {
        if (!_removed) return;
        // In place (no raise is running): a listener leaving in play, as a
        // component disabled, makes no new list.
        std::erase_if(_entries, [](const Entry& e) { return e.removed; });
        _removed = 0;
    }
    std::deque<Entry> _entries;  // deque: adding during a raise never moves the callable being run
    size_t _removed = 0;
    int _depth = 0;
    int _next = 1;
    ConnectionSource<Event, &Event::Remove> _source;
};

}  // namespace engine
