// The small synthesis kit the built-in sounds are made with: noise, tones,
// filters, resonators, a voice model and a room. Everything is mono float
// at one rate, and every random choice comes from an explicit Rng, so a
// clip is the same on every build.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <vector>

namespace quarrow::synth {

inline constexpr int kRate = 32000;
inline constexpr double kPi = 3.14159265358979323846;

using Buffer = std::vector<float>;
// A value that changes over a clip, given the time in seconds.
using Curve = std::function<double(double)>;

size_t framesOf(double seconds);
double secondsOf(const Buffer& b);

// SplitMix64: small, fast and fully determined by its seed.
class Rng {
public:
    explicit Rng(uint64_t seed) : state(seed) {}
    uint64_t next();
    double uniform(); // [0, 1)
    double range(double lo, double hi) { return lo + (hi - lo) * uniform(); }
    double bipolar() { return range(-1.0, 1.0); }
    int below(int n) { return static_cast<int>(uniform() * n); } // [0, n)
    double gauss();

private:
    uint64_t state;
};

// ---- sources ----
Buffer silence(double seconds);
Buffer white(Rng& rng, double seconds);
Buffer pink(Rng& rng, double seconds);
Buffer brown(Rng& rng, double seconds);

enum class Wave { Sine, Triangle, Saw, Square };
// A band-limited oscillator following a frequency curve (Hz), from phase 0.
Buffer tone(double seconds, const Curve& freq, Wave wave = Wave::Sine, double phase = 0.0);
// Two-operator FM: carrier frequency curve, modulator at ratio x carrier, index curve.
Buffer fm(double seconds, const Curve& freq, double ratio, const Curve& index);
// Karplus-Strong string: frequency, decay time to -60 dB, brightness 0..1.
Buffer pluck(Rng& rng, double seconds, double freq, double decay, double brightness);

// ---- curves ----
Curve constant(double v);
// Exponential glide from a to b over `time` seconds, then b.
Curve glide(double a, double b, double time);
// Straight line through (t0, v0) .. (t1, v1), held outside.
Curve ramp(double t0, double v0, double t1, double v1);
// Piecewise linear through points given as {t, v} pairs.
Curve points(std::initializer_list<std::pair<double, double>> pts);

// ---- envelopes (multiply in place) ----
void shape(Buffer& b, const Curve& gain);
// Linear attack, then exponential decay with the given time constant.
Curve attackDecay(double attack, double decay);
// Attack, hold at 1, release, all linear with smooth corners.
Curve attackHoldRelease(double attack, double hold, double release);
void fadeEdges(Buffer& b, double in, double out);

// ---- filters (in place) ----
struct Biquad {
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    double z1 = 0, z2 = 0;
    static Biquad lowpass(double f, double q = 0.7071);
    static Biquad highpass(double f, double q = 0.7071);
    static Biquad bandpass(double f, double q); // 0 dB at the centre
    static Biquad peak(double f, double q, double gainDb);
    void setLike(const Biquad& o) { b0 = o.b0, b1 = o.b1, b2 = o.b2, a1 = o.a1, a2 = o.a2; }
    float run(float x) {
        double y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return static_cast<float>(y);
    }
};
void lowpass(Buffer& b, double f, double q = 0.7071);
void highpass(Buffer& b, double f, double q = 0.7071);
void bandpass(Buffer& b, double f, double q);
void peak(Buffer& b, double f, double q, double gainDb);
// Filters whose frequency follows a curve (coefficients refreshed every few samples).
void sweepLowpass(Buffer& b, const Curve& f, double q = 0.7071);
void sweepBandpass(Buffer& b, const Curve& f, double q);
void sweepHighpass(Buffer& b, const Curve& f, double q = 0.7071);

// ---- resonators ----
struct Mode {
    double freq;  // Hz
    double decay; // seconds to -60 dB
    double gain;
};
// Rings a bank of two-pole resonators with an excitation signal.
Buffer ring(const Buffer& excitation, std::initializer_list<Mode> modes, double seconds);
Buffer ring(const Buffer& excitation, const std::vector<Mode>& modes, double seconds);
// A short, soft-edged noise burst to strike resonators or make clicks.
Buffer burst(Rng& rng, double seconds, double brightness);

// ---- the voice: a glottal source through moving formants ----
struct Formants {
    double f1, f2, f3; // Hz
};
// Vowel colours used by the animal and monster voices.
inline constexpr Formants kVowelOo{320, 800, 2400};
inline constexpr Formants kVowelOh{450, 850, 2500};
inline constexpr Formants kVowelAh{750, 1200, 2600};
inline constexpr Formants kVowelAe{650, 1700, 2500};
inline constexpr Formants kVowelEh{550, 1800, 2600};
inline constexpr Formants kVowelEe{300, 2200, 3000};
inline constexpr Formants kVowelUh{600, 1000, 2400};

struct VoiceShape {
    double seconds = 0.5;
    Curve pitch = constant(120); // fundamental, Hz
    Curve vowel = constant(0);   // 0..1 from `from` to `to`
    Formants from = kVowelAh, to = kVowelAh;
    double formantScale = 1.0;                // >1: a smaller animal
    double breath = 0.08;                     // aspiration noise relative to the voiced part
    double vibratoHz = 5, vibratoDepth = 0.0; // depth as a fraction of the pitch
    double jitter = 0.01;                     // slow random pitch wander, fraction
    double roughHz = 0, roughDepth = 0;       // amplitude roughness (growls)
    double bandwidth = 90;                    // formant bandwidth, Hz
};
Buffer voice(Rng& rng, const VoiceShape& form);

// ---- space and level ----
// A small Schroeder room: `size` 0..1, decay time in seconds; returns only the wet part.
Buffer room(const Buffer& dry, double size, double decay, double damping);
// Adds src into dst at `at` seconds, growing dst when needed.
void mix(Buffer& dst, const Buffer& src, double at = 0.0, double gain = 1.0);
void gain(Buffer& b, double g);
void softClip(Buffer& b, double drive);
// The loudest 50 ms root-mean-square level, the loudness the clips are matched by.
double loudness(const Buffer& b);
double peakOf(const Buffer& b);
// Scales to the target loudness, then limits the peak to `ceiling`.
void level(Buffer& b, double targetLoudness, double ceiling = 0.89);
// Drops trailing samples below `floor` (keeping a short fade).
void trimTail(Buffer& b, double floor = 3e-4);

} // namespace quarrow::synth
