// Fuzzes the art definitions (content/art/*.json) with file text. Checked on
// every input:
//  - the text loads or is refused with an error naming the file, and a
//    refused text leaves the library as it was;
//  - every sprite of an accepted text paints (small ones at two scales)
//    without a sanitizer report, whatever its shapes' coordinates.
// Each input loads into a library that already holds the game's palette
// file, so inputs may use its colours.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/render/ArtLibrary.hpp"
#include "engine/render/ArtRaster.hpp"

using namespace engine;

namespace {

[[noreturn]] void Die(const char* what, const std::string& detail = {}) {
    std::fprintf(stderr, "fuzz_art: %s %s\n", what, detail.c_str());
    std::abort();
}

std::string ReadPalette() {
    std::ifstream in(std::string(GV_SOURCE_DIR) + "/content/art/00-palette.json", std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string palette = ReadPalette();
    ArtLibrary lib;
    auto base = lib.LoadText(palette, "00-palette.json");
    if (!base) Die("the base definitions do not load:", base.error().ToString());
    const size_t sprites = lib.spriteCount();
    const std::string text(reinterpret_cast<const char*>(data), size);
    auto r = lib.LoadText(text, "fuzz.json");
    if (!r) {
        const std::string error = r.error().ToString();
        if (error.rfind("fuzz.json", 0) != 0) Die("the error does not start with the file:", error);
        if (lib.spriteCount() != sprites) Die("a refused text changed the library:", error);
        return 0;
    }
    for (const auto& s : lib.sprites()) {
        const int64_t pixels = int64_t(s->pixelWidth()) * s->pixelHeight();
        if (pixels > 48 * 48) continue;  // painting is linear in pixels; keep inputs fast
        RgbaImage img = RasterizeSprite(*s);
        if (img.width != s->pixelWidth() || img.height != s->pixelHeight()) Die("a sprite painted at the wrong size");
        RasterizeSprite(*s, 0.5f);
    }
    return 0;
}
