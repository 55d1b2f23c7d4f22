#pragma once
// Named layers (0..31). The table is set by content; masks are built from
// names. Unknown names give -1 (and contribute nothing to a mask).

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>

namespace engine {

struct Layers {
    static constexpr int kCount = 32;
    /// Sets the name of a layer slot.
    static void SetName(int layer, const std::string& name);
    static const std::string& LayerToName(int layer);
    static int NameToLayer(const std::string& name);
    static uint32_t GetMask(std::initializer_list<const char*> names);
    static uint32_t GetMask(const std::string& name) { int l = NameToLayer(name); return l < 0 ? 0u : (1u << l); }
    /// Restores the built-in table ("Default" 0, "TransparentFX" 1,
    /// "Ignore Raycast" 2, "Water" 4, "UI" 5).
    static void ResetToDefaults();
};

}  // namespace engine
