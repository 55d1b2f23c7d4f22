#pragma once
// Authored fields: one table from content names to component types and their
// fields, read by the scene loader, the prefab instantiator and the level
// checker alike. Each component type registers once:
//
//   ComponentRegistry::Get().Register<DoorBehaviour>("DoorBehaviour")
//       .Field("doorId", &DoorBehaviour::doorId)
//       .Field("openSpeed", &DoorBehaviour::openSpeed)
//       .Field("targetDoor", &DoorBehaviour::targetDoor);   // Handle<...>: a path
//
// Field values come from content as Values. References to objects are paths
// of names ("Layout/Door3"); they are resolved after the whole scene or
// prefab is built, so order in the file never matters.

#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "engine/base/Result.hpp"
#include "engine/math/Vector.hpp"
#include "engine/object/ComponentNames.hpp"
#include "engine/object/GameObject.hpp"
#include "engine/scene/Value.hpp"

namespace engine {

/// A prefab definition: the object tree of one content file.
struct PrefabAsset {
    std::string name;                   ///< resource name, e.g. "prefabs/Zombie"
    std::shared_ptr<const Value> def;  ///< the root object's definition
    explicit operator bool() const { return def != nullptr; }
};

/// State of one content load, handed to every field reader.
struct LoadContext {
    std::string file;        ///< content file being read
    std::string objectPath;  ///< object whose fields are being set
    std::string component;   ///< component type being set
    std::string field;       ///< field being set
    /// Resolves an object path of the load (relative to its roots).
    std::function<GameObject*(const std::string& path)> resolve;
    /// Work run after every object exists (reference resolution), in the
    /// order added. An entry answers an Error that already names its place.
    class DeferredList {
    public:
        using Work = std::function<Result<void>()>;
        /// Adds work; `fn` returns Result<void>.
        template <class F>
        void push_back(F fn) {
            _work.push_back(Work(std::move(fn)));
        }
        size_t size() const { return _work.size(); }
        bool empty() const { return _work.empty(); }
        Work& operator[](size_t i) { return _work[i]; }
        auto begin() { return _work.begin(); }
        auto end() { return _work.end(); }
        void clear() { _work.clear(); }

    private:
        std::vector<Work> _work;
    };
    DeferredList deferred;

    /// "file: object 'A/B': Component.field": the place of every error of
    /// the load (the component and field while one is being set).
    std::string Place() const;
    /// An error at the current place.
    Error Fail(std::string message) const { return Error{Place(), std::move(message)}; }
};

template <class M, class Enable = void>
struct FieldTraits;  // static Result<void> Read(const Value&, M&, LoadContext&); static const char* Name();

struct FieldInfo {
    std::string name;
    std::string typeName;
    std::function<Result<void>(Component&, const Value&, LoadContext&)> set;
};

struct ComponentType {
    std::string name;
    std::type_index type = typeid(void);
    std::function<std::unique_ptr<Component>()> create;
    unsigned updateKinds = kUpdateNone;
    std::vector<FieldInfo> fields;
    const FieldInfo* FindField(const std::string& n) const;
};

template <class T>
class TypeBuilder {
public:
    explicit TypeBuilder(ComponentType& t) : _type(t) {}

    template <class M>
    TypeBuilder& Field(const char* name, M T::*member) {
        _type.fields.push_back({name, FieldTraits<M>::Name(), [member](Component& c, const Value& v, LoadContext& ctx) {
                                    return FieldTraits<M>::Read(v, static_cast<T&>(c).*member, ctx);
                                }});
        return *this;
    }
    /// A field read by a function of the component's own:
    /// Result<void>(T&, const Value&, LoadContext&). The error's place is
    /// within the field (the loader puts file, object and field in front).
    template <class F>
    TypeBuilder& Custom(const char* name, const char* typeName, F fn) {
        static_assert(std::is_invocable_r_v<Result<void>, F&, T&, const Value&, LoadContext&>,
                      "a custom field reader is Result<void>(T&, const Value&, LoadContext&)");
        _type.fields.push_back({name, typeName, [fn](Component& c, const Value& v, LoadContext& ctx) {
                                    return fn(static_cast<T&>(c), v, ctx);
                                }});
        return *this;
    }

private:
    ComponentType& _type;
};

class ComponentRegistry {
public:
    static ComponentRegistry& Get();

