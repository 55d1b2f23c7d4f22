#pragma once
// Decoding of Tiled's tile layer data: Base64 and the three compressions it
// writes. Each function answers an error that says what is wrong with bad input.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/Result.hpp"

namespace engine::tiled {

/// Standard Base64 (with or without padding); whitespace is skipped.
Result<std::vector<uint8_t>> DecodeBase64(std::string_view text);

/// `compression` is "", "zlib", "gzip" or "zstd". The output must come out at
/// exactly `expectedSize` bytes; anything longer stops decompression early.
Result<std::vector<uint8_t>> Decompress(const std::vector<uint8_t>& in, const std::string& compression,
                                        size_t expectedSize);

/// Little-endian 32-bit gids from `bytes` (whose size is a multiple of 4).
std::vector<uint32_t> GidsFromBytes(const std::vector<uint8_t>& bytes);

}  // namespace engine::tiled
