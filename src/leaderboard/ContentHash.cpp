/*
 * Reduces a content folder to one digest and supplies the game's version. The relative paths are
 * gathered and sorted first, then each file is streamed through a single running hash, so adding,
 * removing, renaming or changing a file alters the result. VerifyRunLog compares both values with
 * those in a log before replaying it.
 */
#include "leaderboard/ContentHash.hpp"

#include <algorithm>
#include <fstream>
#include <vector>

#include "leaderboard/Sha256.hpp"

#ifndef GV_GAME_VERSION
#define GV_GAME_VERSION "0"
#endif

namespace leaderboard {

const char* GameVersion() { return GV_GAME_VERSION; }

engine::Result<std::string> ContentHash(const std::filesystem::path& root) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::is_directory(root, ec)) return engine::Error{root.string(), "is not a content folder"};
    std::vector<std::string> files;
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        if (it->is_regular_file(ec)) files.push_back(fs::relative(it->path(), root, ec).generic_string());
    if (ec) return engine::Error{root.string(), "cannot list the content: " + ec.message()};
    // Directory order is unspecified, so without the sort the same content could give different
    // digests.
    std::sort(files.begin(), files.end());
    Sha256 h;
    std::vector<char> buf(1 << 16);
    for (const std::string& f : files) {
        std::ifstream in(root / f, std::ios::binary);
        if (!in) return engine::Error{(root / f).string(), "cannot read it for the content digest"};
        in.seekg(0, std::ios::end);
        const uint64_t size = static_cast<uint64_t>(in.tellg());
        in.seekg(0);
        // The zero byte and the size mark where name and bytes end. Without them, file "a" holding
        // "bc" and file "ab" holding "c" would feed the same bytes.
        h.Update(f);
        h.Update("\0", 1);
        h.Update(&size, sizeof(size));
        // The last read usually falls short and ends the loop, so gcount, not the buffer's size,
        // says how much to hash.
        while (in) {
            in.read(buf.data(), static_cast<std::streamsize>(buf.size()));
            h.Update(buf.data(), static_cast<size_t>(in.gcount()));
        }
    }
    return Sha256::Hex(h.Finish());
}

}  // namespace leaderboard
