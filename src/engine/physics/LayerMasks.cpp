#include "engine/physics/LayerMasks.hpp"

#include "engine/object/Layers.hpp"

namespace engine {

bool LayerMaskFromNames(const std::vector<std::string>& names, uint32_t& mask, std::string& error) {
    uint32_t m = 0;
    for (const std::string& n : names) {
        int l = Layers::NameToLayer(n);
        if (l < 0) {
            error = "unknown layer \"" + n + "\"";
            return false;
        }
        m |= 1u << l;
    }
    mask = m;
    return true;
}

bool LayerMaskFromText(const std::string& text, uint32_t& mask, std::string& error) {
    std::vector<std::string> names;
    std::string cur;
    auto flush = [&] {
        size_t a = cur.find_first_not_of(" \t"), b = cur.find_last_not_of(" \t");
        if (a != std::string::npos) names.push_back(cur.substr(a, b - a + 1));
        cur.clear();
    };
    for (char c : text) {
        if (c == ',' || c == '|') flush();
        else cur += c;
    }
    flush();
    return LayerMaskFromNames(names, mask, error);
}

}  // namespace engine
