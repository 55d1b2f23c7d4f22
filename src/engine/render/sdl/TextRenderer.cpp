/*
 * Turns UTF-8 text into cached textures and copies them to the window. Draw and Measure share Get,
 * which resolves the face, looks the text up and renders it on a miss, while Size stops at the
 * font and leaves the cache alone. Get stamps entries with the current frame number, and EndFrame
 * advances that number and evicts by it, so without EndFrame nothing ages. Opened fonts are kept
 * per face and size until destruction.
 */
#include "engine/render/sdl/TextRenderer.hpp"

#include <SDL.h>
#include <SDL_ttf.h>

#include <cmath>

#include "engine/log/Log.hpp"

namespace engine {

namespace {
// Face and size seed the hash in separate bits, then each byte is xored in and multiplied.
// Collisions are allowed, as Get compares the full key.
uint64_t Hash(std::string_view s, FontFace f, int size) {
    uint64_t h = 1469598103934665603ull ^ (uint64_t(f) << 40) ^ uint64_t(uint32_t(size));
    for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
    return h;
}

bool HasCjk(std::string_view s) {
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        uint32_t cp;
        int n;
        // The lead byte gives the sequence length and the top bits. The bytes E3 81 82 start with
        // 3 and build up to 0x3042, inside the first range below.
        if (c < 0x80) cp = c, n = 1;
        else if ((c >> 5) == 6) cp = c & 0x1f, n = 2;
        else if ((c >> 4) == 14) cp = c & 0x0f, n = 3;
        else cp = c & 0x07, n = 4;
        for (int k = 1; k < n && i + k < s.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3f);
        i += n;
        if ((cp >= 0x2E80 && cp <= 0x9FFF) || (cp >= 0xAC00 && cp <= 0xD7AF) || (cp >= 0xF900 && cp <= 0xFAFF) ||
            (cp >= 0xFF00 && cp <= 0xFFEF) || (cp >= 0x1100 && cp <= 0x11FF) || cp >= 0x20000)
            return true;
    }
    return false;
}
}  // namespace

TextRenderer::TextRenderer(SDL_Renderer* renderer, FontPaths paths) : _renderer(renderer), _paths(std::move(paths)) {
    // SDL_ttf may already be running for someone else; _ttfInit records whether this object
    // started it and so has to quit it.
    if (!TTF_WasInit()) {
        if (TTF_Init() != 0) Log::Error(std::string("Text: TTF_Init failed: ") + TTF_GetError());
        else _ttfInit = true;
    }
}

TextRenderer::~TextRenderer() {
    for (auto& [k, v] : _cache)
        for (Entry& e : v)
            if (e.tex) SDL_DestroyTexture(e.tex);
    // Fonts must be closed before TTF_Quit shuts the library down.
    for (auto& f : _fonts) TTF_CloseFont(f.font);
    if (_ttfInit) TTF_Quit();
}

FontFace TextRenderer::Resolve(std::string_view text, FontFace face) const {
    if (face != FontFace::Auto) return face;
    // A single CJK code point moves the whole text to the CJK face; a text is never split between
    // fonts.
    return HasCjk(text) ? _cjk : FontFace::Latin;
}

TTF_Font* TextRenderer::Font(FontFace face, int size) {
    for (auto& f : _fonts)
        if (f.face == face && f.size == size) return f.font;
    TTF_Font* font = nullptr;
    if (face == FontFace::Latin) {
        font = TTF_OpenFont(_paths.latin.c_str(), size);
    } else {
        // Noto Sans CJK collection: 0 Japanese, 1 Korean, 2 Simplified, 3 Traditional Chinese.
        long index = face == FontFace::Japanese ? 0 : face == FontFace::Korean ? 1
                   : face == FontFace::ChineseSimplified ? 2 : 3;
        font = TTF_OpenFontIndex(_paths.cjk.c_str(), size, index);
    }
    // A failed open is not stored, so a later call tries the file again; only the log is limited
    // to one message per face, whatever the size.
    if (!font) {
        if (!_warned[int(face)]) {
            _warned[int(face)] = true;
            Log::Error(std::string("Text: cannot open font ") +
                       (face == FontFace::Latin ? _paths.latin : _paths.cjk) + ": " + TTF_GetError());
        }
        return nullptr;
    }
    _fonts.push_back({face, size, font});
    return font;
}

