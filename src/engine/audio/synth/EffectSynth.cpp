/*
 * Reads sound effect definitions from JSON and renders each one to interleaved stereo 16-bit
 * samples. ParseEffects checks fields and ranges through helpers that throw Fail, and returns
 * either the whole list or the first error with its place. SynthesizeEffect takes one definition,
 * adds up its layers in floating point, cross-fades the ends of a loop, and scales the sum to the
 * requested peak. It does not repeat the parser's range checks, so definitions built by hand must
 * keep to the same limits.
 */
#include "engine/audio/synth/EffectSynth.hpp"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <random>
#include <set>

#include "engine/audio/AudioFormat.hpp"
#include "engine/audio/synth/Notes.hpp"

namespace engine::synth {
namespace {

using nlohmann::json;
constexpr double kPi = 3.14159265358979323846;
constexpr double kLoopCrossfade = 0.08;  // s of tail folded into the head of a loop

// Thrown by the parsing helpers with only the local reason. ParseEffect adds the layer number, and
// ParseEffects adds the file and effect and turns it into an Error, so it never leaves
// ParseEffects.
struct Fail {
    std::string what;
};

/// A pitch: a note name ("A4") or a frequency in Hz.
double Pitch(const json& v, const std::string& field) {
    if (v.is_number()) {
        const double f = v.get<double>();
        // Zero must be refused, not just negatives: a pitch sweep divides by the start frequency.
        if (f <= 0 || f > 20000) throw Fail{"field \"" + field + "\": " + v.dump() + " Hz is out of range"};
        return f;
    }
    if (v.is_string()) {
        if (auto key = NoteKey(v.get<std::string>())) return KeyFrequency(*key);
        throw Fail{"field \"" + field + "\": \"" + v.get<std::string>() + "\" is not a note name (like \"A4\")"};
    }
    throw Fail{"field \"" + field + "\": expected a note name or a frequency"};
}

// A missing field gives def without a range check; a field that is present, even as null, must be
// a number within lo and hi, both included.
double Num(const json& o, const char* field, double def, double lo, double hi) {
    if (!o.contains(field)) return def;
    const json& v = o[field];
    if (!v.is_number()) throw Fail{std::string("field \"") + field + "\": expected a number, not " + v.dump()};
    const double d = v.get<double>();
    if (d < lo || d > hi)
        throw Fail{std::string("field \"") + field + "\": " + v.dump() + " is outside " + std::to_string(lo) + " .. " +
                   std::to_string(hi)};
    return d;
}

// Without this check a misspelled field would silently leave its default in place.
void CheckKeys(const json& o, const std::set<std::string>& known, const std::string& what) {
    for (auto it = o.begin(); it != o.end(); ++it)
        if (!known.count(it.key())) throw Fail{what + "unknown field \"" + it.key() + "\""};
}

EffectLayer ParseLayer(const json& o) {
    if (!o.is_object()) throw Fail{"expected an object"};
    CheckKeys(o,
              {"wave", "freq", "to", "sweep", "arpeggio", "arpeggioStep", "duty", "vibrato", "start", "length",
               "attack", "decay", "sustain", "release", "volume", "pan", "lowpass", "lowpassTo"},
              "");
    EffectLayer l;
    // If the field has the wrong type, value() throws the JSON library's own exception instead of
    // Fail. It passes by the handler that adds the layer number and is caught in ParseEffects.
    const std::string wave = o.value("wave", std::string("sine"));
    static const std::pair<const char*, Wave> kWaves[] = {{"sine", Wave::Sine},
                                                          {"square", Wave::Square},
                                                          {"triangle", Wave::Triangle},
                                                          {"saw", Wave::Saw},
                                                          {"noise", Wave::Noise}};
    bool found = false;
    for (auto& [n, w] : kWaves)
        if (wave == n) {
            l.wave = w;
            found = true;
        }
    if (!found) throw Fail{"field \"wave\": unknown wave \"" + wave + "\" (sine, square, triangle, saw, noise)"};
    // Sets both ends, so a layer without "to" holds its pitch. "to" must be read afterwards, or
    // this line would overwrite it.
    if (o.contains("freq")) l.startFreq = l.endFreq = Pitch(o["freq"], "freq");
    if (o.contains("to")) l.endFreq = Pitch(o["to"], "to");
    const std::string sweep = o.value("sweep", std::string("pitch"));
    if (sweep != "pitch" && sweep != "linear") throw Fail{"field \"sweep\": \"" + sweep + "\" (pitch or linear)"};
    l.expSweep = sweep == "pitch";
    if (o.contains("arpeggio")) {
        if (!o["arpeggio"].is_array()) throw Fail{"field \"arpeggio\": expected a list of semitone steps"};
        for (const auto& s : o["arpeggio"]) {
            if (!s.is_number()) throw Fail{"field \"arpeggio\": " + s.dump() + " is not a number of semitones"};
            l.arpeggio.push_back(s.get<double>());
        }
    }
    // The lower limit also keeps the synthesis from dividing by zero when it picks the arpeggio
    // step.
    l.arpeggioStep = Num(o, "arpeggioStep", 0.05, 0.005, 10);
    l.duty = Num(o, "duty", 0.5, 0.01, 0.99);
    if (o.contains("vibrato")) {
        const json& v = o["vibrato"];
        if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number())
            throw Fail{"field \"vibrato\": expected [rate in Hz, depth in semitones]"};
        l.vibratoRate = v[0].get<double>();
        l.vibratoDepth = v[1].get<double>();
    }
    l.start = Num(o, "start", 0, 0, 60);
    // Any negative length means that the layer lasts from its start to the end of the effect.
    l.length = Num(o, "length", -1, -1, 60);
    l.attack = Num(o, "attack", 0.005, 0, 60);
    l.decay = Num(o, "decay", 0.05, 0, 60);
    l.sustain = Num(o, "sustain", 1, 0, 1);
    l.release = Num(o, "release", 0.05, 0, 60);
    l.volume = Num(o, "volume", 1, 0, 4);
    l.pan = Num(o, "pan", 0, -1, 1);
    l.lowpassStart = Num(o, "lowpass", 0, 0, 22000);
    // Defaults to the starting cutoff, which gives a steady filter. A "lowpass" of 0 switches the
    // filter off, and then this value has no effect.
    l.lowpassEnd = Num(o, "lowpassTo", l.lowpassStart, 0, 22000);
    return l;
}

EffectDef ParseEffect(const json& o) {
    CheckKeys(o, {"name", "path", "length", "loop", "gain", "layers", "about"}, "");
    EffectDef d;
    if (!o.contains("name") || !o["name"].is_string() || o["name"].get<std::string>().empty())
        throw Fail{"field \"name\": missing"};
    d.name = o["name"].get<std::string>();
    d.path = o.value("path", "Sounds/SFX/" + d.name);
    d.length = Num(o, "length", 0.3, 0.01, 120);
    d.loop = o.value("loop", false);
    d.gain = Num(o, "gain", 0.7, 0.01, 1);
    if (!o.contains("layers") || !o["layers"].is_array() || o["layers"].empty())
        throw Fail{"field \"layers\": expected a list of at least one layer"};
    int i = 0;
    for (const auto& lj : o["layers"]) {
        ++i;
        try {
            d.layers.push_back(ParseLayer(lj));
        } catch (const Fail& f) {
            // Rethrown with the layer's position, counted from 1.
            throw Fail{"layer " + std::to_string(i) + ": " + f.what};
        }
    }
    return d;
}

// Loudness at t seconds into a layer of len seconds. With attack 0.01, decay 0.1, sustain 0.5,
// release 0.2 and len 1, t = 0.06 gives 0.75 and t = 0.9 gives 0.25. An attack or decay of zero
// never reaches its division, because its branch is then empty.
double Envelope(const EffectLayer& l, double t, double len, bool sustainToEnd) {
    if (t < 0 || t >= len) return 0;
    double e;
    if (t < l.attack) {
        e = t / l.attack;
    } else if (t < l.attack + l.decay) {
        e = 1.0 - (1.0 - l.sustain) * (t - l.attack) / l.decay;
    } else {
        e = l.sustain;
    }
    // The release multiplies the level reached so far, so it also fades correctly when a short
    // layer is still in its attack or decay. sustainToEnd skips it for looping layers, whose fade
    // would be heard at the seam.
    if (!sustainToEnd && l.release > 0 && t > len - l.release) e *= std::max(0.0, (len - t) / l.release);
    return e;
}

}  // namespace

