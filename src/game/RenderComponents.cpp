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

// Accepts a string value only. A number or a list gives an error that names the type found, so the
// author of the content sees what was written in place of a name.
engine::Result<std::string> Str(const Value& v) {
    if (!v.IsString()) return engine::Error{"", std::string("expected a name, got ") + v.TypeName()};
    return v.AsString();
}

// Adds the fields shared by renderers to a type's builder. R must offer SetSortingOrder and
// SetSortingLayerName; another renderer type gets both fields by passing its own builder here.
template <class R>
void RendererFields(engine::TypeBuilder<R>& b) {
    // The value is read into a local first, so a failed read returns before the setter and leaves
    // the renderer's order as it was.
    b.Custom("sortingOrder", "int", [](R& r, const Value& v, LoadContext& ctx) -> engine::Result<void> {
        int o = 0;
        if (auto read = engine::FieldTraits<int>::Read(v, o, ctx); !read) return read;
        r.SetSortingOrder(o);
        return {};
    });
    b.Custom("sortingLayer", "string", [](R& r, const Value& v, LoadContext&) -> engine::Result<void> {
        engine::Result<std::string> n = Str(v);
        // The string result cannot be returned as a void one, so its error is moved out and
        // carried on alone.
        if (!n) return std::move(n).error();
        r.SetSortingLayerName(*n);
        return {};
    });
}

}  // namespace

// Name gives a component type a name without adding fields here, while Register returns a builder
// on which the authored fields are declared. A field's lambda runs when content sets that field,
// and an error it returns refuses the value.
void RegisterRenderComponents() {
    // Made by the level build and effects code, not by content: named for the logs.
    engine::ComponentRegistry::Get().Name<engine::ParticleSystem>("ParticleSystem");
    engine::ComponentRegistry::Get().Name<engine::TilemapRenderer>("TilemapRenderer");
    auto sprite = engine::ComponentRegistry::Get().Register<engine::SpriteRenderer>("SpriteRenderer");
    RendererFields(sprite);
    sprite.Custom("sprite", "Sprite", [](engine::SpriteRenderer& s, const Value& v, LoadContext&) -> engine::Result<void> {
        engine::Result<std::string> n = Str(v);
        if (!n) return std::move(n).error();
        // A well-formed name can still be unknown: SetSprite answers false then, and the error
        // quotes the name.
        if (!s.SetSprite(*n)) return engine::Error{"", "no sprite named \"" + *n + "\" in the art"};
        return {};
    });
    sprite.Custom("color", "Color", [](engine::SpriteRenderer& s, const Value& v, LoadContext& ctx) -> engine::Result<void> {
        engine::Color c;
        if (auto read = engine::FieldTraits<engine::Color>::Read(v, c, ctx); !read) return read;
        s.SetColor(c);
        return {};
    });
    sprite.Custom("flipX", "bool", [](engine::SpriteRenderer& s, const Value& v, LoadContext& ctx) -> engine::Result<void> {
        bool f = false;
        if (auto read = engine::FieldTraits<bool>::Read(v, f, ctx); !read) return read;
        s.SetFlipX(f);
        return {};
    });

    engine::ComponentRegistry::Get()
        .Register<engine::Camera>("Camera")
        .Custom("orthographicSize", "float", [](engine::Camera& c, const Value& v, LoadContext& ctx) -> engine::Result<void> {
            float f = 0.f;
            if (auto read = engine::FieldTraits<float>::Read(v, f, ctx); !read) return read;
            c.SetOrthographicSize(f);
            return {};
        })
        .Custom("backgroundColor", "Color", [](engine::Camera& c, const Value& v, LoadContext& ctx) -> engine::Result<void> {
            engine::Color col;
            if (auto read = engine::FieldTraits<engine::Color>::Read(v, col, ctx); !read) return read;
            c.SetBackgroundColor(col);
            return {};
        });

    // The controller is given by name like a sprite, with two separate errors: one for a value
    // that is no string, one for a name the art does not have.
    engine::ComponentRegistry::Get()
        .Register<engine::Animator>("Animator")
        .Custom("controller", "AnimatorController", [](engine::Animator& a, const Value& v, LoadContext&) -> engine::Result<void> {
            engine::Result<std::string> n = Str(v);
            if (!n) return std::move(n).error();
            if (!a.SetController(*n)) return engine::Error{"", "no animator controller named \"" + *n + "\" in the art"};
            return {};
        });
}
