#pragma once
// The settings store's file format.
//
// A small line-based text format that round-trips keys and values of any
// bytes (NUL, newlines, invalid UTF-8) and shows a torn or damaged file as
// such instead of loading part of it:
//
//     gloomvault-settings 1
//     f MusicVolume 0.75
//     s GameLanguage English
//     i Vsync 1
//     end 3 5f1c0a4e9b2d7c31
//
// One entry per line: a type letter (i 32-bit integer, f float, s string), the
// key and the value, separated by single spaces, keys in byte order. Keys and
// string values are escaped: bytes 0x21..0x7E other than '%' are written as
// they are, every other byte as %XX (two upper-case hex digits); the empty
// string is written as a lone "%". Floats are written in their shortest
// round-trip form ("inf", "-inf" and "nan" for the special values). The last
// line gives the number of entries and the FNV-1a 64-bit hash (16 hex digits)
// of every byte before it; nothing may follow it.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <variant>

#include "engine/base/Result.hpp"

namespace engine {

/// A stored value: integer, float or string.
using StoreValue = std::variant<std::int32_t, float, std::string>;
/// Entries by key, in byte order of the keys (std::less<> looks up by
/// string_view without building a string).
using StoreEntries = std::map<std::string, StoreValue, std::less<>>;

namespace StoreFormat {

inline constexpr std::string_view kHeader = "gloomvault-settings 1";

/// The whole file text for `entries`.
std::string Serialize(const StoreEntries& entries);

/// Parses a whole file text, or says what is wrong and on which line.
Result<StoreEntries> Parse(std::string_view text);

/// The escaped form of `bytes` (see above).
std::string Escape(std::string_view bytes);
/// Reverses Escape; false on a malformed escape.
bool Unescape(std::string_view token, std::string& out);

/// FNV-1a, 64 bits.
std::uint64_t Hash(std::string_view bytes);

}  // namespace StoreFormat

}  // namespace engine
