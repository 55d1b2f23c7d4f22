/*
 * Runs colour, flash and camera-size tweens on a real Runtime and checks where they end. Each test
 * builds its own Runtime first, creates objects and tweens, then advances by whole frames. The
 * tests cover a tween that finishes, one whose sprite is destroyed midway, and one killed through
 * its component.
 */
#include <gtest/gtest.h>

#include "engine/object/GameObject.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/RenderTweens.hpp"
#include "engine/render/SpriteRenderer.hpp"
#include "engine/runtime/Runtime.hpp"
#include "engine/tween/TweenManager.hpp"

namespace {

TEST(RenderTweensTest, SpriteAndCameraTweensReachTheirEnds) {
    engine::Runtime rt{engine::RuntimeConfig{0.02}};
    auto* go = engine::GameObject::Create("S");
    auto* s = go->AddComponent<engine::SpriteRenderer>();
    auto* cam = engine::GameObject::Create("C")->AddComponent<engine::Camera>();
    cam->SetOrthographicSize(5.f);
    engine::tween::SpriteFadeTo(*s, 0.f, 0.2f);
    engine::tween::SpriteFlashTo(*s, 1.f, 0.2f);
    engine::tween::CameraOrthoSizeTo(*cam, 10.f, 0.2f);
    // At 0.02 s a frame, 5 frames are 0.1 s, half of the 0.2 s tweens, so alpha must lie strictly
    // between its ends; 10 more reach 0.3 s, past the end.
    rt.RunFrames(5);
    EXPECT_GT(s->color().a, 0.f);
    EXPECT_LT(s->color().a, 1.f);
    rt.RunFrames(10);
    EXPECT_FLOAT_EQ(s->color().a, 0.f);
    EXPECT_FLOAT_EQ(s->color().r, 1.f) << "a fade changes alpha only";
    EXPECT_FLOAT_EQ(s->material().GetFloat("_FlashAmount"), 1.f);
    EXPECT_FLOAT_EQ(cam->orthographicSize(), 10.f);
}

TEST(RenderTweensTest, ADestroyedSpriteEndsItsTweenSilently) {
    engine::Runtime rt{engine::RuntimeConfig{0.02}};
    auto* go = engine::GameObject::Create("S");
    auto* s = go->AddComponent<engine::SpriteRenderer>();
    bool completed = false;
    engine::tween::SpriteColorTo(*s, engine::Color::Black(), 1.f).OnComplete([&] { completed = true; });
    rt.RunFrames(3);
    engine::Destroy(go);
    // 100 frames are 2 s, longer than the 1 s tween, so a tween that outlived its sprite would
    // have set completed by now.
    rt.RunFrames(100);
    EXPECT_FALSE(completed);
    EXPECT_EQ(engine::TweenManager::Get().activeCount(), 0);
}

TEST(RenderTweensTest, KilledByTheirComponent) {
    engine::Runtime rt{engine::RuntimeConfig{0.02}};
    auto* cam = engine::GameObject::Create("C")->AddComponent<engine::Camera>();
    cam->SetOrthographicSize(5.f);
    engine::tween::CameraOrthoSizeTo(*cam, 10.f, 1.f);
    rt.RunFrames(5);
    float mid = cam->orthographicSize();
    engine::TweenManager::Get().Kill(static_cast<const engine::Object*>(cam));
    rt.RunFrames(5);
    // Compared exactly, since no frame runs between reading mid and the kill.
    EXPECT_EQ(cam->orthographicSize(), mid);
}

}  // namespace
