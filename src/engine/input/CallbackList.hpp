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
    [[nodiscard]] Connection Connect(Callback cb) { return source_.Make(this, Add(std::move(cb))); }

    Token Add(Callback cb) {
        Token t = nextToken_++;
        (raising_ > 0 ? pending_ : entries_).push_back({t, std::move(cb), true});
        return t;
    }

    /// Removes the callback `t` names; false when there is none.
    bool Remove(Token t) {
        for (auto* list : {&entries_, &pending_}) {
            for (Entry& e : *list) {
                if (e.token == t && e.live) {
                    e.live = false;
                    dirty_ = true;
                    if (raising_ == 0) Compact();
                    return true;
                }
            }
        }
        return false;
    }

    void Clear() {
        for (Entry& e : entries_) e.live = false;
        pending_.clear();
        dirty_ = true;
        if (raising_ == 0) Compact();
    }

    /// Number of live callbacks (including ones added during a raise).
    size_t Count() const {
        size_t n = 0;
        for (const Entry& e : entries_) n += e.live ? 1 : 0;
        for (const Entry& e : pending_) n += e.live ? 1 : 0;
        return n;
    }
    bool Empty() const { return Count() == 0; }

    void Raise(Args... args) {
        struct Guard {
            CallbackList* list;
            ~Guard() {
                if (--list->raising_ == 0) list->Compact();
            }
        } guard{this};
        ++raising_;
        // entries_ does not change size while raising_ > 0: adds go to
        // pending_, removes only clear the live flag.
        const size_t n = entries_.size();
        for (size_t i = 0; i < n; ++i) {
            if (entries_[i].live) entries_[i].cb(args...);
        }
    }

private:
    struct Entry {
        Token token;
        Callback cb;
        bool live;
    };

    void Compact() {
        if (dirty_) {
            std::erase_if(entries_, [](const Entry& e) { return !e.live; });
            std::erase_if(pending_, [](const Entry& e) { return !e.live; });
            dirty_ = false;
        }
        for (Entry& e : pending_) entries_.push_back(std::move(e));
        pending_.clear();
    }

    std::vector<Entry> entries_;
    std::vector<Entry> pending_;
    Token nextToken_ = 1;
    int raising_ = 0;
    bool dirty_ = false;
    ConnectionSource<CallbackList, &CallbackList::Remove> source_;
};

}  // namespace engine
