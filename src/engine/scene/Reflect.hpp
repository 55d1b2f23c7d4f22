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

#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>
#include <vector>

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
    /// Work run after every object exists (reference resolution).
    std::vector<std::function<bool(std::string& error)>> deferred;

    /// "file: object 'A/B': Component.field: " — the prefix of every error.
    std::string Where() const;
};

template <class M, class Enable = void>
struct FieldTraits;  // static bool Read(const Value&, M&, LoadContext&, std::string& error); static const char* Name();

struct FieldInfo {
    std::string name;
    std::string typeName;
    std::function<bool(Component&, const Value&, LoadContext&, std::string&)> set;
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
    explicit TypeBuilder(ComponentType& t) : type_(t) {}

    template <class M>
    TypeBuilder& Field(const char* name, M T::*member) {
        type_.fields.push_back({name, FieldTraits<M>::Name(),
                                [member](Component& c, const Value& v, LoadContext& ctx, std::string& err) {
                                    return FieldTraits<M>::Read(v, static_cast<T&>(c).*member, ctx, err);
                                }});
        return *this;
    }
    /// A field read by a function of the component's own.
    TypeBuilder& Custom(const char* name, const char* typeName,
                        std::function<bool(T&, const Value&, LoadContext&, std::string&)> fn) {
        type_.fields.push_back({name, typeName, [fn](Component& c, const Value& v, LoadContext& ctx, std::string& err) {
                                    return fn(static_cast<T&>(c), v, ctx, err);
                                }});
        return *this;
    }

private:
    ComponentType& type_;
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
    std::vector<std::unique_ptr<ComponentType>> types_;
    std::vector<std::pair<std::string, std::string>> aliases_;
};

// ---- Field readers ---------------------------------------------------------------

namespace detail {
bool ReadNumber(const Value& v, double& out, std::string& err);
bool ReadVec(const Value& v, float* out, int n, std::string& err);
bool ReadColor(const Value& v, Color& out, std::string& err);
bool ReadPath(const Value& v, std::string& out, bool& isNull, std::string& err);
bool ReadPrefab(const Value& v, PrefabAsset& out, std::string& err);
}  // namespace detail

template <> struct FieldTraits<bool> {
    static const char* Name() { return "bool"; }
    static bool Read(const Value& v, bool& out, LoadContext&, std::string& err) {
        if (v.IsBool()) { out = v.AsBool(); return true; }
        if (v.IsNumber() && (v.AsNumber() == 0 || v.AsNumber() == 1)) { out = v.AsNumber() != 0; return true; }
        err = std::string("expected a boolean, got ") + v.TypeName();
        return false;
    }
};

template <class M>
struct FieldTraits<M, std::enable_if_t<std::is_integral_v<M> && !std::is_same_v<M, bool>>> {
    static const char* Name() { return "int"; }
    static bool Read(const Value& v, M& out, LoadContext&, std::string& err) {
        double d;
        if (!detail::ReadNumber(v, d, err)) return false;
        if (d != static_cast<double>(static_cast<long long>(d))) { err = "expected a whole number, got " + std::to_string(d); return false; }
        out = static_cast<M>(d);
        return true;
    }
};

template <class M>
struct FieldTraits<M, std::enable_if_t<std::is_enum_v<M>>> {
    static const char* Name() { return "enum"; }
    static bool Read(const Value& v, M& out, LoadContext&, std::string& err) {
        double d;
        if (!detail::ReadNumber(v, d, err)) return false;
        out = static_cast<M>(static_cast<long long>(d));
        return true;
    }
};

template <class M>
struct FieldTraits<M, std::enable_if_t<std::is_floating_point_v<M>>> {
    static const char* Name() { return "float"; }
    static bool Read(const Value& v, M& out, LoadContext&, std::string& err) {
        double d;
        if (!detail::ReadNumber(v, d, err)) return false;
        out = static_cast<M>(d);
        return true;
    }
};

