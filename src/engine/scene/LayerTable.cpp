/*
 * Loads layer names from JSON in two passes: every entry is first checked and collected in a local
 * table, and the names are set in Layers once the whole file has passed, so an error on the last
 * entry changes no layer.
 */
#include "engine/scene/LayerTable.hpp"

#include <cstdlib>
#include <utility>
#include <vector>

#include "engine/object/Layers.hpp"
#include "engine/scene/Resources.hpp"
#include "engine/scene/Value.hpp"

namespace engine {

Result<void> LoadLayerTable(const std::string& resource) {
    Result<std::string> text = Resources::ReadText(resource);
    if (!text) return std::move(text).error();
    Result<Value> parsed = Value::ParseJson(*text);
    if (!parsed) return std::move(parsed).error().Within(resource);
    const Value& v = *parsed;
    const Value* layers = v.IsObject() ? v.Find("layers") : nullptr;
    if (!layers || !layers->IsObject()) {
        return Error{resource, "expected { \"layers\": { \"<0..31>\": \"name\" } }"};
    }
    std::vector<std::pair<int, std::string>> table;
    for (const auto& [k, name] : layers->members()) {
        char* end = nullptr;
        long idx = std::strtol(k.c_str(), &end, 10);
        // strtol stops at the first character it cannot use, so "8x" leaves end on 'x' and fails.
        // An empty key needs its own test, since end then already sits on the terminator.
        if (k.empty() || *end || idx < 0 || idx >= Layers::kCount) {
            return Error{resource, "layer \"" + k + "\" is not a number from 0 to 31"};
        }
        if (!name.IsString() || name.AsString().empty()) {
            return Error{resource, "layer " + k + " needs a name"};
        }
        for (const auto& [i, n] : table)
            if (n == name.AsString())
                return Error{resource, "the name \"" + n + "\" is given to layers " + std::to_string(i) + " and " + k};
        table.emplace_back(static_cast<int>(idx), name.AsString());
    }
    for (const auto& [i, n] : table) Layers::SetName(i, n);
    return {};
}

}  // namespace engine
