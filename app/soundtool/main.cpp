// soundtool: makes the game's clips from their definitions under
// content/sounds. The build runs it; it can also be run by hand.
//
//   soundtool effects FILE OUT      synthesise every effect of FILE
//                                   (content/sounds/effects.json) into OUT/<path>.wav
//   soundtool music SCORE OUT [--soundfont SF2]
//                                   render SCORE (content/sounds/music/<name>.json)
//                                   into OUT/Sounds/Level/<name>intro.wav and <name>loop.wav
//   soundtool list CONTENT          print the resource path of every clip defined
//                                   under CONTENT/sounds, one a line
//
// Exit status 0 on success; 1 with the error (file, effect or section, and
// field) on standard error.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/audio/WavFile.hpp"
#include "engine/audio/synth/EffectSynth.hpp"
#include "engine/audio/synth/ScoreRenderer.hpp"

namespace fs = std::filesystem;
using namespace engine;
using namespace engine::synth;

namespace {

// Reports its own failure, so callers need only return 1. Binary mode keeps the bytes as they are,
// and text is left alone when the file cannot be opened.
bool Read(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::cerr << path << ": cannot be opened\n";
        return false;
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    text = ss.str();
    return true;
}

// The result of create_directories is not looked at; a missing directory shows up as an error from
// WriteWav.
bool Write(const fs::path& file, const std::vector<std::int16_t>& samples) {
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    // Written beside and renamed, so a stopped build never leaves half a clip.
    const fs::path tmp = file.string() + ".part";
    if (auto written = WriteWav(tmp.string(), samples); !written) {
        std::cerr << written.error().ToString() << "\n";
        return false;
    }
    // The temporary file lies in the target's own directory, so the rename stays on one file
    // system and replaces an older clip in one step.
    fs::rename(tmp, file, ec);
    if (ec) {
        std::cerr << file.string() << ": " << ec.message() << "\n";
        return false;
    }
    return true;
}

// The whole file is parsed before the first clip is written, so a bad definition changes nothing
// on disk. A failed write stops the run: earlier clips stay, but the stamp is not renewed.
int Effects(const std::string& file, const fs::path& out) {
    std::string text;
    if (!Read(file, text)) return 1;
    auto parsed = ParseEffects(text, file);
    if (!parsed) {
        std::cerr << parsed.error().ToString() << "\n";
        return 1;
    }
    const std::vector<EffectDef>& defs = *parsed;
    for (const auto& d : defs)
        if (!Write(out / (d.path + ".wav"), SynthesizeEffect(d))) return 1;
    std::ofstream(out / "Sounds" / ".effects.stamp") << defs.size() << " effects\n";
    std::cout << "soundtool: " << defs.size() << " effects from " << file << "\n";
    return 0;
}

// score is assigned before its name is checked, so after a false return it may hold the rejected
// score and must not be used.
bool LoadScore(const std::string& file, Score& score) {
    std::string text;
    if (!Read(file, text)) return false;
    auto parsed = ParseScore(text, file);
    if (!parsed) {
        std::cerr << parsed.error().ToString() << "\n";
        return false;
    }
    score = std::move(parsed).value();
    // Clip names are built from score.name, so it has to match the file: cave.json must say
    // "cave". Otherwise two scores could write over each other's clips.
    if (score.name != fs::path(file).stem().string()) {
        std::cerr << file << ": field \"name\": \"" << score.name << "\" differs from the file's name\n";
        return false;
    }
    return true;
}

int Music(const std::string& file, const fs::path& out, std::string soundfont) {
    Score score;
    if (!LoadScore(file, score)) return 1;
    // The command line's soundfont wins; the default is looked up only when none was given.
    if (soundfont.empty()) soundfont = DefaultSoundfont();
    if (soundfont.empty()) {
        std::cerr << "soundtool: no soundfont (install timgm6mb-soundfont, or set GLOOMVAULT_SOUNDFONT)\n";
        return 1;
    }
    auto rendered = RenderScore(score, soundfont);
    if (!rendered) {
        std::cerr << file << ": " << rendered.error().ToString() << "\n";
        return 1;
    }
    const RenderedTheme& theme = *rendered;
    const fs::path dir = out / "Sounds" / "Level";
    // The intro is written first, and if that fails the loop is not tried. If only the loop fails,
    // the new intro stays in place.
    if (!Write(dir / (score.name + "intro.wav"), theme.intro) || !Write(dir / (score.name + "loop.wav"), theme.loop))
        return 1;
    // The samples are interleaved stereo, so half the size is the frame count: 882000 samples are
    // 441000 frames, or 10.00 s.
    std::printf("soundtool: %s: intro %.2f s, loop %.2f s\n", score.name.c_str(),
                double(theme.intro.size() / 2) / 44100, double(theme.loop.size() / 2) / 44100);
    return 0;
}

// Effects are printed before the scores are loaded, so a bad score leaves a partial list on
// standard output; the exit status tells the caller to discard it.
int List(const fs::path& content) {
    std::string text;
    const fs::path effects = content / "sounds" / "effects.json";
    if (!Read(effects.string(), text)) return 1;
    auto defs = ParseEffects(text, effects.string());
    if (!defs) {
        std::cerr << defs.error().ToString() << "\n";
        return 1;
    }
    for (const auto& d : *defs) std::cout << d.path << "\n";
    std::vector<fs::path> scores;
    std::error_code ec;
    // With the error code, a music directory that cannot be opened yields an empty range instead
    // of an exception, and only the effects are listed.
    for (const auto& e : fs::directory_iterator(content / "sounds" / "music", ec))
        if (e.path().extension() == ".json") scores.push_back(e.path());
    // Directory order is unspecified; sorting keeps the list the same from run to run.
    std::sort(scores.begin(), scores.end());
    for (const auto& s : scores) {
        Score score;
        if (!LoadScore(s.string(), score)) return 1;
        // These are the two paths Music writes, without .wav: "cave" gives Sounds/Level/caveintro
        // and Sounds/Level/caveloop.
        std::cout << "Sounds/Level/" << score.name << "intro\nSounds/Level/" << score.name << "loop\n";
    }
    return 0;
}

int Usage() {
    std::cerr << "usage: soundtool effects FILE OUT | music SCORE OUT [--soundfont SF2] | list CONTENT\n";
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> a(argv + 1, argv + argc);
    if (a.size() == 3 && a[0] == "effects") return Effects(a[1], a[2]);
    // --soundfont is accepted only after OUT and with a value; four arguments match no form and
    // end in Usage.
    if ((a.size() == 3 || (a.size() == 5 && a[3] == "--soundfont")) && a[0] == "music")
        return Music(a[1], a[2], a.size() == 5 ? a[4] : std::string());
    if (a.size() == 2 && a[0] == "list") return List(a[1]);
    return Usage();
}
