#pragma once
// The save codec's error: what is wrong and at which position. Its places
// are numbers (a byte of the decoded value, a character of the Base64
// text), so it is an error type of its own within the one Result.

#include <cstddef>
#include <string>

#include "engine/base/Result.hpp"

namespace Hob::SaveLoadSystem {

struct CodecError {
    std::size_t offset = 0;  ///< byte offset in the decoded value (or character offset in Base64 text)
    std::string message;     ///< what is wrong, naming the offset

    /// The message, which already names the offset.
    std::string ToString() const { return message; }
};

/// A decoded value, or the CodecError that stopped the decoding.
template <class T>
using CodecResult = engine::Result<T, CodecError>;

}  // namespace Hob::SaveLoadSystem
