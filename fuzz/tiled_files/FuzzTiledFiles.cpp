// Fuzzes the readers of the files a Tiled map refers to. The first byte of
// an input picks the reader (JSON or XML tileset, JSON or XML template), the
// rest is the file's text. Every input must give a tileset or template, or a
// load error naming the file; never a crash, a leak, undefined behaviour or
// an exception of another kind escaping the reader.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/scene/tiled/TiledInternal.hpp"

using namespace engine::tiled;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    static const std::filesystem::path dir = std::filesystem::path(GV_SOURCE_DIR) / "tests/engine_tiled/maps";
    LoadOptions options;
    options.contentRoot = dir;
    options.maxCells = 1 << 16;
    detail::Context ctx(options);
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    const char* names[] = {"fuzz.tsj", "fuzz.tsx", "fuzz.tj", "fuzz.tx"};
    const int which = data[0] & 3;
    const std::string file = (dir / names[which]).string();
    try {
        switch (which) {
            case 0: detail::ParseTilesetJson(text, file, ctx); break;
            case 1: detail::ParseTilesetXml(text, file, ctx); break;
            case 2: detail::ParseTemplateJson(text, file, ctx); break;
            default: detail::ParseTemplateXml(text, file, ctx); break;
        }
    } catch (const detail::LoadError& e) {
        if (std::string(e.what()).rfind(file, 0) != 0) {
            std::fprintf(stderr, "fuzz_tiled_files: the error does not start with the file: %s\n", e.what());
            std::abort();
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "fuzz_tiled_files: %s escaped the reader instead of a load error\n", e.what());
        std::abort();
    }
    return 0;
}
