#include "engine/audio/synth/ScoreRenderer.hpp"

#include <fluidsynth.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <random>
#include <set>
#include <sstream>

#include "engine/audio/AudioFormat.hpp"
#include "engine/audio/synth/Notes.hpp"

namespace engine::synth {
namespace {

using nlohmann::json;

struct Fail {
    std::string what;
};

constexpr std::uint64_t kSeamFrames = 2048;  // 46 ms of cross-fade at each seam

std::vector<std::string> Tokens(const std::string& s) {
    std::vector<std::string> out;
    std::istringstream in(s);
    std::string t;
    while (in >> t)
        if (t != "|") out.push_back(t);
    return out;
}

double Beats(const std::string& token, const std::string& text) {
    char* end = nullptr;
    const double d = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0' || !(d > 0) || d > 64)
        throw Fail{"\"" + token + "\": bad length \"" + text + "\""};
    return d;
}

struct Chord {
    int root;  // pitch class 0..11
    std::vector<int> intervals;
    double beat, beats;
};

Chord ParseChord(const std::string& token) {
    static const std::pair<const char*, std::vector<int>> kQualities[] = {
        {"", {0, 4, 7}},         {"m", {0, 3, 7}},        {"7", {0, 4, 7, 10}},      {"m7", {0, 3, 7, 10}},
        {"maj7", {0, 4, 7, 11}}, {"sus2", {0, 2, 7}},     {"sus4", {0, 5, 7}},       {"dim", {0, 3, 6}},
        {"aug", {0, 4, 8}},      {"add9", {0, 4, 7, 14}}, {"m9", {0, 3, 7, 10, 14}}, {"6", {0, 4, 7, 9}},
        {"m6", {0, 3, 7, 9}}};
    const std::string name = token.substr(0, token.find(':'));
    if (name.empty()) throw Fail{"\"" + token + "\": no chord"};
    std::size_t i = 1;
    if (i < name.size() && (name[i] == '#' || name[i] == 'b')) ++i;
    auto key = NoteKey(name.substr(0, i) + "4");
    if (!key) throw Fail{"\"" + token + "\": unknown chord root"};
    const std::string quality = name.substr(i);
    for (const auto& [q, iv] : kQualities)
        if (quality == q) return Chord{*key % 12, iv, 0, 0};
    throw Fail{"\"" + token + "\": unknown chord quality \"" + quality + "\""};
}

std::vector<Chord> ParseChords(const std::string& text, double sectionBeats, int beatsPerBar) {
    std::vector<Chord> chords;
    double at = 0;
    for (const auto& t : Tokens(text)) {
        Chord c = ParseChord(t);
        const auto colon = t.find(':');
        c.beat = at;
        c.beats = colon == std::string::npos ? beatsPerBar : Beats(t, t.substr(colon + 1));
        at += c.beats;
        chords.push_back(c);
    }
    if (std::abs(at - sectionBeats) > 1e-6)
        throw Fail{"chords: they last " + std::to_string(at) + " beats, the section " + std::to_string(sectionBeats)};
    return chords;
}

/// Chord tone `index` (0 = root) counted upwards from `baseKey`'s octave.
int ChordTone(const Chord& c, int octave, int index) {
    const int n = int(c.intervals.size());
    const int oct = index >= 0 ? index / n : -((-index + n - 1) / n);
    const int k = index - oct * n;
    return (octave + 1) * 12 + c.root + c.intervals[std::size_t(k)] + 12 * oct;
}

std::vector<int> Scale(const std::string& key, int& tonic) {
    const bool minor = key.size() > 1 && key.back() == 'm';
    auto k = NoteKey(key.substr(0, minor ? key.size() - 1 : key.size()) + "4");
    if (!k) throw Fail{"field \"key\": \"" + key + "\" is not a key (like \"C\" or \"Am\")"};
    tonic = *k % 12;
    if (minor) return {0, 2, 3, 5, 7, 8, 10};
    return {0, 2, 4, 5, 7, 9, 11};
}

void ExplicitNotes(const std::string& text, double sectionBeats, int velocity, std::vector<ScoreNote>& out) {
    double at = 0;
    for (const auto& t : Tokens(text)) {
        const auto colon = t.find(':');
        if (colon == std::string::npos) throw Fail{"\"" + t + "\": a note is NAME:BEATS"};
        const std::string pitch = t.substr(0, colon);
        const double beats = Beats(t, t.substr(colon + 1));
        if (pitch != "r") {
            std::size_t from = 0;
            while (from <= pitch.size()) {
                const auto plus = pitch.find('+', from);
                const std::string one = pitch.substr(from, plus == std::string::npos ? std::string::npos : plus - from);
                auto key = NoteKey(one);
                if (!key) throw Fail{"\"" + t + "\": \"" + one + "\" is not a note name"};
                out.push_back(ScoreNote{at, beats, *key, velocity});
                if (plus == std::string::npos) break;
                from = plus + 1;
            }
        }
        at += beats;
    }
    if (at > sectionBeats + 1e-6)
        throw Fail{"notes: they last " + std::to_string(at) + " beats, longer than the section's " +
                   std::to_string(sectionBeats)};
}

void Accompany(const std::string& style, const std::vector<Chord>& chords, int octave, int velocity,
               std::vector<ScoreNote>& out) {
    for (const auto& c : chords) {
        const double end = c.beat + c.beats;
        if (style == "pad") {
            for (std::size_t i = 0; i < c.intervals.size() && i < 4; ++i)
                out.push_back({c.beat, c.beats, ChordTone(c, octave, int(i)), velocity});
        } else if (style == "arp") {
            static const int kOrder[] = {0, 1, 2, 3, 4, 3, 2, 1};
            int i = 0;
            for (double b = c.beat; b < end - 1e-9; b += 0.5, ++i)
                out.push_back({b, 0.5, ChordTone(c, octave, kOrder[i % 8]), velocity - (i % 2 ? 12 : 0)});
        } else if (style == "bass") {
            const int root = ChordTone(c, octave, 0);
            const int fifth = root + 7;
            for (double bar = c.beat; bar < end - 1e-9; bar += 4) {
                const double len = std::min(4.0, end - bar);
                out.push_back({bar, std::min(1.5, len), root, velocity});
                if (len > 2.4) out.push_back({bar + 1.5, 0.5, fifth, velocity - 15});
                if (len > 3) out.push_back({bar + 2, 1, root, velocity - 5});
                if (len >= 4) out.push_back({bar + 3, 1, fifth + 5 == root + 12 ? root + 12 : fifth, velocity - 10});
            }
        } else if (style == "pulse") {
            const int root = ChordTone(c, octave, 0);
            int i = 0;
            for (double b = c.beat; b < end - 1e-9; b += 0.5, ++i)
                out.push_back({b, 0.45, root, velocity - (i % 2 ? 15 : 0)});
        } else if (style == "strum") {
            for (double b = c.beat; b < end - 1e-9; b += 1)
                for (std::size_t i = 0; i < c.intervals.size() && i < 4; ++i)
                    out.push_back({b + 0.02 * double(i), 0.85, ChordTone(c, octave, int(i)), velocity});
        } else {
            throw Fail{"field \"style\": unknown style \"" + style + "\" (pad, arp, bass, pulse, strum)"};
        }
    }
}

/// A melody over the chords: a rhythm motif per bar; pitches from the
/// scale, chord tones on the beats, moving mostly by step. Every second bar
/// answers the bar before it with the same contour over its own chord, and
/// every fourth bar ends on the chord's root, so phrases repeat and close
/// as a tune does.
void Melody(const json& m, const std::vector<Chord>& chords, int bars, int beatsPerBar, const std::string& key,
            int velocity, std::vector<ScoreNote>& out) {
    int tonic = 0;
    const std::vector<int> scale = Scale(key, tonic);
    const int octave = m.value("octave", 5);
    const unsigned seed = m.value("seed", 1u);
    std::vector<double> rhythm;
    for (const auto& t : Tokens(m.value("rhythm", std::string("1 1 1 1")))) {
        char* end = nullptr;
        const double d = std::strtod(t.c_str(), &end);
        if (*end != '\0' || d == 0) throw Fail{"melody rhythm: bad length \"" + t + "\""};
        rhythm.push_back(d);
    }
    double motif = 0;
    for (double d : rhythm) motif += std::abs(d);
    if (std::abs(motif - beatsPerBar) > 1e-6)
        throw Fail{"melody rhythm: lasts " + std::to_string(motif) + " beats, a bar " + std::to_string(beatsPerBar)};

    std::vector<int> pitches;  // every playable scale pitch in the range
    const int centre = (octave + 1) * 12 + tonic;
    for (int k = centre - 8; k <= centre + 14; ++k)
        if (std::find(scale.begin(), scale.end(), ((k - tonic) % 12 + 12) % 12) != scale.end()) pitches.push_back(k);
    auto chordAt = [&](double beat) -> const Chord& {
        for (const auto& c : chords)
            if (beat >= c.beat - 1e-9 && beat < c.beat + c.beats - 1e-9) return c;
        return chords.back();
    };
    auto isChordTone = [](const Chord& c, int k) {
        for (int iv : c.intervals)
            if (((k % 12) - (c.root + iv) % 12 + 12) % 12 == 0) return true;
        return false;
    };
    auto index = [&](int k) {
        return int(std::min_element(pitches.begin(), pitches.end(),
                                    [&](int a, int b) { return std::abs(a - k) < std::abs(b - k); }) -
                   pitches.begin());
    };
    std::mt19937 rng(seed);
    std::vector<int> contour;  // the steps of the bar being answered
    int cur = index(centre + 4);
    for (int bar = 0; bar < bars; ++bar) {
        const bool answer = bar % 2 == 1 && !contour.empty();
        std::vector<int> steps;
        double at = bar * double(beatsPerBar);
        int ni = 0;
        for (std::size_t r = 0; r < rhythm.size(); ++r) {
            const double len = std::abs(rhythm[r]);
            if (rhythm[r] < 0) {
                at += len;
                continue;
            }
            const Chord& c = chordAt(at);
            int step;
            if (answer && ni < int(contour.size())) {
                step = contour[std::size_t(ni)];
            } else {
                static const int kSteps[] = {-2, -1, -1, 0, 1, 1, 2, 3, -3};
                step = kSteps[rng() % 9];
                // Lean back towards the middle of the range.
                if (cur > int(pitches.size()) * 3 / 4) step = -std::abs(step);
                if (cur < int(pitches.size()) / 4) step = std::abs(step);
            }
            steps.push_back(step);
            int next = std::clamp(cur + step, 0, int(pitches.size()) - 1);
            const bool strong = std::abs(std::fmod(at, 1.0)) < 1e-9;
            const bool lastOfPhrase = bar % 4 == 3 && r + 1 == rhythm.size();
            if (lastOfPhrase) {
                next = index(ChordTone(c, octave, 0));
            } else if (strong && !isChordTone(c, pitches[std::size_t(next)])) {
                // Land on the nearest chord tone.
                for (int d = 1; d < 4; ++d) {
                    if (next + d < int(pitches.size()) && isChordTone(c, pitches[std::size_t(next + d)])) {
                        next += d;
                        break;
                    }
                    if (next - d >= 0 && isChordTone(c, pitches[std::size_t(next - d)])) {
                        next -= d;
                        break;
                    }
                }
            }
            cur = next;
            out.push_back({at, len * 0.95, pitches[std::size_t(cur)], velocity - (strong ? 0 : 10)});
            at += len;
            ++ni;
        }
        if (!answer) contour = steps;
    }
}

void Drums(const json& pattern, int bars, int beatsPerBar, int velocity, bool crash, std::vector<ScoreNote>& out) {
    static const std::pair<const char*, int> kKit[] = {
        {"kick", 36}, {"snare", 38}, {"rim", 37}, {"clap", 39},  {"hat", 42},    {"openhat", 46},
        {"ride", 51}, {"crash", 49}, {"tom", 45}, {"hitom", 50}, {"shaker", 70}, {"tambourine", 54}};
    const int steps = beatsPerBar * 4;
    for (auto it = pattern.begin(); it != pattern.end(); ++it) {
        int key = -1;
        for (const auto& [n, k] : kKit)
            if (it.key() == n) key = k;
        if (key < 0) throw Fail{"drums: unknown drum \"" + it.key() + "\""};
        if (!it.value().is_string()) throw Fail{"drums: \"" + it.key() + "\" expects a step string"};
        std::string p = it.value().get<std::string>();
        p.erase(std::remove(p.begin(), p.end(), ' '), p.end());
        if (int(p.size()) != steps)
            throw Fail{"drums: \"" + it.key() + "\" has " + std::to_string(p.size()) + " steps, a bar " +
                       std::to_string(steps)};
        for (int bar = 0; bar < bars; ++bar)
            for (int s = 0; s < steps; ++s) {
                const char ch = p[std::size_t(s)];
                if (ch == '.') continue;
                if (ch != 'x' && ch != 'o')
                    throw Fail{"drums: \"" + it.key() + "\": step '" + std::string(1, ch) + "' (x, o or .)"};
                out.push_back(
                    {bar * double(beatsPerBar) + s * 0.25, 0.25, key, ch == 'x' ? velocity : velocity * 3 / 5});
            }
    }
    if (crash) out.push_back({0, 1, 49, velocity});
}

ScoreSection ParseSection(const json& s, const Score& score, const std::string& key) {
    ScoreSection sec;
    if (!s.is_object()) throw Fail{"expected an object"};
    sec.bars = s.value("bars", 0);
    if (sec.bars < 1 || sec.bars > 256) throw Fail{"field \"bars\": expected 1 .. 256"};
    const double beats = sec.bars * double(score.beatsPerBar);
    std::vector<Chord> chords;
    if (s.contains("chords")) chords = ParseChords(s["chords"].get<std::string>(), beats, score.beatsPerBar);
    if (!s.contains("parts") || !s["parts"].is_array()) throw Fail{"field \"parts\": expected a list"};
    int pi = 0;
    for (const auto& p : s["parts"]) {
        ++pi;
        try {
            ScorePart part;
            part.instrument = p.value("instrument", std::string());
            if (!score.instruments.count(part.instrument))
                throw Fail{"field \"instrument\": \"" + part.instrument + "\" is not among the score's instruments"};
            const int vel = p.value("velocity", 90);
            if (p.contains("notes")) {
                ExplicitNotes(p["notes"].get<std::string>(), beats, vel, part.notes);
            } else if (p.contains("style") || p.contains("melody")) {
                if (chords.empty()) throw Fail{"a style or a melody needs the section's chords"};
                if (p.contains("style"))
                    Accompany(p["style"].get<std::string>(), chords, p.value("octave", 3), vel, part.notes);
                else
                    Melody(p["melody"], chords, sec.bars, score.beatsPerBar, key, vel, part.notes);
            } else if (p.contains("drums")) {
                Drums(p["drums"], sec.bars, score.beatsPerBar, vel, p.value("crash", false), part.notes);
            } else {
                throw Fail{"expected \"notes\", \"style\", \"melody\" or \"drums\""};
            }
            sec.parts.push_back(std::move(part));
        } catch (const Fail& f) {
            throw Fail{"part " + std::to_string(pi) + ": " + f.what};
        }
    }
    return sec;
}

}  // namespace

std::uint64_t Score::SectionFrames(const ScoreSection& s) const {
    return std::uint64_t(std::llround(s.bars * double(beatsPerBar) * 60.0 / tempo * kAudioSampleRate));
}

Result<Score> ParseScore(const std::string& text, const std::string& file) {
    Score score;
    std::string where;
    try {
        const json root = json::parse(text);
        score.name = root.value("name", std::string());
        if (score.name.empty()) throw Fail{"field \"name\": missing"};
        score.tempo = root.value("tempo", 100.0);
        if (score.tempo < 30 || score.tempo > 300) throw Fail{"field \"tempo\": expected 30 .. 300 beats a minute"};
        score.beatsPerBar = root.value("beatsPerBar", 4);
        if (score.beatsPerBar < 2 || score.beatsPerBar > 7) throw Fail{"field \"beatsPerBar\": expected 2 .. 7"};
        score.gain = root.value("gain", 0.8);
        const std::string key = root.value("key", std::string("C"));
        int channel = 0;
        if (!root.contains("instruments") || !root["instruments"].is_object())
            throw Fail{"field \"instruments\": expected an object"};
        for (auto it = root["instruments"].begin(); it != root["instruments"].end(); ++it) {
            ScoreInstrument ins;
            const json& j = it.value();
            ins.drums = j.value("drums", false);
            if (ins.drums) {
                ins.channel = 9;
            } else {
                if (channel == 9) ++channel;
                if (channel > 15) throw Fail{"instruments: more than 15"};
                ins.channel = channel++;
                ins.program = j.value("program", 0);
                if (ins.program < 0 || ins.program > 127)
                    throw Fail{"instrument \"" + it.key() + "\": program " + std::to_string(ins.program) +
                               " (0 .. 127)"};
            }
            ins.volume = std::clamp(j.value("volume", 100), 0, 127);
            ins.pan = std::clamp(j.value("pan", 64), 0, 127);
            ins.reverb = std::clamp(j.value("reverb", 40), 0, 127);
            score.instruments[it.key()] = ins;
        }
        for (const char* name : {"intro", "loop"}) {
            where = std::string("section \"") + name + "\"";
            if (!root.contains(name)) throw Fail{"missing"};
            (std::string(name) == "intro" ? score.intro : score.loop) = ParseSection(root[name], score, key);
        }
    } catch (const Fail& f) {
        return Error{where.empty() ? file : file + ": " + where, f.what};

    } catch (const json::exception& e) {
        return Error{where.empty() ? file : file + ": " + where, e.what()};
    }

    return score;
}

std::string DefaultSoundfont() {
    if (const char* env = std::getenv("GLOOMVAULT_SOUNDFONT"); env && *env && std::filesystem::exists(env)) return env;
    const char* kDebian = "/usr/share/sounds/sf2/TimGM6mb.sf2";
    return std::filesystem::exists(kDebian) ? kDebian : std::string();
}

Result<RenderedTheme> RenderScore(const Score& score, const std::string& soundfontPath) {
    RenderedTheme out;
    fluid_settings_t* settings = new_fluid_settings();
    fluid_settings_setnum(settings, "synth.sample-rate", kAudioSampleRate);
    fluid_settings_setnum(settings, "synth.gain", 0.4);
    fluid_settings_setint(settings, "synth.reverb.active", 1);
    fluid_settings_setint(settings, "synth.chorus.active", 1);
    fluid_settings_setint(settings, "synth.cpu-cores", 1);
    fluid_synth_t* synth = new_fluid_synth(settings);
    auto cleanup = [&] {
        if (synth) delete_fluid_synth(synth);
        delete_fluid_settings(settings);
    };
    if (!synth || fluid_synth_sfload(synth, soundfontPath.c_str(), 1) == FLUID_FAILED) {
        cleanup();
        return Error{soundfontPath, "FluidSynth cannot load this soundfont"};
    }
    for (const auto& [name, ins] : score.instruments) {
        if (!ins.drums) fluid_synth_program_change(synth, ins.channel, ins.program);
        fluid_synth_cc(synth, ins.channel, 7, ins.volume);
        fluid_synth_cc(synth, ins.channel, 10, ins.pan);
        fluid_synth_cc(synth, ins.channel, 91, ins.reverb);
    }
    struct Event {
        std::uint64_t frame;
        bool on;
        int channel, key, velocity;
    };
    std::vector<Event> events;
    const double framesPerBeat = 60.0 / score.tempo * kAudioSampleRate;
    const std::uint64_t introFrames = score.SectionFrames(score.intro);
    const std::uint64_t loopFrames = score.SectionFrames(score.loop);
    auto add = [&](const ScoreSection& s, std::uint64_t offset) {
        for (const auto& part : s.parts) {
            const int ch = score.instruments.at(part.instrument).channel;
            for (const auto& n : part.notes) {
                const auto on = offset + std::uint64_t(std::llround(n.beat * framesPerBeat));
                const auto off = offset + std::uint64_t(std::llround((n.beat + n.beats) * framesPerBeat)) - 1;
                events.push_back({on, true, ch, n.key, std::clamp(n.velocity, 1, 127)});
                events.push_back({std::max(off, on + 1), false, ch, n.key, 0});
            }
        }
    };
    add(score.intro, 0);
    add(score.loop, introFrames);
    add(score.loop, introFrames + loopFrames);
    add(score.loop, introFrames + 2 * loopFrames);  // only its first kSeamFrames are used
    // Offs before ons at the same frame, so a repeated note restarts.
    std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
        return a.frame != b.frame ? a.frame < b.frame : (!a.on && b.on);
    });
    const std::uint64_t seam = std::min<std::uint64_t>({kSeamFrames, introFrames, loopFrames});
    const std::uint64_t total = introFrames + 2 * loopFrames + seam;
    std::vector<float> left(std::size_t(total), 0.f), right(std::size_t(total), 0.f);
    std::uint64_t at = 0;
    auto write = [&](std::uint64_t until) {
        while (at < until) {
            const int n = int(std::min<std::uint64_t>(until - at, 4096));
            fluid_synth_write_float(synth, n, left.data() + at, 0, 1, right.data() + at, 0, 1);
            at += std::uint64_t(n);
        }
    };
    for (const auto& e : events) {
        write(std::min(e.frame, total));
        if (at >= total) break;
        if (e.on)
            fluid_synth_noteon(synth, e.channel, e.key, e.velocity);
        else
            fluid_synth_noteoff(synth, e.channel, e.key);
    }
    write(total);
    cleanup();

    float peak = 0;
    for (std::size_t i = 0; i < left.size(); ++i) peak = std::max({peak, std::abs(left[i]), std::abs(right[i])});
    if (peak <= 0) return Error{score.name, "the rendered theme is silent"};
    const float scale = float(score.gain * 32767.0 / peak);
    auto take = [&](std::uint64_t from, std::uint64_t frames, std::vector<std::int16_t>& dst) {
        dst.resize(std::size_t(frames) * 2);
        for (std::uint64_t i = 0; i < frames; ++i) {
            dst[std::size_t(i) * 2] = std::int16_t(std::lrintf(left[std::size_t(from + i)] * scale));
            dst[std::size_t(i) * 2 + 1] = std::int16_t(std::lrintf(right[std::size_t(from + i)] * scale));
        }
    };
    // The seams. A sustained note's waveform is not the same sample for
    // sample in two passes of the loop (the synth's oscillators and
    // modulators run on), so splicing passes would click. Instead:
    //  - the loop's head fades from the third pass into the second, so its
    //    first frame is the one that follows its last in the performance;
    //  - the intro's tail fades from its own ending into the second pass's
    //    ending, so its last frame is the one that precedes the loop's first.
    const std::uint64_t second = introFrames + loopFrames, third = introFrames + 2 * loopFrames;
    for (std::uint64_t k = 0; k < seam; ++k) {
        const float w = float(k) / float(seam);  // 0 at the seam
        left[second + k] = left[second + k] * w + left[third + k] * (1 - w);
        right[second + k] = right[second + k] * w + right[third + k] * (1 - w);
        const std::uint64_t ik = introFrames - seam + k, lk = third - seam + k;
        const float v = float(k + 1) / float(seam);  // 1 at the seam
        left[ik] = left[ik] * (1 - v) + left[lk] * v;
        right[ik] = right[ik] * (1 - v) + right[lk] * v;
    }
    take(0, introFrames, out.intro);
    take(second, loopFrames, out.loop);
    return out;
}

}  // namespace engine::synth
