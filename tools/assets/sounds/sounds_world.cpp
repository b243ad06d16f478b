// The world's own noises: caves, weather, falls, fire, water and lava,
// portals and blasts. Most are shaped noise; the long ones fade in and out
// so that they can follow each other without a seam.
#include "recipes.h"

namespace quarrow::synth {

namespace {

// Mixes reverb into b in place. room returns only the echoes, so the dry sound keeps its level and
// wet scales the echoes alone. The tail outlasts the sound, so b grows by decay seconds: thunder's
// 4.0 s becomes 5.6 s. Any closing fade must therefore come after this call, or it would fade the
// dry part and leave the tail uncut.
void addRoom(Buffer& b, double size, double decay, double wet) {
    Buffer tail = room(b, size, decay, 0.5);
    mix(b, tail, 0.0, wet);
}

// A water or lava bubble: a sine whose pitch rises as it closes.
Buffer bubble(double freq, double seconds) {
    // The decay follows the length, so even the shortest bubble has fallen below a tenth of its
    // level when its buffer ends and closes without a click.
    Buffer b = tone(seconds, glide(freq, freq * 2.2, seconds));
    shape(b, attackDecay(0.003, seconds * 0.35));
    return b;
}

Buffer drip(Rng& rng) {
    // The pitch drops for 30 ms and then holds, because glide stays at its end value. With a 25 ms
    // decay the drop is under 1 % when the 0.12 s buffer ends.
    Buffer d = tone(0.12, glide(rng.range(1300, 2400), rng.range(700, 1000), 0.03));
    shape(d, attackDecay(0.001, 0.025));
    return d;
}

Buffer caveDrone(Rng& rng, double len) {
    double f = rng.range(52, 75);
    Buffer out = tone(len, constant(f));
    // The triangle sits close to a fifth above f, and its small random detuning keeps the two from
    // locking into a still chord.
    mix(out, tone(len, constant(f * 1.498 * rng.range(0.997, 1.003)), Wave::Triangle), 0.0, 0.35);
    mix(out, tone(len, constant(f * 1.006)), 0.0, 0.6); // slow beating
    Buffer wind = pink(rng, len);
    double c = rng.range(250, 450);
    // One full sine cycle over the length: with c = 400 the band climbs to 600 Hz, sinks to 200 Hz
    // and comes back to 400 Hz.
    sweepBandpass(
        wind, [c, len](double t) { return c * (1.0 + 0.5 * std::sin(2.0 * kPi * t / len)); }, 2.5);
    mix(out, wind, 0.0, 1.2);
    // The three shares add up to len, so the release reaches zero just where the buffer ends. The
    // other cave layers split their length the same way.
    shape(out, attackHoldRelease(len * 0.3, len * 0.3, len * 0.4));
    return out;
}

Buffer caveDrips(Rng& rng, double len) {
    Buffer out = brown(rng, len);
    lowpass(out, 300);
    gain(out, 0.25);
    int drips = 3 + rng.below(4);
    // Drops start no later than 60 % of the way through, so a 0.12 s drop always fits and the
    // buffer keeps its length for the envelope below.
    for (int i = 0; i < drips; ++i) mix(out, drip(rng), rng.range(0.1, len * 0.6), rng.range(0.4, 1.0));
    shape(out, attackHoldRelease(0.3, len * 0.5, len * 0.5 - 0.3));
    return out;
}

Buffer caveWind(Rng& rng, double len) {
    Buffer out = white(rng, len);
    double lo = rng.range(250, 400), hi = rng.range(700, 1100);
    // The high Q leaves a narrow band of the noise, which is heard as a whistle that rises until
    // 45 % of the length and then sinks below its starting pitch.
    sweepBandpass(out, points({{0, lo}, {len * 0.45, hi}, {len, lo * 0.8}}), 6.0);
    shape(out, attackHoldRelease(len * 0.35, len * 0.2, len * 0.45));
    return out;
}

Buffer caveRumble(Rng& rng, double len) {
    Buffer out = brown(rng, len);
    sweepLowpass(out, points({{0, 90}, {len * 0.4, 240}, {len, 80}}));
    mix(out, creak(rng, 0.8, 30, 14, rng.range(90, 140)), len * rng.range(0.25, 0.45), 0.5);
    shape(out, attackHoldRelease(len * 0.25, len * 0.35, len * 0.4));
    return out;
}

Buffer caveTone(Rng& rng, double len) {
    // A low, slowly bending tone, as if the rock hummed.
    double f = rng.range(110, 180);
    // Both vowels are the same, so the formants stand still and only the pitch bends.
    VoiceShape v{.seconds = len,
                 .pitch = points({{0, f}, {len * 0.5, f * rng.range(0.8, 1.25)}, {len, f * 0.9}}),
                 .from = kVowelOo,
                 .to = kVowelOo,
                 .formantScale = 0.9,
                 .breath = 0.4,
                 .vibratoHz = 3,
                 .vibratoDepth = 0.01};
    Buffer out = voice(rng, v);
    shape(out, attackHoldRelease(len * 0.35, len * 0.25, len * 0.4));
    return out;
}

// variant picks the layer by its remainder, and from 5 upwards a drop is added: 7 gives the wind
// of case 2 with a drop. A negative variant would match no case and leave the layer empty. The
// drop goes in before the room so that it shares the same echoes.
Buffer cave(Rng& rng, int variant) {
    double len = rng.range(2.4, 3.4);
    Buffer out;
    switch (variant % 5) {
    case 0: out = caveDrone(rng, len); break;
    case 1: out = caveDrips(rng, len); break;
    case 2: out = caveWind(rng, len); break;
    case 3: out = caveRumble(rng, len); break;
    case 4: out = caveTone(rng, len); break;
    }
    if (variant >= 5) mix(out, drip(rng), rng.range(0.5, len * 0.5), 0.3); // a far drop joins some
    addRoom(out, 1.0, 1.5, 0.5);
    fadeEdges(out, 0.05, 0.3);
    return out;
}

Buffer rain(Rng& rng, int) {
    const double len = 2.5;
    Buffer out = pink(rng, len);
    highpass(out, 400);
    lowpass(out, rng.range(4500, 6000));
    gain(out, 0.5);
    // The drops are scattered before the envelope is applied, so they swell and fade together with
    // the hiss beneath them.
    scatter(out, rng, 500, 0.0, len - 0.02, 0.0,
            [](Rng& r) { return grain(r, r.range(2000, 8000), 2.5, r.range(0.002, 0.005)); });
    shape(out, attackHoldRelease(0.4, len - 1.0, 0.6));
    return out;
}

Buffer thunder(Rng& rng, int) {
    const double len = 4.0;
    Buffer crack = white(rng, 0.25);
    highpass(crack, 900);
    shape(crack, attackDecay(0.002, 0.05));
    Buffer rumble = brown(rng, len);
    sweepLowpass(rumble, glide(rng.range(500, 700), 110, len));
    // Rolling: a few swells of the rumble as the sound comes off far clouds.
    std::vector<std::pair<double, double>> swells;
    // Each pair is a start time and a strength. The rumble and the roll below both copy this list,
    // so their swells line up in time.
    for (int i = 0; i < 4; ++i) swells.push_back({rng.range(0.0, 2.0), rng.range(0.4, 1.0)});
    // Every swell adds nothing before its start, rises for 0.1 s and then dies away. One of
    // strength 0.8 that starts at 0.5 s is down to about 0.29 at 1.4 s. The cap holds the sum when
    // several swells overlap.
    shape(rumble, [swells](double t) {
        double g = 0;
        for (auto [at, amp] : swells)
            g += t < at ? 0.0 : amp * (t - at < 0.1 ? (t - at) / 0.1 : std::exp(-(t - at) / 0.9));
        return std::min(g, 1.2);
    });
    Buffer out = rumble;
    Buffer roll = brown(rng, len);
    bandpass(roll, rng.range(350, 550), 0.8);
    // The midrange roll uses the same swells but starts each at once and decays faster, so the
    // brighter part fades first and leaves the deep rumble.
    shape(roll, [swells](double t) {
        double g = 0;
        for (auto [at, amp] : swells) g += t < at ? 0.0 : amp * std::exp(-(t - at) / 0.6);
        return std::min(g, 1.0);
    });
    mix(out, roll, 0.0, 1.5);
    mix(out, crack, 0.0, 0.8);
    addRoom(out, 1.0, 1.6, 0.4);
    // A fade-in of zero leaves the start alone, since a ramp there would blunt the crack.
    fadeEdges(out, 0.0, 0.6);
    return out;
}

Buffer fallSmall(Rng& rng, int) {
    Buffer out = thump(rng, 95, 0.16);
    Buffer slap = pink(rng, 0.1);
    lowpass(slap, 700);
    shape(slap, attackDecay(0.002, 0.03));
    mix(out, slap, 0.0, 0.8);
    return out;
}

Buffer fallBig(Rng& rng, int) {
    Buffer out = thump(rng, rng.range(60, 70), 0.35);
    Buffer crunch = white(rng, 0.2);
    bandpass(crunch, rng.range(700, 900), 0.9);
    shape(crunch, attackDecay(0.003, 0.05));
    // The crunch comes 5 ms after the thump, so the low hit leads.
    mix(out, crunch, 0.005, 0.7);
    mix(out, knock(rng, {{420, 0.06, 1.0}, {980, 0.04, 0.5}}, 0.08, 0.5, 0.12), 0.0, 0.4);
    return out;
}

Buffer hurtFlesh(Rng& rng, int) {
    Buffer out = white(rng, 0.12);
    bandpass(out, rng.range(650, 950), 0.8);
    shape(out, attackDecay(0.002, 0.03));
    mix(out, thump(rng, rng.range(100, 125), 0.12), 0.0, 0.8);
    Buffer slap = white(rng, 0.015);
    highpass(slap, 2500);
    shape(slap, attackDecay(0.001, 0.004));
    mix(out, slap, 0.0, 0.5);
    return out;
}

Buffer fireLoop(Rng& rng, int) {
    const double len = 2.0;
    Buffer out = brown(rng, len);
    lowpass(out, 450);
    // The two slow sines multiply to a value between -1 and 1, so the gain wanders between 0.2 and
    // 0.5. This is done before the crackles are scattered, which therefore keep their full
    // strength.
    shape(out, [](double t) { return 0.35 + 0.15 * std::sin(2.0 * kPi * 1.3 * t) * std::sin(2.0 * kPi * 0.4 * t); });
    scatter(out, rng, 70, 0.0, len - 0.05, 0.0,
            [](Rng& r) { return grain(r, r.range(1500, 6000), 1.5, r.range(0.002, 0.006)); });
    scatter(out, rng, 14, 0.1, len - 0.2, 0.0, [](Rng& r) {
        return knock(r, {{r.range(900, 2200), 0.02, 1.0}}, 0.0, 0.9, 0.04);
    });
    fadeEdges(out, 0.15, 0.3);
    return out;
}

Buffer ignite(Rng& rng, int) {
    Buffer out = white(rng, 0.12);
    sweepBandpass(out, glide(2500, 4500, 0.1), 2.0);
    shape(out, attackDecay(0.004, 0.035));
    Buffer whoomp = pink(rng, 0.45);
    sweepLowpass(whoomp, glide(200, 1400, 0.3));
    shape(whoomp, attackHoldRelease(0.05, 0.08, 0.3));
    // The whoomp starts while the hiss is still dying. mix lengthens the buffer from 0.12 s to
    // 0.51 s to hold it.
    mix(out, whoomp, 0.06, 0.9);
    return out;
}

Buffer lava(Rng& rng, int) {
    const double len = 2.0;
    Buffer out = brown(rng, len);
    lowpass(out, 180);
    gain(out, 0.6);
    int n = 7 + rng.below(4);
    // The last possible start plus the longest bubble is 1.89 s, so the length stays at 2 s and
    // the closing fade lands where it should.
    for (int i = 0; i < n; ++i)
        mix(out, bubble(rng.range(140, 380), rng.range(0.04, 0.09)), rng.range(0.05, len - 0.2));
    fadeEdges(out, 0.2, 0.3);
    return out;
}

Buffer lavaPop(Rng& rng, int) {
    Buffer out = bubble(260, 0.09);
    // The burst comes at 0.07 s, near the end of the 0.09 s bubble, as if the skin broke when the
    // bubble closed.
    mix(out, burst(rng, 0.003, 0.6), 0.07, 0.6);
    return out;
}

Buffer water(Rng& rng, int) {
    const double len = 2.5;
    Buffer out = pink(rng, len);
    bandpass(out, 1400, 0.7);
    gain(out, 0.35);
    int n = 60;
    for (int i = 0; i < n; ++i) {
        // Starts stop 0.06 s before the end and a bubble lasts at most 0.05 s, so none makes the
        // buffer longer than the envelope below, which would silence whatever ran past it.
        mix(out, bubble(rng.range(500, 1500), rng.range(0.02, 0.05)), rng.range(0.0, len - 0.06), rng.range(0.2, 0.6));
    }
    shape(out, attackHoldRelease(0.3, len - 0.9, 0.6));
    return out;
}

// size divides the frequencies and multiplies the decays, so a larger splash is deeper and longer.
// At 1.25 the sweep runs from 2560 to 560 Hz and the main decay is 0.15 s instead of 0.12 s.
Buffer splash(Rng& rng, double size) {
    Buffer out = white(rng, 0.6);
    sweepBandpass(out, glide(3200 / size, 700 / size, 0.3), 0.9);
    shape(out, attackDecay(0.006, 0.12 * size));
    Buffer body = pink(rng, 0.25);
    lowpass(body, 500 / size);
    shape(body, attackDecay(0.005, 0.06 * size));
    mix(out, body, 0.0, 0.8);
    for (int i = 0; i < 10; ++i) {
        mix(out, bubble(rng.range(400, 1300) / size, rng.range(0.02, 0.05)), rng.range(0.1, 0.5), rng.range(0.1, 0.35));
    }
    scatter(out, rng, 25, 0.05, 0.45, 0.6, [](Rng& r) { return grain(r, r.range(3000, 8000), 2.0, 0.003); });
    return out;
}

Buffer liquidSplash(Rng& rng, int) { return splash(rng, 1.0); }
Buffer randomSplash(Rng& rng, int) { return splash(rng, 1.25); }

Buffer portalHum(Rng& rng, int) {
    const double len = 3.0;
    Buffer out = silence(len);
    // The pitches lie slightly off simple ratios so that the hum never stands still: 60.0 and 60.7
    // Hz alone beat 0.7 times a second.
    for (double f : {60.0, 60.7, 90.4, 120.9}) mix(out, tone(len, constant(f), Wave::Saw), 0.0, 0.25);
    // The cutoff swings between 240 and 600 Hz. It runs before the swirl is mixed in, which would
    // otherwise lose its upper band.
    sweepLowpass(out, [](double t) { return 420 + 180 * std::sin(2.0 * kPi * 0.7 * t); });
    Buffer swirl = white(rng, len);
    sweepBandpass(
        swirl, [](double t) { return 900 + 600 * std::sin(2.0 * kPi * 0.5 * t); }, 3.0);
    mix(out, swirl, 0.0, 0.5);
    fadeEdges(out, 0.5, 0.8);
    return out;
}

// Three layers follow one path from `from` to `to`: filtered noise, an FM shimmer at a quarter of
// the frequency and a triangle at 0.08 of it. Both ends must be above zero because the path is a
// power curve. For the trigger, 250 to 2600 Hz passes about 806 Hz halfway, before the 5 Hz
// wobble.
Buffer portalSweep(Rng& rng, double len, double from, double to) {
    Buffer out = white(rng, len);
    sweepBandpass(
        out, [=](double t) { return from * std::pow(to / from, t / len) * (1.0 + 0.15 * std::sin(2 * kPi * 5 * t)); },
        4.0);
    Buffer shimmer = fm(len, glide(from * 0.25, to * 0.25, len), 1.5, ramp(0, 0.5, len, 3.0));
    mix(out, shimmer, 0.0, 0.25);
    mix(out, tone(len, glide(from * 0.08, to * 0.08, len), Wave::Triangle), 0.0, 0.5);
    shape(out, attackHoldRelease(len * 0.3, len * 0.3, len * 0.4));
    addRoom(out, 1.0, 1.0, 0.4);
    return out;
}

Buffer portalTrigger(Rng& rng, int) { return portalSweep(rng, 3.2, 250, 2600); }
Buffer portalTravel(Rng& rng, int) { return portalSweep(rng, 3.6, 3000, 220); }

Buffer explosion(Rng& rng, double grit) {
    const double len = 2.0;
    // This 30 ms click is the first layer and the buffer for the rest; the longer layers make it
    // grow as they are mixed in.
    Buffer out = white(rng, 0.03);
    shape(out, attackDecay(0.001, 0.008));
    Buffer boom = tone(1.0, glide(rng.range(52, 60), 28, 0.6));
    shape(boom, attackDecay(0.004, 0.35));
    mix(out, boom, 0.0, 1.4);
    Buffer body = pink(rng, len);
    sweepLowpass(body, glide(rng.range(2800, 3500), 160, 0.9));
    shape(body, attackDecay(0.005, 0.45));
    mix(out, body, 0.0, 1.8);
    Buffer rumble = brown(rng, len);
    lowpass(rumble, 220);
    shape(rumble, attackDecay(0.05, 0.8));
    mix(out, rumble, 0.0, 1.2);
    scatter(out, rng, 40, 0.08, 1.3, 0.9, [](Rng& r) {
        return knock(r, {{r.range(600, 2500), 0.03, 1.0}, {r.range(2500, 5000), 0.02, 0.5}}, 0.0, 0.7, 0.05);
    });
    if (grit > 0) {
        // Held samples: a coarser, older-sounding blast.
        size_t hold = static_cast<size_t>(1 + grit * 6);
        // Each group of hold samples repeats its first one. At grit 1 hold is 7, so samples 0 to 6
        // all take sample 0. Working in place is fine because the first sample of a group is
        // copied onto itself before the others read it. The lowpass then rounds the steps.
        for (size_t i = 0; i < out.size(); ++i) out[i] = out[i - i % hold];
        lowpass(out, 6000);
    }
    // The layers add up to well over full scale, and the clip presses them together into one dense
    // blast. The room comes afterwards, so its echoes are not clipped.
    softClip(out, 1.6);
    addRoom(out, 1.0, 1.2, 0.3);
    fadeEdges(out, 0.0, 0.5);
    return out;
}

Buffer explode(Rng& rng, int) { return explosion(rng, 0.0); }
Buffer oldExplode(Rng& rng, int) { return explosion(rng, 1.0); }

Buffer sizzle(Rng& rng, double len, double centre, double attack, double release) {
    Buffer out = white(rng, len);
    bandpass(out, centre, 0.9);
    // Crackle: the hiss is gated in short random bursts.
    double gate = 1;
    for (size_t i = 0; i < out.size(); ++i) {
        // A new gate level is drawn every 64 samples: about a third of the blocks are loud and the
        // others faint. The first sample draws one too, so the starting value is never heard.
        if (i % 64 == 0) gate = rng.uniform() < 0.35 ? rng.range(0.6, 1.0) : rng.range(0.1, 0.35);
        out[i] *= static_cast<float>(gate);
    }
    // The hold takes what attack and release leave over, for fizz 0.095 s. If those two exceed
    // len, the hold is zero and the buffer ends before the release does.
    shape(out, attackHoldRelease(attack, std::max(0.0, len - attack - release), release));
    return out;
}

Buffer fizz(Rng& rng, int) {
    Buffer out = sizzle(rng, 0.6, 4500, 0.005, 0.5);
    highpass(out, 2500);
    return out;
}

Buffer fuse(Rng& rng, int) { return sizzle(rng, 1.6, 5200, 0.05, 0.35); }

// Each entry ties a sound name to its recipe and level class. Recipes with a single form still
// take the variant number, so that all of them share one signature.
constexpr Recipe kWorld[] = {
    {"ambient.cave.cave", cave, kSoft},
    {"ambient.weather.rain", rain, kQuiet},
    {"ambient.weather.thunder", thunder, kLoud},
    {"damage.fallbig", fallBig, kLoud},
    {"damage.fallsmall", fallSmall, kNormal},
    {"damage.hurtflesh", hurtFlesh, kNormal},
    {"fire.fire", fireLoop, kQuiet},
    {"fire.ignite", ignite, kNormal},
    {"liquid.lava", lava, kQuiet},
    {"liquid.lavapop", lavaPop, kSoft},
    {"liquid.splash", liquidSplash, kNormal},
    {"liquid.water", water, kQuiet},
    {"portal.portal", portalHum, kQuiet},
    {"portal.travel", portalTravel, kNormal},
    {"portal.trigger", portalTrigger, kNormal},
    {"random.explode", explode, kLoud},
    {"random.fizz", fizz, kNormal},
    {"random.fuse", fuse, kNormal},
    {"random.old_explode", oldExplode, kLoud},
    {"random.splash", randomSplash, kNormal},
};

} // namespace

// The span points into a static table, so callers may keep it.
std::span<const Recipe> worldRecipes() { return kWorld; }

} // namespace quarrow::synth
