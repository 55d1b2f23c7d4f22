/*
 * Turns images and texts into draw commands in window pixels. An image adds at most one command; a
 * text adds one for each shown line that is not empty. Text drawing goes through Layout, which
 * picks a pixel size and has Wrap cut the string into byte ranges, both measuring through the
 * UiSystem. The ranges index into the stored text, so they hold only for the text they were made
 * from.
 */
#include "engine/ui/Graphic.hpp"

#include <algorithm>
#include <cmath>

#include "engine/object/GameObject.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/UiDrawList.hpp"
#include "engine/ui/UiSystem.hpp"

namespace engine::ui {

namespace {

/// The code point at s[i] and its length in bytes.
uint32_t Decode(std::string_view s, size_t i, size_t& n) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    // The top bits of the first byte give the length, and each further byte adds six bits. E3 81
    // 82 has length 3 and gives 3, then 0xC1, then 0x3042.
    n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : 4;
    uint32_t cp = n == 1 ? c : n == 2 ? (c & 0x1f) : n == 3 ? (c & 0x0f) : (c & 0x07);
    for (size_t k = 1; k < n && i + k < s.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3f);
    // A character cut short by the end of the text gets only the bytes that are left, so a loop
    // stepping by n stops exactly at the end.
    if (i + n > s.size()) n = s.size() - i;
    return cp;
}

/// Scripts written without spaces between words, broken between any two
/// characters: kana, CJK ideographs, CJK punctuation and full-width forms.
/// Korean puts spaces between words and breaks there, like Latin.
bool BreaksAnywhere(uint32_t cp) {
    return (cp >= 0x3040 && cp <= 0x30FF) || (cp >= 0x3400 && cp <= 0x9FFF) || (cp >= 0xF900 && cp <= 0xFAFF) ||
           (cp >= 0xFF00 && cp <= 0xFF60) || (cp >= 0x3000 && cp <= 0x303F);
}

/// Characters a line must not begin with (closing punctuation, small kana).
bool NoLineStart(uint32_t cp) {
    switch (cp) {
        case 0x3001:
        case 0x3002:
        case 0xFF0C:
        case 0xFF0E:
        case 0xFF01:
        case 0xFF1F:
        case 0xFF1A:
        case 0xFF1B:
        case 0x300D:
        case 0x300F:
        case 0x3011:
        case 0xFF09:
        case 0x30FC:
        case 0x2026:
        case 0x201D:
        case 0x2019:
        case 0x3063:
        case 0x30C3:
        case 0x3083:
        case 0x3085:
        case 0x3087:
        case 0x30E3:
        case 0x30E5:
        case 0x30E7:
        case '!':
        case '?':
        case '.':
        case ',':
        case ':':
        case ';':
        case ')': return true;
        default: return false;
    }
}

}  // namespace

RectTransform* Graphic::rectTransform() const { return gameObject()->GetComponent<RectTransform>(); }

void Image::AppendDraw(UiDrawList& list, Rect r, float) {
    UiDrawCommand c;
    c.kind = sprite.empty() ? UiDrawCommand::Kind::Box : UiDrawCommand::Kind::Sprite;
    c.rect = r;
    c.color = color;
    c.sprite = sprite;
    if (filled) {
        c.fill = std::clamp(fillAmount, 0.f, 1.f);
        // Only the width shrinks, so the left edge stays put: a 200 pixel box at 0.25 is drawn 50
        // wide. At zero width no command is added.
        c.rect.width = r.width * c.fill;
        if (c.rect.width <= 0.f) return;
    }
    list.commands.push_back(c);
}

void Text::SetText(std::string_view t) {
    // Setting the same text again leaves the version alone, so calling this every frame does not
    // force a new layout.
    if (t == _text) return;
    _text.assign(t);
    ++_version;
}

