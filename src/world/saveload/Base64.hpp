#pragma once
// Standard Base64 (RFC 4648 alphabet, '=' padding, no line breaks), the form in
// which the saved game sits in the settings store.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Hob::SaveLoadSystem {

/// Encodes `bytes`; the result's length is 4 * ceil(n / 3).
std::string Base64Encode(std::span<const std::uint8_t> bytes);
/// Same, replacing the contents of `out` (its capacity is reused).
void Base64Encode(std::span<const std::uint8_t> bytes, std::string& out);

struct Base64Error {
    std::size_t offset = 0;  ///< index of the offending character (or the text length)
    std::string message;     ///< names what is wrong and where
};

/// Strict decoding: the length is a multiple of 4, every character is in the
/// alphabet, '=' appears only as the last one or two characters, and the bits
/// that padding leaves over are zero (so every byte string has exactly one
/// accepted text). No whitespace is accepted. On failure `out` is unspecified
/// and `error` says what and where.
bool Base64Decode(std::string_view text, std::vector<std::uint8_t>& out, Base64Error& error);

/// The portable decoder and encoder, without the vector paths; tests compare the two.
bool Base64DecodeScalar(std::string_view text, std::vector<std::uint8_t>& out, Base64Error& error);
void Base64EncodeScalar(std::span<const std::uint8_t> bytes, std::string& out);

}  // namespace Hob::SaveLoadSystem
