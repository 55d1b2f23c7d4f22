/*
 * Keeps one process-wide table of plain, non-owning pool pointers behind a mutex, so a pool has to
 * take its keys out before it dies or GetInstance would answer a dangling pointer.
 */
#include "audio/PoolDictionary.hpp"

std::map<PoolMap, PoolSystem*>& PoolDictionary::_Instances() {
    static std::map<PoolMap, PoolSystem*> instances;
    return instances;
}

std::mutex& PoolDictionary::syncLock() {
    static std::mutex m;
    return m;
}

PoolSystem* PoolDictionary::GetInstance(PoolMap key) {
    std::lock_guard<std::mutex> guard(syncLock());
    auto it = _Instances().find(key);
    return it == _Instances().end() ? nullptr : it->second;
}

void PoolDictionary::AddPool(PoolMap key, PoolSystem* pool) {
    std::lock_guard<std::mutex> guard(syncLock());
    auto& all = _Instances();
    auto it = all.find(key);
    if (it != all.end() && it->second == pool) return;
    // Only a different pool gets this far, since registering the same one again returned above.
    if (it != all.end()) all.clear();
    all[key] = pool;
}

void PoolDictionary::RemovePool(PoolMap key) {
    std::lock_guard<std::mutex> guard(syncLock());
    _Instances().erase(key);
}

void PoolDictionary::RemovePoolsOf(const PoolSystem* pool) {
    std::lock_guard<std::mutex> guard(syncLock());
    auto& all = _Instances();
    // Erasing invalidates the current iterator, so the walk goes on from the one erase returns.
    for (auto it = all.begin(); it != all.end();) it = it->second == pool ? all.erase(it) : std::next(it);
}

void PoolDictionary::Reset() {
    std::lock_guard<std::mutex> guard(syncLock());
    _Instances().clear();
}
