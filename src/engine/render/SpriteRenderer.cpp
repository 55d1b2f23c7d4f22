/*
 * Turns one sprite and its object's transform into a draw command and a world-space bounding box.
 * LocalRect works out the unrotated rectangle around the object's position, with pivot and
 * mirroring settled; bounds() and EmitDraw both start from it and then apply the rotation in their
 * own way. The setters here call MarkBoundsChanged only when a value really changes.
 */
#include "engine/render/SpriteRenderer.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/log/Log.hpp"
#include "engine/object/GameObject.hpp"

namespace engine {

void SpriteRenderer::SetSprite(const Sprite* s) {
    if (s == _sprite) return;
    _sprite = s;
    MarkBoundsChanged();
}

bool SpriteRenderer::SetSprite(std::string_view name) {
    const Sprite* s = Sprite::Find(name);
    if (!s) {
        Log::Warning("SpriteRenderer '" + (gameObject() ? gameObject()->Path() : std::string("?")) +
                     "': unknown sprite '" + std::string(name) + "'");
    }
    SetSprite(s);
    return s != nullptr;
}

void SpriteRenderer::SetFlipX(bool f) {
    if (f == _flipX) return;
    _flipX = f;
    MarkBoundsChanged();
}

void SpriteRenderer::SetFlipY(bool f) {
    if (f == _flipY) return;
    _flipY = f;
    MarkBoundsChanged();
}

Vec2 SpriteRenderer::size() const {
    if (!_sprite) return {};
    Vec3 sc = transform().lossyScale();
    Vec2 s = _sprite->size();
    return {s.x * std::fabs(sc.x), s.y * std::fabs(sc.y)};
}

// Reads the sprite's pivot without a null check, so callers must return early when no sprite is
// set.
void SpriteRenderer::LocalRect(Vec2& mn, Vec2& sz, bool& fx, bool& fy) const {
    Vec3 sc = transform().lossyScale();
    sz = size();
    // A flip and a negative scale on the same axis cancel out: flipX with an x scale of -2 draws
    // unmirrored at double width.
    fx = _flipX != (sc.x < 0.f);
    fy = _flipY != (sc.y < 0.f);
    Vec2 pv = _sprite->pivot();
    // Mirroring turns the picture about the object's position.
    float px = fx ? 1.f - pv.x : pv.x;
    float py = fy ? 1.f - pv.y : pv.y;
    // With a pivot of 0.25 and a width of 4 the left edge lies at -1; mirrored, the pivot counts
    // as 0.75 and the edge moves to -3.
    mn = {-px * sz.x, -py * sz.y};
}

Bounds SpriteRenderer::bounds() const {
    Vec3 p = transform().position();
    if (!_sprite) return Bounds({p.x, p.y, 0.f}, {0.f, 0.f, 0.f});
    Vec2 mn, sz;
    bool fx, fy;
    LocalRect(mn, sz, fx, fy);
    float rot = transform().rotation();
    if (rot == 0.f) return Bounds({p.x + mn.x + sz.x * 0.5f, p.y + mn.y + sz.y * 0.5f, 0.f}, {sz.x, sz.y, 0.f});
    float r = rot * math::kDeg2Rad, c = std::cos(r), s = std::sin(r);
    // A turned rectangle needs a different upright box, so all four corners are rotated and their
    // extremes taken.
    Vec2 corners[4] = {mn, {mn.x + sz.x, mn.y}, {mn.x, mn.y + sz.y}, mn + sz};
    Vec2 lo{1e30f, 1e30f}, hi{-1e30f, -1e30f};
    for (Vec2 k : corners) {
        Vec2 w{p.x + k.x * c - k.y * s, p.y + k.x * s + k.y * c};
        lo = {std::min(lo.x, w.x), std::min(lo.y, w.y)};
        hi = {std::max(hi.x, w.x), std::max(hi.y, w.y)};
    }
    Bounds b;
    b.SetMinMax({lo.x, lo.y, 0.f}, {hi.x, hi.y, 0.f});
    return b;
}

void SpriteRenderer::EmitDraw(DrawList& out) const {
    if (!_sprite) return;
    Vec2 mn, sz;
    bool fx, fy;
    LocalRect(mn, sz, fx, fy);
    Vec3 p = transform().position();
    float rot = transform().rotation();
    Color mc = material().color();
    Color c{_color.r * mc.r, _color.g * mc.g, _color.b * mc.b, _color.a * mc.a};
    uint8_t flags = (fx ? DrawCmd::kFlipX : 0) | (fy ? DrawCmd::kFlipY : 0);
    if (rot == 0.f) {
        out.AddSprite(_sprite, {p.x + mn.x, p.y + mn.y}, sz, c, material().flashAmount(), flags);
        return;
    }
    // Rotation turns the rectangle about its centre on screen; move the
    // centre to where the pivot rotation puts it.
    Vec2 centre = mn + sz * 0.5f;
    // At 90 degrees a centre of (1, 0) goes to (0, 1); the unrotated rectangle is then placed
    // around that point.
    float r = rot * math::kDeg2Rad, cs = std::cos(r), sn = std::sin(r);
    Vec2 wc{p.x + centre.x * cs - centre.y * sn, p.y + centre.x * sn + centre.y * cs};
    out.AddSprite(_sprite, wc - sz * 0.5f, sz, c, material().flashAmount(), flags, rot);
}

}  // namespace engine
