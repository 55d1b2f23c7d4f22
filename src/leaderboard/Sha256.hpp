#pragma once
// SHA-256 (FIPS 180-4): the digest of a run log and of the content a run
// was played on. Incremental: Update any number of times, then Finish.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace leaderboard {

class Sha256 {
public:
    using Digest = std::array<uint8_t, 32>;

    Sha256();
    void Update(const void* data, size_t size);
    void Update(std::string_view s) { Update(s.data(), s.size()); }
    /// The digest; the object is spent afterwards.
    Digest Finish();

    static Digest Of(std::string_view s);
    /// Lower-case hexadecimal, 64 characters.
    static std::string Hex(const Digest& d);

private:
    void Block(const uint8_t* p);

    uint32_t _h[8];
    uint8_t _buf[64];
    size_t _used = 0;
    uint64_t _bytes = 0;
};

}  // namespace leaderboard
