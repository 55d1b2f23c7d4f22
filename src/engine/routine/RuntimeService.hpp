#pragma once
// One engine-wide service object per Runtime (the routine scheduler, the
// tween manager, the timer driver), created on first use and destroyed with
// its Runtime - never with a scene.
//
// The Runtime has no list of services of its own, so the service's lifetime
// is tied to a hook: the service is owned by a no-op AfterTeardown hook, and
// the Runtime destroys its hooks in its destructor after it has cleared the
// world (so every component is gone and every owner-bound routine or tween
// has been told). T is constructed as T(Runtime&) and may register further
// hooks in its constructor; its destructor must not call into the Runtime's
// hook list (it is being cleared) but may still use the Runtime's World.

#include <algorithm>
#include <climits>
#include <memory>
#include <utility>
#include <vector>

#include "engine/runtime/Runtime.hpp"

namespace engine {

template <class T>
class RuntimeService {
public:
    /// The service of `rt`, or nullptr when none was made yet.
    static T* Find(const Runtime* rt) {
        if (!rt) return nullptr;
        for (auto& [r, s] : Registry())
            if (r == rt) return s;
        return nullptr;
    }

    /// The service of `rt`, created on first use.
    static T& Get(Runtime& rt) {
        if (T* s = Find(&rt)) return *s;
        T* s = new T(rt);
        Registry().emplace_back(&rt, s);
        std::shared_ptr<Keeper> keeper = std::make_shared<Keeper>(s, &rt);
        rt.AddHook(Phase::AfterTeardown, INT_MAX, [keeper] {});
        return *s;
    }

private:
    struct Keeper {
        T* service;
        const Runtime* runtime;
        Keeper(T* s, const Runtime* r) : service(s), runtime(r) {}
        ~Keeper() {
            // Deleted first, unregistered after: while the service winds down
            // (its routines' destructors run), Find still answers it, so
            // nothing makes a second service for a dying Runtime.
            delete service;
            auto& reg = Registry();
            reg.erase(std::remove_if(reg.begin(), reg.end(), [this](const auto& e) { return e.first == runtime; }),
                      reg.end());
        }
    };
    static std::vector<std::pair<const Runtime*, T*>>& Registry() {
        static std::vector<std::pair<const Runtime*, T*>> registry;
        return registry;
    }
};

}  // namespace engine
