#pragma once
// Text through SDL2_ttf, ready for the UI.
//
// Faces: DejaVu Sans for Latin, Greek and Cyrillic; Noto Sans CJK for
// Japanese, Korean and Chinese (one .ttc file, a face index per script).
// FontFace::Auto picks the CJK face when the text holds a CJK, kana or
// hangul code point (using the preferred CJK face, Japanese unless the
// localization sets another), else DejaVu.
//
// Each distinct (face, pixel size, text) is rendered once into a white
// texture and kept; drawing tints it with the colour, so a text whose
// colour fades is not rendered again, and a text that did not change
// costs one texture copy and no allocation. Entries unused for
// `evictAfterFrames` frames are dropped at EndFrame.
//
// Missing font files are logged once; drawing then does nothing.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/math/Vector.hpp"

struct SDL_Renderer;
struct SDL_Texture;
typedef struct _TTF_Font TTF_Font;

namespace engine {

enum class FontFace : uint8_t { Auto, Latin, Japanese, Korean, ChineseSimplified, ChineseTraditional };
enum class TextAlign : uint8_t { Left, Center, Right };

struct FontPaths {
    std::string latin = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    std::string cjk = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
};

class TextRenderer {
public:
    explicit TextRenderer(SDL_Renderer* renderer, FontPaths paths = {});
    ~TextRenderer();
    TextRenderer(const TextRenderer&) = delete;
    TextRenderer& operator=(const TextRenderer&) = delete;

    /// Draws UTF-8 `text` with its top edge at `y` (window pixels) and its
    /// left edge, centre or right edge at `x`. Answers the drawn size.
    Vec2 Draw(std::string_view text, float x, float y, int pixelSize, Color color,
              TextAlign align = TextAlign::Left, FontFace face = FontFace::Auto);
    /// The size the text would take (renders it into the cache if needed).
    Vec2 Measure(std::string_view text, int pixelSize, FontFace face = FontFace::Auto);

    /// The size the text takes, from the font's metrics alone (no texture
    /// is made: the UI measures candidate lines with it when wrapping).
    Vec2 Size(std::string_view text, int pixelSize, FontFace face = FontFace::Auto);
    /// True when `face` has a glyph for the code point (Auto: the Latin face).
    /// Opens the face if needed; false when its font file is missing.
    bool HasGlyph(FontFace face, uint32_t codepoint);

    void SetPreferredCjkFace(FontFace face) { _cjk = face; }
    /// Drops entries unused for a while; call once per frame.
    void EndFrame();

    int evictAfterFrames = 300;
    /// Texts rendered by SDL_ttf so far (a cache miss each).
    int renderCount() const { return _renders; }
    size_t cachedCount() const { return _count; }

private:
    struct Entry {
        FontFace face;
        int size;
        std::string text;
        SDL_Texture* tex = nullptr;
        int w = 0, h = 0;
        uint64_t lastUsed = 0;
    };
    FontFace Resolve(std::string_view text, FontFace face) const;
    TTF_Font* Font(FontFace face, int size);
    Entry* Get(std::string_view text, int size, FontFace face);

    SDL_Renderer* _renderer;
    FontPaths _paths;
    FontFace _cjk = FontFace::Japanese;
    std::unordered_map<uint64_t, std::vector<Entry>> _cache;
    struct FontKey {
        FontFace face;
        int size;
        TTF_Font* font;
    };
    std::vector<FontKey> _fonts;
    uint64_t _frame = 0;
    size_t _count = 0;
    int _renders = 0;
    bool _warned[6] = {};
    bool _ttfInit = false;
    std::string _sizeScratch;
};

}  // namespace engine