float Text::Wrap(int px, float width, std::vector<Line>& out) const {
    out.clear();
    UiSystem& ui = UiSystem::Get();
    std::string_view s = _text;
    float lineHeight = ui.Measure("Ag", px, face).y * lineSpacing;
    auto fits = [&](size_t b, size_t e) { return ui.Measure(s.substr(b, e - b), px, face).x <= width; };
    size_t start = 0;
    // The test is <= so that a final newline still yields an empty last line: "a\n" gives two
    // lines, and an empty text gives one.
    while (start <= s.size()) {
        size_t nl = s.find('\n', start);
        size_t paraEnd = nl == std::string_view::npos ? s.size() : nl;
        size_t lineStart = start;
        while (true) {
            if (!wrap || fits(lineStart, paraEnd)) {
                out.push_back({lineStart, paraEnd - lineStart});
                break;
            }
            // The last break point before the line overflows: after a space,
            // or between two characters where either breaks anywhere.
            size_t lastBreak = std::string::npos, i = lineStart, n = 0;
            uint32_t prev = 0;
            bool any = false;
            while (i < paraEnd) {
                uint32_t cp = Decode(s, i, n);
                // A space is never a break position itself, so a run of spaces stays with the line
                // before it. `any` rules out a break at the line's first character, which would
                // make no progress.
                if (any && !NoLineStart(cp) && (prev == ' ' || BreaksAnywhere(cp) || BreaksAnywhere(prev)) &&
                    cp != ' ') {
                    // A longer piece is not expected to fit once this one fails, so the search
                    // stops and lastBreak keeps the previous break. With room for six equal
                    // characters, "ab cd ef" breaks before "ef".
                    if (!fits(lineStart, i)) break;
                    lastBreak = i;
                }
                prev = cp;
                any = true;
                i += n;
            }
            if (lastBreak == std::string::npos || lastBreak <= lineStart) {
                // One word longer than the box: cut it at the last character that fits.
                size_t cut = lineStart;
                // Steps by whole characters so that a multi-byte one is not split. The first is
                // accepted without measuring, so a box narrower than one character still gets one
                // per line.
                for (size_t j = lineStart; j < paraEnd; j += n) {
                    Decode(s, j, n);
                    if (j > lineStart && !fits(lineStart, j + n)) break;
                    cut = j + n;
                }
                lastBreak = std::max(cut, lineStart + 1);
                if (lastBreak >= paraEnd) {
                    out.push_back({lineStart, paraEnd - lineStart});
                    break;
                }
            }
            size_t end = lastBreak;
            while (end > lineStart && s[end - 1] == ' ') --end;  // trailing spaces are not drawn
            out.push_back({lineStart, end - lineStart});
            // Resumes at the break and not at the trimmed end, so the dropped spaces do not open
            // the next line.
            lineStart = lastBreak;
        }
        if (nl == std::string_view::npos) break;
        start = nl + 1;
    }
    return lineHeight * float(out.size());
}

void Text::Layout(Rect r, float pixelScale) {
    UiSystem& ui = UiSystem::Get();
    // The version starts at 1 and the laid-out one at 0, so the first call does a full layout.
    if (_laidOutVersion == _version && _laidOutRect == r && _laidOutScale == pixelScale &&
        _laidOutMeasurer == ui.measurerVersion())
        return;
    _laidOutVersion = _version;
    _laidOutRect = r;
    _laidOutScale = pixelScale;
    _laidOutMeasurer = ui.measurerVersion();
    auto px = [&](int size) { return std::max(1, int(std::lround(size * pixelScale))); };
    if (!bestFit) {
        _pixelSize = px(fontSize);
        Wrap(_pixelSize, r.width, _lines);
        _lineHeight = ui.Measure("Ag", _pixelSize, face).y * lineSpacing;
        return;
    }
    // The largest size at which the text fits its box (binary search).
    int lo = std::min(bestFitMin, bestFitMax), hi = std::max(bestFitMin, bestFitMax), best = lo;
    // From 10 to 40 it tries 25 first, then 33 if that fits or 17 if not. This relies on a text
    // that fits at one size also fitting at smaller ones. If nothing fits, best stays at the lower
    // bound.
    while (lo <= hi) {
        int mid = (lo + hi) / 2;
        float h = Wrap(px(mid), r.width, _lines);
        bool wide = false;
        // The height alone is not enough: with wrapping off, or with a single character wider than
        // the box, a line can still stick out sideways.
        for (const Line& l : _lines)
            if (ui.Measure(LineText(l), px(mid), face).x > r.width) wide = true;
        if (h <= r.height && !wide)
            best = mid, lo = mid + 1;
        else
            hi = mid - 1;
    }
    _pixelSize = px(best);
    // The search used _lines as scratch space and may have ended on a size that failed, so the
    // lines are made again at the chosen size.
    Wrap(_pixelSize, r.width, _lines);
    _lineHeight = ui.Measure("Ag", _pixelSize, face).y * lineSpacing;
}

void Text::AppendDraw(UiDrawList& list, Rect r, float pixelScale) {
    if (_text.empty()) return;
    Layout(r, pixelScale);
    float lineHeight = _lineHeight;
    if (lineHeight <= 0.f) return;
    size_t count = _lines.size();
    // Truncation drops the lines below the box, but never the first: a box
    // a little lower than the face's line height (CJK faces have tall
    // lines) still shows its one line.
    if (truncate) count = std::min(count, std::max(size_t(1), size_t(std::floor(r.height / lineHeight + 1e-3f))));
    // Uses the count left after truncation, so middle and bottom alignment place the lines that
    // are really shown.
    float total = lineHeight * float(count);
    float y = verticalAlign == VerticalAlign::Top      ? r.y
              : verticalAlign == VerticalAlign::Middle ? r.y + (r.height - total) * 0.5f
                                                       : r.y + r.height - total;
    // This is the anchor for the alignment and not always the left edge: the box's centre for
    // centred text, its right edge for right-aligned text.
    float x = align == TextAlign::Left ? r.x : align == TextAlign::Center ? r.x + r.width * 0.5f : r.x + r.width;
    for (size_t i = 0; i < count; ++i) {
        UiDrawCommand c;
        c.kind = UiDrawCommand::Kind::Text;
        c.rect = {x, y + lineHeight * float(i), r.width, lineHeight};
        c.color = color;
        c.text = LineText(_lines[i]);
        c.pixelSize = _pixelSize;
        c.align = align;
        c.face = face;
        // An empty line adds no command but keeps its space, because each line's y comes from its
        // index.
        if (!c.text.empty()) list.commands.push_back(c);
    }
}

}  // namespace engine::ui
