#pragma once
// Sound effects synthesised from parameter definitions (content/sounds/
// effects.json). An effect is a few layers mixed together; each layer is an
// oscillator (sine, square, triangle, saw or noise) whose pitch sweeps from
// one note or frequency to another, optionally stepping through an arpeggio
// and wobbling with vibrato, shaped by an attack-decay-sustain-release
// envelope and a one-pole low-pass filter, and placed in the stereo field.
//
// A looping effect (the jetpack, the tractor ray's hum, ambiences) is made
// seamless: it is rendered a little longer than its length and the extra
// tail is cross-faded into its head, so its last frame leads into its first.
//
// The same definition always gives the same samples (noise is seeded by the
// effect's name).

#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/Result.hpp"

namespace engine::synth {

enum class Wave { Sine, Square, Triangle, Saw, Noise };

struct EffectLayer {
    Wave wave = Wave::Sine;
    double startFreq = 440.0;      ///< Hz
    double endFreq = 440.0;        ///< Hz, reached at the layer's end
    bool expSweep = true;          ///< sweep in pitch (true) or in Hz
    std::vector<double> arpeggio;  ///< semitone steps played in turn, `arpeggioStep` s each
    double arpeggioStep = 0.05;
    double duty = 0.5;        ///< square waves: share of the period that is high
    double vibratoRate = 0;   ///< Hz
    double vibratoDepth = 0;  ///< semitones
    double start = 0;         ///< s after the effect's start
    double length = -1;       ///< s; < 0: to the effect's end
    double attack = 0.005, decay = 0.05, sustain = 1.0, release = 0.05;  ///< s, s, level, s
    double volume = 1.0;
    double pan = 0;           ///< -1 left .. 1 right
    double lowpassStart = 0;  ///< Hz; 0 = no filter
    double lowpassEnd = 0;    ///< Hz at the layer's end (0: as lowpassStart)
};

struct EffectDef {
    std::string name;     ///< the clip's name
    std::string path;     ///< the resource path it is written to ("Sounds/SFX/jump")
    double length = 0.3;  ///< s
    bool loop = false;
    double gain = 0.7;  ///< the peak, as a share of full scale
    std::vector<EffectLayer> layers;
};

/// Parses an effects file: {"effects": [ {...}, ... ]}. On a bad field the
/// error names the file, the effect and the field, and nothing is returned.
Result<std::vector<EffectDef>> ParseEffects(const std::string& text, const std::string& file);

/// Interleaved stereo 16-bit samples at 44.1 kHz.
std::vector<std::int16_t> SynthesizeEffect(const EffectDef& def);

}  // namespace engine::synth
