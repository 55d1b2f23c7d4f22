#pragma once
// A running engine with the game frame's components registered, a settings
// store in a fresh folder, the input system on the frame's first phase and
// every manager the frame calls replaced by its recording stand-in.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "support/Doubles.hpp"
#include "engine/input/InputSystem.hpp"
#include "engine/log/Log.hpp"
#include "engine/runtime/Runtime.hpp"
#include "engine/scene/SceneManager.hpp"
#include "engine/store/SettingsStore.hpp"

class FrameFixture : public ::testing::Test {
protected:
    FrameFixture();
    ~FrameFixture() override;

    /// Registers a scene built from JSON object definitions.
    void AddScene(const std::string& name, const std::string& objectsJson);
    void AddSceneOn(engine::SceneManager& m, const std::string& name, const std::string& objectsJson);
    /// Registers "MainMenu" (application object with LevelManager), "Common"
    /// (game state) and levels Level2..Level7 with a Layout root and a
    /// LevelScript, plus the credits scenes.
    void AddStandardScenes();
    void AddStandardScenesOn(engine::SceneManager& m);
    void RunUntil(const std::function<bool()>& cond, int maxFrames = 200);
    bool LogHas(const std::string& text) const;
    int LogCount(const std::string& text) const;

    std::filesystem::path dir;
    std::unique_ptr<engine::SettingsStore> store;
    engine::Runtime rt{engine::RuntimeConfig{1.0 / 60.0}};
    engine::SceneManager sm{rt};
    engine::InputSystem input;
    engine::LogCapture capture{true};
    RecordingVibration vibration;
    MemorySaves saves;
};