// All or nothing: the first bad effect ends the parse, and no partial list is returned.
Result<std::vector<EffectDef>> ParseEffects(const std::string& text, const std::string& file) {
    json root;
    try {
        root = json::parse(text);
    } catch (const json::exception& e) {  // a syntax error, or a number too large for a double
        return Error{file, std::string("not JSON (") + e.what() + ")"};
    }
    if (!root.is_object() || !root.contains("effects") || !root["effects"].is_array())
        return Error{file, "expected {\"effects\": [...]}"};
    std::vector<EffectDef> defs;
    std::set<std::string> names;
    int index = 0;
    for (const auto& e : root["effects"]) {
        ++index;
        // The name is looked up cautiously, since this runs before the effect is checked; without
        // a usable name the error gives the position, counted from 1.
        const std::string label = e.is_object() && e.contains("name") && e["name"].is_string()
                                      ? "effect \"" + e["name"].get<std::string>() + "\""
                                      : "effect " + std::to_string(index);
        try {
            if (!e.is_object()) throw Fail{"expected an object"};
            defs.push_back(ParseEffect(e));
            if (!names.insert(defs.back().name).second) throw Fail{"a second effect of this name"};
        } catch (const Fail& f) {
            return Error{file + ": " + label, f.what};
        } catch (const json::exception& x) {
            return Error{file + ": " + label, x.what()};
        }
    }
    return defs;
}

