#include "engine/audio/synth/Notes.hpp"

#include <cctype>
#include <cmath>

namespace engine::synth {

std::optional<int> NoteKey(const std::string& name) {
    if (name.size() < 2) return std::nullopt;
    static const int kSemis[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    const char letter = char(std::toupper(static_cast<unsigned char>(name[0])));
    if (letter < 'A' || letter > 'G') return std::nullopt;
    int semi = kSemis[letter - 'A'];
    std::size_t i = 1;
    if (name[i] == '#') {
        ++semi;
        ++i;
    } else if (name[i] == 'b') {
        --semi;
        ++i;
    }
    if (i >= name.size()) return std::nullopt;
    bool negative = false;
    if (name[i] == '-') {
        negative = true;
        ++i;
    }
    if (i + 1 != name.size() || !std::isdigit(static_cast<unsigned char>(name[i]))) return std::nullopt;
    const int octave = (name[i] - '0') * (negative ? -1 : 1);
    const int key = (octave + 1) * 12 + semi;
    if (key < 0 || key > 127) return std::nullopt;
    return key;
}

double KeyFrequency(double key) { return 440.0 * std::pow(2.0, (key - 69.0) / 12.0); }

}  // namespace engine::synth
