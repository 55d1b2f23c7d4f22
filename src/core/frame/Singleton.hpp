#pragma once
// Generic base of every long-lived manager. `instance` finds the one live
// object of type T in the loaded scenes and never creates one.
//
//   class GameManager : public Singleton<GameManager> { ... };
//   GameManager* gm = GameManager::instance();
//
// Subclasses put their start-up in SingletonAwake (run once, on the object
// the lookup accepted) and their clean-up in SingletonOnDestroy. A subclass
// that needs its own Awake or OnDestroy must call the base's.

#include <mutex>
#include <string>
#include <typeinfo>

#include "core/log/HobLog.hpp"
#include "engine/object/World.hpp"

namespace singleton_detail {
void LogMissing(const std::string& typeName);
void LogDuplicate(const std::string& typeName, bool isError);
std::string FullTypeName(const std::type_info& t);
}  // namespace singleton_detail

template <class T>
class Singleton : public engine::Component {
public:
    /// The live instance, or none (after the missing-instance warning).
    static T* instance() { return InitSingleton(); }

    static T* InitSingleton() {
        std::lock_guard<std::recursive_mutex> guard(_lock());
        if (T* live = _instance().Get()) return live;
        engine::World* w = engine::World::Current();
        T* found = w ? w->FindObjectOfType<T>() : nullptr;
        _instance() = found;
        if (!found) {
            singleton_detail::LogMissing(SingletonTypeName());
            return nullptr;
        }
        if (!TestJustOneInstance(true)) return nullptr;
        found->isValidSingleton = true;
        static_cast<Singleton<T>*>(found)->SingletonAwake();
        return found;
    }

    /// True when fewer than two live objects of type T exist; otherwise logs
    /// (an error or a warning) and answers false.
    static bool TestJustOneInstance(bool isError) {
        engine::World* w = engine::World::Current();
        if (!w) return true;
        std::vector<T*> all;
        w->FindObjectsOfType<T>(all);
        if (all.size() < 2) return true;
        singleton_detail::LogDuplicate(SingletonTypeName(), isError);
        return false;
    }

    /// The live instance, or none, without the lookup's warning (code that
    /// may run where the manager does not exist, such as tests of one part).
    static T* Existing() {
        if (T* live = _instance().Get()) return live;
        engine::World* w = engine::World::Current();
        return w ? w->FindObjectOfType<T>() : nullptr;
    }

    static const std::string& SingletonTypeName() {
        static const std::string n = singleton_detail::FullTypeName(typeid(T));
        return n;
    }

    bool isValidSingleton = false;

    void Awake() override {
        if (!TestJustOneInstance(false)) {
            engine::Destroy(gameObject());
            return;
        }
        if (!_instance().Get()) InitSingleton();
    }

    void OnDestroy() override {
        if (isValidSingleton)
            if (T* i = _instance().Get()) static_cast<Singleton<T>*>(i)->SingletonOnDestroy();
    }

protected:
    virtual void SingletonAwake() {}
    virtual void SingletonOnDestroy() {}

private:
    static engine::Handle<T>& _instance() {
        static engine::Handle<T> h;
        return h;
    }
    static std::recursive_mutex& _lock() {
        static std::recursive_mutex m;
        return m;
    }
};