std::vector<std::int16_t> SynthesizeEffect(const EffectDef& def) {
    const double rate = kAudioSampleRate;
    const std::size_t frames = std::size_t(std::llround(def.length * rate));
    // A loop renders 0.08 s more than it returns, 3528 frames at 44.1 kHz, as material for the
    // cross-fade.
    const std::size_t tail = def.loop ? std::size_t(kLoopCrossfade * rate) : 0;
    const std::size_t total = frames + tail;
    // Summed in double, so overlapping layers may go beyond full scale without clipping before the
    // final scaling.
    std::vector<double> left(total, 0.0), right(total, 0.0);
    // Noise seeded by the name (FNV-1a), the same on every machine.
    std::uint32_t seed = 2166136261u;
    for (unsigned char c : def.name) seed = (seed ^ c) * 16777619u;
    // Renaming an effect changes its noise. All layers draw from this one generator in order, so
    // adding a noise layer also changes the noise layers after it.
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> uni(-1.0, 1.0);

    for (const auto& l : def.layers) {
        const double len = l.length < 0 ? def.length - l.start : l.length;
        const std::size_t first = std::size_t(l.start * rate);
        // A loop's layers sustain through the cross-faded tail.
        const std::size_t count =
            std::min(total - std::min(first, total), std::size_t(len * rate) + (def.loop && l.length < 0 ? tail : 0));
        // Oscillator, filter and noise state start afresh for each layer. The phase is counted in
        // cycles, from 0 up to 1.
        double phase = 0, lp = 0, held = 0;
        // Equal-power panning: the squares of both gains add up to the volume squared. Centre
        // gives about 0.707 on each side, and -1 gives all left.
        const double gl = l.volume * std::sqrt(0.5 * (1 - l.pan)), gr = l.volume * std::sqrt(0.5 * (1 + l.pan));
        for (std::size_t i = 0; i < count; ++i) {
            const double t = double(i) / rate;
            // Progress through the layer for the sweeps. It stops at 1, so a loop's tail holds the
            // final pitch and cutoff.
            const double u = len > 0 ? std::min(t / len, 1.0) : 0;
            // From 200 to 800 Hz, the halfway point is 400 Hz in a pitch sweep, an octave from
            // each end, but 500 Hz in a linear one.
            double f = l.expSweep ? l.startFreq * std::pow(l.endFreq / l.startFreq, u)
                                  : l.startFreq + (l.endFreq - l.startFreq) * u;
            if (!l.arpeggio.empty()) {
                // The list repeats for as long as the layer lasts: with three steps of 0.05 s, t =
                // 0.17 is step 3, which wraps to the first.
                const std::size_t step = std::size_t(t / l.arpeggioStep) % l.arpeggio.size();
                f *= std::pow(2.0, l.arpeggio[step] / 12.0);
            }
            if (l.vibratoDepth != 0) f *= std::pow(2.0, l.vibratoDepth / 12.0 * std::sin(2 * kPi * l.vibratoRate * t));
            // Kept to detect the wrap: a phase smaller than before means a new cycle, which is
            // when noise draws its next value.
            const double prev = phase;
            // Adding up small advances, rather than multiplying time by frequency, keeps the wave
            // continuous while the pitch moves.
            phase += f / rate;
            phase -= std::floor(phase);
            double s = 0;
            switch (l.wave) {
                case Wave::Sine: s = std::sin(2 * kPi * phase); break;
                case Wave::Square: s = phase < l.duty ? 1.0 : -1.0; break;
                case Wave::Triangle: s = 1.0 - 4.0 * std::abs(phase - 0.5); break;
                case Wave::Saw: s = 2.0 * phase - 1.0; break;
                case Wave::Noise:
                    // Sample-and-hold noise at the layer's frequency: higher is hissier.
                    if (phase < prev || i == 0) held = uni(rng);
                    s = held;
                    break;
            }
            if (l.lowpassStart > 0) {
                const double cutoff = l.lowpassStart + (l.lowpassEnd - l.lowpassStart) * u;
                // One-pole low-pass: each sample moves lp this fraction of the way towards the
                // input, about 0.13 for a 1000 Hz cutoff.
                const double a = 1.0 - std::exp(-2 * kPi * cutoff / rate);
                lp += a * (s - lp);
                s = lp;
            }
            // A layer that sustains through a loop gets a longer envelope, since Envelope returns
            // 0 from len onwards and would silence the tail.
            s *= Envelope(l, t, def.loop && l.length < 0 ? len + double(tail) / rate : len, def.loop && l.length < 0);
            left[first + i] += s * gl;
            right[first + i] += s * gr;
        }
    }
    if (def.loop && tail > 0) {
        // Fold the tail into the head: at frame k of the head, the tail
        // frame k (what would follow the last frame) fades out as the head
        // fades in, so frame frames-1 leads into frame 0.
        for (std::size_t k = 0; k < tail && k < frames; ++k) {
            // The weight runs from 0 at the first frame, which is then purely tail, to 0.5 at k =
            // 1764 and almost 1 at the end. The loop also stops at frames, so an effect shorter
            // than the tail stays within its own head.
            const double w = double(k) / double(tail);
            left[k] = left[k] * w + left[frames + k] * (1 - w);
            right[k] = right[k] * w + right[frames + k] * (1 - w);
        }
    }
    double peak = 0;
    // Measured after the fold and only over the frames returned; the tail itself is dropped.
    for (std::size_t i = 0; i < frames; ++i) peak = std::max({peak, std::abs(left[i]), std::abs(right[i])});
    // The loudest sample lands at gain, about 22937 for 0.7, so layer volumes matter only relative
    // to each other. Both sides share one scale, which keeps the panning. Silence stays silent
    // instead of dividing by zero.
    const double scale = peak > 0 ? def.gain * 32767.0 / peak : 0;
    std::vector<std::int16_t> out(frames * 2);
    for (std::size_t i = 0; i < frames; ++i) {
        out[i * 2] = std::int16_t(std::lround(std::clamp(left[i] * scale, -32768.0, 32767.0)));
        out[i * 2 + 1] = std::int16_t(std::lround(std::clamp(right[i] * scale, -32768.0, 32767.0)));
    }
    return out;
}

}  // namespace engine::synth
