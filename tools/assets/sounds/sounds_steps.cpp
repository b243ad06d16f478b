// Footsteps per material. Digging and breaking play the same clips lower, so
// each must also sound right at half speed: a clear onset, little low rumble.
#include "recipes.h"

namespace quarrow::synth {

namespace {

Buffer grassStep(Rng& rng, int) {
    // The silence gives the clip a fixed starting length for the layers to be mixed into; the
    // other steps do the same.
    Buffer out = silence(0.28);
    Buffer swish = pink(rng, 0.22);
    sweepBandpass(swish, glide(rng.range(3200, 4200), 2200, 0.2), 0.9);
    shape(swish, attackDecay(0.008, 0.05));
    mix(out, swish, 0.0, 0.7);
    // Separate short grains over the smooth swish make single blades audible. They all start
    // within 0.14 s, so the step stays one event.
    scatter(out, rng, 10 + rng.below(6), 0.0, 0.14, 0.7,
            [](Rng& r) { return grain(r, r.range(2500, 6500), 2.0, r.range(0.003, 0.007)); });
    mix(out, thump(rng, rng.range(110, 150), 0.07), 0.0, 0.35);
    return out;
}

Buffer gravelStep(Rng& rng, int) {
    Buffer out = silence(0.32);
    // Many small stones knocking at random pitches carry this step, and the noise below merely
    // fills the gaps between them.
    scatter(out, rng, 22 + rng.below(10), 0.0, 0.2, 0.8, [](Rng& r) {
        double f = r.range(1200, 4200);
        return knock(r, {{f, 0.025, 1.0}, {f * 1.7, 0.015, 0.5}}, 0.05, 0.8, 0.05);
    });
    Buffer crunch = white(rng, 0.2);
    bandpass(crunch, rng.range(1100, 1500), 0.8);
    shape(crunch, attackDecay(0.004, 0.045));
    mix(out, crunch, 0.0, 0.6);
    mix(out, thump(rng, rng.range(100, 130), 0.08), 0.0, 0.4);
    return out;
}

// Softer at the front than grass: the hiss takes 18 ms to rise instead of 8, and the grains are
// finer and begin 5 ms late, so nothing clicks.
Buffer sandStep(Rng& rng, int) {
    Buffer out = silence(0.3);
    Buffer hiss = pink(rng, 0.26);
    sweepBandpass(hiss, glide(rng.range(1700, 2300), 1100, 0.2), 0.7);
    shape(hiss, attackDecay(0.018, 0.07));
    mix(out, hiss, 0.0, 1.0);
    scatter(out, rng, 30, 0.005, 0.16, 0.9,
            [](Rng& r) { return grain(r, r.range(3000, 7000), 3.0, r.range(0.002, 0.004)); });
    mix(out, thump(rng, rng.range(90, 120), 0.07), 0.0, 0.3);
    return out;
}

Buffer snowStep(Rng& rng, int) {
    Buffer out = silence(0.3);
    // Packed snow squeaks: dense short grains and a faint pitched chirp.
    scatter(out, rng, 40 + rng.below(10), 0.0, 0.16, 0.6,
            [](Rng& r) { return grain(r, r.range(1400, 3200), 4.0, r.range(0.003, 0.006)); });
    // The chirp is mixed at just 0.08, enough to colour the crunch without being heard as a note.
    // Its envelope of 0.01 + 0.02 + 0.03 s fills the 0.06 s tone exactly.
    Buffer squeak = tone(0.06, glide(rng.range(1300, 1700), rng.range(900, 1100), 0.06), Wave::Triangle);
    shape(squeak, attackHoldRelease(0.01, 0.02, 0.03));
    mix(out, squeak, rng.range(0.02, 0.05), 0.08);
    Buffer body = pink(rng, 0.2);
    bandpass(body, 900, 0.8);
    shape(body, attackDecay(0.01, 0.05));
    mix(out, body, 0.0, 0.5);
    return out;
}

Buffer stoneStep(Rng& rng, int) {
    Buffer out = silence(0.2);
    double base = rng.range(850, 1050);
    // The mode ratios 1.61, 2.47 and 3.7 avoid whole multiples, so the stone has no clear pitch,
    // and higher modes die sooner, as in a real solid.
    mix(out,
        knock(rng, {{base, 0.05, 1.0}, {base * 1.61, 0.04, 0.7}, {base * 2.47, 0.03, 0.5}, {base * 3.7, 0.02, 0.3}},
              0.04, 0.7, 0.12));
    Buffer scuff = white(rng, 0.08);
    highpass(scuff, 2200);
    shape(scuff, attackDecay(0.006, 0.018));
    // The scuff follows the strike by 8 to 20 ms, like a sole sliding after the heel lands.
    mix(out, scuff, rng.range(0.008, 0.02), 0.35);
    mix(out, thump(rng, rng.range(120, 150), 0.06), 0.0, 0.5);
    return out;
}

// Built like the stone step but from a base about a third as high and with longer decays, up to
// 0.09 against 0.05, which makes it sound hollow.
Buffer woodStep(Rng& rng, int) {
    Buffer out = silence(0.24);
    double base = rng.range(280, 340);
    mix(out,
        knock(rng, {{base, 0.09, 1.0}, {base * 2.1, 0.06, 0.8}, {base * 3.4, 0.045, 0.6}, {base * 5.6, 0.03, 0.35}},
              0.05, 0.6, 0.2));
    mix(out, thump(rng, rng.range(100, 120), 0.06), 0.0, 0.5);
    mix(out, grain(rng, 1800, 1.5, 0.008), 0.002, 0.4);
    return out;
}

// The one step with neither knock nor thump. The puff is kept between 160 Hz and about 1 kHz, so
// it stays dull without rumbling.
Buffer clothStep(Rng& rng, int) {
    Buffer out = silence(0.24);
    Buffer puff = pink(rng, 0.2);
    lowpass(puff, rng.range(900, 1200));
    highpass(puff, 160);
    shape(puff, attackDecay(0.012, 0.05));
    mix(out, puff, 0.0, 1.0);
    Buffer rustle = white(rng, 0.18);
    bandpass(rustle, rng.range(2200, 2800), 1.2);
    shape(rustle, attackDecay(0.02, 0.04));
    mix(out, rustle, 0.005, 0.25);
    return out;
}

// All materials share one loudness, so walking from one to another doesn't change the level.
constexpr Recipe kSteps[] = {
    {"step.cloth", clothStep, kSoft}, {"step.grass", grassStep, kSoft}, {"step.gravel", gravelStep, kSoft},
    {"step.sand", sandStep, kSoft},   {"step.snow", snowStep, kSoft},   {"step.stone", stoneStep, kSoft},
    {"step.wood", woodStep, kSoft},
};

} // namespace

std::span<const Recipe> stepRecipes() { return kSteps; }

} // namespace quarrow::synth
