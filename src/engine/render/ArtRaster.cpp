/*
 * Turns a sprite's vector shapes into an RGBA picture in plain memory. RasterizeSprite starts from
 * a transparent float buffer and hands Paint the fill and then the stroke of one shape after
 * another; Paint keeps to the box from BoundsOf and counts how many sample points of a pixel
 * Inside accepts. Shapes are tested in definition pixels while the buffer holds output pixels,
 * with scale between the two. Colours stay premultiplied until the final conversion to bytes.
 */
#include "engine/render/ArtRaster.hpp"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// 4 × 4 = 16 samples make one pixel, so coverage moves in steps of 1/16 and cost grows with the
// square.
constexpr int kSub = 4;  // samples per axis

struct Accum {
    int w, h;
    std::vector<float> rgba;  // premultiplied while painting
};

// Squared distance from p to the segment a-b, compared by callers with the squared half width.
// Clamping t measures from the nearer end beyond the segment, which gives strokes round ends and
// joints; a zero-length segment takes t = 0 and paints as a dot.
float SegDist2(Vec2 p, Vec2 a, Vec2 b) {
    Vec2 ab = b - a, ap = p - a;
    float l2 = ab.SqrLength();
    float t = l2 > 0.f ? math::Clamp01(Vec2::Dot(ap, ab) / l2) : 0.f;
    return (ap - ab * t).SqrLength();
}

bool InPolygon(Vec2 p, const std::vector<Vec2>& pts) {
    bool in = false;
    for (size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
        const Vec2& a = pts[i];
        const Vec2& b = pts[j];
        // Even-odd rule: an edge crossed by a ray from p towards +x flips the answer. The strict y
        // comparison counts a vertex shared by two edges once and skips horizontal edges, for
        // which b.y - a.y would be a zero divisor.
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) in = !in;
    }
    return in;
}

// An inverted box contains nothing, which the stroke test relies on. Corners measure from the box
// shrunk by r: in 0..10 with r = 3, point (1, 1) is compared with (3, 3) and 8 <= 9 is inside,
// while (0.5, 0.5) gives 12.5 and is cut off.
bool InRoundRect(Vec2 p, Vec2 mn, Vec2 mx, float r) {
    if (p.x < mn.x || p.y < mn.y || p.x > mx.x || p.y > mx.y) return false;
    r = std::min({r, (mx.x - mn.x) * 0.5f, (mx.y - mn.y) * 0.5f});
    if (r <= 0.f) return true;
    float cx = std::clamp(p.x, mn.x + r, mx.x - r);
    float cy = std::clamp(p.y, mn.y + r, mx.y - r);
    float dx = p.x - cx, dy = p.y - cy;
    return dx * dx + dy * dy <= r * r;
}

bool InEllipse(Vec2 p, Vec2 c, Vec2 r) {
    if (r.x <= 0.f || r.y <= 0.f) return false;
    float dx = (p.x - c.x) / r.x, dy = (p.y - c.y) / r.y;
    return dx * dx + dy * dy <= 1.f;
}

/// Is the sample inside the fill (stroke=false) or the stroke band?
bool Inside(const ArtShape& s, Vec2 p, bool stroke) {
    float hw = s.strokeWidth * 0.5f;
    switch (s.kind) {
        case ArtShape::Kind::Rect:
        case ArtShape::Kind::RoundRect: {
            Vec2 mn = s.points[0], mx = s.points[0] + s.points[1];
            float r = s.kind == ArtShape::Kind::RoundRect ? s.radius : 0.f;
            if (!stroke) return InRoundRect(p, mn, mx, r);
            // The band is the box grown by half the width, minus the box shrunk by it. When the
            // stroke is wider than the box, the shrunk box is inverted and the band turns solid. A
            // radius of 0 stays 0, so plain rectangles keep square outer corners.
            return InRoundRect(p, mn - Vec2{hw, hw}, mx + Vec2{hw, hw}, r > 0.f ? r + hw : 0.f) &&
                   !InRoundRect(p, mn + Vec2{hw, hw}, mx - Vec2{hw, hw}, std::max(0.f, r - hw));
        }
        case ArtShape::Kind::Ellipse: {
            Vec2 c = s.points[0], r = s.points[1];
            if (!stroke) return InEllipse(p, c, r);
            return InEllipse(p, c, r + Vec2{hw, hw}) && !InEllipse(p, c, r - Vec2{hw, hw});
        }
        case ArtShape::Kind::Polygon: {
            if (!stroke) return InPolygon(p, s.points);
            for (size_t i = 0, j = s.points.size() - 1; i < s.points.size(); j = i++)
                if (SegDist2(p, s.points[j], s.points[i]) <= hw * hw) return true;
            return false;
        }
        case ArtShape::Kind::Line: {
            for (size_t i = 1; i < s.points.size(); ++i)
                if (SegDist2(p, s.points[i - 1], s.points[i]) <= hw * hw) return true;
            return false;
        }
    }
    return false;
}

