/*
 * Holds the 32 layer names in one function-local static table that starts out with the default
 * names; renaming, lookup in both directions and mask building work on that same table.
 */
#include "engine/object/Layers.hpp"

namespace engine {

namespace {
std::array<std::string, Layers::kCount>& Table() {
    static std::array<std::string, Layers::kCount> t = [] {
        std::array<std::string, Layers::kCount> a;
        a[0] = "Default";
        a[1] = "TransparentFX";
        a[2] = "Ignore Raycast";
        a[4] = "Water";
        a[5] = "UI";
        return a;
    }();
    return t;
}
}  // namespace

void Layers::SetName(int layer, const std::string& name) {
    if (layer >= 0 && layer < kCount) Table()[static_cast<size_t>(layer)] = name;
}

const std::string& Layers::LayerToName(int layer) {
    static const std::string empty;
    return layer >= 0 && layer < kCount ? Table()[static_cast<size_t>(layer)] : empty;
}

int Layers::NameToLayer(const std::string& name) {
    // Unnamed slots such as 3 hold an empty string, so without this test an empty name would match
    // slot 3 of the default table.
    if (name.empty()) return -1;
    for (int i = 0; i < kCount; ++i)
        if (Table()[static_cast<size_t>(i)] == name) return i;
    return -1;
}

uint32_t Layers::GetMask(std::initializer_list<const char*> names) {
    uint32_t m = 0;
    // With the default table, "Water" and "UI" give 0x10 | 0x20 = 0x30.
    for (const char* n : names) m |= GetMask(std::string(n));
    return m;
}

void Layers::ResetToDefaults() {
    auto& t = Table();
    t = {};
    t[0] = "Default";
    t[1] = "TransparentFX";
    t[2] = "Ignore Raycast";
    t[4] = "Water";
    t[5] = "UI";
}

}  // namespace engine
