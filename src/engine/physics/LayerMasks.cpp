/*
 * Builds layer bit masks from names; the text form splits and trims its input, then hands the list
 * to the name form, where one unknown name fails the whole mask.
 */
#include "engine/physics/LayerMasks.hpp"

#include "engine/object/Layers.hpp"

namespace engine {

Result<uint32_t> LayerMaskFromNames(const std::vector<std::string>& names) {
    uint32_t m = 0;
    for (const std::string& n : names) {
        int l = Layers::NameToLayer(n);
        if (l < 0) return Error{"", "unknown layer \"" + n + "\""};
        m |= 1u << l;
    }
    return m;
}

Result<uint32_t> LayerMaskFromText(const std::string& text) {
    std::vector<std::string> names;
    std::string cur;
    auto flush = [&] {
        size_t a = cur.find_first_not_of(" \t"), b = cur.find_last_not_of(" \t");
        // Blank pieces are dropped: "Solid,,OneWay" yields two names, and empty text yields mask
        // 0.
        if (a != std::string::npos) names.push_back(cur.substr(a, b - a + 1));
        cur.clear();
    };
    for (char c : text) {
        if (c == ',' || c == '|') flush();
        else cur += c;
    }
    flush();
    return LayerMaskFromNames(names);
}

}  // namespace engine
