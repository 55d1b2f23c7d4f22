#pragma once
// Music themes written as scores (content/sounds/music/<name>.json) and
// rendered with FluidSynth through a General MIDI soundfont (Debian's
// TimGM6mb) into an intro clip and a loop clip ("<name>intro", "<name>loop").
//
// A score names its instruments (General MIDI programs, or the drum kit)
// and has two sections, "intro" and "loop", each a number of bars with a
// chord per bar (or per beat count) and parts: explicit notes, an
// accompaniment style over the chords (pad, arp, bass, pulse, strum), a
// melody made from the chords by a seeded motif, or a drum pattern.
//
// Seams: the intro and three passes of the loop are rendered as one
// performance; the intro clip is its first part and the loop clip the
// second pass, so the loop begins with the ringing of its own end. Its
// first 46 ms fade in from the third pass and the intro's last 46 ms fade
// out into the second pass's end: the loop's first frame is then the very
// frame that follows both its own last frame and the intro's last frame,
// and with the mixer's sample-exact seam the player hears one piece.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/base/Result.hpp"

namespace engine::synth {

struct ScoreNote {
    double beat;   ///< start, in beats from the section's start
    double beats;  ///< length in beats
    int key;       ///< MIDI key
    int velocity;  ///< 1..127
};

struct ScorePart {
    std::string instrument;
    std::vector<ScoreNote> notes;  ///< expanded from the part's notes, style or melody
};

struct ScoreSection {
    int bars = 0;
    std::vector<ScorePart> parts;
};

struct ScoreInstrument {
    int channel = 0;
    int program = 0;
    bool drums = false;
    int volume = 100;  ///< CC 7
    int pan = 64;      ///< CC 10
    int reverb = 40;   ///< CC 91
};

struct Score {
    std::string name;
    double tempo = 100;  ///< beats per minute
    int beatsPerBar = 4;
    double gain = 0.8;  ///< peak of the rendered theme, share of full scale
    std::map<std::string, ScoreInstrument> instruments;
    ScoreSection intro, loop;

    /// Frames of a section at this tempo.
    std::uint64_t SectionFrames(const ScoreSection& s) const;
};

/// Parses a score; errors name the file, the section, the part and the
/// token or field that is wrong.
Result<Score> ParseScore(const std::string& text, const std::string& file);

struct RenderedTheme {
    std::vector<std::int16_t> intro;  ///< interleaved stereo, 44.1 kHz
    std::vector<std::int16_t> loop;
};

/// Renders with the soundfont at `soundfontPath`. False with the reason
/// when FluidSynth or the soundfont cannot be used.
Result<RenderedTheme> RenderScore(const Score& score, const std::string& soundfontPath);

/// The soundfont the build uses: $GLOOMVAULT_SOUNDFONT, else Debian's
/// TimGM6mb. Empty when neither exists.
std::string DefaultSoundfont();

}  // namespace engine::synth
