#pragma once
// A running engine with a settings store in a fresh folder, the recording
// sound, interface and language managers in place, and the log captured.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "support/Doubles.hpp"
#include "engine/log/Log.hpp"
#include "engine/runtime/Runtime.hpp"
#include "engine/store/SettingsStore.hpp"

class WorldFixture : public ::testing::Test {
protected:
    WorldFixture();
    ~WorldFixture() override;

    void RunUntil(const std::function<bool()>& cond, int maxFrames = 600);
    /// Reopens the store file from disk (what the next run of the game reads).
    std::unique_ptr<engine::SettingsStore> ReopenStore();

    std::filesystem::path dir;
    std::unique_ptr<engine::SettingsStore> store;
    engine::Runtime rt{engine::RuntimeConfig{1.0 / 60.0}};
    engine::LogCapture capture{true};
};
