#pragma once
// Draws one sprite at its object's transform: position, scale (a negative
// x or y scale mirrors the picture, as flipX/flipY do) and rotation about z.
// The drawn colour is `color` × the material's "_Color"; the material's
// "_FlashAmount" turns it white.

#include <string_view>

#include "engine/render/ArtLibrary.hpp"
#include "engine/render/Renderer.hpp"

namespace engine {

class SpriteRenderer : public Renderer {
public:

    const Sprite* sprite() const { return _sprite; }
    void SetSprite(const Sprite* s);
    /// Resolves `name` against the current art library. An unknown name logs
    /// a warning naming this object and the sprite, clears the sprite and
    /// answers false.
    bool SetSprite(std::string_view name);

    Color color() const { return _color; }
    void SetColor(Color c) { _color = c; }
    bool flipX() const { return _flipX; }
    void SetFlipX(bool f);
    bool flipY() const { return _flipY; }
    void SetFlipY(bool f);

    /// The drawn size in world units (the sprite's size times the absolute
    /// scale); zero without a sprite.
    Vec2 size() const;
    Bounds bounds() const override;
    void EmitDraw(DrawList& out) const override;

private:
    /// The drawn rectangle in the object's unrotated frame, world units,
    /// relative to the position, with the mirroring applied.
    void LocalRect(Vec2& mn, Vec2& sz, bool& fx, bool& fy) const;

    const Sprite* _sprite = nullptr;
    Color _color = Color::White();
    bool _flipX = false;
    bool _flipY = false;
};

}  // namespace engine
