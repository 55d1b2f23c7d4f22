/*
 * Stores the two shader parameters in their own fields, which lets drawing read them without a
 * name search, and other names in vectors searched linearly. Floats and colours are kept apart, so
 * one name can hold a value of both kinds.
 */
#include "engine/render/Material.hpp"

namespace engine {

void Material::SetFloat(std::string_view name, float value) {
    if (name == kFlashAmount) {
        // Clamped when stored, so setting 1.5 reads back as 1.
        _flash = math::Clamp01(value);
        return;
    }
    for (auto& p : _floats)
        if (p.name == name) {
            p.value = value;
            return;
        }
    // The name is copied into a string because the caller's view may not outlive the call.
    _floats.push_back({std::string(name), value});
}

float Material::GetFloat(std::string_view name) const {
    if (name == kFlashAmount) return _flash;
    for (const auto& p : _floats)
        if (p.name == name) return p.value;
    return 0.f;
}

void Material::SetColor(std::string_view name, Color value) {
    if (name == kColor) {
        _color = value;
        return;
    }
    for (auto& p : _colors)
        if (p.name == name) {
            p.value = value;
            return;
        }
    _colors.push_back({std::string(name), value});
}

Color Material::GetColor(std::string_view name) const {
    if (name == kColor) return _color;
    for (const auto& p : _colors)
        if (p.name == name) return p.value;
    return Color::White();
}

bool Material::HasProperty(std::string_view name) const {
    // These two count as present even before they are set.
    if (name == kFlashAmount || name == kColor) return true;
    for (const auto& p : _floats)
        if (p.name == name) return true;
    for (const auto& p : _colors)
        if (p.name == name) return true;
    return false;
}

}  // namespace engine
