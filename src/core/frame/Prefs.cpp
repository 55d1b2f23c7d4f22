/*
 * Hands out one settings store: the one that was set, or else a temporary fallback created on
 * first use and then reused.
 */
#include "core/frame/Prefs.hpp"

#include <unistd.h>

#include <filesystem>
#include <memory>

#include "core/log/HobLog.hpp"
#include "engine/store/SettingsStore.hpp"

namespace {
// Not owned: whoever sets it must keep it alive until it is replaced or cleared with null.
engine::SettingsStore* gStore = nullptr;
std::unique_ptr<engine::SettingsStore> gFallback;
}  // namespace

engine::SettingsStore& Prefs::Store() {
    if (gStore) return *gStore;
    if (!gFallback) {
        // The process id keeps game instances running at the same time out of each other's folder.
        auto dir = std::filesystem::temp_directory_path() / ("gloomvault-prefs-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        Hob::LogSystem::HobLog<Prefs>{}.Warning("no settings store was opened; using " + dir.string());
        gFallback = std::make_unique<engine::SettingsStore>(engine::SettingsStore::FileIn(dir));
    }
    return *gFallback;
}

void Prefs::SetStore(engine::SettingsStore* store) { gStore = store; }
// Stays false while the fallback is in use.
bool Prefs::HasStore() { return gStore != nullptr; }
