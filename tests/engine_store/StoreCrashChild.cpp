// Helper process of the crash-safety test: flushes numbered generations of
// the settings in a loop until it is killed.
//
//     engine_store_crash_child <settings file>
//
// Writes to standard output (a pipe to the test), as 8-byte records: first
// the generation it found in the file at start (0 for none), then each
// generation whose flush has completed.

#include <unistd.h>

#include <cstdint>
#include <cstdlib>

#include "CrashPayload.hpp"
#include "engine/log/Log.hpp"
#include "engine/store/SettingsStore.hpp"

namespace {

void Report(std::int64_t generation) {
    // 8 bytes are below PIPE_BUF: the record arrives whole or not at all.
    if (::write(STDOUT_FILENO, &generation, sizeof generation) != sizeof generation) std::_Exit(3);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    engine::SettingsStore store(argv[1]);
    if (!store.MovedAsideFile().empty()) return 4;  // the test checks the file itself; never expected
    std::int64_t generation = store.GetInt("Generation", 0);
    Report(generation);
    for (;;) {
        ++generation;
        crashtest::Fill(store, static_cast<std::int32_t>(generation));
        store.Flush();
        store.WaitForPendingWrites();
        if (store.WritesFailed() != 0) return 5;
        Report(generation);
    }
}
