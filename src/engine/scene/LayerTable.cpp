#include "engine/scene/LayerTable.hpp"

#include <cstdlib>
#include <utility>
#include <vector>

#include "engine/object/Layers.hpp"
#include "engine/scene/Resources.hpp"
#include "engine/scene/Value.hpp"

namespace engine {

bool LoadLayerTable(const std::string& resource, std::string& error) {
    std::string text;
    Value v;
    if (!Resources::ReadText(resource, text, error)) return false;
    if (!Value::ParseJson(text, v, error)) {
        error = resource + ": " + error;
        return false;
    }
    const Value* layers = v.IsObject() ? v.Find("layers") : nullptr;
    if (!layers || !layers->IsObject()) {
        error = resource + ": expected { \"layers\": { \"<0..31>\": \"name\" } }";
        return false;
    }
    std::vector<std::pair<int, std::string>> table;
    for (const auto& [k, name] : layers->members()) {
        char* end = nullptr;
        long idx = std::strtol(k.c_str(), &end, 10);
        if (k.empty() || *end || idx < 0 || idx >= Layers::kCount) {
            error = resource + ": layer \"" + k + "\" is not a number from 0 to 31";
            return false;
        }
        if (!name.IsString() || name.AsString().empty()) {
            error = resource + ": layer " + k + " needs a name";
            return false;
        }
        for (const auto& [i, n] : table)
            if (n == name.AsString()) {
                error = resource + ": the name \"" + n + "\" is given to layers " + std::to_string(i) + " and " + k;
                return false;
            }
        table.emplace_back(static_cast<int>(idx), name.AsString());
    }
    for (const auto& [i, n] : table) Layers::SetName(i, n);
    return true;
}

}  // namespace engine