    template <class T>
    TypeBuilder<T> Register(const std::string& name) {
        ComponentType& t = Add(name);
        t.create = [] { return std::unique_ptr<Component>(new T()); };
        t.type = typeid(T);
        t.updateKinds = UpdateKindsOf<T>();
        t.fields.clear();
        ComponentNames::Set(typeid(T), name);
        return TypeBuilder<T>(t);
    }
    /// Adds fields to an already registered type (a second folder that knows
    /// the types of some fields registers those).
    template <class T>
    TypeBuilder<T> Extend(const std::string& name) {
        ComponentType& t = Add(name);
        if (!t.create) {
            t.create = [] { return std::unique_ptr<Component>(new T()); };
            t.type = typeid(T);
            t.updateKinds = UpdateKindsOf<T>();
        }
        ComponentNames::Set(typeid(T), name);
        return TypeBuilder<T>(t);
    }
    /// Names a component type that content does not create (a base class,
    /// a component the engine or the game adds in code): its TypeName in
    /// logs, with no content entry (Find does not answer it).
    template <class T>
    void Name(const std::string& name) {
        static_assert(std::is_base_of_v<Component, T>, "only components have type names");
        ComponentNames::Set(typeid(T), name);
    }
    /// Another content name for a registered type (a renamed class keeps its old name).
    void AddAlias(const std::string& alias, const std::string& name);
    const ComponentType* Find(const std::string& name) const;
    /// The registered type of a component (none for unregistered types).
    const ComponentType* FindFor(const Component& c) const;
    std::vector<std::string> Names() const;

private:
    ComponentType& Add(const std::string& name);
    std::vector<std::unique_ptr<ComponentType>> _types;
    std::vector<std::pair<std::string, std::string>> _aliases;
};

// ---- Field readers ---------------------------------------------------------------
//
// Each reader sets `out` or answers an Error whose place lies within the
// field ("item 2", "member x"); the loader adds file, object and field.

namespace detail {
Result<double> ReadNumber(const Value& v);
Result<void> ReadVec(const Value& v, float* out, int n);
/// Sets `out`; an object form { "r": .. } sets only the channels it names.
Result<void> ReadColor(const Value& v, Color& out);
/// An object path; empty for null or "" (no reference).
Result<std::string> ReadPath(const Value& v);
Result<PrefabAsset> ReadPrefab(const Value& v);

/// A whole number that fits M: anything else (2.5, 1e300, -1 for an unsigned
/// field) is refused, never cast out of range.
template <class M>
Result<M> ReadWhole(const Value& v) {
    Result<double> r = ReadNumber(v);
    if (!r) return std::move(r).error();
    const double d = *r;
    if (d != std::trunc(d)) return Error{"", "expected a whole number, got " + std::to_string(d)};
    const double hi = std::ldexp(1.0, std::numeric_limits<M>::digits);
    const double lo = std::is_signed_v<M> ? -hi : 0.0;
    if (!(d >= lo && d < hi)) {
        char text[32];
        std::snprintf(text, sizeof text, "%.15g", d);
        return Error{"", std::string("the number ") + text + " is out of range"};
    }
    return static_cast<M>(d);
}
}  // namespace detail

template <> struct FieldTraits<bool> {
    static const char* Name() { return "bool"; }
    static Result<void> Read(const Value& v, bool& out, LoadContext&) {
        if (v.IsBool()) { out = v.AsBool(); return {}; }
        if (v.IsNumber() && (v.AsNumber() == 0 || v.AsNumber() == 1)) { out = v.AsNumber() != 0; return {}; }
        return Error{"", std::string("expected a boolean, got ") + v.TypeName()};
    }
};

template <class M>
struct FieldTraits<M, std::enable_if_t<std::is_integral_v<M> && !std::is_same_v<M, bool>>> {
    static const char* Name() { return "int"; }
    static Result<void> Read(const Value& v, M& out, LoadContext&) {
        Result<M> d = detail::ReadWhole<M>(v);
        if (!d) return std::move(d).error();
        out = *d;
        return {};
    }
};

template <class M>
struct FieldTraits<M, std::enable_if_t<std::is_enum_v<M>>> {
    static const char* Name() { return "enum"; }
    static Result<void> Read(const Value& v, M& out, LoadContext&) {
        Result<std::underlying_type_t<M>> u = detail::ReadWhole<std::underlying_type_t<M>>(v);
        if (!u) return std::move(u).error();
        out = static_cast<M>(*u);
        return {};
    }
};

template <class M>
struct FieldTraits<M, std::enable_if_t<std::is_floating_point_v<M>>> {
    static const char* Name() { return "float"; }
    static Result<void> Read(const Value& v, M& out, LoadContext&) {
        Result<double> d = detail::ReadNumber(v);
        if (!d) return std::move(d).error();
        out = static_cast<M>(*d);
        return {};
    }
};

template <> struct FieldTraits<std::string> {
    static const char* Name() { return "string"; }
    static Result<void> Read(const Value& v, std::string& out, LoadContext&) {
        if (v.IsString()) { out = v.AsString(); return {}; }
        if (v.IsNull()) { out.clear(); return {}; }
        return Error{"", std::string("expected a string, got ") + v.TypeName()};
    }
};

template <> struct FieldTraits<Vec2> {
    static const char* Name() { return "Vector2"; }
    static Result<void> Read(const Value& v, Vec2& out, LoadContext&) {
        float f[2];
        if (Result<void> r = detail::ReadVec(v, f, 2); !r) return r;
        out = {f[0], f[1]};
        return {};
    }
};

template <> struct FieldTraits<Vec3> {
    static const char* Name() { return "Vector3"; }
    static Result<void> Read(const Value& v, Vec3& out, LoadContext&) {
        float f[3] = {0, 0, 0};
        if (Result<void> r = detail::ReadVec(v, f, 3); !r) return r;
        out = {f[0], f[1], f[2]};
        return {};
    }
};

template <> struct FieldTraits<Color> {
    static const char* Name() { return "Color"; }
    static Result<void> Read(const Value& v, Color& out, LoadContext&) { return detail::ReadColor(v, out); }
};

template <> struct FieldTraits<PrefabAsset> {
    static const char* Name() { return "Prefab"; }
    static Result<void> Read(const Value& v, PrefabAsset& out, LoadContext&) {
        Result<PrefabAsset> p = detail::ReadPrefab(v);
        if (!p) return std::move(p).error();
        out = std::move(*p);
        return {};
    }
};

template <class E>
struct FieldTraits<std::vector<E>> {
    static std::string& NameStore() { static std::string n = std::string(FieldTraits<E>::Name()) + "[]"; return n; }
    static const char* Name() { return NameStore().c_str(); }
    static Result<void> Read(const Value& v, std::vector<E>& out, LoadContext& ctx) {
        if (v.IsNull()) { out.clear(); return {}; }
        if (!v.IsArray()) return Error{"", std::string("expected an array, got ") + v.TypeName()};
        out.clear();
        out.resize(v.size());
        for (size_t i = 0; i < v.size(); ++i)
            if (Result<void> r = FieldTraits<E>::Read(v[i], out[i], ctx); !r)
                return std::move(r).error().Within("item " + std::to_string(i));
        return {};
    }
};

namespace detail {
/// Reads an object path now and resolves it after the build: `assign` gets
/// the object found there (and answers false when it will not do).
template <class Assign>
Result<void> DeferReference(const Value& v, LoadContext& ctx, Assign assign) {
    Result<std::string> path = ReadPath(v);
    if (!path) return std::move(path).error();
    if (path->empty()) return {};
    std::string where = ctx.Place();
    ctx.deferred.push_back([assign, path = std::move(*path), where, &ctx]() -> Result<void> {
        GameObject* go = ctx.resolve ? ctx.resolve(path) : nullptr;
        if (!go) return Error{where, "no object at path \"" + path + "\""};
        if (!assign(go)) return Error{where, "object \"" + path + "\" has no component of the expected type"};
        return {};
    });
    return {};
}
}  // namespace detail

/// A reference to an object: a path resolved after the build.
template <> struct FieldTraits<Handle<GameObject>> {
    static const char* Name() { return "GameObject"; }
    static Result<void> Read(const Value& v, Handle<GameObject>& out, LoadContext& ctx) {
        out = nullptr;
        return detail::DeferReference(v, ctx, [&out](GameObject* go) {
            out = go;
            return true;
        });
    }
};

/// A reference to a component: the component of type C on the object at a path.
template <class C>
struct FieldTraits<Handle<C>, std::enable_if_t<std::is_base_of_v<Component, C>>> {
    static const char* Name() { return "Component"; }
    static Result<void> Read(const Value& v, Handle<C>& out, LoadContext& ctx) {
        out = nullptr;
        return detail::DeferReference(v, ctx, [&out](GameObject* go) {
            C* c = go->GetComponent<C>();
            out = c;
            return c != nullptr;
        });
    }
};

}  // namespace engine
