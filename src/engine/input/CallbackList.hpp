#pragma once
// A multicast event: a plain list of callbacks, raised synchronously in the
// order they were added.
//
// Safe to change while it is being raised:
//   - a callback added during a raise is not called by that raise (it is
//     called from the next one on);
//   - a callback removed during a raise is not called any more, not even
//     later in the same raise;
//   - a callback may raise the same list again (nested raises see the same
//     rule).
// Connect answers a Connection that removes the callback when it ends (a
// component whose callback captures `this` keeps it as a member); Add
// answers a bare token for Remove. The list is main-thread only.

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "engine/object/Connection.hpp"

namespace engine {

template <class... Args>
class CallbackList {
public:
    using Callback = std::function<void(Args...)>;
    /// Names one added callback; 0 is never a valid token.
    using Token = uint64_t;

    CallbackList() = default;
    CallbackList(const CallbackList&) = delete;
    CallbackList& operator=(const CallbackList&) = delete;

    /// Adds `cb`; it stays until the answered connection ends.
    [[nodiscard]] Connection Connect(Callback cb) { return _source.Make(this, Add(std::move(cb))); }

    Token Add(Callback cb) {
        Token t = _nextToken++;
        (_raising > 0 ? _pending : _entries).push_back({t, std::move(cb), true});
        return t;
    }

    /// Removes the callback `t` names; false when there is none.
    bool Remove(Token t) {
        for (auto* list : {&_entries, &_pending}) {
            for (Entry& e : *list) {
                if (e.token == t && e.live) {
                    e.live = false;
                    _dirty = true;
                    if (_raising == 0) Compact();
                    return true;
                }
            }
        }
        return false;
    }

    void Clear() {
        for (Entry& e : _entries) e.live = false;
        _pending.clear();
        _dirty = true;
        if (_raising == 0) Compact();
    }

    /// Number of live callbacks (including ones added during a raise).
    size_t Count() const {
        size_t n = 0;
        for (const Entry& e : _entries) n += e.live ? 1 : 0;
        for (const Entry& e : _pending) n += e.live ? 1 : 0;
        return n;
    }
    bool Empty() const { return Count() == 0; }

    void Raise(Args... args) {
        struct Guard {
            CallbackList* list;
            ~Guard() {
                if (--list->_raising == 0) list->Compact();
            }
        } guard{this};
        ++_raising;
        // _entries does not change size while _raising > 0: adds go to
        // _pending, removes only clear the live flag.
        const size_t n = _entries.size();
        for (size_t i = 0; i < n; ++i) {
            if (_entries[i].live) _entries[i].cb(args...);
        }
    }

private:
    struct Entry {
        Token token;
        Callback cb;
        bool live;
    };

    void Compact() {
        if (_dirty) {
            std::erase_if(_entries, [](const Entry& e) { return !e.live; });
            std::erase_if(_pending, [](const Entry& e) { return !e.live; });
            _dirty = false;
        }
        for (Entry& e : _pending) _entries.push_back(std::move(e));
        _pending.clear();
    }

    std::vector<Entry> _entries;
    std::vector<Entry> _pending;
    Token _nextToken = 1;
    int _raising = 0;
    bool _dirty = false;
    ConnectionSource<CallbackList, &CallbackList::Remove> _source;
};

}  // namespace engine
