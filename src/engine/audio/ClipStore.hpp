#pragma once
// Clips by resource path, as content names them ("Sounds/Level/menuintro",
// "Sounds/SFX/dooropening"): the path without extension, relative to a
// sound root. The roots are searched in order: the content root first (real
// files take precedence), then the folder the build writes the synthesised
// and rendered clips to. A file is "<root>/<path>.wav" (or the path as given
// when it already ends in ".wav").
//
// A missing clip is none: Load answers null and logs one warning per path
// for the whole run, so a clip asked for every frame does not flood the log.
// Unsafe paths (absolute, "..") are refused the same way.
//
// Loaded clips are cached by path for the run. Thread-safety: all functions
// may be called from any thread (one lock); clips are then used as
// AudioClip.hpp says.

#include <string>
#include <vector>

#include "engine/audio/AudioClip.hpp"

namespace engine {

struct ClipStore {
    /// The clip at `path`, or null (warned once). `preload` false reads the
    /// header only; the samples follow at the clip's first play.
    static AudioClipPtr Load(const std::string& path, bool preload = true);
    /// True when a file for `path` exists under a root (nothing is logged).
    static bool Exists(const std::string& path);

    /// The roots searched after the content root, in order. The default is
    /// the build's generated-content folder.
    static void SetExtraRoots(std::vector<std::string> roots);
    static std::vector<std::string> ExtraRoots();

    /// Forgets the cached clips and the paths already warned about (tests).
    static void Clear();
};

}  // namespace engine
