// The clips the build made from content/sounds: every clip the game names
// exists, is audible, differs from the others, and the loops and themes
// join without a step.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "SignalMeasures.hpp"
#include "engine/audio/ClipStore.hpp"
#include "engine/audio/WavFile.hpp"
#include "engine/audio/synth/EffectSynth.hpp"
#include "engine/audio/synth/ScoreRenderer.hpp"

using namespace engine;
using namespace synthtest;
namespace fs = std::filesystem;

namespace {

// Definitions are read from the source tree and finished WAV files from the build's output
// directory; the build has to define both macros.
const fs::path kContent = fs::path(GV_SOURCE_DIR) / "content";
const fs::path kGenerated = GV_GENERATED_CONTENT_DIR;

// Takes a clip path as the game writes it, without root or extension. A file that cannot be read
// is recorded as a failure and gives an empty vector; s.error() is evaluated only in that case,
// because the macro's message belongs to its failing branch.
std::vector<std::int16_t> Samples(const std::string& path) {
    auto s = ReadWav((kGenerated / (path + ".wav")).string());
    EXPECT_TRUE(s) << s.error().ToString();
    return s ? std::move(s).value() : std::vector<std::int16_t>{};
}

// Parses the effect definitions afresh on each call. A parse error fails the test and leaves an
// empty list, so loops over the result then do nothing.
std::vector<synth::EffectDef> Effects() {
    std::ifstream in(kContent / "sounds/effects.json");
    std::stringstream ss;
    ss << in.rdbuf();
    auto defs = synth::ParseEffects(ss.str(), "effects.json");
    EXPECT_TRUE(defs) << defs.error().ToString();
    return defs ? std::move(defs).value() : std::vector<synth::EffectDef>{};
}

// The order of directory_iterator is unspecified, so the names are sorted to keep failures in a
// steady order. The file menu.json gives "menu", to which callers add "intro" or "loop" to get the
// clip names.
std::vector<std::string> Themes() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(kContent / "sounds/music"))
        if (e.path().extension() == ".json") names.push_back(e.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The clips the game's code and content ask for: the player's, the game
// state's and the doors' effects, the menus', the looping effects and the
// music themes of the menu, every level, the endings and the credits.
TEST(ContentSounds, EveryClipTheGameNamesExistsAndIsAudible) {
    const char* named[] = {"Sounds/SFX/breaker",
                           "Sounds/SFX/tractorray",
                           "Sounds/SFX/dash",
                           "Sounds/SFX/jumpdestroy",
                           "Sounds/SFX/jump",
                           "Sounds/SFX/death",
                           "Sounds/SFX/deathpunch",
                           "Sounds/SFX/respawn",
                           "Sounds/SFX/dvdcollected",
                           "Sounds/SFX/gloomwarp",
                           "Sounds/SFX/groundpound",
                           "Sounds/SFX/jetpack",
                           "Sounds/SFX/awakefireball",
                           "Sounds/SFX/wakeup",
                           "Sounds/SFX/pause",
                           "Sounds/SFX/dooropening",
                           "Sounds/SFX/puppickup",
                           "Sounds/SFX/switchpress",
                           "Sounds/SFX/noteshown",
                           "Sounds/SFX/torchlit",
                           "Sounds/SFX/bubblepop",
                           "Sounds/SFX/fireballburst",
                           "Sounds/SFX/zombieawake",
                           "Sounds/SFX/zombiedie",
                           "Sounds/SFX/menumove",
                           "Sounds/SFX/menuconfirm",
                           "Sounds/SFX/menuback",
                           "Sounds/SFX/checkpoint",
                           "Sounds/Level/menuintro",
                           "Sounds/Level/menuloop",
                           "Sounds/Level/creditsintro",
                           "Sounds/Level/creditsloop",
                           "Sounds/Level/endingintro",
                           "Sounds/Level/endingloop",
                           "Sounds/Level/endingdreamintro",
                           "Sounds/Level/endingdreamloop"};
    std::vector<std::string> paths(std::begin(named), std::end(named));
    // Levels 2 to 7 add twelve paths, an intro and a loop each, such as Sounds/Level/level2intro.
    for (int level = 2; level <= 7; ++level) {
        paths.push_back("Sounds/Level/level" + std::to_string(level) + "intro");
        paths.push_back("Sounds/Level/level" + std::to_string(level) + "loop");
    }
    // The store has to know the build's directory before the first Load, since the paths are
    // relative to a root.
    ClipStore::SetExtraRoots({kGenerated.string()});
    for (const auto& p : paths) {
        SCOPED_TRACE(p);
        auto clip = ClipStore::Load(p, /*preload=*/false);
        ASSERT_TRUE(clip) << "not made by the build";
        // A clip's name is the last part of its path: Sounds/SFX/dash gives "dash".
        EXPECT_EQ(clip->name(), p.substr(p.rfind('/') + 1));
        EXPECT_GT(clip->length(), 0.05);
        // 500 is about 1.5 percent of 16-bit full scale, enough to tell a real sound from silence
        // or a nearly empty file. The samples come from the WAV file itself, not through the
        // store.
        EXPECT_GT(Rms(Samples(p)), 500) << "audible";
    }
    // Roots and loaded clips are static state of ClipStore, shared by the tests of this process,
    // so both are put back after the loop.
    ClipStore::SetExtraRoots({});
    ClipStore::Clear();
}

// Every clip path written in the game's code (the menus' clicks, the
// endings' themes, the defaults of the components' clip fields) is made by
// the build; comment lines are skipped.
TEST(ContentSounds, EveryClipTheCodeNamesIsMade) {
    // The pattern itself contains a parenthesis followed by a quote, which would end a plain raw
    // string, hence the delimiter re. It matches whole literals only: a prefix such as
    // "Sounds/Level/" that code completes at run time has no name after the slash and is passed
    // over.
    const std::regex literal(R"re("(Sounds/(SFX|Level)/[A-Za-z0-9_]+)")re");
    std::set<std::string> named;
    for (const auto& e : fs::recursive_directory_iterator(fs::path(GV_SOURCE_DIR) / "src")) {
        const auto ext = e.path().extension();
        if (ext != ".cpp" && ext != ".hpp") continue;
        std::ifstream in(e.path());
        std::string line;
        while (std::getline(in, line)) {
            const auto first = line.find_first_not_of(" \t");
            // A blank line gives npos, for which compare would throw, so that is tested first.
            // Only lines that begin with // are skipped; a path in code followed by a comment
            // still counts.
            if (first != std::string::npos && line.compare(first, 2, "//") == 0) continue;
            // The default-constructed iterator marks the end of the matches, and group 1 is the
            // path without its quotes, so one line may yield several clips.
            for (std::sregex_iterator m(line.begin(), line.end(), literal), end; m != end; ++m)
                named.insert((*m)[1].str());
        }
    }
    // If the scan found no files or the pattern matched nothing, the loop below would pass on an
    // empty set; these known paths rule that out.
    for (const char* expected : {"Sounds/SFX/menumove", "Sounds/SFX/menuconfirm", "Sounds/SFX/menuback",
                                 "Sounds/Level/endingintro", "Sounds/Level/endingdreamloop"})
        EXPECT_TRUE(named.count(expected)) << expected << " not found in the code: the scan reads nothing";
    for (const std::string& p : named)
        EXPECT_TRUE(fs::exists(kGenerated / (p + ".wav"))) << p << " is named in the code but not made by the build";
}

TEST(ContentSounds, EveryDefinitionWasMadeIntoAClip) {
    for (const auto& d : Effects()) EXPECT_TRUE(fs::exists(kGenerated / (d.path + ".wav"))) << d.path;
    for (const auto& t : Themes()) {
        EXPECT_TRUE(fs::exists(kGenerated / ("Sounds/Level/" + t + "intro.wav"))) << t;
        EXPECT_TRUE(fs::exists(kGenerated / ("Sounds/Level/" + t + "loop.wav"))) << t;
    }
    // Ten is the menu, the credits, the two endings and levels 2 to 7. The bound also catches an
    // empty list, which would let the loop above pass without checking anything.
    EXPECT_GE(Themes().size(), 10u);
}

// No two clips sound alike: their spectra over time differ.
TEST(ContentSounds, NoTwoClipsAreAlike) {
    std::vector<std::pair<std::string, std::vector<double>>> prints;
    for (const auto& d : Effects()) prints.push_back({d.path, Fingerprint(Samples(d.path))});
    for (const auto& t : Themes())
        for (const char* part : {"intro", "loop"})
            prints.push_back({t + part, Fingerprint(Samples("Sounds/Level/" + t + part))});
    // j starts after i, so each pair is compared once and no clip with itself; 40 clips make 780
    // comparisons. A higher cosine means more alike.
    for (std::size_t i = 0; i < prints.size(); ++i)
        for (std::size_t j = i + 1; j < prints.size(); ++j)
            EXPECT_LT(Cosine(prints[i].second, prints[j].second), 0.995)
                << prints[i].first << " and " << prints[j].first << " sound alike";
}

// A loop's last frame leads into its first, and a theme's intro into its
// loop, with no step larger than the clip itself takes between neighbouring
// frames.
TEST(ContentSounds, LoopsAndThemesJoinWithoutAStep) {
    // Compares the last frame of a with the first of b, channel by channel, and returns the larger
    // step. Both need at least one frame. The subtraction is done in int, so even 32767 - (-32768)
    // does not overflow.
    auto wrapStep = [](const std::vector<std::int16_t>& a, const std::vector<std::int16_t>& b) {
        return std::max(std::abs(b[0] - a[a.size() - 2]), std::abs(b[1] - a[a.size() - 1]));
    };
    for (const auto& d : Effects()) {
        if (!d.loop) continue;
        SCOPED_TRACE(d.path);
        const auto s = Samples(d.path);
        // The limit comes from the clip itself: noise takes large steps all the time while a soft
        // hum takes small ones, so one fixed number would not suit both.
        EXPECT_LE(wrapStep(s, s), LargestStep(s));
    }
    for (const auto& t : Themes()) {
        SCOPED_TRACE(t);
        const auto intro = Samples("Sounds/Level/" + t + "intro");
        const auto loop = Samples("Sounds/Level/" + t + "loop");
        EXPECT_LE(wrapStep(loop, loop), LargestStep(loop)) << "loop to itself";
        EXPECT_LE(wrapStep(intro, loop), LargestStep(loop)) << "intro to loop";
        // The loop lasts whole bars: the theme keeps its beat across the wrap.
        std::ifstream in(kContent / ("sounds/music/" + t + ".json"));
        std::stringstream ss;
        ss << in.rdbuf();
        // The score is parsed again to get the exact length its tempo and bars ask for. Halving
        // the sample count gives frames, which must agree to the frame, as a loop even slightly
        // off would drift from the beat with each pass.
        auto parsed = synth::ParseScore(ss.str(), t);
        ASSERT_TRUE(parsed) << parsed.error().ToString();
        const synth::Score& score = *parsed;
        EXPECT_EQ(loop.size() / 2, score.SectionFrames(score.loop));
        EXPECT_EQ(intro.size() / 2, score.SectionFrames(score.intro));
    }
}

}  // namespace
