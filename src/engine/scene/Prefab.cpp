/*
 * Turns JSON object definitions into live objects. BuildObjects walks an array of definitions and
 * BuildOne creates each object, expands a prefab into it when one is named, then sets properties,
 * components and overrides before going down to the children. One LoadContext travels through the
 * recursion and carries the current place for error messages, the lookup for object references and
 * the work deferred until the tree is built. Every created object is recorded in BuildResult,
 * which lets a failed build be discarded as a whole. TryInstantiate wraps a single prefab in such
 * an array and activates the result.
 */
#include "engine/scene/Prefab.hpp"

#include <cstdio>
#include <map>

#include "engine/object/Layers.hpp"
#include "engine/object/World.hpp"
#include "engine/scene/Resources.hpp"

namespace engine {

// ---- Registry and field readers --------------------------------------------------

std::string LoadContext::Place() const {
    std::string s = file.empty() ? std::string("<content>") : file;
    s += ": object '" + objectPath + "'";
    if (!component.empty()) s += ": " + component + (field.empty() ? "" : "." + field);
    return s;
}

const FieldInfo* ComponentType::FindField(const std::string& n) const {
    for (const auto& f : fields)
        if (f.name == n) return &f;
    return nullptr;
}

ComponentRegistry& ComponentRegistry::Get() {
    static ComponentRegistry r;
    return r;
}

// Asking twice for one name answers the same entry, so a repeated registration edits the first
// one. The entries sit behind unique_ptr, which keeps earlier references valid while _types grows.
ComponentType& ComponentRegistry::Add(const std::string& name) {
    for (auto& t : _types)
        if (t->name == name) return *t;
    _types.push_back(std::make_unique<ComponentType>());
    _types.back()->name = name;
    return *_types.back();
}

void ComponentRegistry::AddAlias(const std::string& alias, const std::string& name) { _aliases.emplace_back(alias, name); }

// Real names win over aliases. An alias is resolved by searching again, so it may lead to another
// alias, but the chain has to end at a name that is not an alias.
const ComponentType* ComponentRegistry::Find(const std::string& name) const {
    for (const auto& t : _types)
        if (t->name == name) return t.get();
    for (const auto& [a, n] : _aliases)
        if (a == name) return Find(n);
    return nullptr;
}

// Compares the exact dynamic type: a component class derived from a registered one is not found
// under its base.
const ComponentType* ComponentRegistry::FindFor(const Component& c) const {
    std::type_index t = typeid(c);
    for (const auto& ct : _types)
        if (ct->type == t) return ct.get();
    return nullptr;
}

std::vector<std::string> ComponentRegistry::Names() const {
    std::vector<std::string> v;
    for (const auto& t : _types) v.push_back(t->name);
    return v;
}

namespace detail {
// This reader and those below answer their own errors with an empty place, which callers fill in
// through Within. A boolean counts as a number here, true as 1 and false as 0.
Result<double> ReadNumber(const Value& v) {
    if (v.IsNumber()) return v.AsNumber();
    if (v.IsBool()) return v.AsBool() ? 1.0 : 0.0;
    return Error{"", std::string("expected a number, got ") + v.TypeName()};
}

// Writes only the components that are given, so the caller preloads out with its defaults: [5, 6]
// with n = 3 leaves out[2] alone, and so does an object without "z". n must be at most 4, the
// length of names. An error may come after some items were already written.
Result<void> ReadVec(const Value& v, float* out, int n) {
    static const char* names[] = {"x", "y", "z", "w"};
    if (v.IsArray()) {
        if (v.size() < 2 || static_cast<int>(v.size()) > n)
            return Error{"", "expected an array of 2" + std::string(n > 2 ? " or 3" : "") + " numbers"};
        for (size_t i = 0; i < v.size(); ++i) {
            if (!v[i].IsNumber()) return Error{"", "item " + std::to_string(i) + " is not a number"};
            out[i] = static_cast<float>(v[i].AsNumber());
        }
        return {};
    }
    if (v.IsObject()) {
        for (int i = 0; i < n; ++i)
            if (const Value* c = v.Find(names[i])) {
                if (!c->IsNumber()) return Error{"", std::string("member ") + names[i] + " is not a number"};
                out[i] = static_cast<float>(c->AsNumber());
            }
        return {};
    }
    return Error{"", std::string("expected a vector, got ") + v.TypeName()};
}

Result<void> ReadColor(const Value& v, Color& out) {
    if (v.IsString()) {
        const std::string& s = v.AsString();
        unsigned r = 0, g = 0, b = 0, a = 255;
        // "#ff8000" has 7 characters and scans to 255, 128, 0 with a left at 255, giving about (1,
        // 0.5, 0, 1). With 9 characters the last pair starts at index 7 and must scan too.
        if ((s.size() == 7 || s.size() == 9) && s[0] == '#' &&
            std::sscanf(s.c_str() + 1, "%2x%2x%2x", &r, &g, &b) == 3 &&
            (s.size() == 7 || std::sscanf(s.c_str() + 7, "%2x", &a) == 1)) {
            out = {r / 255.f, g / 255.f, b / 255.f, a / 255.f};
            return {};
        }
        return Error{"", "expected a colour \"#rrggbb\" or \"#rrggbbaa\", got \"" + s + "\""};
    }
    if (v.IsArray() && (v.size() == 3 || v.size() == 4)) {
        float c[4] = {1, 1, 1, 1};
        for (size_t i = 0; i < v.size(); ++i) {
            if (!v[i].IsNumber()) return Error{"", "colour item " + std::to_string(i) + " is not a number"};
            c[i] = static_cast<float>(v[i].AsNumber());
        }
        out = {c[0], c[1], c[2], c[3]};
        return {};
    }
    if (v.IsObject()) {
        auto get = [&](const char* k, float& dst) {
            if (const Value* x = v.Find(k); x && x->IsNumber()) dst = static_cast<float>(x->AsNumber());
        };
        get("r", out.r);
        get("g", out.g);
        get("b", out.b);
        get("a", out.a);
        return {};
    }
    return Error{"", std::string("expected a colour, got ") + v.TypeName()};
}

Result<std::string> ReadPath(const Value& v) {
    if (v.IsNull() || (v.IsString() && v.AsString().empty())) return std::string();
    if (!v.IsString()) return Error{"", std::string("expected an object path, got ") + v.TypeName()};
    return v.AsString();
}

Result<PrefabAsset> ReadPrefab(const Value& v) {
    if (v.IsNull()) return PrefabAsset{};
    if (!v.IsString()) return Error{"", std::string("expected a prefab name, got ") + v.TypeName()};
    return Prefabs::Load(v.AsString());
}
}  // namespace detail

// ---- Prefab cache -----------------------------------------------------------------

namespace {
std::map<std::string, PrefabAsset>& Cache() {
    static std::map<std::string, PrefabAsset> c;
    return c;
}
std::map<std::string, std::shared_ptr<const Value>>& Registered() {
    static std::map<std::string, std::shared_ptr<const Value>> r;
    return r;
}
}  // namespace

void Prefabs::Register(const std::string& name, Value def) {
    Registered()[name] = std::make_shared<const Value>(std::move(def));
    Cache().erase(name);
}

void Prefabs::ClearCache() {
    Cache().clear();
    Registered().clear();
}

// Looks in the cache, then the registered definitions, then "<name>.json", so a registered
// definition hides a file of the same name. Only successes are cached; a failed load is tried
// afresh the next time.
Result<PrefabAsset> Prefabs::Load(const std::string& name) {
    if (auto it = Cache().find(name); it != Cache().end()) return it->second;
    if (auto it = Registered().find(name); it != Registered().end()) {
        PrefabAsset a{name, it->second};
        Cache()[name] = a;
        return a;
    }
    std::string file = name + ".json";
    Result<std::string> text = Resources::ReadText(file);
    if (!text) return std::move(text).error().Within("prefab \"" + name + "\"");
    Result<Value> v = Value::ParseJson(*text);
    if (!v) return std::move(v).error().Within(file);
    if (!v->IsObject()) return Error{file, "a prefab file holds one object definition"};
    PrefabAsset a{name, std::make_shared<const Value>(std::move(*v))};
    Cache()[name] = a;
    return a;
}

// ---- Building ------------------------------------------------------------------------

namespace {

GameObject* FindUnder(GameObject* root, const std::string& path) {
    if (path.empty() || path == ".") return root;
    Transform* t = root->transform().Find(path);
    return t ? t->gameObject() : nullptr;
}

// "/Level/Door/Handle" loses its slash, matches roots named "Level" and looks for "Door/Handle"
// under each. Several roots can share a name, so a miss under one goes on to the next.
GameObject* FindInRoots(const std::vector<GameObject*>& roots, const std::string& rawPath) {
    std::string path = !rawPath.empty() && rawPath[0] == '/' ? rawPath.substr(1) : rawPath;
    size_t slash = path.find('/');
    std::string head = path.substr(0, slash);
    for (GameObject* r : roots)
        if (r->name() == head) {
            if (slash == std::string::npos) return r;
            if (GameObject* g = FindUnder(r, path.substr(slash + 1))) return g;
        }
    return nullptr;
}

GameObject* FindAnywhere(const std::string& path) {
    World& w = World::Get();
    for (const auto& s : w.scenes())
        if (GameObject* g = FindInRoots(s->rootObjects(), path)) return g;
    return nullptr;
}

// Keys that are absent leave the object as it is. That matters for a prefab instance, where this
// runs a second time on the prefab's root and changes just what the instance states.
Result<void> ReadProps(GameObject* go, const Value& def, LoadContext& ctx) {
    if (const Value* v = def.Find("tag")) {
        if (!v->IsString()) return ctx.Fail("\"tag\" must be a string");
        go->SetTag(v->AsString());
    }
    if (const Value* v = def.Find("layer")) {
        if (v->IsString()) {
            int l = Layers::NameToLayer(v->AsString());
            if (l < 0) return ctx.Fail("unknown layer \"" + v->AsString() + "\"");
            go->SetLayer(l);
        } else if (v->IsNumber() && v->AsNumber() >= 0 && v->AsNumber() < Layers::kCount) {
            go->SetLayer(static_cast<int>(v->AsNumber()));
        } else {
            return ctx.Fail("\"layer\" must be a layer name or 0..31");
        }
    }
    if (const Value* v = def.Find("active")) {
        if (!v->IsBool()) return ctx.Fail("\"active\" must be a boolean");
        go->SetActive(v->AsBool());
    }
    if (const Value* v = def.Find("position")) {
        // Two numbers leave z at 0, and the whole position is replaced: an instance with [5, 6]
        // does not keep the z its prefab gave.
        float f[3] = {0, 0, 0};
        if (Result<void> r = detail::ReadVec(*v, f, 3); !r)
            return std::move(r).error().Within("\"position\"").Within(ctx.Place());
        go->transform().SetLocalPosition({f[0], f[1], f[2]});
    }
    if (const Value* v = def.Find("scale")) {
        float f[3] = {1, 1, 1};
        if (Result<void> r = detail::ReadVec(*v, f, 3); !r)
            return std::move(r).error().Within("\"scale\"").Within(ctx.Place());
        go->transform().SetLocalScale({f[0], f[1], f[2]});
    }
    if (const Value* v = def.Find("rotation")) {
        if (!v->IsNumber()) return ctx.Fail("\"rotation\" must be a number (degrees)");
        go->transform().SetLocalRotation(static_cast<float>(v->AsNumber()));
    }
    return {};
}

Result<void> AddComponents(GameObject* go, const Value& list, LoadContext& ctx) {
    if (!list.IsArray()) return ctx.Fail("\"components\" must be an array");
    for (const Value& cdef : list.items()) {
        const Value* type = cdef.IsObject() ? cdef.Find("type") : nullptr;
        if (!type || !type->IsString()) return ctx.Fail("a component needs a \"type\" name");
        const ComponentType* ct = ComponentRegistry::Get().Find(type->AsString());
        if (!ct) return ctx.Fail("unknown component \"" + type->AsString() + "\"");
        // The component is attached before its fields are set. If a field fails, the half-filled
        // component stays on the object, and BuildObjects discards the object with the rest.
        Component* c = go->AddComponentRaw(ct->create(), ct->updateKinds);
        if (Result<void> r = SetFields(*c, *ct, cdef, ctx); !r) return r;
    }
    return {};
}

Result<void> BuildOne(const Value& def, Scene* scene, Transform* parent, LoadContext& ctx, BuildResult& out, int depth,
                      GameObject** created = nullptr);

Result<void> BuildChildren(const Value& def, GameObject* go, Scene* scene, LoadContext& ctx, BuildResult& out,
                           int depth) {
    if (const Value* ch = def.Find("children")) {
        if (!ch->IsArray()) return ctx.Fail("\"children\" must be an array");
        // BuildOne leaves the child's name appended to the path, so it is put back before the next
        // sibling; otherwise "Door/A" would be followed by "Door/A/B".
        std::string saved = ctx.objectPath;
        for (const Value& c : ch->items()) {
            if (Result<void> r = BuildOne(c, scene, &go->transform(), ctx, out, depth + 1); !r) return r;
            ctx.objectPath = saved;
        }
    }
    return {};
}

Result<void> BuildOne(const Value& def, Scene* scene, Transform* parent, LoadContext& ctx, BuildResult& out, int depth,
                      GameObject** created) {
    // Both a child and a prefab expansion add one to depth, so a prefab that names itself,
    // directly or among its children, ends in an error here instead of endless recursion.
    if (depth > 64) return ctx.Fail("objects nested more than 64 deep (a prefab that contains itself?)");
    if (!def.IsObject()) return ctx.Fail("an object definition must be a JSON object");
    const Value* nameV = def.Find("name");
    std::string name = nameV && nameV->IsString() ? nameV->AsString() : "GameObject";
    std::string parentPath = ctx.objectPath;
    ctx.objectPath = parentPath.empty() ? name : parentPath + "/" + name;
    ctx.component.clear();
    ctx.field.clear();

    GameObject* go = nullptr;
    if (const Value* pf = def.Find("prefab")) {
        if (!pf->IsString()) return ctx.Fail("\"prefab\" must be a prefab name");
        Result<PrefabAsset> loaded = Prefabs::Load(pf->AsString());
        if (!loaded) return std::move(loaded).error().Within(ctx.Place());
        const PrefabAsset& asset = *loaded;
        LoadContext inner;
        inner.file = asset.name + ".json";
        // Captured by reference below, since it is null until the inner BuildOne sets it.
        // inner.resolve must therefore not be used after this call returns.
        GameObject* prefabRoot = nullptr;
        // References inside a prefab name objects of the prefab's own tree
        // (relative to its root); anything else is looked up in the scenes.
        inner.resolve = [&prefabRoot, outer = ctx.resolve](const std::string& p) -> GameObject* {
            if (prefabRoot) {
                if (GameObject* g = FindUnder(prefabRoot, p)) return g;
                if (p == prefabRoot->name()) return prefabRoot;
            }
            return outer ? outer(p) : nullptr;
        };
        BuildResult sub;
        Result<void> built = BuildOne(*asset.def, scene, parent, inner, sub, depth + 1, &prefabRoot);
        // Copied before the failure check: objects made by a failed prefab have to be in
        // out.objects for BuildObjects to discard them. sub.roots is left out, as the root is
        // added to out.roots below when there is no parent.
        out.objects.insert(out.objects.end(), sub.objects.begin(), sub.objects.end());
        if (!built) return built;
        // Deferred work runs once the prefab's whole tree stands, so a component can refer to an
        // object defined after it, and before the instance's own properties and overrides are
        // applied.
        for (auto& d : inner.deferred)
            if (Result<void> r = d(); !r) return r;
        go = prefabRoot;
        // Without a stated name, name holds "GameObject", which must not replace the prefab's own.
        if (nameV && nameV->IsString()) go->SetName(name);
        if (Result<void> r = ReadProps(go, def, ctx); !r) return r;
        if (const Value* comps = def.Find("components"))
            if (Result<void> r = AddComponents(go, *comps, ctx); !r) return r;
        if (const Value* ov = def.Find("overrides"))
            if (Result<void> r = ApplyOverrides(go, *ov, ctx); !r) return r;
    } else {
        go = World::Get().CreateObject(name, scene, true);
        out.objects.push_back(go);
        // Handed out before the components and children are read, so that inner.resolve of an
        // enclosing prefab has its root while they are built.
        if (created) *created = go;
        if (parent) go->transform().SetParent(parent, false);
        if (Result<void> r = ReadProps(go, def, ctx); !r) return r;
        if (const Value* comps = def.Find("components"))
            if (Result<void> r = AddComponents(go, *comps, ctx); !r) return r;
    }
    // Stays empty for a build under a given parent, which is why TryInstantiate takes its object
    // from objects instead.
    if (!parent) out.roots.push_back(go);
    if (created) *created = go;
    for (const auto& [k, v] : def.members()) {
        static const char* known[] = {"name",  "tag",   "layer",    "active", "position", "scale",
                                      "rotation", "components", "children", "prefab", "overrides"};
        bool ok = false;
        for (const char* kk : known) ok = ok || k == kk;
        if (!ok) return ctx.Fail("unknown object key \"" + k + "\"");
    }
    return BuildChildren(def, go, scene, ctx, out, depth);
}

}  // namespace

// Hands each member to the setter registered for that field. On failure ctx keeps component and
// field, so the place can still be read; success clears both so that later errors about the object
// do not name a stale field.
Result<void> SetFields(Component& c, const ComponentType& type, const Value& fields, LoadContext& ctx,
                       bool ignoreUnknown) {
    ctx.component = type.name;
    for (const auto& [k, v] : fields.members()) {
        if (k == "type") continue;
        ctx.field = k;
        if (k == "enabled") {
            if (!v.IsBool()) return ctx.Fail("expected a boolean");
            c.SetEnabled(v.AsBool());
            continue;
        }
        const FieldInfo* f = type.FindField(k);
        if (!f) {
            if (ignoreUnknown) continue;
            return ctx.Fail("unknown field");
        }
        if (Result<void> r = f->set(c, v, ctx); !r) return std::move(r).error().Within(ctx.Place());
    }
    ctx.field.clear();
    ctx.component.clear();
    return {};
}

// Both spellings end in apply: "ZombieBehaviour.enemyId": 7 is split at the first dot, and {
// "ZombieBehaviour": { "enemyId": 7 } } is taken member by member. Only components on root itself
// are searched, and of several with one type the first is changed.
Result<void> ApplyOverrides(GameObject* root, const Value& overrides, LoadContext& ctx) {
    if (!overrides.IsObject()) return ctx.Fail("\"overrides\" must be an object");
    auto apply = [&](const std::string& compName, const std::string& field, const Value& v) -> Result<void> {
        const ComponentType* ct = ComponentRegistry::Get().Find(compName);
        Component* target = nullptr;
        if (ct)
            for (const auto& c : root->components())
                if (std::type_index(typeid(*c)) == ct->type) {
                    target = c.get();
                    break;
                }
        if (!ct || !target) return ctx.Fail("override of \"" + compName + "\", which the object does not carry");
        Value one = Value::Object();
        one.Set(field, v);
        return SetFields(*target, *ct, one, ctx);
    };
    for (const auto& [k, v] : overrides.members()) {
        size_t dot = k.find('.');
        if (dot != std::string::npos) {
            if (Result<void> r = apply(k.substr(0, dot), k.substr(dot + 1), v); !r) return r;
        } else if (v.IsObject()) {
            for (const auto& [f, fv] : v.members())
                if (Result<void> r = apply(k, f, fv); !r) return r;
        } else {
            return ctx.Fail("override \"" + k + "\" must be { field: value } or \"Component.field\"");
        }
    }
    return {};
}

Result<BuildResult> BuildObjects(const Value& defs, Scene* scene, Transform* parent, const std::string& file) {
    if (!defs.IsArray()) return Error{file, "\"objects\" must be an array of object definitions"};
    LoadContext ctx;
    ctx.file = file;
    BuildResult result;
    // A reference is tried as a path from a new root, then relative to each new root, then in the
    // world's scenes, so objects under new roots win over existing ones of the same name. The
    // lookup holds result by reference and is valid only during this call.
    ctx.resolve = [&result](const std::string& path) -> GameObject* {
        if (GameObject* g = FindInRoots(result.roots, path)) return g;
        for (GameObject* r : result.roots)
            if (GameObject* g = FindUnder(r, path)) return g;
        return FindAnywhere(path);
    };
    if (parent) ctx.objectPath = parent->gameObject()->Path();
    std::string base = ctx.objectPath;
    Result<void> built;
    for (const Value& d : defs.items()) {
        ctx.objectPath = base;
        built = BuildOne(d, scene, parent, ctx, result, 0);
        if (!built) break;
    }
    // Deferred work waits until every definition is built, so an object may refer to a later one.
    // built stops the loop at the first error, which then discards the build like any other.
    for (size_t i = 0; built && i < ctx.deferred.size(); ++i) built = ctx.deferred[i]();
    if (!built) {
        // Roots of a failed build may not be in result.roots yet: free the
        // top-most built objects.
        std::vector<GameObject*> tops;
        // Picks objects whose parent was not made by this build. With Door and its child Handle
        // only Door is taken; under a parent given by the caller the new top object is taken and
        // that parent is left alone.
        for (GameObject* g : result.objects) {
            Transform* p = g->transform().parent();
            bool builtParent = false;
            for (GameObject* o : result.objects) builtParent = builtParent || (p && p->gameObject() == o);
            if (!builtParent) tops.push_back(g);
        }
        World::Get().DiscardBuilt(tops);
        return std::move(built).error();
    }
    return result;
}

void DiscardBuilt(const BuildResult& r) { World::Get().DiscardBuilt(r.roots); }

// Goes through BuildObjects with a one-element array, so an instance made from code obeys the same
// rules as one in a scene file. The asset gives just its name here; BuildOne loads the definition
// by that name.
Result<GameObject*> TryInstantiate(const PrefabAsset& prefab, Transform* parent, std::optional<Vec3> position,
                                   const Value* overrides) {
    if (!prefab) return Error{"Instantiate", "no prefab"};
    Value defs = Value::Array();
    Value def = Value::Object();
    def.Set("prefab", Value::String(prefab.name));
    if (overrides) def.Set("overrides", *overrides);
    defs.Push(std::move(def));
    Scene* scene = parent ? parent->gameObject()->scene() : World::Get().activeScene();
    Result<BuildResult> r = BuildObjects(defs, scene, parent, prefab.name);
    if (!r) {
        std::fprintf(stderr, "Instantiate - [ERROR] - %s\n", r.error().ToString().c_str());
        return std::move(r).error();
    }
    // A parent object is recorded before its children, so the first entry is the prefab's root.
    GameObject* root = r->objects.front();
    // The position has to be set before activation, so that handlers run by ActivateBuilt already
    // see it.
    if (position) root->transform().SetPosition(*position);
    World::Get().ActivateBuilt(r->objects);
    return root;
}

Result<GameObject*> TryInstantiate(const std::string& prefabName, Transform* parent, std::optional<Vec3> position,
                                   const Value* overrides) {
    Result<PrefabAsset> a = Prefabs::Load(prefabName);
    if (!a) {
        std::fprintf(stderr, "Instantiate - [ERROR] - %s\n", a.error().ToString().c_str());
        return std::move(a).error();
    }
    return TryInstantiate(*a, parent, position, overrides);
}

GameObject* Instantiate(const PrefabAsset& prefab, Transform* parent, std::optional<Vec3> position,
                        const Value* overrides) {
    Result<GameObject*> r = TryInstantiate(prefab, parent, position, overrides);
    return r ? *r : nullptr;
}

GameObject* Instantiate(const std::string& prefabName, Transform* parent, std::optional<Vec3> position,
                        const Value* overrides) {
    Result<GameObject*> r = TryInstantiate(prefabName, parent, position, overrides);
    return r ? *r : nullptr;
}

}  // namespace engine
