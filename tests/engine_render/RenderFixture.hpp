#pragma once
// A tiny render scene for tests: a runtime, an art library with a few
// square sprites made in code, a render world and a main camera.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/object/GameObject.hpp"
#include "engine/render/ArtLibrary.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/RenderWorld.hpp"
#include "engine/render/SpriteRenderer.hpp"
#include "engine/runtime/Runtime.hpp"

namespace render_test {

/// Records the visibility notifications its object receives (also while
/// disabled).
class VisibilityProbe : public engine::Component {
public:
    void OnBecameVisible() override { events.push_back("visible"); }
    void OnBecameInvisible() override { events.push_back("invisible"); }
    std::vector<std::string> Take() {
        auto v = events;
        events.clear();
        return v;
    }
    std::vector<std::string> events;
};

inline engine::ArtShape Square(int size, engine::Color c) {
    engine::ArtShape s;
    s.kind = engine::ArtShape::Kind::Rect;
    s.points = {{0.f, 0.f}, {float(size), float(size)}};
    s.hasFill = true;
    s.fill = c;
    return s;
}

class RenderFixture : public ::testing::Test {
protected:
    RenderFixture() {
        art.MakeCurrent();
        // 32 px at 32 px per unit: a 1×1 unit square.
        art.AddSprite("unit", 32, 32, 32.f, {0.5f, 0.5f}, {Square(32, {1.f, 0.f, 0.f, 1.f})});
        auto* camGo = engine::GameObject::Create("Main Camera");
        camGo->SetTag("MainCamera");
        camGo->transform().SetPosition({0.f, 0.f, -10.f});
        camera = camGo->AddComponent<engine::Camera>();
        camera->SetOrthographicSize(5.f);  // view: x ±8.889, y ±5
    }

    /// A visible-when-in-view sprite object with a probe.
    engine::SpriteRenderer* MakeSprite(const std::string& name, engine::Vec2 pos, VisibilityProbe** probe = nullptr) {
        auto* go = engine::GameObject::Create(name);
        go->transform().SetPosition({pos.x, pos.y, 0.f});
        auto* sr = go->AddComponent<engine::SpriteRenderer>();
        sr->SetSprite("unit");
        auto* p = go->AddComponent<VisibilityProbe>();
        if (probe) *probe = p;
        return sr;
    }

    void MoveCamera(float x, float y) { camera->transform().SetPosition({x, y, -10.f}); }

    engine::Runtime rt;
    engine::ArtLibrary art;
    engine::RenderWorld render{rt};
    engine::Camera* camera = nullptr;
};

}  // namespace render_test
