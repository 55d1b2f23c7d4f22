// Fuzzes the Tiled map reader with map text. External tilesets and
// templates resolve beside the loader's test fixtures, inside which the
// content root keeps them. Every input must give a map or an error, never a
// crash, a leak or undefined behaviour.

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/scene/tiled/TiledMap.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::filesystem::path dir = std::filesystem::path(GV_SOURCE_DIR) / "tests/engine_tiled/maps";
    engine::tiled::LoadOptions options;
    options.contentRoot = dir;
    options.maxCells = 1 << 16;
    std::string text(reinterpret_cast<const char*>(data), size);
    engine::Result<engine::tiled::TiledMap> r = engine::tiled::LoadMapFromText(text, dir / "fuzz.tmj", options);
    if (r) {
        // Touch what a builder reads.
        const engine::tiled::TiledMap& m = *r;
        size_t n = 0;
        for (const auto& l : m.tileLayers)
            for (uint32_t g : l.data) n += m.TileFor(engine::tiled::TileRef::Decode(g).gid) != nullptr;
        (void)n;
    } else if (r.error().ToString().empty()) {
        __builtin_trap();  // a failure must say what is wrong
    }
    return 0;
}
