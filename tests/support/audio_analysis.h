// Measures of rendered sound for the tests: its level, its fundamental and the shape of its
// spectrum, computed from the samples themselves.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace kelvo_test {

using Samples = std::vector<float>;

// The frequency of MIDI key `key` in equal temperament, A4 (69) at 440 Hz.
inline double note_hz(int key) { return 440.0 * std::pow(2.0, (key - 69) / 12.0); }

inline Samples part_of(const Samples& s, double from_s, double to_s, unsigned rate)
{
    size_t a = std::min(s.size(), static_cast<size_t>(from_s * rate));
    size_t b = std::min(s.size(), static_cast<size_t>(to_s * rate));
    return Samples(s.begin() + static_cast<long>(a), s.begin() + static_cast<long>(b));
}

// RMS level in dB of full scale; -200 for digital silence.
inline double rms_db(const Samples& s)
{
    double sum = 0;
    for (float x : s)
        sum += static_cast<double>(x) * x;
    double rms = s.empty() ? 0 : std::sqrt(sum / static_cast<double>(s.size()));
    return rms > 0 ? 20 * std::log10(rms) : -200;
}

inline double peak(const Samples& s)
{
    double p = 0;
    for (float x : s)
        p = std::max(p, static_cast<double>(std::fabs(x)));
    return p;
}

// The fundamental in Hz between `low` and `high`: the lag of the autocorrelation's strongest
// peak in that range, refined between its neighbours.
inline double fundamental_hz(const Samples& s, unsigned rate, double low = 50, double high = 2000)
{
    size_t min_lag = static_cast<size_t>(rate / high);
    size_t max_lag = std::min(s.size() / 2, static_cast<size_t>(rate / low));
    std::vector<double> r(max_lag + 2, 0.0);
    const size_t n = s.size() - max_lag - 1;
    for (size_t lag = min_lag; lag <= max_lag + 1 && lag < r.size(); ++lag) {
        double sum = 0;
        for (size_t i = 0; i < n; ++i)
            sum += static_cast<double>(s[i]) * s[i + lag];
        r[lag] = sum;
    }
    // The first lag whose peak comes near the strongest, so that a period's multiple is not
    // taken for it.
    double best = 0;
    for (size_t lag = min_lag + 1; lag <= max_lag; ++lag)
        best = std::max(best, r[lag]);
    for (size_t lag = min_lag + 1; lag <= max_lag; ++lag) {
        if (r[lag] < 0.9 * best || r[lag] < r[lag - 1] || r[lag] < r[lag + 1])
            continue;
        double a = r[lag - 1], b = r[lag], c = r[lag + 1];
        double shift = (a - 2 * b + c) != 0 ? 0.5 * (a - c) / (a - 2 * b + c) : 0;
        return rate / (static_cast<double>(lag) + shift);
    }
    return 0;
}

// The magnitude at `hz` (a Goertzel filter over the whole stretch).
inline double magnitude_at(const Samples& s, unsigned rate, double hz)
{
    const double w = 2 * M_PI * hz / rate;
    const double k = 2 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (float x : s) {
        double s0 = x + k * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return std::sqrt(s1 * s1 + s2 * s2 - k * s1 * s2) / static_cast<double>(s.size());
}

// The first `count` harmonics of `f0`, each as a share of their sum.
inline std::vector<double> harmonic_profile(const Samples& s, unsigned rate, double f0,
                                            int count = 12)
{
    std::vector<double> h;
    double total = 0;
    for (int k = 1; k <= count; ++k) {
        h.push_back(magnitude_at(s, rate, f0 * k));
        total += h.back();
    }
    for (double& x : h)
        x = total > 0 ? x / total : 0;
    return h;
}

inline double profile_distance(const std::vector<double>& a, const std::vector<double>& b)
{
    double d = 0;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        d += std::fabs(a[i] - b[i]);
    return d;
}

}  // namespace kelvo_test
