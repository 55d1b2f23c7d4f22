// The moving objects' bases and the persistent-id component's content
// registration.

#include "engine/scene/Reflect.hpp"
#include "objects/C2Object.hpp"
#include "objects/Fireballs.hpp"
#include "objects/JumpBubbles.hpp"
#include "objects/Movers.hpp"

void C2Object::Register() {
    engine::ComponentRegistry::Get()
        .Extend<C2Object>("C2Object")
        .Custom("Uid", "int", [](C2Object& c, const engine::Value& v, engine::LoadContext&, std::string& err) {
            if (!v.IsNumber() || v.AsNumber() != static_cast<double>(static_cast<int32_t>(v.AsNumber()))) {
                err = std::string("expected a 32-bit whole number, got ") + v.TypeName();
                return false;
            }
            c.SetUid(static_cast<int32_t>(v.AsNumber()));
            return true;
        });
}

int32_t UidOf(const engine::GameObject& go) {
    const C2Object* c = go.GetComponent<C2Object>();
    return c ? c->Uid() : 0;
}

int32_t UidOf(const engine::Component& c) { return c.gameObject() ? UidOf(*c.gameObject()) : 0; }

void AutoFireballBehaviour::Stop() { canChasePlayer = false; }
void AutoFireballBehaviour::Reset() { canChasePlayer = false; }

void SineBehaviour::GotoStartingPos() { _time = 0.f; }
void JumpBehaviour::Activate() { active = true; }
