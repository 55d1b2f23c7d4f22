/*
 * Follows a score from its JSON text to sound. ParseScore expands written notes, chord styles,
 * drum patterns and seeded melodies into timed notes for an intro and a loop, and most tests check
 * those notes directly, which needs no soundfont. Only the tuning test goes on to RenderScore, and
 * it is skipped where no soundfont is installed. ScoreText assembles the document from its parts
 * and Parse expects it to be valid; the broken scores call ParseScore themselves because they
 * expect an error.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "SignalMeasures.hpp"
#include "engine/audio/AudioFormat.hpp"
#include "engine/audio/synth/ScoreRenderer.hpp"

using namespace engine::synth;
using namespace synthtest;

namespace {

// extra must be empty or end in a comma and a space. It follows the fixed tempo and key, so a test
// may repeat one of these fields, and it counts on the later value being the one used.
std::string ScoreText(const std::string& instruments, const std::string& intro, const std::string& loop,
                      const std::string& extra = "") {
    return R"({"name": "t", "tempo": 120, "key": "C", )" + extra + R"("instruments": )" + instruments +
           R"(, "intro": )" + intro + R"(, "loop": )" + loop + "}";
}

// A parse error is recorded with its text and an empty Score returned, so callers check the number
// of notes before they index into them.
Score Parse(const std::string& text) {
    auto s = ParseScore(text, "t.json");
    EXPECT_TRUE(s) << s.error().ToString();
    return s ? std::move(s).value() : Score{};
}

bool HaveSoundfont() { return !DefaultSoundfont().empty(); }

TEST(ScoreRenderer, NotesStylesAndDrumsExpandToTheirKeys) {
    // A number after a colon is a length in beats, and a bar has 4. In "C:2 G7:2 | F" the chords
    // start at beats 0, 2 and 4, and F, having no length, fills its bar.
    const Score s =
        Parse(ScoreText(R"({"p": {"program": 0}, "d": {"drums": true}})",
                        R"({"bars": 1, "chords": "Am", "parts": [{"instrument": "p", "style": "pad", "octave": 3}]})",
                        R"({"bars": 2, "chords": "C:2 G7:2 | F", "parts": [
            {"instrument": "p", "notes": "C4:1 r:1 E4+G4:2 | A4:0.5"},
            {"instrument": "p", "style": "bass", "octave": 2},
            {"instrument": "d", "drums": {"kick": "x...x...x...x...", "hat": "o.o.o.o.o.o.o.o."}}]})"));
    ASSERT_EQ(s.intro.parts.size(), 1u);
    std::vector<int> pad;
    // Octave 3 sets the root only: A3 is 57, and the other chord tones stack upward from it into
    // the next octave, C4 = 60 and E4 = 64.
    for (const auto& n : s.intro.parts[0].notes) pad.push_back(n.key);
    EXPECT_EQ(pad, (std::vector<int>{57, 60, 64})) << "A minor from A3";
    const auto& notes = s.loop.parts[0].notes;
    // C4 falls on beat 0, the rest takes beat 1 without leaving a note, E4+G4 become two notes at
    // beat 2, and A4 starts the second bar at beat 4. That bar is filled for half a beat only,
    // which is allowed; too many beats are an error.
    ASSERT_EQ(notes.size(), 4u);
    EXPECT_EQ(notes[0].key, 60);
    EXPECT_DOUBLE_EQ(notes[1].beat, 2.0) << "after the rest";
    EXPECT_EQ(notes[1].key, 64);
    EXPECT_EQ(notes[2].key, 67);
    EXPECT_DOUBLE_EQ(notes[2].beats, 2.0);
    EXPECT_DOUBLE_EQ(notes[3].beat, 4.0);
    // The bass plays each chord's root on its first beat.
    std::set<std::pair<double, int>> bass;
    // Collected in a set and looked up by beat and key, so the style is free to play further notes
    // between the roots.
    for (const auto& n : s.loop.parts[1].notes) bass.insert({n.beat, n.key});
    EXPECT_TRUE(bass.count({0.0, 36}));  // C2
    EXPECT_TRUE(bass.count({2.0, 43}));  // G2
    EXPECT_TRUE(bass.count({4.0, 41}));  // F2
    int kicks = 0, ghosts = 0;
    // A drum pattern describes one bar of 16 steps and repeats through the section: 4 kicks and 8
    // hats a bar become 8 and 16 over two bars. An o is a soft hit, hence the velocity below 90.
    for (const auto& n : s.loop.parts[2].notes) {
        kicks += n.key == 36;
        ghosts += n.key == 42 && n.velocity < 90;
    }
    EXPECT_EQ(kicks, 8);
    EXPECT_EQ(ghosts, 16);
    // At 120 beats a minute a beat is half a second, 22050 frames, so the section has 176400.
    EXPECT_EQ(s.SectionFrames(s.loop), 2u * 4 * 22050) << "8 beats at 120 a minute";
}

// A made-up melody stays in the key, lands on chord tones on the beats,
// answers each bar with the same contour, and closes a phrase on the root.
TEST(ScoreRenderer, MelodiesKeepToTheKeyAndTheChords) {
    for (unsigned seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE(seed);
        const Score s = Parse(ScoreText(
            R"({"lead": {"program": 73}})",
            R"({"bars": 1, "chords": "C", "parts": [{"instrument": "lead", "style": "pad"}]})",
            R"({"bars": 8, "chords": "Am | F | C | G | Dm | E | Am | Am", "parts": [{"instrument": "lead", "melody": {"seed": )" +
                std::to_string(seed) + R"(, "rhythm": "1 0.5 0.5 1 1"}}]})",
            R"("key": "Am", )"));
        const auto& notes = s.loop.parts[0].notes;
        // The rhythm adds up to 4 beats and has five notes, so each bar takes it once: 8 bars give
        // 40 notes, and bar b, counted from 0, starts at index b * 5.
        ASSERT_EQ(notes.size(), 8u * 5);
        // Pitch classes with C = 0, one row for each bar: A minor is 9, 0, 4. Comparing key % 12
        // leaves the octave free.
        const std::vector<std::vector<int>> chords = {{9, 0, 4}, {5, 9, 0},  {0, 4, 7}, {7, 11, 2},
                                                      {2, 5, 9}, {4, 8, 11}, {9, 0, 4}, {9, 0, 4}};
        const std::set<int> scale = {9, 11, 0, 2, 4, 5, 7};
        for (std::size_t i = 0; i < notes.size(); ++i) {
            const auto& n = notes[i];
            const int bar = int(n.beat / 4);
            const int pc = n.key % 12;
            const bool chordTone = std::count(chords[std::size_t(bar)].begin(), chords[std::size_t(bar)].end(), pc) > 0;
            // E major's G# is the one note outside A minor's scale it may land on.
            EXPECT_TRUE(scale.count(pc) || chordTone) << "note " << i << " key " << n.key;
            // The notes of a bar start at 0, 1, 1.5, 2 and 3, so just the third is off the beat.
            // Halves are exact in binary, which makes the comparison with 0.0 reliable. Bar index
            // 5 is the E chord, the one bar excused from this rule.
            if (std::fmod(n.beat, 1.0) == 0.0) {
                EXPECT_TRUE(chordTone || bar == 5) << "note " << i << " on a beat";
            }
        }
        EXPECT_EQ(notes[4 * 5 - 1].key % 12, 7) << "bar 4 ends on G, its chord's root";
        EXPECT_EQ(notes[8 * 5 - 1].key % 12, 9) << "bar 8 ends on A";
    }
}

TEST(ScoreRenderer, RenderedNotesAreInTune) {
    // The soundfont belongs to the machine, not to the sources, so its absence is reported as a
    // skip and not as a failure.
    if (!HaveSoundfont()) GTEST_SKIP() << "no soundfont installed (timgm6mb-soundfont)";
    struct Case {
        int program;
        const char* note;
        double hz;
    };
    const Case cases[] = {{73, "A4", 440.0}, {0, "C5", 523.25}, {48, "E4", 329.63}, {32, "A2", 110.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.program) + " " + c.note);
        // The note fills the one-bar intro, 2 s at the default tempo of ScoreText. A score needs a
        // loop as well, so that holds just a rest, and reverb is off to leave the bare note to
        // measure.
        const Score s = Parse(
            ScoreText(R"({"i": {"program": )" + std::to_string(c.program) + R"(, "reverb": 0}})",
                      R"({"bars": 1, "parts": [{"instrument": "i", "notes": ")" + std::string(c.note) + R"(:4"}]})",
                      R"({"bars": 1, "parts": [{"instrument": "i", "notes": "r:4"}]})"));
        auto rendered = RenderScore(s, DefaultSoundfont());
        ASSERT_TRUE(rendered) << rendered.error().ToString();
        const RenderedTheme& t = *rendered;
        // The intro has to be exactly as long as its bars; a tail added for the fading note would
        // delay the loop.
        ASSERT_EQ(t.intro.size(), std::size_t(s.SectionFrames(s.intro)) * 2);
        // Measuring starts half a second in, past the attack. The 8192 frames hold about 20
        // periods of the lowest note, 110 Hz.
        const double got = Pitch(Left(t.intro, 22050, 8192));
        EXPECT_NEAR(got, c.hz, c.hz * 0.01);
    }
}

TEST(ScoreRenderer, BrokenScoresNameTheSectionThePartAndTheToken) {
    // Valid pieces to build from, so that the part written out in a case is the one that causes
    // the error.
    const std::string ins = R"({"p": {"program": 0}})";
    const std::string ok = R"({"bars": 1, "parts": [{"instrument": "p", "notes": "C4:4"}]})";
    struct Case {
        std::string text;
        const char* error;
    };
    // Lengths are checked against the bars: "C4:4 D4:1" makes 5 beats in a bar of 4, a single C
    // covers 4 of the 8 beats in two bars, and a kick pattern of 4 steps does not stretch to 16.
    // The tempo case relies on its second "tempo" field replacing the fixed 120.
    const Case cases[] = {
        {ScoreText(ins, ok, R"({"bars": 1, "parts": [{"instrument": "p", "notes": "C4:4 D4:1"}]})"),
         "section \"loop\": part 1: notes: they last 5"},
        {ScoreText(ins, R"({"bars": 1, "parts": [{"instrument": "p", "notes": "Q4:4"}]})", ok),
         "section \"intro\": part 1: \"Q4:4\": \"Q4\" is not a note name"},
        {ScoreText(ins, ok, R"({"bars": 1, "parts": [{"instrument": "x", "notes": "C4:4"}]})"),
         "part 1: field \"instrument\": \"x\" is not among"},
        {ScoreText(ins, ok, R"({"bars": 2, "chords": "C", "parts": [{"instrument": "p", "style": "pad"}]})"),
         "chords: they last 4"},
        {ScoreText(ins, ok, R"({"bars": 1, "chords": "Cwhat", "parts": []})"), "unknown chord quality \"what\""},
        {ScoreText(ins, ok, R"({"bars": 1, "chords": "C", "parts": [{"instrument": "p", "style": "polka"}]})"),
         "unknown style \"polka\""},
        {ScoreText(ins, ok, R"({"bars": 1, "parts": [{"instrument": "p", "style": "pad"}]})"),
         "a style or a melody needs the section's chords"},
        {ScoreText(R"({"d": {"drums": true}})",
                   R"({"bars": 1, "parts": [{"instrument": "d", "drums": {"kick": "x..."}}]})", ok),
         "\"kick\" has 4 steps, a bar 16"},
        {ScoreText(ins, ok, R"({"bars": 0, "parts": []})"), "section \"loop\": field \"bars\""},
        {ScoreText(ins, ok, ok, R"("tempo": 5, )"), "field \"tempo\""},
        {R"({"name": "t", "instruments": {}, "intro": {"bars": 1, "parts": []}})", "section \"loop\": missing"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        auto s = ParseScore(c.text, "t.json");
        ASSERT_FALSE(s);
        const std::string error = s.error().ToString();
        // The message has to open with the file name given to ParseScore; the text of the case may
        // then stand anywhere after it.
        EXPECT_EQ(error.rfind("t.json: ", 0), 0u) << error;
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

}  // namespace
