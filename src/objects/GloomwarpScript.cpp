#include "objects/GloomwarpScript.hpp"

#include "engine/scene/Reflect.hpp"

void GloomwarpScript::Register() {
    engine::ComponentRegistry::Get().Register<GloomwarpScript>("GloomwarpScript").Field("type", &GloomwarpScript::type);
}
