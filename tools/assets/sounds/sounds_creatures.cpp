// Animal and monster voices: a glottal source through moving formants, with
// pitch contours, breath and roughness chosen per creature. The monsters get
// a room around them, which makes them sound further off and stranger.
#include "recipes.h"

namespace quarrow::synth {

namespace {

// One voiced sound with a smooth swell and fade.
Buffer syllable(Rng& rng, const VoiceShape& form, double attack, double release) {
    // Renders the raw voice, then lays the envelope over it. Attack and release are in seconds,
    // and the hold takes up whatever the voice's length leaves.
    Buffer b = voice(rng, form);
    // A chicken's shortest cluck of 0.06 s leaves 0.06 - 0.008 - 0.03 = 0.022 s of hold. The floor
    // at zero covers a voice shorter than its attack and release together.
    double hold = std::max(0.0, form.seconds - attack - release);
    shape(b, attackHoldRelease(attack, hold, release));
    return b;
}

// The reverberation is computed from the dry sound before anything is mixed back, so it never
// feeds on itself. Callers use it as their last step, so that all layers share the same room.
void addRoom(Buffer& b, double size, double decay, double wet) {
    Buffer tail = room(b, size, decay, 0.4);
    mix(b, tail, 0.0, wet);
}

Buffer chicken(Rng& rng, int) {
    Buffer out;
    int clucks = 2 + rng.below(3);
    double at = 0;
    for (int i = 0; i < clucks; ++i) {
        // The last cluck of the run is pitched 15 percent higher, so a base of 700 Hz becomes 805
        // Hz.
        double f = rng.range(650, 850) * (i == clucks - 1 ? 1.15 : 1.0);
        // The contour is laid out for the longest cluck. One of 0.06 s stops before the last point
        // at 0.09 s, and so ends less far down.
        VoiceShape v{.seconds = rng.range(0.06, 0.09),
                     .pitch = points({{0, f * 0.9}, {0.02, f * 1.1}, {0.09, f * 0.8}}),
                     .vowel = ramp(0, 0, 0.08, 1),
                     .from = kVowelAh,
                     .to = kVowelOo,
                     .formantScale = 1.6,
                     .breath = 0.15};
        mix(out, syllable(rng, v, 0.008, 0.03), at);
        // Starts lie at least 0.1 s apart and a cluck lasts at most 0.09 s, so clucks never
        // overlap.
        at += rng.range(0.1, 0.16);
    }
    return out;
}

// One squawk rather than a run: from 900 Hz it leaps to 1215 Hz within 60 ms and drops to 720 Hz.
// The roughness and doubled breath set it apart from the calm cluck.
Buffer chickenHurt(Rng& rng, int) {
    double f = rng.range(850, 1000);
    VoiceShape v{.seconds = 0.26,
                 .pitch = points({{0, f}, {0.06, f * 1.35}, {0.26, f * 0.8}}),
                 .vowel = ramp(0, 0, 0.2, 1),
                 .from = kVowelAe,
                 .to = kVowelAh,
                 .formantScale = 1.7,
                 .breath = 0.3,
                 .roughHz = 60,
                 .roughDepth = 0.3};
    return syllable(rng, v, 0.01, 0.1);
}

// A sine dropping from 320 to 120 Hz gives the hollow plop, and a 4 ms noise burst at its start
// gives the edge.
Buffer chickenPlop(Rng& rng, int) {
    Buffer out = tone(0.08, glide(320, 120, 0.06));
    shape(out, attackDecay(0.002, 0.02));
    Buffer pop = burst(rng, 0.004, 0.3);
    mix(out, pop, 0.0, 0.5);
    return out;
}

Buffer cow(Rng& rng, int variant) {
    // The variant shifts the random pitch upward in steps of 4 percent, so variant 2 is multiplied
    // by 1.08 and the clips tend to differ even when their draws are close.
    double f = rng.range(88, 105) * (1.0 + 0.04 * variant);
    double len = rng.range(1.0, 1.35);
    // Times are fractions of len, so the shape stretches with the moo. At 1.2 s the pitch peaks at
    // 0.3 s, and the mouth is fully open at 0.48 s and mostly closed again by the end.
    VoiceShape v{.seconds = len,
                 .pitch = points({{0, f * 0.9}, {len * 0.25, f * 1.15}, {len, f * 0.85}}),
                 .vowel = points({{0, 0}, {len * 0.4, 1}, {len, 0.2}}),
                 .from = kVowelOo,
                 .to = kVowelAh,
                 .formantScale = 0.8,
                 .breath = 0.1,
                 .vibratoHz = 4.5,
                 .vibratoDepth = 0.015,
                 .jitter = 0.015};
    Buffer out = syllable(rng, v, 0.15, 0.35);
    addRoom(out, 0.8, 0.6, 0.15);
    return out;
}

// Higher and far shorter than the ordinary moo, with added roughness and no room, which keeps it
// close and abrupt.
Buffer cowHurt(Rng& rng, int) {
    double f = rng.range(125, 145);
    VoiceShape v{.seconds = 0.42,
                 .pitch = points({{0, f}, {0.1, f * 1.25}, {0.42, f * 0.85}}),
                 .vowel = ramp(0, 0, 0.3, 1),
                 .from = kVowelUh,
                 .to = kVowelAh,
                 .formantScale = 0.85,
                 .breath = 0.2,
                 .roughHz = 30,
                 .roughDepth = 0.3};
    return syllable(rng, v, 0.03, 0.15);
}

// A dry, papery hiss with crackles: the creeper is all rustle and no voice.
Buffer creeperHiss(Rng& rng, double seconds, double from, double to) {
    // Builds the hiss from white noise whose band glides from one centre frequency to the other,
    // both in Hz.
    Buffer out = white(rng, seconds);
    sweepBandpass(out, glide(from, to, seconds), 1.2);
    shape(out, attackHoldRelease(0.02, seconds * 0.4, seconds * 0.55));
    // The hiss is turned down before the crackles go in, so that they stand out against it.
    gain(out, 0.6);
    // The number of crackles follows the length, 60 for each second: the 0.85 s death hiss gets
    // 51. They start within the first 90 percent, while the hiss is still audible.
    scatter(out, rng, static_cast<int>(seconds * 60), 0.0, seconds * 0.9, 0.6,
            [](Rng& r) { return grain(r, r.range(1500, 4500), 3.0, r.range(0.002, 0.006)); });
    return out;
}

Buffer creeper(Rng& rng, int) { return creeperHiss(rng, rng.range(0.3, 0.42), rng.range(2800, 3600), 2000); }
// Over twice as long as the longest ordinary hiss and sliding much lower, as if the air were
// running out.
Buffer creeperDeath(Rng& rng, int) { return creeperHiss(rng, 0.85, 3400, 900); }

// The ghast: a high, hollow cry doubled slightly out of tune, in a large room.
Buffer ghastCry(Rng& rng, double seconds, const Curve& pitch, Formants from, Formants to, double breath,
                double vibrato) {
    // The pitch curve is in seconds and has to be drawn for the same length as is passed in; only
    // the vowel glide is fitted here.
    VoiceShape v{.seconds = seconds,
                 .pitch = pitch,
                 .vowel = ramp(0, 0, seconds, 1),
                 .from = from,
                 .to = to,
                 .formantScale = 1.25,
                 .breath = breath,
                 .vibratoHz = 5.5,
                 .vibratoDepth = vibrato,
                 .jitter = 0.02,
                 .bandwidth = 120};
    Buffer out = syllable(rng, v, seconds * 0.15, seconds * 0.4);
    // The twin copies the whole shape and then departs from it. At 800 Hz its pitch is 805.6 Hz,
    // which beats about 5.6 times a second against the first voice, and the slower vibrato keeps
    // the two from moving in step.
    VoiceShape twin = v;
    // The curve is captured by value, so the twin's pitch does not hang on the caller's reference.
    twin.pitch = [pitch](double t) { return pitch(t) * 1.007; };
    twin.vibratoHz = 4.7;
    // The second voice swells a little later and stays quieter, so it thickens the cry without
    // being heard as another animal. It goes in before the room, which then covers both.
    mix(out, syllable(rng, twin, seconds * 0.2, seconds * 0.4), 0.0, 0.6);
    addRoom(out, 1.0, 1.0, 0.45);
    return out;
}

Buffer ghastMoan(Rng& rng, int) {
    double f = rng.range(190, 300), len = rng.range(1.4, 2.0);
    // The points are fractions of the random length, so long and short moans keep the same rise
    // and slow sag.
    auto pitch = points({{0, f * 0.9}, {len * 0.3, f * 1.1}, {len * 0.7, f}, {len, f * 0.8}});
    return ghastCry(rng, len, pitch, kVowelOo, kVowelOh, 0.2, 0.04);
}

// Much higher and shorter than the moan, and closing in the other direction: from a base of 800 Hz
// it peaks at 1000 Hz a fifth of the way in and ends at 600 Hz.
Buffer ghastScream(Rng& rng, int) {
    double f = rng.range(650, 950), len = rng.range(0.7, 1.0);
    auto pitch = points({{0, f}, {len * 0.2, f * 1.25}, {len, f * 0.75}});
    return ghastCry(rng, len, pitch, kVowelEe, kVowelAh, 0.3, 0.03);
}

// Pitch and length are fixed here, so variants differ only by what the voice itself draws from
// rng.
Buffer ghastAffectionate(Rng& rng, int) {
    auto pitch = points({{0, 500}, {0.5, 820}, {1.2, 640}});
    return ghastCry(rng, 1.2, pitch, kVowelOo, kVowelEe, 0.15, 0.06);
}

// A steady climb of about three times in pitch with the most breath of the ghast's cries, which
// gives it its urgency.
Buffer ghastCharge(Rng& rng, int) { return ghastCry(rng, 0.8, glide(380, 1150, 0.8), kVowelOh, kVowelEe, 0.35, 0.02); }

Buffer ghastDeath(Rng& rng, int) {
    // A brief rise to 820 Hz in the first quarter second makes the long fall to 190 Hz sound
    // deeper.
    auto pitch = points({{0, 760}, {0.25, 820}, {1.8, 190}});
    return ghastCry(rng, 1.8, pitch, kVowelAh, kVowelOo, 0.25, 0.05);
}

Buffer ghastFireball(Rng& rng, int) {
    Buffer out = pink(rng, 0.7);
    // The band opens upward for 0.5 s while the envelope lasts 0.06 + 0.15 + 0.45 = 0.66 s, so the
    // whole sweep is heard before the 0.7 s of noise run out.
    sweepBandpass(out, glide(500, 2600, 0.5), 1.0);
    shape(out, attackHoldRelease(0.06, 0.15, 0.45));
    // The low thump lands 20 ms in, just behind the front of the rush, and gives the blast its
    // weight.
    mix(out, thump(rng, 70, 0.4), 0.02, 0.9);
    scatter(out, rng, 25, 0.05, 0.5, 0.8, [](Rng& r) { return grain(r, r.range(1500, 5000), 2.0, 0.004); });
    addRoom(out, 0.9, 0.9, 0.25);
    return out;
}

// Pigs grunt through the nose: a rough, low-formant burst or two.
Buffer grunt(Rng& rng, double f, double seconds, double rough, double scale, double breath) {
    // The pitch contour and release scale with seconds, so one shape serves pigs and zombie
    // pigmen. Callers tell them apart by f, by rough, which sets how deep the 35 Hz roughness
    // cuts, and by scale, which moves the formants.
    VoiceShape v{.seconds = seconds,
                 .pitch = points({{0, f * 0.95}, {seconds * 0.3, f * 1.08}, {seconds, f * 0.85}}),
                 .vowel = ramp(0, 0, seconds, 1),
                 .from = {400, 1100, 2500},
                 .to = kVowelUh,
                 .formantScale = scale,
                 .breath = breath,
                 .roughHz = 35,
                 .roughDepth = rough,
                 .bandwidth = 110};
    return syllable(rng, v, 0.015, seconds * 0.45);
}

Buffer pig(Rng& rng, int) {
    Buffer out = grunt(rng, rng.range(190, 230), rng.range(0.13, 0.18), 0.4, 1.1, 0.15);
    // A second, slightly lower grunt follows in about seven clips of ten. The first lasts at most
    // 0.18 s and this one starts at 0.2 s or later, so a short gap always parts them.
    if (rng.uniform() < 0.7) mix(out, grunt(rng, rng.range(170, 210), 0.12, 0.45, 1.1, 0.15), rng.range(0.2, 0.26));
    return out;
}

// A squeal through the voice model directly, not a grunt: the pitch is more than twice a grunt's
// and the vowel starts bright. All its figures are fixed, so only the voice's own randomness
// varies it.
Buffer pigDeath(Rng& rng, int) {
    VoiceShape v{.seconds = 0.65,
                 .pitch = points({{0, 520}, {0.15, 820}, {0.65, 380}}),
                 .vowel = ramp(0, 0, 0.6, 1),
                 .from = kVowelEe,
                 .to = kVowelAe,
                 .formantScale = 1.15,
                 .breath = 0.2,
                 .roughHz = 40,
                 .roughDepth = 0.35};
    return syllable(rng, v, 0.02, 0.25);
}

Buffer sheep(Rng& rng, int) {
    double f = rng.range(250, 320), len = rng.range(0.6, 0.8);
    // The contour is nearly flat, 280 Hz moving through 266, 294 and about 258 Hz, because the
    // character comes from the roughness. That is slow enough to be heard as separate pulses and
    // deep enough to almost break the tone.
    VoiceShape v{.seconds = len,
                 .pitch = points({{0, f * 0.95}, {0.12, f * 1.05}, {len, f * 0.92}}),
                 .vowel = ramp(0, 0, len * 0.5, 1),
                 .from = kVowelAe,
                 .to = kVowelAh,
                 .formantScale = 1.2,
                 .breath = 0.12,
                 .vibratoHz = 6,
                 .vibratoDepth = 0.01,
                 .roughHz = rng.range(16, 20), // the bleat's quaver
                 .roughDepth = 0.55};
    return syllable(rng, v, 0.04, 0.25);
}

// Bones: short, bright knocks in quick runs.
Buffer rattle(Rng& rng, int knocks, double span, double falloff) {
    // The buffer starts empty and grows as knocks are mixed in, so the clip's length follows from
    // where they fall.
    Buffer out;
    scatter(out, rng, knocks, 0.0, span, falloff, [](Rng& r) {
        double f = r.range(1100, 2400);
        // The overtones at 1.9 and 3.1 times the base are not whole multiples, so a knock at 2000
        // Hz, with 3800 and 6200 Hz above it, sounds like a struck object and not like a note.
        return knock(r, {{f, 0.03, 1.0}, {f * 1.9, 0.02, 0.5}, {f * 3.1, 0.012, 0.3}}, 0.05, 0.85, 0.05);
    });
    return out;
}

Buffer skeleton(Rng& rng, int) { return rattle(rng, 7 + rng.below(4), 0.3, 0.5); }
Buffer skeletonHurt(Rng& rng, int) { return rattle(rng, 3 + rng.below(3), 0.14, 0.3); }
// Far more knocks than the idle rattle, spread over 0.8 s and fading strongly, with one dull thump
// near the start for the body's fall.
Buffer skeletonDeath(Rng& rng, int) {
    Buffer out = rattle(rng, 24, 0.8, 0.8);
    mix(out, thump(rng, 140, 0.15), 0.05, 0.4);
    return out;
}

// Wet noise and a soft tone move against each other. With from at 300 and to at 800, the noise
// band rises from 300 to 800 Hz while the tone sinks from 150 to 90 Hz. The tone follows from
// alone; to changes just the noise.
Buffer squelch(Rng& rng, double seconds, double from, double to) {
    Buffer wet = pink(rng, seconds);
    sweepBandpass(wet, glide(from, to, seconds), 2.0);
    shape(wet, attackDecay(0.01, seconds * 0.3));
    Buffer blob = tone(seconds, glide(from * 0.5, from * 0.3, seconds));
    shape(blob, attackDecay(0.005, seconds * 0.25));
    mix(wet, blob, 0.0, 0.5);
    return wet;
}

Buffer slime(Rng& rng, int) {
    Buffer out = squelch(rng, rng.range(0.22, 0.3), rng.range(280, 360), rng.range(700, 950));
    // About half the clips get a smaller, brighter squelch on top of the first, early enough to
    // overlap it.
    if (rng.uniform() < 0.5) mix(out, squelch(rng, 0.12, 500, 1100), rng.range(0.06, 0.1), 0.4);
    return out;
}

Buffer slimeAttack(Rng& rng, int) { return squelch(rng, 0.18, rng.range(600, 700), rng.range(1500, 1800)); }

// A hiss with a train of ticks over it. The hiss is shaped and halved before the ticks are added,
// so neither step touches them.
Buffer spiderSound(Rng& rng, double seconds, double clickRate, double hissFrom, double hissTo) {
    Buffer out = white(rng, seconds);
    sweepBandpass(out, glide(hissFrom, hissTo, seconds), 1.5);
    shape(out, attackHoldRelease(0.03, seconds * 0.4, seconds * 0.5));
    gain(out, 0.5);
    // The gap between ticks is 0.6 to 1.4 times 1 / clickRate: at 25 a second, 24 to 56 ms, which
    // keeps the legs from sounding like a machine. clickRate must be positive for t to advance.
    // Stopping at 85 percent leaves the last tick room to ring.
    for (double t = rng.range(0.0, 0.02); t < seconds * 0.85; t += rng.range(0.6, 1.4) / clickRate) {
        mix(out, knock(rng, {{rng.range(2200, 3600), 0.01, 1.0}}, 0.0, 0.9, 0.02), t, rng.range(0.4, 0.9));
    }
    return out;
}

Buffer spider(Rng& rng, int) { return spiderSound(rng, rng.range(0.35, 0.5), rng.range(25, 40), 4200, 3000); }
// Longer and slower than the idle sound, with the hiss sinking to 1400 Hz.
Buffer spiderDeath(Rng& rng, int) { return spiderSound(rng, 0.9, 18, 4500, 1400); }

Buffer wolfBark(Rng& rng, int) {
    double f = rng.range(380, 460);
    VoiceShape v{.seconds = 0.19,
                 .pitch = points({{0, f}, {0.04, f * 1.1}, {0.19, f * 0.7}}),
                 .vowel = ramp(0, 0, 0.15, 1),
                 .from = kVowelAh,
                 .to = kVowelUh,
                 .formantScale = 0.95,
                 .breath = 0.35,
                 .roughHz = 45,
                 .roughDepth = 0.3};
    Buffer out = syllable(rng, v, 0.006, 0.08);
    // The voice already starts within 6 ms; this short burst sharpens the onset further. It is
    // added before the room so that it echoes with the bark.
    mix(out, burst(rng, 0.01, 0.5), 0.0, 0.3);
    addRoom(out, 0.5, 0.4, 0.15);
    return out;
}

// A thin, breathy voice gliding straight from one pitch to the other. Hurt and death share it and
// differ in length and in how far they fall.
Buffer whimper(Rng& rng, double seconds, double from, double to, double breath) {
    VoiceShape v{.seconds = seconds,
                 .pitch = glide(from, to, seconds),
                 .vowel = ramp(0, 0, seconds, 1),
                 .from = kVowelEe,
                 .to = kVowelOo,
                 .formantScale = 1.1,
                 .breath = breath,
                 .vibratoHz = 7,
                 .vibratoDepth = 0.03};
    return syllable(rng, v, 0.03, seconds * 0.4);
}

Buffer wolfDeath(Rng& rng, int) { return whimper(rng, 1.0, 720, 380, 0.3); }
Buffer wolfHurt(Rng& rng, int) { return whimper(rng, 0.24, rng.range(850, 1000), rng.range(550, 650), 0.25); }
Buffer wolfWhine(Rng& rng, int) {
    // The pitch wanders up and down without settling, which sounds like pleading where a fall
    // would sound like pain. The vowel curve is left out because both ends are the same vowel.
    VoiceShape v{.seconds = 1.0,
                 .pitch = points({{0, 850}, {0.3, 1050}, {0.6, 900}, {1.0, 980}}),
                 .from = kVowelEe,
                 .to = kVowelEe,
                 .formantScale = 1.1,
                 .breath = 0.35,
                 .vibratoHz = 6,
                 .vibratoDepth = 0.025};
    return syllable(rng, v, 0.1, 0.35);
}

Buffer wolfGrowl(Rng& rng, int) {
    double len = rng.range(0.8, 1.0);
    // The pitch hardly moves. The growl lies in the deep roughness of 26 to 34 Hz, helped by more
    // jitter and breath than the other wolf voices have.
    VoiceShape v{.seconds = len,
                 .pitch = points({{0, 85}, {len * 0.5, rng.range(95, 105)}, {len, 80}}),
                 .from = kVowelUh,
                 .to = kVowelUh,
                 .formantScale = 0.9,
                 .breath = 0.4,
                 .jitter = 0.03,
                 .roughHz = rng.range(26, 34),
                 .roughDepth = 0.65};
    return syllable(rng, v, 0.12, 0.3);
}

Buffer wolfHowl(Rng& rng, int variant) {
    // Variant 0 howls from 390 Hz and every other variant from 340 Hz. The first climbs to about
    // 527 Hz, holds near 468 Hz and drops to about 293 Hz.
    double f = variant == 0 ? 390 : 340, len = 2.1;
    VoiceShape v{.seconds = len,
                 .pitch = points({{0, f}, {0.4, f * 1.35}, {1.4, f * 1.2}, {len, f * 0.75}}),
                 .vowel = points({{0, 0}, {0.5, 1}, {len, 0}}),
                 .from = kVowelOo,
                 .to = kVowelOh,
                 .formantScale = 1.0,
                 .breath = 0.1,
                 .vibratoHz = 5,
                 .vibratoDepth = 0.012};
    Buffer out = syllable(rng, v, 0.25, 0.6);
    addRoom(out, 1.0, 1.1, 0.35);
    return out;
}

Buffer wolfPanting(Rng& rng, int) {
    Buffer out;
    // Even puffs are lower and full in level, odd ones higher and softer, like breathing out and
    // in. A puff lasts 0.12 s and starts come every 0.16 s, which leaves 40 ms of silence between
    // them.
    for (int i = 0; i < 6; ++i) {
        Buffer puff = white(rng, 0.12);
        bandpass(puff, i % 2 == 0 ? 1300 : 1900, 1.4);
        shape(puff, attackHoldRelease(0.02, 0.03, 0.07));
        mix(out, puff, i * 0.16, i % 2 == 0 ? 1.0 : 0.7);
    }
    return out;
}

Buffer wolfShake(Rng& rng, int) {
    Buffer out = white(rng, 0.8);
    bandpass(out, 2600, 0.9);
    // The first factor swings between 0.1 and 1.0 nine times a second, for the flapping coat. The
    // second is half a sine over the 0.8 s clip, so the sound starts and ends at zero.
    shape(out, [](double t) { return (0.55 + 0.45 * std::sin(2.0 * kPi * 9.0 * t)) * std::sin(kPi * t / 0.8); });
    // The droplets, short upward chirps, are mixed in after the shaping so that the flapping
    // doesn't chop them.
    scatter(out, rng, 30, 0.05, 0.7, 0.3, [](Rng& r) {
        Buffer drop = tone(0.03, glide(r.range(1500, 3000), r.range(3000, 4500), 0.02));
        shape(drop, attackDecay(0.001, 0.008));
        return drop;
    });
    return out;
}

// The shared zombie voice. The pitch curve must be drawn for the same length as seconds, since
// only the vowel and envelope are scaled here.
Buffer groan(Rng& rng, double seconds, const Curve& pitch, double rough) {
    VoiceShape v{.seconds = seconds,
                 .pitch = pitch,
                 .vowel = ramp(0, 0, seconds, 1),
                 .from = kVowelUh,
                 .to = kVowelOh,
                 .formantScale = 0.85,
                 .breath = 0.3,
                 .jitter = 0.03,
                 .roughHz = 25,
                 .roughDepth = rough};
    return syllable(rng, v, seconds * 0.15, seconds * 0.4);
}

Buffer zombie(Rng& rng, int) {
    double f = rng.range(80, 95), len = rng.range(1.0, 1.3);
    return groan(rng, len, points({{0, f}, {len * 0.3, f * 1.1}, {len, f * 0.8}}), 0.5);
}
// Starts above the idle groan and falls quickly, in about a third of the time.
Buffer zombieHurt(Rng& rng, int) { return groan(rng, 0.35, glide(rng.range(115, 130), 88, 0.35), 0.55); }
Buffer zombieDeath(Rng& rng, int) { return groan(rng, 1.4, points({{0, 95}, {0.3, 100}, {1.4, 55}}), 0.6); }

Buffer zpig(Rng& rng, int) {
    Buffer out = grunt(rng, rng.range(135, 155), 0.22, 0.55, 0.95, 0.25);
    // The first grunt lasts 0.22 s and the second begins after at least 0.28 s, so they stay
    // apart. Both are lower, longer and rougher than the living pig's.
    mix(out, grunt(rng, rng.range(120, 140), 0.2, 0.6, 0.95, 0.25), rng.range(0.28, 0.36));
    return out;
}

Buffer zpigAngry(Rng& rng, int) {
    Buffer out;
    int n = 2 + rng.below(2);
    for (int i = 0; i < n; ++i) {
        // The spacing is drawn anew for each grunt and multiplied by i, so the first is always at
        // 0, the second at 0.17 to 0.22 s and a third at 0.34 to 0.44 s. Neighbours may run into
        // each other, which suits the temper.
        mix(out, grunt(rng, rng.range(200, 240), rng.range(0.14, 0.2), 0.7, 1.0, 0.35), i * rng.range(0.17, 0.22));
    }
    return out;
}

Buffer zpigHurt(Rng& rng, int) { return grunt(rng, rng.range(240, 270), 0.28, 0.6, 1.0, 0.3); }
Buffer zpigDeath(Rng& rng, int) {
    VoiceShape v{.seconds = 0.9,
                 .pitch = points({{0, 300}, {0.15, 340}, {0.9, 120}}),
                 .vowel = ramp(0, 0, 0.9, 1),
                 .from = kVowelAe,
                 .to = kVowelUh,
                 .formantScale = 1.0,
                 .breath = 0.3,
                 .roughHz = 32,
                 .roughDepth = 0.6};
    return syllable(rng, v, 0.03, 0.4);
}

// Each name has to match one in the built-in sound table exactly, including spaces; the generator
// stops on a name missing from either side. The last column picks the level the clip is brought
// to, so gains inside a recipe only balance its own layers.
constexpr Recipe kCreatures[] = {
    {"mob.chicken", chicken, kNormal},
    {"mob.chickenhurt", chickenHurt, kNormal},
    {"mob.chickenplop", chickenPlop, kSoft},
    {"mob.cow", cow, kNormal},
    {"mob.cowhurt", cowHurt, kNormal},
    {"mob.creeper", creeper, kNormal},
    {"mob.creeperdeath", creeperDeath, kNormal},
    {"mob.ghast.affectionate scream", ghastAffectionate, kNormal},
    {"mob.ghast.charge", ghastCharge, kNormal},
    {"mob.ghast.death", ghastDeath, kNormal},
    {"mob.ghast.fireball", ghastFireball, kLoud},
    {"mob.ghast.moan", ghastMoan, kNormal},
    {"mob.ghast.scream", ghastScream, kNormal},
    {"mob.pig", pig, kNormal},
    {"mob.pigdeath", pigDeath, kNormal},
    {"mob.sheep", sheep, kNormal},
    {"mob.skeleton", skeleton, kNormal},
    {"mob.skeletondeath", skeletonDeath, kNormal},
    {"mob.skeletonhurt", skeletonHurt, kNormal},
    {"mob.slime", slime, kNormal},
    {"mob.slimeattack", slimeAttack, kNormal},
    {"mob.spider", spider, kNormal},
    {"mob.spiderdeath", spiderDeath, kNormal},
    {"mob.wolf.bark", wolfBark, kNormal},
    {"mob.wolf.death", wolfDeath, kNormal},
    {"mob.wolf.growl", wolfGrowl, kNormal},
    {"mob.wolf.howl", wolfHowl, kNormal},
    {"mob.wolf.hurt", wolfHurt, kNormal},
    {"mob.wolf.panting", wolfPanting, kSoft},
    {"mob.wolf.shake", wolfShake, kSoft},
    {"mob.wolf.whine", wolfWhine, kNormal},
    {"mob.zombie", zombie, kNormal},
    {"mob.zombiedeath", zombieDeath, kNormal},
    {"mob.zombiehurt", zombieHurt, kNormal},
    {"mob.zombiepig.zpig", zpig, kNormal},
    {"mob.zombiepig.zpigangry", zpigAngry, kNormal},
    {"mob.zombiepig.zpigdeath", zpigDeath, kNormal},
    {"mob.zombiepig.zpighurt", zpigHurt, kNormal},
};

} // namespace

// The span views a constant array with static lifetime, so callers may keep pointers to its
// entries.
std::span<const Recipe> creatureRecipes() { return kCreatures; }

} // namespace quarrow::synth
