#pragma once
// Base of everything that lives in a scene (objects and components) and the
// weak handles that refer to them.
//
// Every live Object owns one slot of a process-wide table. A handle keeps the
// slot index and the slot's generation; when the object is torn down the
// generation moves on, so every handle to it reads as none from then on and
// nothing ever dangles. Handles are two 32-bit words and never allocate.

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/log/Assert.hpp"

namespace engine {

/// Identity of one object for its whole life. Compares equal only to itself.
struct ObjectId {
    uint32_t index = 0;
    uint32_t generation = 0;  ///< 0 never names a live object
    constexpr bool operator==(const ObjectId&) const = default;
    constexpr explicit operator bool() const { return generation != 0; }
};

class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    ObjectId GetInstanceID() const { return _id; }

    /// Resolves an id to its object, or nullptr once the object is gone.
    static Object* Resolve(ObjectId id);

private:
    ObjectId _id;
};

/// Weak reference to an Object (or a subclass). Reads as none (nullptr) once
/// the object has been torn down.
template <class T>
class Handle {
public:
    constexpr Handle() = default;
    constexpr Handle(std::nullptr_t) {}  // NOLINT: a handle is assignable from nullptr
    Handle(T* p) : _ptr(p), _id(p ? static_cast<const Object*>(p)->GetInstanceID() : ObjectId{}) {}  // NOLINT
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Handle(const Handle<U>& o) : Handle(static_cast<T*>(o.Get())) {}  // NOLINT

    T* Get() const { return (_id && Object::Resolve(_id) != nullptr) ? _ptr : nullptr; }
    /// The pointer as stored, without asking whether the object still
    /// exists: only for a handle filled from a live object by code that has
    /// let nothing else run since (a ray cast's hit read right after it).
    T* Unchecked() const { return _ptr; }
    /// Dereferencing takes a live handle: a handle that reads as none is
    /// asserted (test it, or use Get); a release build answers nullptr.
    T* operator->() const {
        T* p = Get();
        GV_ASSERT(p != nullptr, "Handle: dereferenced a handle to no object");
        return p;
    }
    T& operator*() const { return *operator->(); }
    explicit operator bool() const { return Get() != nullptr; }
    operator T*() const { return Get(); }  // NOLINT: reads like a plain pointer
    ObjectId Id() const { return _id; }

    bool operator==(const Handle& o) const { return Get() == o.Get(); }
    bool operator==(std::nullptr_t) const { return Get() == nullptr; }

private:
    T* _ptr = nullptr;
    ObjectId _id;
};

}  // namespace engine
