/*
 * Builds sounds as buffers of float samples at the fixed rate kRate. Sources such as tone, the
 * noises, pluck and voice return new buffers; envelopes, filters and level tools change a buffer
 * in place, while ring and room return a new one computed from their input. Pitch, gain and cutoff
 * are given as curves, functions of the time in seconds from the start of the buffer. Randomness
 * comes from the Rng the caller passes in, so each draw moves on the state that later sounds use.
 * A sound is usually made in layers that are shaped first and then joined with mix, with level and
 * trimTail suited to the end.
 */
#include "synth.h"

#include <algorithm>

namespace quarrow::synth {

// Rounds to the nearest frame and treats negative times as zero, so lengths and offsets never wrap
// round to a huge size.
size_t framesOf(double seconds) { return static_cast<size_t>(std::max(0.0, seconds) * kRate + 0.5); }
double secondsOf(const Buffer& b) { return static_cast<double>(b.size()) / kRate; }

// This is SplitMix64: the state steps by an odd constant and the output is a scrambled copy of it.
// Any seed works, zero included. A change here alters every sound that uses random numbers.
uint64_t Rng::next() {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// The top 53 bits fill a double's mantissa exactly, so the result can be 0 but never 1.
double Rng::uniform() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }

// Box-Muller with two uniform draws per value. The floor on u keeps the logarithm finite, which
// limits results to about 7.4 either way.
double Rng::gauss() {
    double u = std::max(uniform(), 1e-12);
    return std::sqrt(-2.0 * std::log(u)) * std::cos(2.0 * kPi * uniform());
}

// ---- sources ----

Buffer silence(double seconds) { return Buffer(framesOf(seconds), 0.0f); }

Buffer white(Rng& rng, double seconds) {
    Buffer b(framesOf(seconds));
    for (float& s : b) s = static_cast<float>(rng.bipolar());
    return b;
}

Buffer pink(Rng& rng, double seconds) {
    // Three first-order sections approximate the -3 dB per octave slope.
    Buffer b(framesOf(seconds));
    // The sections start from rest. The slowest needs some 400 samples to build up, so the lowest
    // frequencies are weak at the very start.
    double p0 = 0, p1 = 0, p2 = 0;
    for (float& s : b) {
        double w = rng.bipolar();
        p0 = 0.99765 * p0 + w * 0.0990460;
        p1 = 0.96300 * p1 + w * 0.2965164;
        p2 = 0.57000 * p2 + w * 1.0526913;
        s = static_cast<float>((p0 + p1 + p2 + w * 0.1848) * 0.25);
    }
    return b;
}

Buffer brown(Rng& rng, double seconds) {
    Buffer b(framesOf(seconds));
    double y = 0;
    for (float& s : b) {
        // A leaky sum of white noise: the factor 0.995 forgets old input over about 200 samples,
        // which keeps the sum from drifting away.
        y = 0.995 * y + 0.05 * rng.bipolar();
        s = static_cast<float>(y * 2.5);
    }
    return b;
}

namespace {

// The polynomial correction that removes most aliasing from a jump at phase 0.
double polyBlep(double t, double dt) {
    // Bends the one sample on either side of the jump. At phase 0 it gives -1, so the saw comes
    // out as -1 + 1 = 0, the middle of its jump. With dt = 0 neither branch is taken and nothing
    // is divided by zero.
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

double wrap(double phase) { return phase - std::floor(phase); }

} // namespace

// The phase is summed sample by sample rather than computed from t, so a changing frequency bends
// the wave without clicks. phase is counted in cycles and should start between 0 and 1.
Buffer tone(double seconds, const Curve& freq, Wave wave, double phase) {
    Buffer b(framesOf(seconds));
    double triangle = 0;
    for (size_t i = 0; i < b.size(); ++i) {
        double t = static_cast<double>(i) / kRate;
        // The upper limit stays below half the sample rate and keeps the two correction zones of
        // polyBlep apart.
        double dt = std::clamp(freq(t) / kRate, 0.0, 0.49);
        double v = 0;
        switch (wave) {
        case Wave::Sine: v = std::sin(2.0 * kPi * phase); break;
        case Wave::Saw: v = 2.0 * phase - 1.0 - polyBlep(phase, dt); break;
        case Wave::Square:
        case Wave::Triangle: {
            double sq = (phase < 0.5 ? 1.0 : -1.0) + polyBlep(phase, dt) - polyBlep(wrap(phase + 0.5), dt);
            if (wave == Wave::Square) {
                v = sq;
            } else {
                // Half a cycle lasts 0.5 / dt samples, and at 4 * dt each the sum moves by 2, the
                // full swing from -1 to 1. The leak removes the offset that comes from starting at
                // zero.
                triangle = dt * sq * 4.0 + (1.0 - 0.002) * triangle; // leaky integral of the square
                v = triangle;
            }
            break;
        }
        }
        b[i] = static_cast<float>(v);
        phase = wrap(phase + dt);
    }
    return b;
}

Buffer fm(double seconds, const Curve& freq, double ratio, const Curve& index) {
    Buffer b(framesOf(seconds));
    double pc = 0, pm = 0;
    for (size_t i = 0; i < b.size(); ++i) {
        double t = static_cast<double>(i) / kRate;
        double f = freq(t);
        // The modulator is added to the carrier's phase, so index is in radians. At index 0 this
        // is a plain sine.
        b[i] = static_cast<float>(std::sin(2.0 * kPi * pc + index(t) * std::sin(2.0 * kPi * pm)));
        pc = wrap(pc + f / kRate);
        pm = wrap(pm + f * ratio / kRate);
    }
    return b;
}

// A Karplus-Strong string: a loop of noise one period long is read, softened and written back
// again and again. freq and decay must be above zero. Higher brightness means noisier filling and
// less softening per pass.
Buffer pluck(Rng& rng, double seconds, double freq, double decay, double brightness) {
    // The averaging filter delays by half a sample as far as it acts: keep the string in tune.
    double period = static_cast<double>(kRate) / freq - 0.5 * (1.0 - brightness);
    size_t n = std::max<size_t>(2, static_cast<size_t>(period));
    double frac = period - static_cast<double>(n);
    std::vector<double> line(n + 2);
    double smooth = 0;
    for (double& v : line) {
        smooth += (rng.bipolar() - smooth) * (0.2 + 0.8 * brightness);
        v = smooth;
    }
    // The loop runs freq times a second, so this factor brings the string down by 60 dB after
    // decay seconds. At 200 Hz and 0.5 s that is 100 passes at about 0.933 each.
    double loss = std::pow(10.0, -3.0 / (decay * freq));
    Buffer b(framesOf(seconds));
    size_t pos = 0, size = line.size();
    double prev = 0;
    for (float& s : b) {
        // Read `period` samples back with a linear fraction, then average with the previous read.
        double a = line[(pos + 1) % size], c = line[(pos + 2) % size];
        double x = a + (c - a) * (1.0 - frac);
        double y = loss * (brightness * x + (1.0 - brightness) * 0.5 * (x + prev));
        prev = x;
        line[pos] = y;
        pos = (pos + 1) % size;
        s = static_cast<float>(y);
    }
    return b;
}

// ---- curves ----

Curve constant(double v) {
    return [v](double) { return v; };
}

// With both ends above zero the path moves by equal ratios, as pitch is heard: 100 to 400 reaches
// 200 halfway, where a straight line would give 250. If either end is zero or below it goes
// straight. Afterwards it holds b. time must be above zero.
Curve glide(double a, double b, double time) {
    return [=](double t) {
        double u = std::clamp(t / time, 0.0, 1.0);
        if (a > 0 && b > 0) return a * std::pow(b / a, u);
        return a + (b - a) * u;
    };
}

// Equal times give a clean step, because one of the two early returns catches every t before the
// division.
Curve ramp(double t0, double v0, double t1, double v1) {
    return [=](double t) {
        if (t <= t0) return v0;
        if (t >= t1) return v1;
        return v0 + (v1 - v0) * (t - t0) / (t1 - t0);
    };
}

Curve points(std::initializer_list<std::pair<double, double>> pts) {
    // The points are copied because the initializer list does not outlive the call. They must be
    // in rising time order, with at least one present. Two points at the same time make a jump.
    std::vector<std::pair<double, double>> p(pts);
    return [p](double t) {
        if (t <= p.front().first) return p.front().second;
        for (size_t i = 1; i < p.size(); ++i) {
            if (t <= p[i].first) {
                double u = (t - p[i - 1].first) / (p[i].first - p[i - 1].first);
                return p[i - 1].second + (p[i].second - p[i - 1].second) * u;
            }
        }
        return p.back().second;
    };
}

// ---- envelopes ----

void shape(Buffer& b, const Curve& g) {
    // The curve's zero is the start of this buffer, so a layer should be shaped before it is mixed
    // in at an offset.
    for (size_t i = 0; i < b.size(); ++i) b[i] *= static_cast<float>(g(static_cast<double>(i) / kRate));
}

// decay is the time to fall to about 37 %, not the full length. The curve never quite reaches
// zero, so the buffer should last several decays or be faded. An attack of 0 starts at full level.
Curve attackDecay(double attack, double decay) {
    return [=](double t) {
        if (t < attack) return t / attack;
        return std::exp(-(t - attack) / decay);
    };
}

// The S-curve is flat at both ends, so the gain has no corners. After attack, hold and release
// have passed it stays at zero; a shorter buffer is cut off before that.
Curve attackHoldRelease(double attack, double hold, double release) {
    auto smooth = [](double u) { return u * u * (3.0 - 2.0 * u); };
    return [=](double t) {
        if (t < attack) return smooth(t / attack);
        if (t < attack + hold) return 1.0;
        double u = (t - attack - hold) / release;
        return u >= 1.0 ? 0.0 : smooth(1.0 - u);
    };
}

void fadeEdges(Buffer& b, double in, double out) {
    // Fades are limited to the buffer, and a fade of zero frames skips its loop and so the
    // division. The outermost sample of each fade becomes exactly zero. If the two overlap, both
    // gains apply.
    size_t ni = std::min(b.size(), framesOf(in)), no = std::min(b.size(), framesOf(out));
    for (size_t i = 0; i < ni; ++i) b[i] *= static_cast<float>(static_cast<double>(i) / ni);
    for (size_t i = 0; i < no; ++i) b[b.size() - 1 - i] *= static_cast<float>(static_cast<double>(i) / no);
}

// ---- filters (the audio cookbook's biquads) ----

namespace {

Biquad normalised(double b0, double b1, double b2, double a0, double a1, double a2) {
    Biquad q;
    q.b0 = b0 / a0, q.b1 = b1 / a0, q.b2 = b2 / a0, q.a1 = a1 / a0, q.a2 = a2 / a0;
    return q;
}

// Clamps the cutoff between 10 Hz and 0.45 of the sample rate, so a sweep that swings too far
// still gives a stable filter.
double omega(double f) { return 2.0 * kPi * std::clamp(f, 10.0, kRate * 0.45) / kRate; }

void run(Buffer& b, Biquad q) {
    for (float& s : b) s = q.run(s);
}

// One filter runs through the whole buffer and is retuned every 16 samples, which saves the
// trigonometry on the rest. Building a fresh filter at each step would lose its memory and click.
template <typename Make> void sweep(Buffer& b, const Curve& f, Make make) {
    Biquad q = make(f(0));
    for (size_t i = 0; i < b.size(); ++i) {
        if (i % 16 == 0) q.setLike(make(f(static_cast<double>(i) / kRate)));
        b[i] = q.run(b[i]);
    }
}

} // namespace

Biquad Biquad::lowpass(double f, double q) {
    double w = omega(f), c = std::cos(w), al = std::sin(w) / (2.0 * q);
    return normalised((1 - c) / 2, 1 - c, (1 - c) / 2, 1 + al, -2 * c, 1 - al);
}

Biquad Biquad::highpass(double f, double q) {
    double w = omega(f), c = std::cos(w), al = std::sin(w) / (2.0 * q);
    return normalised((1 + c) / 2, -(1 + c), (1 + c) / 2, 1 + al, -2 * c, 1 - al);
}

Biquad Biquad::bandpass(double f, double q) {
    double w = omega(f), c = std::cos(w), al = std::sin(w) / (2.0 * q);
    // The gain at the centre is 1 whatever q is, so a narrow band of noise comes out quieter than
    // a wide one.
    return normalised(al, 0, -al, 1 + al, -2 * c, 1 - al);
}

Biquad Biquad::peak(double f, double q, double gainDb) {
    // The divisor is 40 rather than 20 because a works in both numerator and denominator, so the
    // centre gain is a squared: for 6 dB, 1.41 squared is about 2.
    double a = std::pow(10.0, gainDb / 40.0), w = omega(f), c = std::cos(w), al = std::sin(w) / (2.0 * q);
    return normalised(1 + al * a, -2 * c, 1 - al * a, 1 + al / a, -2 * c, 1 - al / a);
}

void lowpass(Buffer& b, double f, double q) { run(b, Biquad::lowpass(f, q)); }
void highpass(Buffer& b, double f, double q) { run(b, Biquad::highpass(f, q)); }
void bandpass(Buffer& b, double f, double q) { run(b, Biquad::bandpass(f, q)); }
void peak(Buffer& b, double f, double q, double gainDb) { run(b, Biquad::peak(f, q, gainDb)); }

void sweepLowpass(Buffer& b, const Curve& f, double q) {
    sweep(b, f, [q](double v) { return Biquad::lowpass(v, q); });
}
void sweepBandpass(Buffer& b, const Curve& f, double q) {
    sweep(b, f, [q](double v) { return Biquad::bandpass(v, q); });
}
void sweepHighpass(Buffer& b, const Curve& f, double q) {
    sweep(b, f, [q](double v) { return Biquad::highpass(v, q); });
}

// ---- resonators ----

Buffer ring(const Buffer& excitation, const std::vector<Mode>& modes, double seconds) {
    // The output is at least as long as the excitation, and the modes ring on after it ends. They
    // run side by side, each adding its own decaying sine.
    Buffer out(std::max(excitation.size(), framesOf(seconds)), 0.0f);
    for (const Mode& m : modes) {
        // Modes too near half the sample rate are dropped, not moved to a wrong pitch.
        if (m.freq >= kRate * 0.45) continue;
        double w = 2.0 * kPi * m.freq / kRate;
        // The loss per sample that brings the mode down by 60 dB after m.decay seconds.
        double r = std::pow(10.0, -3.0 / (m.decay * kRate));
        // Scaling by sin(w) cancels the resonator's own 1 / sin(w), so a single unit sample rings
        // at about m.gain whatever the pitch.
        double c1 = 2.0 * r * std::cos(w), c2 = -r * r, g = m.gain * std::sin(w);
        double y1 = 0, y2 = 0, xPrev = 0;
        for (size_t i = 0; i < out.size(); ++i) {
            double x = i < excitation.size() ? excitation[i] : 0.0;
            double y = c1 * y1 + c2 * y2 + g * xPrev;
            xPrev = x;
            y2 = y1;
            y1 = y;
            out[i] += static_cast<float>(y);
        }
    }
    return out;
}

Buffer ring(const Buffer& excitation, std::initializer_list<Mode> modes, double seconds) {
    return ring(excitation, std::vector<Mode>(modes), seconds);
}

Buffer burst(Rng& rng, double seconds, double brightness) {
    Buffer b = white(rng, seconds);
    for (size_t i = 0; i < b.size(); ++i) {
        double u = static_cast<double>(i) / static_cast<double>(b.size());
        // The raised cosine starts at zero and falls back towards it, so the burst has no hard
        // edges.
        b[i] *= static_cast<float>(0.5 - 0.5 * std::cos(2.0 * kPi * u));
    }
    // Squaring gives finer control at the dark end: brightness 0.6 puts the cutoff at 4360 Hz.
    lowpass(b, 400.0 + 11000.0 * brightness * brightness);
    return b;
}

// ---- the voice ----

Buffer voice(Rng& rng, const VoiceShape& v) {
    // Works in two stages: a buzzing source with breath noise is made first, then three bandpass
    // filters side by side shape it into a vowel.
    size_t n = framesOf(v.seconds);
    Buffer source(n);
    double phase = 0, wander = 0, wanderTarget = 0;
    double vibPhase = rng.uniform();
    double tilt = 0;
    Biquad breathFilter = Biquad::highpass(700);
    for (size_t i = 0; i < n; ++i) {
        double t = static_cast<double>(i) / kRate;
        // A new random pitch target comes every 400 samples and wander creeps towards it, so the
        // pitch drifts instead of jumping.
        if (i % 400 == 0) wanderTarget = rng.gauss() * v.jitter;
        wander += (wanderTarget - wander) * 0.002;
        double f = v.pitch(t) * (1.0 + wander + v.vibratoDepth * std::sin(2.0 * kPi * vibPhase));
        vibPhase = wrap(vibPhase + v.vibratoHz / kRate);
        double dt = std::clamp(f / kRate, 1e-5, 0.45);
        double saw = 2.0 * phase - 1.0 - polyBlep(phase, dt);
        phase = wrap(phase + dt);
        // A glottal pulse has falling harmonics: tilt the saw down past ~2.5 kHz.
        tilt += (saw - tilt) * 0.4;
        double noise = breathFilter.run(static_cast<float>(rng.bipolar()));
        double s = -tilt + v.breath * noise * 2.0;
        if (v.roughDepth > 0) {
            // Roughness only lowers the level, to 1 - roughDepth at the deepest. The noise in the
            // phase keeps the flutter uneven.
            s *= 1.0 - v.roughDepth * (0.5 + 0.5 * std::sin(2.0 * kPi * v.roughHz * t + rng.bipolar() * 0.6));
        }
        source[i] = static_cast<float>(s);
    }
    Buffer out(n, 0.0f);
    // Some breath passes the formants by: the air of a real throat.
    Biquad airLow = Biquad::highpass(2000), airHigh = Biquad::lowpass(6000);
    for (size_t i = 0; i < n; ++i) {
        out[i] = static_cast<float>(airHigh.run(airLow.run(static_cast<float>(rng.bipolar()))) * v.breath * 0.1);
    }
    const double weights[3] = {1.0, 0.6, 0.35};
    for (int k = 0; k < 3; ++k) {
        // Vowel position 0 is `from` and 1 is `to`; the clamp stops a curve from running past
        // either.
        auto fk = [&v, k](double t) {
            double u = std::clamp(v.vowel(t), 0.0, 1.0);
            double a = k == 0 ? v.from.f1 : k == 1 ? v.from.f2 : v.from.f3;
            double b = k == 0 ? v.to.f1 : k == 1 ? v.to.f2 : v.to.f3;
            return (a + (b - a) * u) * v.formantScale;
        };
        // The bandwidth stays fixed in Hz while the formant moves, so q is worked out anew from f
        // / bw. The third formant is twice as wide as the first.
        double bw = v.bandwidth * (1.0 + k * 0.5);
        Biquad q = Biquad::bandpass(fk(0), fk(0) / bw);
        for (size_t i = 0; i < n; ++i) {
            if (i % 16 == 0) {
                double f = fk(static_cast<double>(i) / kRate);
                q.setLike(Biquad::bandpass(f, std::max(0.5, f / bw)));
            }
            out[i] += static_cast<float>(q.run(source[i]) * weights[k]);
        }
    }
    return out;
}

// ---- space and level ----

Buffer room(const Buffer& dry, double size, double decay, double damping) {
    // A Schroeder reverb: four combs side by side build the echoes, then two all-passes in a row
    // blur them. The delays are counted at 44100 Hz and scaled to kRate and size. Only echoes are
    // returned, the first after about 25 ms at size 1. decay must be above zero.
    static constexpr int kCombs[] = {1116, 1188, 1277, 1356};
    static constexpr int kPasses[] = {556, 441};
    double scale = (0.35 + 0.65 * size) * kRate / 44100.0;
    Buffer out(dry.size() + framesOf(decay), 0.0f);
    for (int base : kCombs) {
        size_t len = static_cast<size_t>(base * scale);
        std::vector<double> line(len, 0.0);
        // A longer comb goes round less often, so it loses more on each pass and all four fall by
        // 60 dB in decay seconds. A 25.3 ms comb with a 1.5 s decay keeps about 0.89.
        double fb = std::pow(10.0, -3.0 * static_cast<double>(len) / (decay * kRate));
        double lp = 0;
        size_t pos = 0;
        for (size_t i = 0; i < out.size(); ++i) {
            double x = i < dry.size() ? dry[i] : 0.0;
            double y = line[pos];
            // A lowpass inside the loop makes high frequencies die sooner than low ones, more so
            // as damping nears 1.
            lp = y * (1.0 - damping) + lp * damping;
            line[pos] = x + lp * fb;
            pos = (pos + 1) % len;
            out[i] += static_cast<float>(y * 0.25);
        }
    }
    for (int base : kPasses) {
        size_t len = static_cast<size_t>(base * scale);
        std::vector<double> line(len, 0.0);
        size_t pos = 0;
        for (float& s : out) {
            double y = line[pos];
            line[pos] = s + y * 0.5;
            s = static_cast<float>(y - s);
            pos = (pos + 1) % len;
        }
    }
    return out;
}

// dst grows with silence when src reaches past its end and never shrinks; a negative at counts as
// zero. dst and src should be different buffers, since growing one would change the other.
void mix(Buffer& dst, const Buffer& src, double at, double g) {
    size_t start = framesOf(at);
    if (dst.size() < start + src.size()) dst.resize(start + src.size(), 0.0f);
    for (size_t i = 0; i < src.size(); ++i) dst[start + i] += static_cast<float>(src[i] * g);
}

void gain(Buffer& b, double g) {
    for (float& s : b) s = static_cast<float>(s * g);
}

void softClip(Buffer& b, double drive) {
    // Dividing by norm keeps full scale at full scale while quieter samples rise: at drive 1.6,
    // 0.5 becomes about 0.72. drive must not be zero.
    double norm = std::tanh(drive);
    for (float& s : b) s = static_cast<float>(std::tanh(s * drive) / norm);
}

double loudness(const Buffer& b) {
    // Takes the RMS of the loudest 50 ms, tried every 10 ms, so a short hit with a long tail is
    // judged by the hit. Shorter sounds are measured whole, and an empty one counts as 0.
    size_t window = framesOf(0.05), hop = framesOf(0.01);
    if (b.size() <= window) {
        double sum = 0;
        for (float s : b) sum += static_cast<double>(s) * s;
        return b.empty() ? 0.0 : std::sqrt(sum / static_cast<double>(b.size()));
    }
    double best = 0;
    for (size_t start = 0; start + window <= b.size(); start += hop) {
        double sum = 0;
        for (size_t i = start; i < start + window; ++i) sum += static_cast<double>(b[i]) * b[i];
        best = std::max(best, sum / static_cast<double>(window));
    }
    return std::sqrt(best);
}

double peakOf(const Buffer& b) {
    double p = 0;
    for (float s : b) p = std::max(p, static_cast<double>(std::fabs(s)));
    return p;
}

void level(Buffer& b, double target, double ceiling) {
    double now = loudness(b);
    // Silence has no level to scale from, and the division below needs a value above zero.
    if (now <= 0) return;
    gain(b, target / now);
    // A soft knee above 60 % of the ceiling keeps transients from clipping
    // without squashing the body of the sound.
    double knee = 0.6 * ceiling, room = ceiling - knee;
    for (float& s : b) {
        double a = std::fabs(s);
        // The curve meets the straight part with the same slope and nears the ceiling without
        // passing it. With ceiling 1 a sample of 1.0 becomes about 0.90. Bending peaks can leave
        // the loudness a little under target.
        if (a > knee) s = static_cast<float>(std::copysign(knee + room * std::tanh((a - knee) / room), s));
    }
}

void trimTail(Buffer& b, double floor) {
    // floor is an absolute amplitude, so where the cut falls depends on whether level has already
    // run.
    size_t last = b.size();
    while (last > 0 && std::fabs(b[last - 1]) < floor) --last;
    // Keeps up to 5 ms after the last sample that reaches the floor, and the fade below falls on
    // that stretch. A buffer that is quiet throughout shrinks to 5 ms or less.
    size_t keep = std::min(b.size(), last + framesOf(0.005));
    b.resize(keep);
    fadeEdges(b, 0.0, std::min(0.005, secondsOf(b)));
}

} // namespace quarrow::synth
