/*
 * Turns resource paths into clips by searching an ordered list of roots for a WAV file, and caches
 * what it finds in one process-wide state. Load tries the cache, then checks the path, finds the
 * file and reads its header before it creates the clip. Failures are not cached, so a missing path
 * is searched for again on each call and only its warning is held back.
 */
#include "engine/audio/ClipStore.hpp"

#include <filesystem>
#include <map>
#include <mutex>
#include <set>

#include "engine/audio/WavFile.hpp"
#include "engine/log/Log.hpp"
#include "engine/scene/Resources.hpp"

#ifndef GV_GENERATED_CONTENT_DIR
#define GV_GENERATED_CONTENT_DIR ""
#endif

namespace engine {
namespace {

// The mutex guards every other field. The helpers below do not lock, so their caller must hold it,
// and the public functions must not call each other, as std::mutex is not recursive.
struct State {
    std::mutex mutex;
    std::map<std::string, AudioClipPtr> clips;
    std::set<std::string> warned;
    std::vector<std::string> extraRoots;
    // Tells an extra list set to empty from one never set, which uses the defaults.
    bool rootsSet = false;
};

State& S() {
    static State s;
    return s;
}

std::vector<std::string> Roots(State& s) {
    // The content root is always element 0, even when empty; ExtraRoots relies on this when it
    // erases the first entry.
    std::vector<std::string> roots{Resources::Root()};
    if (!s.rootsSet) {
        if (const char* env = std::getenv("GLOOMVAULT_GENERATED_CONTENT"); env && *env) roots.emplace_back(env);
        if (*GV_GENERATED_CONTENT_DIR) roots.emplace_back(GV_GENERATED_CONTENT_DIR);
    } else {
        roots.insert(roots.end(), s.extraRoots.begin(), s.extraRoots.end());
    }
    return roots;
}

std::string FileName(const std::string& path) {
    // The test is case-sensitive: "a.wav" stays as it is, while "a" becomes "a.wav" and "a.WAV"
    // becomes "a.WAV.wav".
    const bool hasExt = path.size() > 4 && path.compare(path.size() - 4, 4, ".wav") == 0;
    return hasExt ? path : path + ".wav";
}

std::string Find(State& s, const std::string& path) {
    std::error_code ec;
    for (const auto& root : Roots(s)) {
        // An empty root would make the path relative to the working directory.
        if (root.empty()) continue;
        std::filesystem::path full = std::filesystem::path(root) / FileName(path);
        if (std::filesystem::is_regular_file(full, ec)) return full.string();
    }
    return {};
}

void WarnOnce(State& s, const std::string& path, const std::string& why) {
    if (s.warned.insert(path).second) Log::Warning("Audio: no clip \"" + path + "\": " + why);
}

}  // namespace

AudioClipPtr ClipStore::Load(const std::string& path, bool preload) {
    State& s = S();
    std::lock_guard lock(s.mutex);
    // The key is the path as given, so "a" and "a.wav" are cached apart. A hit ignores preload.
    if (auto it = s.clips.find(path); it != s.clips.end()) return it->second;
    if (path.empty() || !Resources::IsSafeName(path)) {
        WarnOnce(s, path, "not a relative resource path inside the content");
        return nullptr;
    }
    const std::string file = Find(s, path);
    if (file.empty()) {
        std::string where;
        for (const auto& r : Roots(s))
            if (!r.empty()) where += (where.empty() ? "" : ", ") + r;
        WarnOnce(s, path, "no " + FileName(path) + " under " + where);
        return nullptr;
    }
    Result<WavInfo> info = ReadWavInfo(file);
    if (!info) {
        WarnOnce(s, path, info.error().ToString());
        return nullptr;
    }
    auto clip = AudioClip::FromFile(ClipBaseName(path), file, info->MixerFrames(), preload);
    s.clips.emplace(path, clip);
    return clip;
}

bool ClipStore::Exists(const std::string& path) {
    State& s = S();
    std::lock_guard lock(s.mutex);
    // A cached path answers true without looking at the disk. Otherwise only the file's presence
    // counts, so Load can still fail on its header.
    if (s.clips.count(path)) return true;
    return !path.empty() && Resources::IsSafeName(path) && !Find(s, path).empty();
}

void ClipStore::SetExtraRoots(std::vector<std::string> roots) {
    State& s = S();
    std::lock_guard lock(s.mutex);
    s.extraRoots = std::move(roots);
    s.rootsSet = true;
    // Cached clips may come from the old roots. The warned paths stay, so a path that already
    // warned remains quiet under the new ones.
    s.clips.clear();
}

std::vector<std::string> ClipStore::ExtraRoots() {
    State& s = S();
    std::lock_guard lock(s.mutex);
    auto all = Roots(s);
    all.erase(all.begin());
    return all;
}

void ClipStore::Clear() {
    State& s = S();
    std::lock_guard lock(s.mutex);
    s.clips.clear();
    s.warned.clear();
}

}  // namespace engine
