#pragma once
// A renderer's material: named float and colour parameters read by the
// sprite shader. Every renderer owns its own material (changing one never
// changes another).
//
// The sprite shader knows two parameters:
//   "_FlashAmount"  float 0..1: 0 draws the sprite as it is, 1 all white
//                   (its shape kept), values between mix towards white.
//   "_Color"        colour multiplied with the renderer's colour (a clear
//                   "_Color" hides the sprite; alpha fades it).
// Other names are stored and read back but draw nothing. Setting a value of
// a name already set allocates nothing.

#include <string>
#include <string_view>
#include <vector>

#include "engine/math/Vector.hpp"

namespace engine {

class Material {
public:
    static constexpr std::string_view kFlashAmount = "_FlashAmount";
    static constexpr std::string_view kColor = "_Color";

    void SetFloat(std::string_view name, float value);
    /// 0 for a name never set (as a shader's default).
    float GetFloat(std::string_view name) const;
    void SetColor(std::string_view name, Color value);
    /// White for a name never set.
    Color GetColor(std::string_view name) const;
    /// True for the sprite shader's parameters and for every name set.
    bool HasProperty(std::string_view name) const;

    /// Fast reads for the draw list.
    float flashAmount() const { return _flash; }
    Color color() const { return _color; }

private:
    struct FloatParam {
        std::string name;
        float value;
    };
    struct ColorParam {
        std::string name;
        Color value;
    };
    float _flash = 0.f;
    Color _color = Color::White();
    std::vector<FloatParam> _floats;
    std::vector<ColorParam> _colors;
};

}  // namespace engine
