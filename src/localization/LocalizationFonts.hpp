#pragma once
// The face each language's texts are drawn with: DejaVu Sans for the Latin
// and Cyrillic languages; for Japanese, Korean and Chinese the Noto Sans CJK
// face of that language (Chinese is simplified Chinese), so each draws its
// own regional glyph forms.

#include "engine/render/sdl/TextRenderer.hpp"
#include "platform/PlatformHandlers.hpp"

inline engine::FontFace FontFaceFor(Localization language) {
    switch (language) {
        case Localization::JAPANESE: return engine::FontFace::Japanese;
        case Localization::KOREAN: return engine::FontFace::Korean;
        case Localization::CHINESE: return engine::FontFace::ChineseSimplified;
        default: return engine::FontFace::Latin;
    }
}
