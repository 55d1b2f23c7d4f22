// Run logs come over the network to the leaderboard server and from files:
// any bytes must be read as a log or refused with a reason, never crash or
// allocate without bound. The input is sealed with its digest first, so the
// reader past the seal is what gets exercised; a log that reads must write
// back to one that reads the same.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "leaderboard/RunLog.hpp"
#include "leaderboard/Sha256.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    (void)leaderboard::RunLog::Decode(bytes);  // unsealed: refused by its digest, or not
    const leaderboard::Sha256::Digest d = leaderboard::Sha256::Of(bytes);
    bytes.append(reinterpret_cast<const char*>(d.data()), d.size());
    auto log = leaderboard::RunLog::Decode(bytes);
    if (!log) return 0;
    auto again = leaderboard::RunLog::Decode(log->Encode());
    if (!again || again->frames != log->frames || again->splits != log->splits || again->playTime != log->playTime ||
        again->endFrame != log->endFrame || again->version != log->version)
        std::abort();
    return 0;
}