// The pointer points into a bucket's vector: use it before the next Get or EndFrame, which may
// move or drop entries.
TextRenderer::Entry* TextRenderer::Get(std::string_view text, int size, FontFace face) {
    if (text.empty() || size <= 0) return nullptr;
    face = Resolve(text, face);
    uint64_t h = Hash(text, face, size);
    auto& bucket = _cache[h];
    for (Entry& e : bucket)
        if (e.face == face && e.size == size && e.text == text) {
            e.lastUsed = _frame;
            return &e;
        }
    TTF_Font* font = Font(face, size);
    if (!font) return nullptr;
    // SDL_ttf needs a terminated string, which a string_view does not promise; the copy then
    // becomes the entry's key.
    std::string s(text);
    SDL_Surface* surf = TTF_RenderUTF8_Blended(font, s.c_str(), SDL_Color{255, 255, 255, 255});
    if (!surf) return nullptr;
    SDL_Texture* tex = SDL_CreateTextureFromSurface(_renderer, surf);
    Entry e{face, size, std::move(s), tex, surf->w, surf->h, _frame};
    SDL_FreeSurface(surf);
    if (!tex) return nullptr;
    SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
    ++_renders;
    ++_count;
    bucket.push_back(std::move(e));
    return &bucket.back();
}

Vec2 TextRenderer::Size(std::string_view text, int pixelSize, FontFace face) {
    // Empty text still has a height here, 0 by 16 at size 16, whereas Measure and Draw answer zero
    // for it.
    if (text.empty() || pixelSize <= 0) return {0.f, pixelSize > 0 ? float(pixelSize) : 0.f};
    TTF_Font* font = Font(Resolve(text, face), pixelSize);
    if (!font) return {};
    // The member string keeps its capacity, so repeated measuring seldom allocates.
    _sizeScratch.assign(text.data(), text.size());
    int w = 0, h = 0;
    if (TTF_SizeUTF8(font, _sizeScratch.c_str(), &w, &h) != 0) return {};
    return {float(w), float(h)};
}

bool TextRenderer::HasGlyph(FontFace face, uint32_t codepoint) {
    // Whether a glyph exists does not depend on the size, so one fixed size serves every query.
    TTF_Font* font = Font(face == FontFace::Auto ? FontFace::Latin : face, 16);
    return font && TTF_GlyphIsProvided32(font, codepoint) != 0;
}

Vec2 TextRenderer::Measure(std::string_view text, int pixelSize, FontFace face) {
    Entry* e = Get(text, pixelSize, face);
    return e ? Vec2{float(e->w), float(e->h)} : Vec2{};
}

Vec2 TextRenderer::Draw(std::string_view text, float x, float y, int pixelSize, Color c, TextAlign align,
                        FontFace face) {
    Entry* e = Get(text, pixelSize, face);
    if (!e) return {};
    // For x 100 and a width of 41, centring gives 79.5, which rounds to pixel 80, and right
    // alignment gives 59.
    float left = align == TextAlign::Left ? x : align == TextAlign::Center ? x - e->w * 0.5f : x - e->w;
    SDL_Rect dst{int(std::lround(left)), int(std::lround(y)), e->w, e->h};
    // Tinting multiplies the white texture by the colour; the clamp keeps values above 1 from
    // wrapping in the byte.
    SDL_SetTextureColorMod(e->tex, Uint8(std::lround(math::Clamp01(c.r) * 255)),
                           Uint8(std::lround(math::Clamp01(c.g) * 255)), Uint8(std::lround(math::Clamp01(c.b) * 255)));
    SDL_SetTextureAlphaMod(e->tex, Uint8(std::lround(math::Clamp01(c.a) * 255)));
    SDL_RenderCopy(_renderer, e->tex, nullptr, &dst);
    return {float(e->w), float(e->h)};
}

void TextRenderer::EndFrame() {
    ++_frame;
    // Sweeps only every 60th frame, so entries can outlive the limit a little: with 300, one last
    // used in frame 10 survives frame 300 and goes at 360.
    if (_frame % 60 != 0) return;
    for (auto& [k, v] : _cache)
        for (size_t i = 0; i < v.size();) {
            if (_frame - v[i].lastUsed > uint64_t(evictAfterFrames)) {
                SDL_DestroyTexture(v[i].tex);
                // The last entry fills the gap and i stays put, so the moved entry is tested next.
                v[i] = std::move(v.back());
                v.pop_back();
                --_count;
            } else {
                ++i;
            }
        }
}

}  // namespace engine
