/*
 * Checks note names, the JSON effect parser and the effect synthesizer, the last by measuring the
 * sound that comes out. ParseEffects turns text into definitions, and SynthesizeEffect turns one
 * definition into interleaved 16-bit stereo whose pitch, loudness and largest step are then
 * judged. The helper One wraps a layer in a small document, so the tests also run the parser on
 * the way to the synthesizer. The broken definitions stop at the parser and are judged by their
 * error text.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "SignalMeasures.hpp"
#include "engine/audio/synth/EffectSynth.hpp"
#include "engine/audio/synth/Notes.hpp"

using namespace engine::synth;
using namespace synthtest;

namespace {

// layerJson may hold several layers separated by commas, as it is pasted into the array as it
// stands. The "loop" field is left out when false, so the parser's default applies. A failed parse
// is recorded and gives a default EffectDef.
EffectDef One(const std::string& layerJson, double length = 0.5, bool loop = false) {
    const std::string text = std::string("{\"effects\": [{\"name\": \"t\", \"length\": ") + std::to_string(length) +
                             (loop ? ", \"loop\": true" : "") + ", \"layers\": [" + layerJson + "]}]}";
    auto defs = ParseEffects(text, "t.json");
    EXPECT_TRUE(defs) << defs.error().ToString();
    return defs && !defs->empty() ? (*defs)[0] : EffectDef{};
}

TEST(Notes, NamesMapToKeysAndEqualTemperament) {
    struct Case {
        const char* name;
        int key;
        double hz;
    };
    // A key is a semitone, a factor of 2^(1/12), counted from A4 = 69 at 440 Hz: C4 lies nine keys
    // lower, 440 * 2^(-9/12) = 261.626. C#4 and Db4 share a key, and C-1 and G9 are the two ends,
    // 0 and 127.
    const Case cases[] = {{"A4", 69, 440.0},   {"C4", 60, 261.626}, {"C#4", 61, 277.183},  {"Db4", 61, 277.183},
                          {"B3", 59, 246.942}, {"E2", 40, 82.407},  {"G9", 127, 12543.85}, {"C-1", 0, 8.176}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(NoteKey(c.name), c.key);
        EXPECT_NEAR(KeyFrequency(c.key), c.hz, c.hz * 1e-4);
    }
    // These are no letter, a letter beyond G, a missing octave, stray characters, and G#9, which
    // is well formed but would be key 128.
    for (const char* bad : {"", "H4", "A", "A#", "Ax4", "A44", "G#9"}) EXPECT_FALSE(NoteKey(bad)) << bad;
}

// In tune: every wave lands on the note asked for, and arpeggio steps on
// the intervals asked for.
TEST(EffectSynth, WavesPlayTheirNotesInTune) {
    struct Case {
        const char* layer;
        double from, len;  // where to measure, s
        double hz;
    };
    // The arpeggio's second step starts at 0.25 s, so from 0.27 s on it should sound 7 semitones
    // above A4: 440 * 2^(7/12) = 659.26. The slide has to be even in pitch: A3 to A5 passes A4
    // half way, whereas a slide even in hertz would be at 550 there.
    const Case cases[] = {
        {R"({"wave": "sine", "freq": "A4"})", 0.1, 0.2, 440.0},
        {R"({"wave": "square", "freq": "C5", "lowpass": 3000})", 0.1, 0.2, 523.25},
        {R"({"wave": "triangle", "freq": "E3"})", 0.1, 0.2, 164.81},
        {R"({"wave": "saw", "freq": "G2", "lowpass": 2000})", 0.1, 0.2, 98.0},
        {R"({"wave": "sine", "freq": 1000})", 0.1, 0.2, 1000.0},
        {R"({"wave": "sine", "freq": "A4", "arpeggio": [0, 7], "arpeggioStep": 0.25})", 0.27, 0.2, 659.26},
        {R"({"wave": "sine", "freq": "A3", "to": "A5"})", 0.24, 0.02, 440.0},  // half way up two octaves
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.layer);
        const auto s = SynthesizeEffect(One(c.layer));
        const double got = Pitch(Left(s, std::size_t(c.from * 44100), std::size_t(c.len * 44100) + 1200));
        // One percent is well below a semitone, which is about 6 percent, so a neighbouring note
        // cannot pass.
        EXPECT_NEAR(got, c.hz, c.hz * 0.01);
    }
}

TEST(EffectSynth, TheEnvelopeAndGainShapeTheClip) {
    const auto s = SynthesizeEffect(One(R"({"wave": "sine", "freq": "A4", "attack": 0.1, "release": 0.1})", 0.5));
    ASSERT_EQ(s.size(), std::size_t(0.5 * 44100) * 2);
    int peak = 0;
    for (auto v : s) peak = std::max(peak, std::abs(int(v)));
    EXPECT_NEAR(peak, 0.7 * 32767, 40) << "the default gain is the peak";
    // The first and last slices are 10 ms of a 100 ms attack or release, where a linear envelope
    // is at a tenth at most; the middle slice, at 0.25 s, lies outside both.
    const double early = Rms(std::vector<std::int16_t>(s.begin(), s.begin() + 441 * 2));
    const double middle = Rms(std::vector<std::int16_t>(s.begin() + 11025 * 2, s.begin() + 11466 * 2));
    const double late = Rms(std::vector<std::int16_t>(s.end() - 441 * 2, s.end()));
    EXPECT_LT(early, middle * 0.2) << "attack";
    EXPECT_LT(late, middle * 0.2) << "release";
}

// A looping effect's end leads into its start: no step at the wrap larger
// than the steps inside it.
TEST(EffectSynth, LoopsJoinThemselvesWithoutAStep) {
    // None of these closes by itself after one second: 61.3 Hz ends 0.3 of a cycle in, 333.3 Hz
    // and its vibrato also stop mid-cycle, and noise has no cycle at all. The synthesizer has to
    // make the join.
    const char* layers[] = {R"({"wave": "saw", "freq": 61.3, "lowpass": 500})",
                            R"({"wave": "noise", "freq": 9000, "lowpass": 1200})",
                            R"({"wave": "sine", "freq": 333.3, "vibrato": [3.3, 0.5]})"};
    for (const char* l : layers) {
        SCOPED_TRACE(l);
        const auto s = SynthesizeEffect(One(l, 1.0, true));
        const int wrap = std::max(std::abs(s[0] - s[s.size() - 2]), std::abs(s[1] - s[s.size() - 1]));
        EXPECT_LE(wrap, LargestStep(s));
        // And not cut short: the loop's end is as loud as its middle.
        const double mid = Rms(std::vector<std::int16_t>(s.begin() + s.size() / 2, s.begin() + s.size() / 2 + 4410));
        const double end = Rms(std::vector<std::int16_t>(s.end() - 4410, s.end()));
        // Fading the end to silence could also give a small step at the wrap, but it would be
        // heard as a gap on each pass; this rules it out.
        EXPECT_GT(end, mid * 0.5);
    }
}

TEST(EffectSynth, TheSameDefinitionGivesTheSameSamples) {
    // Noise is the hard part: its generator has to start from the same state on each call and
    // carry nothing over from the one before.
    const auto def = One(R"({"wave": "noise", "freq": 5000}, {"wave": "square", "freq": "C4"})");
    EXPECT_EQ(SynthesizeEffect(def), SynthesizeEffect(def));
}

TEST(EffectSynth, BrokenDefinitionsNameTheEffectAndTheField) {
    struct Case {
        std::string text;
        const char* error;
    };
    // Effects and layers are counted from 1, and an effect is named by its position only while it
    // has no name. An empty layer {} is valid, so it can fill a place without causing an error of
    // its own. The number 1e999 does not fit a double and is already refused as JSON.
    const Case cases[] = {
        {"{", "t.json: not JSON"},
        {R"({"effects": [{"name": "a", "length": 1e999, "layers": [{}]}]})", "t.json: not JSON (" },
        {R"({"sounds": []})", "t.json: expected {\"effects\": [...]}"},
        {R"({"effects": [{"length": 1, "layers": [{}]}]})", "t.json: effect 1: field \"name\": missing"},
        {R"({"effects": [{"name": "a", "layers": []}]})", "effect \"a\": field \"layers\""},
        {R"({"effects": [{"name": "a", "layers": [{"wave": "sqare"}]}]})",
         "effect \"a\": layer 1: field \"wave\": unknown wave \"sqare\""},
        {R"({"effects": [{"name": "a", "layers": [{}, {"freq": "H2"}]}]})",
         "effect \"a\": layer 2: field \"freq\": \"H2\" is not a note name"},
        {R"({"effects": [{"name": "a", "layers": [{"volume": "loud"}]}]})", "field \"volume\": expected a number"},
        {R"({"effects": [{"name": "a", "length": -1, "layers": [{}]}]})", "field \"length\": -1 is outside"},
        {R"({"effects": [{"name": "a", "layers": [{"vibrato": 3}]}]})", "field \"vibrato\": expected [rate"},
        {R"({"effects": [{"name": "a", "layers": [{"colour": 3}]}]})", "layer 1: unknown field \"colour\""},
        {R"({"effects": [{"name": "a", "layers": [{}]}, {"name": "a", "layers": [{}]}]})",
         "effect \"a\": a second effect of this name"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto defs = ParseEffects(c.text, "t.json");
        ASSERT_FALSE(defs);
        const std::string error = defs.error().ToString();
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        // rfind with position 0 can match only at the very start, so this is a test for the
        // prefix.
        EXPECT_EQ(error.rfind("t.json", 0), 0u) << "the file comes first: " << error;
    }
}

}  // namespace
