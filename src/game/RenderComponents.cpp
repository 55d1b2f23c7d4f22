// Content names and authored fields of the engine's render components.
#include "engine/render/Animator.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/ParticleSystem.hpp"
#include "engine/render/SpriteRenderer.hpp"
#include "engine/render/TilemapRenderer.hpp"
#include "engine/scene/Reflect.hpp"
#include "game/GameApp.hpp"

namespace {

using engine::LoadContext;
using engine::Value;

bool Str(const Value& v, std::string& out, std::string& err) {
    if (!v.IsString()) {
        err = std::string("expected a name, got ") + v.TypeName();
        return false;
    }
    out = v.AsString();
    return true;
}

template <class R>
void RendererFields(engine::TypeBuilder<R>& b) {
    b.Custom("sortingOrder", "int", [](R& r, const Value& v, LoadContext& ctx, std::string& err) {
        int o = 0;
        if (!engine::FieldTraits<int>::Read(v, o, ctx, err)) return false;
        r.SetSortingOrder(o);
        return true;
    });
    b.Custom("sortingLayer", "string", [](R& r, const Value& v, LoadContext&, std::string& err) {
        std::string n;
        if (!Str(v, n, err)) return false;
        r.SetSortingLayerName(n);
        return true;
    });
}

}  // namespace

void RegisterRenderComponents() {
    // Made by the level build and effects code, not by content: named for the logs.
    engine::ComponentRegistry::Get().Name<engine::ParticleSystem>("ParticleSystem");
    engine::ComponentRegistry::Get().Name<engine::TilemapRenderer>("TilemapRenderer");
    auto sprite = engine::ComponentRegistry::Get().Register<engine::SpriteRenderer>("SpriteRenderer");
    RendererFields(sprite);
    sprite.Custom("sprite", "Sprite", [](engine::SpriteRenderer& s, const Value& v, LoadContext&, std::string& err) {
        std::string n;
        if (!Str(v, n, err)) return false;
        if (!s.SetSprite(n)) {
            err = "no sprite named \"" + n + "\" in the art";
            return false;
        }
        return true;
    });
    sprite.Custom("color", "Color", [](engine::SpriteRenderer& s, const Value& v, LoadContext& ctx, std::string& err) {
        engine::Color c;
        if (!engine::FieldTraits<engine::Color>::Read(v, c, ctx, err)) return false;
        s.SetColor(c);
        return true;
    });
    sprite.Custom("flipX", "bool", [](engine::SpriteRenderer& s, const Value& v, LoadContext& ctx, std::string& err) {
        bool f = false;
        if (!engine::FieldTraits<bool>::Read(v, f, ctx, err)) return false;
        s.SetFlipX(f);
        return true;
    });

    engine::ComponentRegistry::Get()
        .Register<engine::Camera>("Camera")
        .Custom("orthographicSize", "float", [](engine::Camera& c, const Value& v, LoadContext& ctx, std::string& err) {
            float f = 0.f;
            if (!engine::FieldTraits<float>::Read(v, f, ctx, err)) return false;
            c.SetOrthographicSize(f);
            return true;
        })
        .Custom("backgroundColor", "Color", [](engine::Camera& c, const Value& v, LoadContext& ctx, std::string& err) {
            engine::Color col;
            if (!engine::FieldTraits<engine::Color>::Read(v, col, ctx, err)) return false;
            c.SetBackgroundColor(col);
            return true;
        });

    engine::ComponentRegistry::Get()
        .Register<engine::Animator>("Animator")
        .Custom("controller", "AnimatorController", [](engine::Animator& a, const Value& v, LoadContext&, std::string& err) {
            std::string n;
            if (!Str(v, n, err)) return false;
            if (!a.SetController(n)) {
                err = "no animator controller named \"" + n + "\" in the art";
                return false;
            }
            return true;
        });
}
