#pragma once
// The registry of object pools, keyed by PoolMap. Used from the main thread;
// the lock only keeps a lookup whole.

#include <map>
#include <mutex>

class PoolSystem;

enum class PoolMap : int { SOUND_MANAGER = 0 };

class PoolDictionary {
public:
    /// The pool registered under `key`, or none.
    static PoolSystem* GetInstance(PoolMap key);
    /// Registers `pool` under `key`. A key already held by another pool drops
    /// every registration first (a second pool set replaces the first).
    static void AddPool(PoolMap key, PoolSystem* pool);
    static void RemovePool(PoolMap key);
    /// Removes every key registered to `pool` (a pool being destroyed).
    static void RemovePoolsOf(const PoolSystem* pool);
    static void Reset();

private:
    static std::map<PoolMap, PoolSystem*>& _Instances();
    static std::mutex& syncLock();
};
