#include "engine/scene/Prefab.hpp"

#include <cstdio>
#include <map>

#include "engine/object/Layers.hpp"
#include "engine/object/World.hpp"
#include "engine/scene/Resources.hpp"

namespace engine {

// ---- Registry and field readers --------------------------------------------------

std::string LoadContext::Where() const {
    std::string s = file.empty() ? std::string("<content>") : file;
    s += ": object '" + objectPath + "'";
    if (!component.empty()) s += ": " + component + (field.empty() ? "" : "." + field);
    return s + ": ";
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

ComponentType& ComponentRegistry::Add(const std::string& name) {
    for (auto& t : types_)
        if (t->name == name) return *t;
    types_.push_back(std::make_unique<ComponentType>());
    types_.back()->name = name;
    return *types_.back();
}

void ComponentRegistry::AddAlias(const std::string& alias, const std::string& name) { aliases_.emplace_back(alias, name); }

const ComponentType* ComponentRegistry::Find(const std::string& name) const {
    for (const auto& t : types_)
        if (t->name == name) return t.get();
    for (const auto& [a, n] : aliases_)
        if (a == name) return Find(n);
    return nullptr;
}

const ComponentType* ComponentRegistry::FindFor(const Component& c) const {
    std::type_index t = typeid(c);
    for (const auto& ct : types_)
        if (ct->type == t) return ct.get();
    return nullptr;
}

std::vector<std::string> ComponentRegistry::Names() const {
    std::vector<std::string> v;
    for (const auto& t : types_) v.push_back(t->name);
    return v;
}

namespace detail {
bool ReadNumber(const Value& v, double& out, std::string& err) {
    if (v.IsNumber()) {
        out = v.AsNumber();
        return true;
    }
    if (v.IsBool()) {
        out = v.AsBool() ? 1 : 0;
        return true;
    }
    err = std::string("expected a number, got ") + v.TypeName();
    return false;
}

bool ReadVec(const Value& v, float* out, int n, std::string& err) {
    static const char* names[] = {"x", "y", "z", "w"};
    if (v.IsArray()) {
        if (v.size() < 2 || static_cast<int>(v.size()) > n) {
            err = "expected an array of 2" + std::string(n > 2 ? " or 3" : "") + " numbers";
            return false;
        }
        for (size_t i = 0; i < v.size(); ++i) {
            if (!v[i].IsNumber()) {
                err = "item " + std::to_string(i) + " is not a number";
                return false;
            }
            out[i] = static_cast<float>(v[i].AsNumber());
        }
        return true;
    }
    if (v.IsObject()) {
        for (int i = 0; i < n; ++i)
            if (const Value* c = v.Find(names[i])) {
                if (!c->IsNumber()) {
                    err = std::string("member ") + names[i] + " is not a number";
                    return false;
                }
                out[i] = static_cast<float>(c->AsNumber());
            }
        return true;
    }
    err = std::string("expected a vector, got ") + v.TypeName();
    return false;
}

bool ReadColor(const Value& v, Color& out, std::string& err) {
    if (v.IsString()) {
        const std::string& s = v.AsString();
        unsigned r = 0, g = 0, b = 0, a = 255;
        if ((s.size() == 7 || s.size() == 9) && s[0] == '#' &&
            std::sscanf(s.c_str() + 1, "%2x%2x%2x", &r, &g, &b) == 3 &&
            (s.size() == 7 || std::sscanf(s.c_str() + 7, "%2x", &a) == 1)) {
            out = {r / 255.f, g / 255.f, b / 255.f, a / 255.f};
            return true;
        }
        err = "expected a colour \"#rrggbb\" or \"#rrggbbaa\", got \"" + s + "\"";
        return false;
    }
    if (v.IsArray() && (v.size() == 3 || v.size() == 4)) {
        float c[4] = {1, 1, 1, 1};
        for (size_t i = 0; i < v.size(); ++i) {
            if (!v[i].IsNumber()) {
                err = "colour item " + std::to_string(i) + " is not a number";
                return false;
            }
            c[i] = static_cast<float>(v[i].AsNumber());
        }
        out = {c[0], c[1], c[2], c[3]};
        return true;
    }
    if (v.IsObject()) {
        auto get = [&](const char* k, float& dst) {
            if (const Value* x = v.Find(k); x && x->IsNumber()) dst = static_cast<float>(x->AsNumber());
        };
        get("r", out.r);
        get("g", out.g);
        get("b", out.b);
        get("a", out.a);
        return true;
    }
    err = std::string("expected a colour, got ") + v.TypeName();
    return false;
}

bool ReadPath(const Value& v, std::string& out, bool& isNull, std::string& err) {
    isNull = v.IsNull() || (v.IsString() && v.AsString().empty());
    if (isNull) return true;
    if (!v.IsString()) {
        err = std::string("expected an object path, got ") + v.TypeName();
        return false;
    }
    out = v.AsString();
    return true;
}

bool ReadPrefab(const Value& v, PrefabAsset& out, std::string& err) {
    if (v.IsNull()) {
        out = {};
        return true;
    }
    if (!v.IsString()) {
        err = std::string("expected a prefab name, got ") + v.TypeName();
        return false;
    }
    out = Prefabs::Load(v.AsString(), &err);
    return static_cast<bool>(out);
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

PrefabAsset Prefabs::Load(const std::string& name, std::string* error) {
    if (auto it = Cache().find(name); it != Cache().end()) return it->second;
    if (auto it = Registered().find(name); it != Registered().end()) {
        PrefabAsset a{name, it->second};
        Cache()[name] = a;
        return a;
    }
    std::string text, err;
    std::string file = name + ".json";
    if (!Resources::ReadText(file, text, err)) {
        if (error) *error = "prefab \"" + name + "\": " + err;
        return {};
    }
    Value v;
    if (!Value::ParseJson(text, v, err)) {
        if (error) *error = file + ": " + err;
        return {};
    }
    if (!v.IsObject()) {
        if (error) *error = file + ": a prefab file holds one object definition";
        return {};
    }
    PrefabAsset a{name, std::make_shared<const Value>(std::move(v))};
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

bool ReadProps(GameObject* go, const Value& def, LoadContext& ctx, std::string& err) {
    auto fail = [&](const std::string& what) {
        err = ctx.Where() + what;
        return false;
    };
    if (const Value* v = def.Find("tag")) {
        if (!v->IsString()) return fail("\"tag\" must be a string");
        go->SetTag(v->AsString());
    }
    if (const Value* v = def.Find("layer")) {
        if (v->IsString()) {
            int l = Layers::NameToLayer(v->AsString());
            if (l < 0) return fail("unknown layer \"" + v->AsString() + "\"");
            go->SetLayer(l);
        } else if (v->IsNumber() && v->AsNumber() >= 0 && v->AsNumber() < Layers::kCount) {
            go->SetLayer(static_cast<int>(v->AsNumber()));
        } else {
            return fail("\"layer\" must be a layer name or 0..31");
        }
    }
    if (const Value* v = def.Find("active")) {
        if (!v->IsBool()) return fail("\"active\" must be a boolean");
        go->SetActive(v->AsBool());
    }
    std::string e;
    if (const Value* v = def.Find("position")) {
        float f[3] = {0, 0, 0};
        if (!detail::ReadVec(*v, f, 3, e)) return fail("\"position\": " + e);
        go->transform().SetLocalPosition({f[0], f[1], f[2]});
    }
    if (const Value* v = def.Find("scale")) {
        float f[3] = {1, 1, 1};
        if (!detail::ReadVec(*v, f, 3, e)) return fail("\"scale\": " + e);
        go->transform().SetLocalScale({f[0], f[1], f[2]});
    }
    if (const Value* v = def.Find("rotation")) {
        if (!v->IsNumber()) return fail("\"rotation\" must be a number (degrees)");
        go->transform().SetLocalRotation(static_cast<float>(v->AsNumber()));
    }
    return true;
}

bool AddComponents(GameObject* go, const Value& list, LoadContext& ctx, std::string& err) {
    if (!list.IsArray()) {
        err = ctx.Where() + "\"components\" must be an array";
        return false;
    }
    for (const Value& cdef : list.items()) {
        const Value* type = cdef.IsObject() ? cdef.Find("type") : nullptr;
        if (!type || !type->IsString()) {
            err = ctx.Where() + "a component needs a \"type\" name";
            return false;
        }
        const ComponentType* ct = ComponentRegistry::Get().Find(type->AsString());
        if (!ct) {
            err = ctx.Where() + "unknown component \"" + type->AsString() + "\"";
            return false;
        }
        Component* c = go->AddComponentRaw(ct->create(), ct->updateKinds);
        if (!SetFields(*c, *ct, cdef, ctx, err)) return false;
    }
    return true;
}

bool BuildOne(const Value& def, Scene* scene, Transform* parent, LoadContext& ctx, BuildResult& out,
              std::string& err, int depth, GameObject** created = nullptr);

bool BuildChildren(const Value& def, GameObject* go, Scene* scene, LoadContext& ctx, BuildResult& out,
                   std::string& err, int depth) {
    if (const Value* ch = def.Find("children")) {
        if (!ch->IsArray()) {
            err = ctx.Where() + "\"children\" must be an array";
            return false;
        }
        std::string saved = ctx.objectPath;
        for (const Value& c : ch->items()) {
            if (!BuildOne(c, scene, &go->transform(), ctx, out, err, depth + 1)) return false;
            ctx.objectPath = saved;
        }
    }
    return true;
}

bool BuildOne(const Value& def, Scene* scene, Transform* parent, LoadContext& ctx, BuildResult& out,
              std::string& err, int depth, GameObject** created) {
    if (depth > 64) {
        err = ctx.Where() + "objects nested more than 64 deep (a prefab that contains itself?)";
        return false;
    }
    if (!def.IsObject()) {
        err = ctx.Where() + "an object definition must be a JSON object";
        return false;
    }
    const Value* nameV = def.Find("name");
    std::string name = nameV && nameV->IsString() ? nameV->AsString() : "GameObject";
    std::string parentPath = ctx.objectPath;
    ctx.objectPath = parentPath.empty() ? name : parentPath + "/" + name;
    ctx.component.clear();
    ctx.field.clear();

    GameObject* go = nullptr;
    if (const Value* pf = def.Find("prefab")) {
        if (!pf->IsString()) {
            err = ctx.Where() + "\"prefab\" must be a prefab name";
            return false;
        }
        std::string perr;
        PrefabAsset asset = Prefabs::Load(pf->AsString(), &perr);
        if (!asset) {
            err = ctx.Where() + perr;
            return false;
        }
        LoadContext inner;
        inner.file = asset.name + ".json";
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
        bool built = BuildOne(*asset.def, scene, parent, inner, sub, err, depth + 1, &prefabRoot);
        out.objects.insert(out.objects.end(), sub.objects.begin(), sub.objects.end());
        if (!built) return false;
        for (auto& d : inner.deferred)
            if (!d(err)) return false;
        go = prefabRoot;
        if (nameV && nameV->IsString()) go->SetName(name);
        if (!ReadProps(go, def, ctx, err)) return false;
        if (const Value* comps = def.Find("components"))
            if (!AddComponents(go, *comps, ctx, err)) return false;
        if (const Value* ov = def.Find("overrides"))
            if (!ApplyOverrides(go, *ov, ctx, err)) return false;
    } else {
        go = World::Get().CreateObject(name, scene, true);
        out.objects.push_back(go);
        if (created) *created = go;
        if (parent) go->transform().SetParent(parent, false);
        if (!ReadProps(go, def, ctx, err)) return false;
        if (const Value* comps = def.Find("components"))
            if (!AddComponents(go, *comps, ctx, err)) return false;
    }
    if (!parent) out.roots.push_back(go);
    if (created) *created = go;
    for (const auto& [k, v] : def.members()) {
        static const char* known[] = {"name",  "tag",   "layer",    "active", "position", "scale",
                                      "rotation", "components", "children", "prefab", "overrides"};
        bool ok = false;
        for (const char* kk : known) ok = ok || k == kk;
        if (!ok) {
            err = ctx.Where() + "unknown object key \"" + k + "\"";
            return false;
        }
    }
    return BuildChildren(def, go, scene, ctx, out, err, depth);
}

}  // namespace

bool SetFields(Component& c, const ComponentType& type, const Value& fields, LoadContext& ctx, std::string& error,
               bool ignoreUnknown) {
    ctx.component = type.name;
    for (const auto& [k, v] : fields.members()) {
        if (k == "type") continue;
        ctx.field = k;
        if (k == "enabled") {
            if (!v.IsBool()) {
                error = ctx.Where() + "expected a boolean";
                return false;
            }
            c.SetEnabled(v.AsBool());
            continue;
        }
        const FieldInfo* f = type.FindField(k);
        if (!f) {
            if (ignoreUnknown) continue;
            error = ctx.Where() + "unknown field";
            return false;
        }
        std::string e;
        if (!f->set(c, v, ctx, e)) {
            error = ctx.Where() + e;
            return false;
        }
    }
    ctx.field.clear();
    ctx.component.clear();
    return true;
}

bool ApplyOverrides(GameObject* root, const Value& overrides, LoadContext& ctx, std::string& error) {
    if (!overrides.IsObject()) {
        error = ctx.Where() + "\"overrides\" must be an object";
        return false;
    }
    auto apply = [&](const std::string& compName, const std::string& field, const Value& v) {
        const ComponentType* ct = ComponentRegistry::Get().Find(compName);
        Component* target = nullptr;
        if (ct)
            for (const auto& c : root->components())
                if (std::type_index(typeid(*c)) == ct->type) {
                    target = c.get();
                    break;
                }
        if (!ct || !target) {
            error = ctx.Where() + "override of \"" + compName + "\", which the object does not carry";
            return false;
        }
        Value one = Value::Object();
        one.Set(field, v);
        return SetFields(*target, *ct, one, ctx, error);
    };
    for (const auto& [k, v] : overrides.members()) {
        size_t dot = k.find('.');
        if (dot != std::string::npos) {
            if (!apply(k.substr(0, dot), k.substr(dot + 1), v)) return false;
        } else if (v.IsObject()) {
            for (const auto& [f, fv] : v.members())
                if (!apply(k, f, fv)) return false;
        } else {
            error = ctx.Where() + "override \"" + k + "\" must be { field: value } or \"Component.field\"";
            return false;
        }
    }
    return true;
}

bool BuildObjects(const Value& defs, Scene* scene, Transform* parent, const std::string& file, BuildResult& out,
                  std::string& error) {
    if (!defs.IsArray()) {
        error = file + ": \"objects\" must be an array of object definitions";
        return false;
    }
    LoadContext ctx;
    ctx.file = file;
    BuildResult result;
    ctx.resolve = [&result](const std::string& path) -> GameObject* {
        if (GameObject* g = FindInRoots(result.roots, path)) return g;
        for (GameObject* r : result.roots)
            if (GameObject* g = FindUnder(r, path)) return g;
        return FindAnywhere(path);
    };
    if (parent) ctx.objectPath = parent->gameObject()->Path();
    std::string base = ctx.objectPath;
    bool ok = true;
    for (const Value& d : defs.items()) {
        ctx.objectPath = base;
        if (!BuildOne(d, scene, parent, ctx, result, error, 0)) {
            ok = false;
            break;
        }
    }
    for (size_t i = 0; ok && i < ctx.deferred.size(); ++i) ok = ctx.deferred[i](error);
    if (!ok) {
        // Roots of a failed build may not be in result.roots yet: free the
        // top-most built objects.
        std::vector<GameObject*> tops;
        for (GameObject* g : result.objects) {
            Transform* p = g->transform().parent();
            bool builtParent = false;
            for (GameObject* o : result.objects) builtParent = builtParent || (p && p->gameObject() == o);
            if (!builtParent) tops.push_back(g);
        }
        World::Get().DiscardBuilt(tops);
        return false;
    }
    out.objects.insert(out.objects.end(), result.objects.begin(), result.objects.end());
    out.roots.insert(out.roots.end(), result.roots.begin(), result.roots.end());
    return true;
}

void DiscardBuilt(const BuildResult& r) { World::Get().DiscardBuilt(r.roots); }

GameObject* Instantiate(const PrefabAsset& prefab, Transform* parent, std::optional<Vec3> position,
                        const Value* overrides, std::string* error) {
    std::string err;
    if (!prefab) {
        err = "Instantiate: no prefab";
        if (error) *error = err;
        return nullptr;
    }
    Value defs = Value::Array();
    Value def = Value::Object();
    def.Set("prefab", Value::String(prefab.name));
    if (overrides) def.Set("overrides", *overrides);
    defs.Push(std::move(def));
    Scene* scene = parent ? parent->gameObject()->scene() : World::Get().activeScene();
    BuildResult r;
    if (!BuildObjects(defs, scene, parent, prefab.name, r, err)) {
        if (error) *error = err;
        std::fprintf(stderr, "Instantiate - [ERROR] - %s\n", err.c_str());
        return nullptr;
    }
    GameObject* root = r.objects.front();
    if (position) root->transform().SetPosition(*position);
    World::Get().ActivateBuilt(r.objects);
    return root;
}

GameObject* Instantiate(const std::string& prefabName, Transform* parent, std::optional<Vec3> position,
                        const Value* overrides, std::string* error) {
    std::string err;
    PrefabAsset a = Prefabs::Load(prefabName, &err);
    if (!a) {
        if (error) *error = err;
        std::fprintf(stderr, "Instantiate - [ERROR] - %s\n", err.c_str());
        return nullptr;
    }
    return Instantiate(a, parent, position, overrides, error);
}

}  // namespace engine
