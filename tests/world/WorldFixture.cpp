/*
 * Gives each test its own settings folder and store, shared with the engine through Prefs, and
 * undoes both afterwards. Tests step frames until a condition holds, then can reopen the store to
 * see what reached the disk.
 */
#include "WorldFixture.hpp"

#include <unistd.h>

#include <chrono>
#include <thread>

#include "core/frame/Prefs.hpp"
#include "engine/time/Time.hpp"

namespace {
// Together with the process id, keeps folders apart for fixtures in one process and for test
// processes running side by side.
int gCounter = 0;
}

WorldFixture::WorldFixture() {
    dir = std::filesystem::temp_directory_path() /
          ("gv_world_" + std::to_string(::getpid()) + "_" + std::to_string(gCounter++));
    std::filesystem::create_directories(dir);
    store = std::make_unique<engine::SettingsStore>(engine::SettingsStore::FileIn(dir));
    Prefs::SetStore(store.get());
    StandIns::Clear();
    InstallDoubles(kSoundDouble | kUiDouble | kLocalizationDouble);
    engine::Time::SetTimeScale(1.f);
}

WorldFixture::~WorldFixture() {
    engine::Time::SetTimeScale(1.f);
    // Prefs was given a raw pointer, so it must let go before the store is destroyed.
    Prefs::SetStore(nullptr);
    store.reset();
    std::filesystem::remove_all(dir);
}

void WorldFixture::RunUntil(const std::function<bool()>& cond, int maxFrames) {
    // The encoding worker runs on its own thread: frames may pass before it
    // is done, so give it a little real time per frame.
    for (int i = 0; i < maxFrames && !cond(); ++i) {
        rt.RunFrame();
        if (!cond()) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    // A fatal assertion only leaves this function; the calling test carries on.
    ASSERT_TRUE(cond()) << "not reached in " << maxFrames << " frames\n" << capture.Dump();
}

std::unique_ptr<engine::SettingsStore> WorldFixture::ReopenStore() {
    // Queued writes must land before a second store opens the same file.
    store->WaitForPendingWrites();
    return std::make_unique<engine::SettingsStore>(engine::SettingsStore::FileIn(dir));
}
