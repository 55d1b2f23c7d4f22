// Fuzzes scene and prefab files with file text. An input that is an object
// with "objects" is built as a scene; any other object is registered as the
// prefab "prefabs/Fuzz" (so a scene input may instantiate it, even inside
// itself) and instantiated. Checked on every input:
//  - the text parses or is refused with an error, never a crash;
//  - a build either succeeds, or fails with an error naming the file and
//    leaves no object behind;
//  - built objects wake, enable and tear down without a sanitizer report.
// A component with a field of every authored kind stands in for the game's.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/object/World.hpp"
#include "engine/runtime/Runtime.hpp"
#include "engine/scene/Prefab.hpp"
#include "engine/scene/Reflect.hpp"

using namespace engine;

namespace {

enum class Mood : uint8_t { Calm, Angry };

class Thing : public Component {
public:
    bool flag = false;
    int count = 0;
    uint8_t small = 0;
    int64_t big = 0;
    Mood mood = Mood::Calm;
    float speed = 0.f;
    std::string label;
    Vec2 offset;
    Vec3 spot;
    Color tint;
    PrefabAsset spawns;
    std::vector<int> ids;
    std::vector<std::string> names;
    Handle<GameObject> target;
    Handle<Thing> peer;

    void Awake() override {
        if (target) label += target->name();
        if (peer) count += peer->count;
    }
};

[[noreturn]] void Die(const char* what, const std::string& detail = {}) {
    std::fprintf(stderr, "fuzz_scene: %s %s\n", what, detail.c_str());
    std::abort();
}

const char* kFile = "scenes/Fuzz.json";

void TearDownEverything() {
    std::vector<GameObject*> roots;
    for (GameObject* go : World::Get().objects())
        if (!go->transform().parent()) roots.push_back(go);
    for (GameObject* go : roots) Destroy(go);
    World::Get().FlushDestroyed();
    if (World::Get().objectCount() != 0) Die("objects outlived their destruction");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ComponentRegistry::Get()
        .Register<Thing>("Thing")
        .Field("flag", &Thing::flag)
        .Field("count", &Thing::count)
        .Field("small", &Thing::small)
        .Field("big", &Thing::big)
        .Field("mood", &Thing::mood)
        .Field("speed", &Thing::speed)
        .Field("label", &Thing::label)
        .Field("offset", &Thing::offset)
        .Field("spot", &Thing::spot)
        .Field("tint", &Thing::tint)
        .Field("spawns", &Thing::spawns)
        .Field("ids", &Thing::ids)
        .Field("names", &Thing::names)
        .Field("target", &Thing::target)
        .Field("peer", &Thing::peer);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Runtime rt{RuntimeConfig{0.02}};
    const std::string text(reinterpret_cast<const char*>(data), size);
    auto parsed = Value::ParseJson(text);
    if (!parsed) {
        if (parsed.error().ToString().empty()) Die("refused JSON without saying why");
        return 0;
    }
    const Value& v = *parsed;
    if (!v.IsObject()) return 0;
    const size_t before = World::Get().objectCount();
    if (const Value* objects = v.Find("objects")) {
        if (auto built = BuildObjects(*objects, nullptr, nullptr, kFile)) {
            World::Get().ActivateBuilt(built->objects);
        } else {
            const std::string error = built.error().ToString();
            // The file at fault: this one, or a prefab it instantiates.
            if (error.rfind(kFile, 0) != 0 && error.rfind("prefabs/", 0) != 0)
                Die("the error does not name the file:", error);
            if (World::Get().objectCount() != before) Die("a failed build left objects behind:", error);
        }
    } else {
        Prefabs::Register("prefabs/Fuzz", v);
        auto go = TryInstantiate("prefabs/Fuzz", nullptr, {}, v.Find("overrides"));
        if (!go) {
            const std::string error = go.error().ToString();
            if (error.empty()) Die("a failed instantiation says nothing");
            if (World::Get().objectCount() != before) Die("a failed instantiation left objects behind:", error);
        }
    }
    TearDownEverything();
    return 0;
}
