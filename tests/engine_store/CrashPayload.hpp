#pragma once
// The content one generation of the crash-safety test writes, and its check.
// The payload is large enough that a write takes a while, and every entry
// depends on the generation, so a file mixing two generations shows.

#include <cstdint>
#include <string>

#include "engine/store/SettingsStore.hpp"

namespace crashtest {

inline std::string Payload(std::int32_t generation) {
    std::string s;
    s.reserve(256 * 1024);
    std::uint32_t x = static_cast<std::uint32_t>(generation) * 2654435761u + 1;
    while (s.size() < 256 * 1024) {
        x = x * 1664525u + 1013904223u;
        s += static_cast<char>(x >> 24);  // every byte value, NUL and newlines included
    }
    return s;
}

inline void Fill(engine::SettingsStore& store, std::int32_t generation) {
    store.SetInt("Generation", generation);
    store.SetFloat("Half", static_cast<float>(generation) * 0.5f);
    store.SetString("GloomvaultSaveData", Payload(generation));
    store.SetString("Tail", "generation " + std::to_string(generation));
}

/// Empty when `entries` is a consistent generation `generation`, otherwise what differs.
inline std::string Check(const engine::StoreEntries& entries, std::int32_t generation) {
    auto get = [&](const char* key) -> const engine::StoreValue* {
        auto it = entries.find(key);
        return it == entries.end() ? nullptr : &it->second;
    };
    const auto* half = get("Half");
    const auto* data = get("GloomvaultSaveData");
    const auto* tail = get("Tail");
    if (!half || !std::holds_alternative<float>(*half) || std::get<float>(*half) != generation * 0.5f)
        return "Half does not match";
    if (!data || !std::holds_alternative<std::string>(*data) || std::get<std::string>(*data) != Payload(generation))
        return "GloomvaultSaveData does not match";
    if (!tail || !std::holds_alternative<std::string>(*tail) ||
        std::get<std::string>(*tail) != "generation " + std::to_string(generation))
        return "Tail does not match";
    if (entries.size() != 4) return "unexpected entries";
    return {};
}

}  // namespace crashtest
