#pragma once
// Note names as scores and effect definitions write them: a letter A-G, an
// optional '#' or 'b', and an octave (scientific pitch: "A4" is 440 Hz,
// "C4" middle C, MIDI key 60).

#include <optional>
#include <string>

namespace engine::synth {

/// MIDI key of a note name, or none when it is not one.
std::optional<int> NoteKey(const std::string& name);
/// Frequency in Hz of a MIDI key (equal temperament, A4 = 440 Hz).
double KeyFrequency(double key);

}  // namespace engine::synth
