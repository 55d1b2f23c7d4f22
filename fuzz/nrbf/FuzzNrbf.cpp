// libFuzzer target for the saved-game reader. Each input is read both as an
// MS-NRBF value and as its Base64 text. Checked on every input:
//  - the reader never crashes or reads out of bounds (the sanitizers watch);
//  - its allocations while reading stay within a small multiple of the input;
//  - an error names an offset inside the input;
//  - whatever it accepts, our writer writes back to a value that reads back
//    and writes again to the same bytes;
//  - the direct reader (our writer's layout) accepts only what the general
//    reader accepts, and reads it to the same content;
//  - the vector and scalar Base64 decoders agree, on the bytes and on errors.

#include <sanitizer/allocator_interface.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "world/saveload/Base64.hpp"
#include "world/saveload/NrbfReaders.hpp"
#include "world/saveload/SaveDataCodec.hpp"

using namespace Hob::SaveLoadSystem;

namespace {

// Allocations are counted through the sanitizer allocator's hooks while the
// reader runs.
thread_local bool tracking = false;
thread_local std::size_t current = 0;
thread_local std::size_t peak = 0;

void OnMalloc(const volatile void*, std::size_t n) {
  if (!tracking) return;
  current += n;
  if (current > peak) peak = current;
}
void OnFree(const volatile void* p) {
  if (!tracking || !p) return;
  const std::size_t n = __sanitizer_get_allocated_size(const_cast<const void*>(p));
  current = n > current ? 0 : current - n;
}

[[noreturn]] void Die(const char* what) {
  std::fprintf(stderr, "fuzz_nrbf: %s\n", what);
  std::abort();
}

/// What the reader may allocate for an input of n bytes: the decoded record is
/// limited to 8 n + 1 MiB, its working tables to a few times n.
std::size_t AllowedBytes(std::size_t n) { return 40 * n + (2u << 20); }

void CheckDecoded(const CodecResult<SaveData>& decoded, std::size_t size) {
  if (!decoded) {
    if (decoded.error().offset > size) Die("error offset outside the input");
    if (decoded.error().message.empty()) Die("error without a message");
    return;
  }
  const std::vector<std::uint8_t> again = EncodeSaveData(*decoded);
  const auto back = DecodeSaveData(again);
  if (!back) {
    std::fprintf(stderr, "%s\n", back.error().message.c_str());
    Die("our own encoding of an accepted value does not read back");
  }
  if (EncodeSaveData(*back) != again) Die("the value does not write back to the same bytes");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);

  tracking = true;
  current = peak = 0;
  const auto decoded = DecodeSaveData(bytes);
  tracking = false;
  if (peak > AllowedBytes(size)) Die("the reader allocated more than its bound");
  if (std::getenv("FUZZ_NRBF_SHOW_PEAK"))
    std::fprintf(stderr, "input %zu bytes, peak allocation while reading %zu bytes (%s)\n", size, peak,
                 decoded ? "decoded" : decoded.error().message.c_str());
  CheckDecoded(decoded, size);

  {
    SaveData direct;
    if (Nrbf::ReadWriterStream(bytes, direct)) {
      const auto general = Nrbf::DecodeSaveDataGeneral(bytes);
      if (!general) {
        std::fprintf(stderr, "%s\n", general.error().message.c_str());
        Die("the direct reader accepted a value the general reader refuses");
      }
      if (EncodeSaveData(direct) != EncodeSaveData(*general)) Die("the two readers read different content");
    }
  }

  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<std::uint8_t> fast, scalar;
  const auto fastOk = Base64Decode(text, fast);
  const auto scalarOk = Base64DecodeScalar(text, scalar);
  if (fastOk.ok() != scalarOk.ok()) Die("Base64 paths disagree on acceptance");
  if (fastOk) {
    if (fast != scalar) Die("Base64 paths disagree on the bytes");
    if (Base64Encode(fast) != text) Die("accepted Base64 text is not the canonical encoding of its bytes");
  } else if (fastOk.error().offset != scalarOk.error().offset) {
    Die("Base64 paths disagree on the error offset");
  }
  CheckDecoded(DecodeSaveDataText(text), size);
  return 0;
}