void BoundsOf(const ArtShape& s, Vec2& mn, Vec2& mx) {
    // Half the stroke lies outside the outline; the extra pixel is a margin. The result is in
    // definition pixels, before scaling.
    float hw = s.hasStroke ? s.strokeWidth * 0.5f + 1.f : 1.f;
    switch (s.kind) {
        case ArtShape::Kind::Rect:
        case ArtShape::Kind::RoundRect:
            mn = s.points[0];
            mx = s.points[0] + s.points[1];
            break;
        case ArtShape::Kind::Ellipse:
            mn = s.points[0] - s.points[1];
            mx = s.points[0] + s.points[1];
            break;
        default:
            mn = mx = s.points[0];
            for (const Vec2& p : s.points) {
                mn = {std::min(mn.x, p.x), std::min(mn.y, p.y)};
                mx = {std::max(mx.x, p.x), std::max(mx.y, p.y)};
            }
    }
    mn -= Vec2{hw, hw};
    mx += Vec2{hw, hw};
}

void Paint(Accum& acc, const ArtShape& s, float scale, bool stroke) {
    Color col = stroke ? s.stroke : s.fill;
    if (col.a <= 0.f) return;
    Vec2 mn, mx;
    BoundsOf(s, mn, mx);
    int x0 = std::max(0, static_cast<int>(std::floor(mn.x * scale)));
    int y0 = std::max(0, static_cast<int>(std::floor(mn.y * scale)));
    int x1 = std::min(acc.w, static_cast<int>(std::ceil(mx.x * scale)));
    int y1 = std::min(acc.h, static_cast<int>(std::ceil(mx.y * scale)));
    const float inv = 1.f / scale;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            int hits = 0;
            for (int sy = 0; sy < kSub; ++sy)
                for (int sx = 0; sx < kSub; ++sx) {
                    // Sample centres mapped back to definition pixels: at scale 2, x = 5 and sx =
                    // 0 give (5 + 0.125) / 2 = 2.5625.
                    Vec2 p{(x + (sx + 0.5f) / kSub) * inv, (y + (sy + 0.5f) / kSub) * inv};
                    hits += Inside(s, p, stroke) ? 1 : 0;
                }
            if (!hits) continue;
            // Coverage scales the alpha: 8 of 16 hits at alpha 0.5 give 0.25. A sample counts once
            // per stroke however many segments it touches, so a translucent polyline does not
            // thicken at its joints.
            float a = col.a * hits / float(kSub * kSub);
            float* d = &acc.rgba[(static_cast<size_t>(y) * acc.w + x) * 4];
            d[0] = col.r * a + d[0] * (1.f - a);
            d[1] = col.g * a + d[1] * (1.f - a);
            d[2] = col.b * a + d[2] * (1.f - a);
            d[3] = a + d[3] * (1.f - a);
        }
}

}  // namespace

RgbaImage RasterizeSprite(const Sprite& sprite, float scale) {
    if (scale <= 0.f) scale = 1.f;
    Accum acc;
    acc.w = std::max(1, static_cast<int>(std::lround(sprite.pixelWidth() * scale)));
    acc.h = std::max(1, static_cast<int>(std::lround(sprite.pixelHeight() * scale)));
    acc.rgba.assign(static_cast<size_t>(acc.w) * acc.h * 4, 0.f);
    for (const ArtShape& s : sprite.shapes()) {
        if (s.hasFill && s.kind != ArtShape::Kind::Line) Paint(acc, s, scale, false);
        if (s.hasStroke) Paint(acc, s, scale, true);
    }
    RgbaImage img;
    img.width = acc.w;
    img.height = acc.h;
    img.pixels.resize(acc.rgba.size());
    for (size_t i = 0; i < acc.rgba.size(); i += 4) {
        float a = acc.rgba[i + 3];
        auto ch = [&](float v) { return static_cast<uint8_t>(std::lround(math::Clamp01(v) * 255.f)); };
        // Back to straight alpha: a red pixel half covered holds r = 0.5 and a = 0.5 and becomes
        // 255 with alpha 128. Fully transparent pixels skip the division by zero and keep the
        // zeros from resize.
        if (a > 0.f) {
            img.pixels[i] = ch(acc.rgba[i] / a);
            img.pixels[i + 1] = ch(acc.rgba[i + 1] / a);
            img.pixels[i + 2] = ch(acc.rgba[i + 2] / a);
        }
        img.pixels[i + 3] = ch(a);
    }
    return img;
}

void FlipImage(RgbaImage& img, bool flipX, bool flipY) {
    auto px = [&](int x, int y) { return reinterpret_cast<uint32_t*>(img.pixels.data()) + (size_t(y) * img.width + x); };
    // Swapping stops at the half, or every pair would be swapped back; an odd middle column or row
    // stays put.
    if (flipX)
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width / 2; ++x) std::swap(*px(x, y), *px(img.width - 1 - x, y));
    if (flipY)
        for (int y = 0; y < img.height / 2; ++y)
            for (int x = 0; x < img.width; ++x) std::swap(*px(x, y), *px(x, img.height - 1 - y));
}

}  // namespace engine
