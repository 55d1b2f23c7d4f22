/*
 * Reads the authored "Uid" into C2Object and answers the id of a level object from whichever
 * component carries it.
 */
#include "objects/C2Object.hpp"

#include "engine/scene/Reflect.hpp"
#include "engine/scene/level/TiledLevel.hpp"

void C2Object::Register() {
    engine::ComponentRegistry::Get()
        .Extend<C2Object>("C2Object")
        .Custom("Uid", "int", [](C2Object& c, const engine::Value& v, engine::LoadContext&) -> engine::Result<void> {
            // The round trip through int32_t refuses fractions: 2.5 becomes 2, which differs, so
            // loading reports an error.
            if (!v.IsNumber() || v.AsNumber() != static_cast<double>(static_cast<int32_t>(v.AsNumber())))
                return engine::Error{"", std::string("expected a 32-bit whole number, got ") + v.TypeName()};
            c.SetUid(static_cast<int32_t>(v.AsNumber()));
            return {};
        });
}

int32_t UidOf(const engine::GameObject& go) {
    if (const C2Object* c = go.GetComponent<C2Object>()) return c->Uid();
    if (const auto* tile = go.GetComponent<engine::tiled::BreakableTile>()) return tile->uid;
    return 0;
}

// A component without a game object answers 0, the same as one without an id.
int32_t UidOf(const engine::Component& c) { return c.gameObject() ? UidOf(*c.gameObject()) : 0; }
