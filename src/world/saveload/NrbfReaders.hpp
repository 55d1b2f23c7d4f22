#pragma once
// The two MS-NRBF readers behind DecodeSaveData (internal to world/saveload;
// tests and the fuzz target call them one by one to compare them).
//
// The direct reader reads, in one pass and straight into the record, a stream
// laid out exactly as our writer lays it out: the same records in the same
// order, the same class layouts, the same object ids. It checks every count,
// length, boolean and UTF-8 text as the general reader does, and it keeps the
// general reader's limits (objects, copy budget), so whatever it accepts the
// general reader accepts with the same content. Anything else, hostile or just
// laid out by another writer (.NET's), it declines, and the general reader
// decides and gives the error message.

#include <cstddef>
#include <cstdint>
#include <span>

#include "world/saveload/SaveDataCodec.hpp"

namespace Hob::SaveLoadSystem::Nrbf {

inline constexpr std::size_t kMaxObjects = 1u << 20;
/// What the decoded record may hold, in bytes: a multiple of the input (a
/// record holds less than its encoding, except for objects referenced twice).
inline constexpr std::size_t kBudgetFactor = 8;
inline constexpr std::size_t kBudgetSlack = 1u << 20;

/// true when `bytes` is a stream of our writer's layout, read into `out`;
/// false (with `out` unspecified) for anything else.
bool ReadWriterStream(std::span<const std::uint8_t> bytes, SaveData& out);

/// The general two-pass reader alone: any layout BinaryFormatter may write.
CodecResult<SaveData> DecodeSaveDataGeneral(std::span<const std::uint8_t> bytes);

bool ValidUtf8(const std::uint8_t* s, std::size_t n);

}  // namespace Hob::SaveLoadSystem::Nrbf
