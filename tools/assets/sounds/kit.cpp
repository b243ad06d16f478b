/*
 * Builds short struck, gritty and creaking sounds by shaping noise, tones and ringing modes, then
 * layering them with mix. Most builders return a new buffer, while scatter adds many small sounds
 * to one the caller already holds. All of them advance the caller's Rng, so adding or reordering
 * draws changes every later sound made from it.
 */
#include "recipes.h"

#include <algorithm>

namespace quarrow::synth {

// At freq 100 the tone heads for 55 and the noise is cut at 250; the noise gets the shorter decay,
// so it marks only the impact.
Buffer thump(Rng& rng, double freq, double seconds) {
    Buffer body = tone(seconds, glide(freq, freq * 0.55, seconds * 0.6));
    shape(body, attackDecay(0.002, seconds * 0.25));
    Buffer thud = white(rng, seconds);
    lowpass(thud, freq * 2.5);
    shape(thud, attackDecay(0.001, seconds * 0.12));
    mix(body, thud, 0.0, 0.6);
    return body;
}

Buffer grain(Rng& rng, double centre, double q, double seconds) {
    Buffer g = white(rng, seconds);
    bandpass(g, centre, q);
    shape(g, attackDecay(seconds * 0.1, seconds * 0.3));
    return g;
}

void scatter(Buffer& dst, Rng& rng, int count, double start, double span, double falloff,
             const std::function<Buffer(Rng&)>& make) {
    for (int i = 0; i < count; ++i) {
        double u = rng.uniform();
        // A draw of 0.5 lands a quarter of the way into the span.
        u = u * u; // denser at the start, as a foot or a blow settles
        double g = (1.0 - falloff * u) * rng.range(0.4, 1.0);
        mix(dst, make(rng), start + u * span, g);
    }
}

Buffer knock(Rng& rng, std::initializer_list<Mode> modes, double detune, double brightness, double seconds) {
    std::vector<Mode> spread;
    for (const Mode& m : modes) {
        // Each mode is detuned separately, so repeated knocks differ in timbre as well as pitch.
        spread.push_back({m.freq * (1.0 + detune * rng.bipolar()), m.decay * rng.range(0.8, 1.2), m.gain});
    }
    Buffer hit = burst(rng, 0.003, brightness);
    Buffer out = ring(hit, spread, seconds);
    mix(out, hit, 0.0, 0.3);
    return out;
}

Buffer creak(Rng& rng, double seconds, double rateFrom, double rateTo, double body) {
    Buffer pulses = silence(seconds);
    double t = 0, wobble = 0;
    while (t < seconds) {
        double u = t / seconds;
        double rate = rateFrom + (rateTo - rateFrom) * u;
        wobble += (rng.bipolar() * 0.3 - wobble) * 0.2;
        rate *= 1.0 + wobble;
        size_t i = framesOf(t);
        if (i < pulses.size()) pulses[i] += static_cast<float>(rng.range(0.6, 1.0));
        // The floor of 20 caps the step at 0.05 s, so a zero or negative rate cannot stall the
        // loop.
        t += 1.0 / std::max(rate, 20.0);
    }
    Buffer out = ring(pulses, {{body, 0.05, 1.0}, {body * 2.3, 0.03, 0.6}, {body * 4.1, 0.02, 0.3}}, seconds);
    Buffer edge = pulses;
    bandpass(edge, 2500, 1.0);
    mix(out, edge, 0.0, 0.4);
    shape(out, attackHoldRelease(0.02, seconds * 0.6, seconds * 0.35));
    return out;
}

} // namespace quarrow::synth
