#pragma once
// A multicast event of the timer library: a plain list of callbacks raised in
// the order they were added.
//
// Safe to change while raised: a callback added during a raise is called from
// the next raise on; one removed (or cleared) during a raise is not called
// any more, not even later in the same raise. Callbacks are never destroyed
// while a raise runs, so a callback may clear the event it is called from.
// Main thread only; adding, removing and raising allocate nothing once the
// lists have grown.

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

template <class... Args>
class TimerEvent {
public:
    using Callback = std::function<void(Args...)>;
    using Token = uint32_t;  ///< 0 never names a callback

    Token Add(Callback cb) {
        Token t = _nextToken++;
        if (_nextToken == 0) _nextToken = 1;
        (_raising ? _pending : _entries).push_back({t, std::move(cb), true});
        return t;
    }

    bool Remove(Token t) {
        for (auto* list : {&_entries, &_pending})
            for (Entry& e : *list)
                if (e.token == t && e.live) {
                    e.live = false;
                    _dirty = true;
                    if (!_raising) Compact();
                    return true;
                }
        return false;
    }

    void Clear() {
        for (Entry& e : _entries) e.live = false;
        for (Entry& e : _pending) e.live = false;
        _dirty = true;
        if (!_raising) Compact();
    }

    /// Number of live callbacks.
    int Count() const {
        int n = 0;
        for (const Entry& e : _entries) n += e.live;
        for (const Entry& e : _pending) n += e.live;
        return n;
    }

    void Raise(Args... args) {
        ++_raising;
        const size_t n = _entries.size();
        for (size_t i = 0; i < n; ++i)
            if (_entries[i].live) _entries[i].fn(args...);
        if (--_raising == 0) Compact();
    }

private:
    struct Entry {
        Token token;
        Callback fn;
        bool live;
    };
    void Compact() {
        if (_dirty) {
            size_t w = 0;
            for (size_t r = 0; r < _entries.size(); ++r)
                if (_entries[r].live) {
                    if (w != r) _entries[w] = std::move(_entries[r]);
                    ++w;
                }
            _entries.resize(w);
        }
        for (Entry& e : _pending)
            if (e.live) _entries.push_back(std::move(e));
        _pending.clear();
        _dirty = false;
    }

    std::vector<Entry> _entries;
    std::vector<Entry> _pending;
    int _raising = 0;
    bool _dirty = false;
    Token _nextToken = 1;
};
