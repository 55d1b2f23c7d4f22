#pragma once
// A running game for the culling tests: the level loader on the application
// object, the game state, a player, the game camera (a camera controller
// that does not follow, so tests place the view), the sine-mover manager, a
// render world and an art library with a 1×1 sprite. The view is 10 units
// high and 17.8 wide at orthographic size 5.

#include <gtest/gtest.h>

#include <string>

#include "camera/CameraController.hpp"
#include "core/frame/GameManager.hpp"
#include "core/frame/LevelManager.hpp"
#include "culling/CullingHack.hpp"
#include "engine/object/GameObject.hpp"
#include "engine/render/ArtLibrary.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/RenderWorld.hpp"
#include "engine/render/SpriteRenderer.hpp"
#include "objects/SineBehaviour.hpp"
#include "objects/SineBehaviourManager.hpp"
#include "player/PlayerController.hpp"
#include "world/WorldFixture.hpp"

namespace culling_test {

class CullingFixture : public WorldFixture {
public:
    CullingFixture();
    ~CullingFixture() override;

    /// An object with a 1×1 sprite at `at`.
    engine::GameObject* Sprite(const std::string& name, engine::Vec3 at);
    /// A sine mover on a sprite object; `started` as the content leaves it
    /// enabled (true) or waiting for its activation (false).
    SineBehaviour* Mover(const std::string& name, engine::Vec3 at, bool started = true, bool withAnimator = false);
    void MoveView(float x, float y) { cam->transform().SetPosition({x, y, -10.f}); }
    /// Runs frames until `cond` holds; answers how many ran (maxFrames + 1
    /// when it never held).
    int FramesUntil(const std::function<bool()>& cond, int maxFrames);

    engine::ArtLibrary art;
    engine::RenderWorld render{rt};
    LevelManager* lm = nullptr;
    GameManager* gm = nullptr;
    PlayerController* player = nullptr;
    CameraController* controller = nullptr;
    engine::Camera* cam = nullptr;
    SineBehaviourManager* sines = nullptr;
};

}  // namespace culling_test
