#pragma once
// Measures of rendered clips for the synthesis tests: pitch by
// autocorrelation, band energies by Goertzel filters, and the largest step
// between neighbouring frames.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace synthtest {

/// The left channel as floats from frame `from` for `count` frames.
inline std::vector<double> Left(const std::vector<std::int16_t>& s, std::size_t from, std::size_t count) {
    std::vector<double> out;
    for (std::size_t i = from; i < from + count && i * 2 < s.size(); ++i) out.push_back(s[i * 2]);
    return out;
}

/// Fundamental frequency (Hz) by normalised autocorrelation between 40 Hz
/// and 4 kHz, refined by parabolic interpolation.
inline double Pitch(const std::vector<double>& x, double rate = 44100) {
    const int minLag = int(rate / 4000), maxLag = int(rate / 40);
    std::vector<double> r(std::size_t(maxLag) + 2, 0.0);
    const std::size_t n = x.size() - std::size_t(maxLag) - 2;
    for (int lag = minLag; lag <= maxLag + 1; ++lag) {
        double num = 0, e0 = 0, e1 = 0;
        for (std::size_t i = 0; i < n; ++i) {
            num += x[i] * x[i + std::size_t(lag)];
            e0 += x[i] * x[i];
            e1 += x[i + std::size_t(lag)] * x[i + std::size_t(lag)];
        }
        r[std::size_t(lag)] = num / std::sqrt(e0 * e1 + 1e-9);
    }
    // The first lag whose correlation is close to the best one: the period, not a multiple.
    const double best = *std::max_element(r.begin() + minLag, r.begin() + maxLag + 1);
    int lag = minLag;
    for (int l = minLag + 1; l < maxLag; ++l)
        if (r[std::size_t(l)] >= 0.9 * best && r[std::size_t(l)] >= r[std::size_t(l - 1)] &&
            r[std::size_t(l)] >= r[std::size_t(l + 1)]) {
            lag = l;
            break;
        }
    const double a = r[std::size_t(lag - 1)], b = r[std::size_t(lag)], c = r[std::size_t(lag + 1)];
    const double denom = a - 2 * b + c;
    const double shift = denom != 0 ? 0.5 * (a - c) / denom : 0;
    return rate / (lag + shift);
}

/// Energy of `x` at `freq` (Goertzel).
inline double BandEnergy(const std::vector<double>& x, double freq, double rate = 44100) {
    const double w = 2 * 3.14159265358979 * freq / rate, k = 2 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (double v : x) {
        const double s = v + k * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    return s1 * s1 + s2 * s2 - k * s1 * s2;
}

/// A clip's fingerprint: log band energies (24 bands, 60 Hz .. 12 kHz) in
/// each quarter of its length, normalised.
inline std::vector<double> Fingerprint(const std::vector<std::int16_t>& s) {
    const std::size_t frames = s.size() / 2;
    std::vector<double> f;
    for (int q = 0; q < 4; ++q) {
        auto part = Left(s, frames * std::size_t(q) / 4, std::min<std::size_t>(frames / 4, 8192));
        for (int b = 0; b < 24; ++b) f.push_back(std::log1p(BandEnergy(part, 60.0 * std::pow(200.0, b / 23.0)) / 1e6));
    }
    double norm = 0;
    for (double v : f) norm += v * v;
    norm = std::sqrt(norm) + 1e-12;
    for (double& v : f) v /= norm;
    return f;
}

inline double Cosine(const std::vector<double>& a, const std::vector<double>& b) {
    double d = 0;
    for (std::size_t i = 0; i < a.size(); ++i) d += a[i] * b[i];
    return d;
}

/// The largest step between neighbouring frames (either channel).
inline int LargestStep(const std::vector<std::int16_t>& s) {
    int m = 0;
    for (std::size_t i = 2; i < s.size(); ++i) m = std::max(m, std::abs(s[i] - s[i - 2]));
    return m;
}

inline double Rms(const std::vector<std::int16_t>& s) {
    double e = 0;
    for (auto v : s) e += double(v) * v;
    return std::sqrt(e / double(std::max<std::size_t>(s.size(), 1)));
}

}  // namespace synthtest
