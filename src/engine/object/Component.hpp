#pragma once
// Components: the behaviours attached to scene objects.
//
// Lifecycle, in the order the engine calls it:
//   Awake      once, when the object is first active (at creation if it is).
//   OnEnable   each time the component becomes active and enabled.
//   Start      once, at the start of the first frame after it became active
//              and enabled, before its first FixedUpdate or Update.
//   FixedUpdate / Update / LateUpdate   per fixed step / frame / after the frame's updates.
//   OnDisable  each time it stops being active and enabled (also before destroy).
//   OnDestroy  once, when the object or component is torn down at the end of
//              the frame in which Destroy was called.
// Only overridden per-step handlers cost anything: AddComponent<T> sees at
// compile time which of FixedUpdate/Update/LateUpdate T overrides and puts
// the component on those lists only.

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/object/Object.hpp"

namespace engine {

class GameObject;
class Transform;
class Collider2D;
struct Collision2D;
class Routine;
class RoutineHandle;

enum UpdateKind : unsigned {
    kUpdateNone = 0,
    kUpdateFixed = 1u << 0,
    kUpdateFrame = 1u << 1,
    kUpdateLate = 1u << 2,
};

class Component : public Object {
public:
    Component() = default;
    ~Component() override = default;

    GameObject* gameObject() const { return _gameObject; }
    Transform& transform() const;
    const std::string& name() const;
    const std::string& tag() const;
    bool CompareTag(std::string_view t) const;

    bool enabled() const { return _enabled; }
    void SetEnabled(bool e);
    /// Counts the calls of SetEnabled, also those that change nothing: a
    /// switch that turned a component off (culling) tells by it whether
    /// anyone set the component since, and then leaves it as they set it.
    uint32_t enabledSets() const { return _enabledSets; }
    /// True while the object is active in the hierarchy and this component is enabled.
    bool isActiveAndEnabled() const { return _activeAndEnabled; }
    bool IsBeingDestroyed() const { return _destroyQueued; }

    /// Component type name as content and logs know it: the name the
    /// component registry gave the type, else its C++ name without
    /// namespaces (see ComponentNames).
    virtual const char* TypeName() const;

    // ---- Lifecycle hooks -------------------------------------------------
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void FixedUpdate() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}

    // ---- Contacts (dispatched in the physics step, see physics/) ----------
    virtual void OnTriggerEnter2D(Collider2D& /*other*/) {}
    virtual void OnTriggerStay2D(Collider2D& /*other*/) {}
    virtual void OnTriggerExit2D(Collider2D& /*other*/) {}
    virtual void OnCollisionEnter2D(const Collision2D& /*collision*/) {}
    virtual void OnCollisionStay2D(const Collision2D& /*collision*/) {}
    virtual void OnCollisionExit2D(const Collision2D& /*collision*/) {}

    // ---- Application notifications ---------------------------------------
    virtual void OnApplicationPause(bool /*paused*/) {}
    virtual void OnApplicationFocus(bool /*focused*/) {}
    virtual void OnApplicationQuit() {}

    // ---- Visibility (render/) --------------------------------------------
    virtual void OnBecameVisible() {}
    virtual void OnBecameInvisible() {}

    // ---- Staged routines bound to this component ---------------------------
    /// Starts `r` with this component as owner. Its first stage runs inside
    /// this call. It ends when this object is deactivated or destroyed.
    RoutineHandle StartCoroutine(Routine r);
    void StopCoroutine(const RoutineHandle& h);
    void StopAllCoroutines();

    // Lookups on the own object.
    template <class T> T* GetComponent() const;
    template <class T> T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T> T* GetComponentInParent() const;

private:
    friend class GameObject;
    friend class SceneManager;
    friend class World;

    GameObject* _gameObject = nullptr;
    unsigned _updateKinds = kUpdateNone;
    uint32_t _enabledSets = 0;
    bool _enabled = true;
    bool _awoken = false;
    bool _started = false;
    bool _startQueued = false;
    bool _activeAndEnabled = false;
    bool _destroyQueued = false;
    bool _destroyed = false;
};

}  // namespace engine
