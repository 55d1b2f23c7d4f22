/*
 * Builds the small running game that the culling tests share and offers helpers to fill it. The
 * constructor makes the art library current, adds its sprites and registers the components before
 * it creates any object. It then runs one frame so that everything has started, and only
 * afterwards disables the camera controller and clears the level scene. Tests add objects through
 * Sprite and Mover and advance time through rt.
 */
#include "CullingFixture.hpp"

#include "culling/CullingComponents.hpp"
#include "culling/EntityCuller.hpp"
#include "engine/render/Animator.hpp"

namespace culling_test {

CullingFixture::CullingFixture() {
    art.MakeCurrent();
    engine::ArtShape sq;
    sq.kind = engine::ArtShape::Kind::Rect;
    sq.points = {{0.f, 0.f}, {32.f, 32.f}};
    sq.hasFill = true;
    sq.fill = {1.f, 1.f, 1.f, 1.f};
    art.AddSprite("unit", 32, 32, 32.f, {0.5f, 0.5f}, {sq});
    for (const char* n : {"f0", "f1", "f2", "f3", "f4"}) art.AddSprite(n, 32, 32, 32.f, {0.5f, 0.5f}, {sq});
    RegisterCullingComponents();  // the start-up as the loader's ready handler
    lm = engine::GameObject::Create("Application")->AddComponent<LevelManager>();
    player = engine::GameObject::Create("Player1")->AddComponent<PlayerController>();
    engine::GameObject* camGo = engine::GameObject::Create("Main Camera");
    camGo->SetTag("MainCamera");
    camGo->transform().SetPosition({0.f, 0.f, -10.f});
    cam = camGo->AddComponent<engine::Camera>();
    cam->SetOrthographicSize(5.f);
    controller = camGo->AddComponent<CameraController>();
    controller->_originalOrthoSize = 5.f;
    gm = engine::GameObject::Create("Game")->AddComponent<GameManager>();
    sines = engine::GameObject::Create("Sines")->AddComponent<SineBehaviourManager>();
    rt.RunFrame();
    controller->SetEnabled(false);  // the tests place the view themselves
    lm->currLevelScene.clear();
    EntityCuller::cull = true;
}

CullingFixture::~CullingFixture() = default;

engine::GameObject* CullingFixture::Sprite(const std::string& name, engine::Vec3 at) {
    engine::GameObject* go = engine::GameObject::Create(name);
    go->transform().SetPosition(at);
    go->AddComponent<engine::SpriteRenderer>()->SetSprite("unit");
    return go;
}

// The object stays inactive while it is put together, so the movement values, the enabled flag and
// the optional animator are all in place when it first becomes active.
SineBehaviour* CullingFixture::Mover(const std::string& name, engine::Vec3 at, bool started, bool withAnimator) {
    engine::GameObject* go = engine::GameObject::Create(name);
    go->SetActive(false);
    go->transform().SetPosition(at);
    go->AddComponent<engine::SpriteRenderer>()->SetSprite("unit");
    if (withAnimator) go->AddComponent<engine::Animator>();
    auto* s = go->AddComponent<SineBehaviour>();
    s->period = 2.f;
    s->magnitude = 0.5f;
    s->direction = {0.f, 1.f, 0.f};
    s->SetEnabled(started);
    go->SetActive(true);
    return s;
}

// The condition is tested before each frame, so one that already holds answers 0 and runs no
// frame.
int CullingFixture::FramesUntil(const std::function<bool()>& cond, int maxFrames) {
    for (int i = 0; i <= maxFrames; ++i) {
        if (cond()) return i;
        rt.RunFrame();
    }
    return cond() ? maxFrames : maxFrames + 1;
}

}  // namespace culling_test
