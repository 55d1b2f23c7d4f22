#pragma once
// Standard Base64 (RFC 4648 alphabet, '=' padding, no line breaks), the form in
// which the saved game sits in the settings store.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "world/saveload/CodecError.hpp"

namespace Hob::SaveLoadSystem {

/// Encodes `bytes`; the result's length is 4 * ceil(n / 3).
std::string Base64Encode(std::span<const std::uint8_t> bytes);
/// Same, replacing the contents of `out` (its capacity is reused).
void Base64Encode(std::span<const std::uint8_t> bytes, std::string& out);

/// Strict decoding: the length is a multiple of 4, every character is in the
/// alphabet, '=' appears only as the last one or two characters, and the bits
/// that padding leaves over are zero (so every byte string has exactly one
/// accepted text). No whitespace is accepted. The bytes go to `out` (its
/// capacity is reused); on failure `out` is unspecified and the error's
/// offset is the offending character (or the text length).
CodecResult<void> Base64Decode(std::string_view text, std::vector<std::uint8_t>& out);

/// The portable decoder and encoder, without the vector paths; tests compare the two.
CodecResult<void> Base64DecodeScalar(std::string_view text, std::vector<std::uint8_t>& out);
void Base64EncodeScalar(std::span<const std::uint8_t> bytes, std::string& out);

}  // namespace Hob::SaveLoadSystem