template <> struct FieldTraits<std::string> {
    static const char* Name() { return "string"; }
    static bool Read(const Value& v, std::string& out, LoadContext&, std::string& err) {
        if (v.IsString()) { out = v.AsString(); return true; }
        if (v.IsNull()) { out.clear(); return true; }
        err = std::string("expected a string, got ") + v.TypeName();
        return false;
    }
};

template <> struct FieldTraits<Vec2> {
    static const char* Name() { return "Vector2"; }
    static bool Read(const Value& v, Vec2& out, LoadContext&, std::string& err) {
        float f[2];
        if (!detail::ReadVec(v, f, 2, err)) return false;
        out = {f[0], f[1]};
        return true;
    }
};

template <> struct FieldTraits<Vec3> {
    static const char* Name() { return "Vector3"; }
    static bool Read(const Value& v, Vec3& out, LoadContext&, std::string& err) {
        float f[3] = {0, 0, 0};
        if (!detail::ReadVec(v, f, 3, err)) return false;
        out = {f[0], f[1], f[2]};
        return true;
    }
};

template <> struct FieldTraits<Color> {
    static const char* Name() { return "Color"; }
    static bool Read(const Value& v, Color& out, LoadContext&, std::string& err) { return detail::ReadColor(v, out, err); }
};

template <> struct FieldTraits<PrefabAsset> {
    static const char* Name() { return "Prefab"; }
    static bool Read(const Value& v, PrefabAsset& out, LoadContext&, std::string& err) {
        return detail::ReadPrefab(v, out, err);
    }
};

template <class E>
struct FieldTraits<std::vector<E>> {
    static std::string& NameStore() { static std::string n = std::string(FieldTraits<E>::Name()) + "[]"; return n; }
    static const char* Name() { return NameStore().c_str(); }
    static bool Read(const Value& v, std::vector<E>& out, LoadContext& ctx, std::string& err) {
        if (v.IsNull()) { out.clear(); return true; }
        if (!v.IsArray()) { err = std::string("expected an array, got ") + v.TypeName(); return false; }
        out.clear();
        out.resize(v.size());
        for (size_t i = 0; i < v.size(); ++i)
            if (!FieldTraits<E>::Read(v[i], out[i], ctx, err)) {
                err = "item " + std::to_string(i) + ": " + err;
                return false;
            }
        return true;
    }
};

namespace detail {
/// Reads an object path now and resolves it after the build: `assign` gets
/// the object found there (and answers false with an error when it will not do).
template <class Assign>
bool DeferReference(const Value& v, LoadContext& ctx, std::string& err, Assign assign) {
    std::string path;
    bool isNull = false;
    if (!ReadPath(v, path, isNull, err)) return false;
    if (isNull) return true;
    std::string where = ctx.Where();
    ctx.deferred.push_back([assign, path, where, &ctx](std::string& e) {
        GameObject* go = ctx.resolve ? ctx.resolve(path) : nullptr;
        if (!go) {
            e = where + "no object at path \"" + path + "\"";
            return false;
        }
        if (!assign(go)) {
            e = where + "object \"" + path + "\" has no component of the expected type";
            return false;
        }
        return true;
    });
    return true;
}
}  // namespace detail

/// A reference to an object: a path resolved after the build.
template <> struct FieldTraits<Handle<GameObject>> {
    static const char* Name() { return "GameObject"; }
    static bool Read(const Value& v, Handle<GameObject>& out, LoadContext& ctx, std::string& err) {
        out = nullptr;
        return detail::DeferReference(v, ctx, err, [&out](GameObject* go) {
            out = go;
            return true;
        });
    }
};

/// A reference to a component: the component of type C on the object at a path.
template <class C>
struct FieldTraits<Handle<C>, std::enable_if_t<std::is_base_of_v<Component, C>>> {
    static const char* Name() { return "Component"; }
    static bool Read(const Value& v, Handle<C>& out, LoadContext& ctx, std::string& err) {
        out = nullptr;
        return detail::DeferReference(v, ctx, err, [&out](GameObject* go) {
            C* c = go->GetComponent<C>();
            out = c;
            return c != nullptr;
        });
    }
};

}  // namespace engine
