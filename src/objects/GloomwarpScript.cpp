#include "objects/GloomwarpScript.hpp"

#include "engine/scene/Reflect.hpp"

void GloomwarpScript::Register() {
    // "type" names the component in a content definition, so the field is
    // authored as "warpType".
    engine::ComponentRegistry::Get()
        .Register<GloomwarpScript>("GloomwarpScript")
        .Field("warpType", &GloomwarpScript::type);
}
