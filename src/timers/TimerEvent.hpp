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
        Token t = nextToken_++;
        if (nextToken_ == 0) nextToken_ = 1;
        (raising_ ? pending_ : entries_).push_back({t, std::move(cb), true});
        return t;
    }

    bool Remove(Token t) {
        for (auto* list : {&entries_, &pending_})
            for (Entry& e : *list)
                if (e.token == t && e.live) {
                    e.live = false;
                    dirty_ = true;
                    if (!raising_) Compact();
                    return true;
                }
        return false;
    }

    void Clear() {
        for (Entry& e : entries_) e.live = false;
        for (Entry& e : pending_) e.live = false;
        dirty_ = true;
        if (!raising_) Compact();
    }

    /// Number of live callbacks.
    int Count() const {
        int n = 0;
        for (const Entry& e : entries_) n += e.live;
        for (const Entry& e : pending_) n += e.live;
        return n;
    }

    void Raise(Args... args) {
        ++raising_;
        const size_t n = entries_.size();
        for (size_t i = 0; i < n; ++i)
            if (entries_[i].live) entries_[i].fn(args...);
        if (--raising_ == 0) Compact();
    }

private:
    struct Entry {
        Token token;
        Callback fn;
        bool live;
    };
    void Compact() {
        if (dirty_) {
            size_t w = 0;
            for (size_t r = 0; r < entries_.size(); ++r)
                if (entries_[r].live) {
                    if (w != r) entries_[w] = std::move(entries_[r]);
                    ++w;
                }
            entries_.resize(w);
        }
        for (Entry& e : pending_)
            if (e.live) entries_.push_back(std::move(e));
        pending_.clear();
        dirty_ = false;
    }

    std::vector<Entry> entries_;
    std::vector<Entry> pending_;
    int raising_ = 0;
    bool dirty_ = false;
    Token nextToken_ = 1;
};
