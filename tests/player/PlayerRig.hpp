#pragma once
// A running engine with the pieces the player needs, built in code: the
// game state, a main camera with its controller, a level grid from an ASCII
// fixture (cells '#' solid, 'a'/'b' the two halves of a shallow slope),
// tagged trigger areas, and the player character (collision box, motion
// controller, PlayerController, hitbox child). Input comes from a script
// played by the engine's scripted backend; every manager above the player
// is its recording stand-in.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "camera/CameraController.hpp"
#include "core/frame/GameManager.hpp"
#include "support/Doubles.hpp"
#include "engine/input/InputScript.hpp"
#include "engine/input/InputSystem.hpp"
#include "engine/log/Log.hpp"
#include "engine/physics/PhysicsWorld.hpp"
#include "engine/render/Camera.hpp"
#include "engine/runtime/Runtime.hpp"
#include "engine/store/SettingsStore.hpp"
#include "player/PlayerController.hpp"
#include "player/motion/CharacterController2D.hpp"

namespace playertest {

constexpr int kSolidLayer = 8;
constexpr int kHitboxLayer = 10;
constexpr float kBoxW = 0.4f, kBoxH = 0.6f;  ///< the character's collision box
constexpr float kSkin = 0.02f;

/// Builds an input script: frames are the engine's frame numbers (the first
/// frame is 1); "R" and "L" are the player's two buttons.
class Script {
public:
    Script& Down(int frame, const char* button) { return Line(frame, button, "down"); }
    Script& Up(int frame, const char* button) { return Line(frame, button, "up"); }
    Script& Tap(int frame, const char* button) { return Line(frame, button, "tap"); }
    const std::string& Text() const { return _text; }

private:
    Script& Line(int frame, const char* b, const char* s);
    std::string _text;
};

/// An open map `width` cells wide and `height` high with a solid floor row.
inline std::string FlatMap(int height = 12, int width = 40) {
    std::string m;
    for (int i = 0; i < height - 1; ++i) m += std::string(width, '.') + "\n";
    m += std::string(width, '#') + "\n";
    return m;
}

class PlayerRig : public ::testing::Test {
public:
    PlayerRig();
    ~PlayerRig() override;

    /// Builds the level from an ASCII map (rows top to bottom, "@" lines
    /// are trigger areas) and puts the character's feet at (x, y).
    void Build(const std::string& map, float x, float y, int pupLevel = 0);
    void BuildFromFixture(const std::string& file, float x, float y, int pupLevel = 0);
    /// A trigger area tagged `tag`, centred at (x, y).
    engine::GameObject* AddTrigger(const std::string& tag, float x, float y, float w, float h,
                                   const std::string& name = {});
    /// Plays the script through the scripted input backend.
    void Play(const Script& s);
    void Frames(int n) { rt.RunFrames(n); }
    /// Runs frames until `cond` holds; fails the test after `max` frames.
    void RunUntil(const std::function<bool()>& cond, int max = 600);

    float X() const { return player->transform().position().x; }
    float Y() const { return player->transform().position().y; }
    /// Bottom of the collision box.
    float Feet() const { return Y() - kBoxH * 0.5f; }
    bool Called(const std::string& call) const { return StandIns::Called(call); }
    int Count(const std::string& call) const { return StandIns::Count(call); }

    std::filesystem::path dir;
    std::unique_ptr<engine::SettingsStore> store;
    engine::LogCapture capture{true};
    engine::Runtime rt{engine::RuntimeConfig{1.0 / 60.0}};
    engine::PhysicsWorld physics{&rt};
    engine::InputSystem input;
    std::unique_ptr<engine::ScriptedInput> scripted;

    GameManager* gm = nullptr;
    engine::GameObject* player = nullptr;
    PlayerController* pc = nullptr;
    CharacterController2D* cc = nullptr;
    engine::GameObject* hitbox = nullptr;
    engine::GameObject* cameraObject = nullptr;
    CameraController* cam = nullptr;
    engine::GameObject* tiles = nullptr;
};

}  // namespace playertest
