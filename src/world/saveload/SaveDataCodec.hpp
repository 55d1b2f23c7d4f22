#pragma once
// The saved game's stored value: the SaveData record in the MS-NRBF binary
// object-graph format, the form .NET's BinaryFormatter writes for these classes
// (so .NET tooling reads our saves and we read theirs), and that byte string as
// Base64 text.
//
// Writer: the header and library records; SaveData as a class record with its
// members and types in declaration order; the dictionary as the System class
// record .NET writes (Version, Comparer, HashSize, KeyValuePairs) with its pairs
// as a BinaryArray of KeyValuePair records; PerLevelSaveData and the sub-records
// inline as value records with negative ids, later records of a class as
// ClassWithId; int arrays as primitive arrays, struct arrays as BinaryArrays;
// arrays, strings and the dictionary referenced from their members and written
// after; each distinct string written once and referenced after; absent values
// as null records; the end record.
//
// Reader: treats its input as untrusted. Every count and length is checked
// against the bytes that remain, nesting and object counts are bounded, unknown
// record types, reference cycles and ids that point nowhere are errors whose
// message names the byte offset. It never reads outside its input and its
// working memory stays within a small multiple of the input size. It reads
// whatever library name the value records; class and member names must match.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "world/saveload/CodecError.hpp"
#include "world/saveload/SaveData.hpp"

namespace Hob::SaveLoadSystem {

/// The largest value the reader accepts (a real save is tens of kilobytes).
inline constexpr std::size_t kMaxEncodedSaveBytes = 16u << 20;

/// Writes `data` as an MS-NRBF stream into `out` (replacing its contents, reusing its capacity).
void EncodeSaveData(const SaveData& data, std::vector<std::uint8_t>& out);
std::vector<std::uint8_t> EncodeSaveData(const SaveData& data);

/// Reads an MS-NRBF stream whose root is a SaveData record.
CodecResult<SaveData> DecodeSaveData(std::span<const std::uint8_t> bytes);

/// The stored value: Base64 text of the MS-NRBF stream.
std::string EncodeSaveDataText(const SaveData& data);
/// Same, reusing `scratch` for the binary stream and `out` for the text.
void EncodeSaveDataText(const SaveData& data, std::vector<std::uint8_t>& scratch, std::string& out);

/// Decodes the stored value. Errors say whether the Base64 text or the binary
/// record is broken, and where.
CodecResult<SaveData> DecodeSaveDataText(std::string_view text);

}  // namespace Hob::SaveLoadSystem
