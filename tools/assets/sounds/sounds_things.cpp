// Objects and the player: note-block instruments, bows, chests, doors, the
// click, eating and drinking, glass, pistons and the small rewards. The
// pitched instruments sound F sharp (an upright bass two octaves below the
// harp) so that the note block's playback ratios land on the scale.
#include "recipes.h"

namespace quarrow::synth {

namespace {

constexpr double kFSharp4 = 369.994;
constexpr double kFSharp2 = 92.499;

// The modulation curve starts at brightness + 0.2 and settles towards 0.2. With 1.6 it goes from
// 1.8 to about 0.79 after 0.25 s, so the strike is bright and the ring mellow. The tine, four
// times as high, adds a brief ping. The final envelope covers both.
Buffer bell(double freq, double seconds, double brightness) {
    Buffer out =
        fm(seconds, constant(freq), 1.0, [brightness](double t) { return brightness * std::exp(-t / 0.25) + 0.2; });
    Buffer tine = fm(seconds, constant(freq * 4.0), 3.5, constant(0.8));
    shape(tine, attackDecay(0.001, 0.03));
    mix(out, tine, 0.0, 0.2);
    shape(out, attackDecay(0.002, seconds * 0.3));
    return out;
}

Buffer harp(Rng& rng, int) {
    Buffer out = pluck(rng, 1.6, kFSharp4, 1.3, 0.55);
    // A plain sine at the same pitch rounds out the plucked string, whose upper partials would
    // otherwise dominate.
    Buffer warm = tone(1.6, constant(kFSharp4));
    shape(warm, attackDecay(0.003, 0.4));
    mix(out, warm, 0.0, 0.25);
    lowpass(out, 6000);
    // The string may still be ringing at 1.6 s, so the last 0.2 s are faded to avoid a click at
    // the cut.
    fadeEdges(out, 0.0, 0.2);
    return out;
}

// attack runs from 0 for the soft bass to 1 for the hard one. It raises the low-pass from 1400 to
// 3400 Hz, changes the pluck's last setting from 0.3 to 0.6 and brings in a finger knock at up to
// 0.4.
Buffer bass(Rng& rng, double attack) {
    Buffer out = pluck(rng, 1.1, kFSharp2, 0.8, 0.3 + 0.3 * attack);
    Buffer root = tone(1.1, constant(kFSharp2));
    shape(root, attackDecay(0.005, 0.3));
    mix(out, root, 0.0, 0.6);
    lowpass(out, 1400 + 2000 * attack);
    if (attack > 0) mix(out, knock(rng, {{900, 0.02, 1.0}, {2100, 0.012, 0.5}}, 0.0, 0.8, 0.03), 0.0, 0.4 * attack);
    fadeEdges(out, 0.0, 0.2);
    return out;
}

Buffer noteBass(Rng& rng, int) { return bass(rng, 0.0); }
Buffer noteBassAttack(Rng& rng, int) { return bass(rng, 1.0); }
// Nothing here is random, so every variant gives the same samples.
Buffer notePling(Rng&, int) { return bell(kFSharp4, 1.4, 1.6); }

Buffer noteBassDrum(Rng& rng, int) {
    // The quick drop from 120 to 45 Hz in 80 ms is heard as the beater's punch, and the burst adds
    // its click.
    Buffer out = tone(0.35, glide(120, 45, 0.08));
    shape(out, attackDecay(0.002, 0.11));
    mix(out, burst(rng, 0.004, 0.5), 0.0, 0.4);
    return out;
}

// The pitched drum head dies away sooner than the noise of the wires, 0.04 against 0.06, so the
// hit ends in a rattle.
Buffer noteSnare(Rng& rng, int) {
    Buffer out = tone(0.25, glide(220, 180, 0.05), Wave::Triangle);
    shape(out, attackDecay(0.001, 0.04));
    Buffer rattle = white(rng, 0.25);
    highpass(rattle, 1500);
    peak(rattle, 4000, 1.0, 4.0);
    shape(rattle, attackDecay(0.001, 0.06));
    mix(out, rattle, 0.0, 0.9);
    return out;
}

Buffer noteHat(Rng& rng, int) {
    Buffer out = white(rng, 0.12);
    highpass(out, 7000);
    // Metal: a few inharmonic squares beneath the hiss.
    Buffer metal = silence(0.12);
    for (double f : {3140.0, 4530.0, 5870.0, 7210.0}) mix(metal, tone(0.12, constant(f), Wave::Square), 0.0, 0.15);
    // Three of the four squares have their fundamental below 6000 Hz. This filter weakens those
    // and leaves mostly the clashing overtones, so no chord is heard.
    highpass(metal, 6000);
    mix(out, metal, 0.0, 0.6);
    shape(out, attackDecay(0.001, 0.025));
    return out;
}

Buffer bow(Rng& rng, int) {
    // The low pluck is the string. The rush of air starts 20 ms later and sinks in pitch, as the
    // arrow moves away.
    Buffer out = pluck(rng, 0.4, 110, 0.3, 0.75);
    Buffer whoosh = pink(rng, 0.3);
    sweepBandpass(whoosh, glide(1600, 600, 0.25), 1.5);
    shape(whoosh, attackHoldRelease(0.03, 0.05, 0.2));
    mix(out, whoosh, 0.02, 0.8);
    return out;
}

Buffer bowHit(Rng& rng, int) {
    double f = rng.range(260, 340);
    Buffer out = knock(rng, {{f, 0.08, 1.0}, {f * 2.4, 0.05, 0.6}, {f * 4.7, 0.03, 0.3}}, 0.05, 0.6, 0.2);
    mix(out, thump(rng, 120, 0.08), 0.0, 0.5);
    return out;
}

Buffer breakItem(Rng& rng, int) {
    Buffer out = white(rng, 0.05);
    highpass(out, 2000);
    shape(out, attackDecay(0.001, 0.01));
    // Eight bright, ringing fragments follow the snap, each with its own pitch, fading over 0.15
    // s.
    scatter(out, rng, 8, 0.0, 0.15, 0.7, [](Rng& r) {
        double f = r.range(1800, 4200);
        return knock(r, {{f, 0.05, 1.0}, {f * 1.53, 0.03, 0.6}, {f * 2.3, 0.02, 0.4}}, 0.0, 0.9, 0.08);
    });
    return out;
}

Buffer breath(Rng& rng, int) {
    Buffer out = pink(rng, 0.9);
    bandpass(out, 1100, 0.8);
    highpass(out, 300);
    // Two half sines of 0.45 s each: a breath in at full level and one out at 0.7. Both are zero
    // at 0.45 s, so they join without a jump, and the clip also ends at zero.
    shape(out, [](double t) { return t < 0.45 ? std::sin(kPi * t / 0.45) : 0.7 * std::sin(kPi * (t - 0.45) / 0.45); });
    return out;
}

Buffer burp(Rng& rng, int) {
    VoiceShape v{.seconds = 0.45,
                 .pitch = glide(100, 78, 0.45),
                 .vowel = ramp(0, 0, 0.4, 1),
                 .from = kVowelOh,
                 .to = kVowelUh,
                 .formantScale = 0.9,
                 .breath = 0.2,
                 .jitter = 0.04,
                 .roughHz = 34,
                 .roughDepth = 0.6};
    Buffer out = voice(rng, v);
    // The stages add up to 0.45 s, the voice's full length.
    shape(out, attackHoldRelease(0.03, 0.22, 0.2));
    return out;
}

Buffer latch(Rng& rng) { return knock(rng, {{2400, 0.02, 1.0}, {3900, 0.012, 0.5}}, 0.04, 0.9, 0.04); }

// The thump is tied to base at 0.6 times its frequency, so 170 Hz gets 102 Hz under it and lid and
// door keep their proportions.
Buffer woodThud(Rng& rng, double base) {
    Buffer out = knock(rng, {{base, 0.12, 1.0}, {base * 2.2, 0.08, 0.7}, {base * 3.9, 0.05, 0.4}}, 0.04, 0.5, 0.25);
    mix(out, thump(rng, base * 0.6, 0.12), 0.0, 0.6);
    return out;
}

Buffer chestOpen(Rng& rng, int) {
    // The pulse rate rises from 45 to 95 as the lid lifts; closing runs it downward. The latch
    // sounds at the very start.
    Buffer out = creak(rng, 0.5, 45, 95, 190);
    mix(out, latch(rng), 0.0, 0.4);
    return out;
}

Buffer chestClosed(Rng& rng, int) {
    Buffer out = creak(rng, 0.2, 80, 50, 200);
    // The creak is turned down before the thud is added, which leaves the thud the main event. It
    // lands at 0.16 s, while the 0.2 s creak is still ending.
    gain(out, 0.4);
    mix(out, woodThud(rng, 170), 0.16);
    return out;
}

Buffer click(Rng& rng, int) {
    Buffer out = knock(rng, {{2000, 0.016, 1.0}, {3300, 0.01, 0.5}, {5200, 0.006, 0.25}}, 0.0, 0.8, 0.05);
    // A short low tone under the knock gives the click some body, so that it isn't just a tick.
    Buffer body = tone(0.03, glide(700, 500, 0.02));
    shape(body, attackDecay(0.001, 0.006));
    mix(out, body, 0.0, 0.35);
    lowpass(out, 8000);
    return out;
}

Buffer woodClick(Rng& rng, int) {
    Buffer out = knock(rng, {{950, 0.03, 1.0}, {2100, 0.02, 0.6}, {3500, 0.01, 0.3}}, 0.0, 0.7, 0.06);
    return out;
}

Buffer doorOpen(Rng& rng, int) {
    Buffer out = latch(rng);
    // Opening frees the latch first and the hinge creaks 30 ms later. Closing reverses the roles:
    // the thud leads and the latch catches 10 ms after it.
    mix(out, creak(rng, 0.4, 70, 32, 230), 0.03, 0.8);
    return out;
}

Buffer doorClose(Rng& rng, int) {
    Buffer out = woodThud(rng, 200);
    mix(out, latch(rng), 0.01, 0.5);
    return out;
}

Buffer drink(Rng& rng, int) {
    Buffer out;
    for (int i = 0; i < 4; ++i) {
        // Each gulp rises in pitch, like a filling throat. Starts are about 0.2 s apart with up to
        // 20 ms of unevenness, so the 0.09 s gulps stay separate.
        Buffer gulp = tone(0.09, glide(rng.range(170, 210), rng.range(420, 520), 0.08));
        shape(gulp, attackHoldRelease(0.01, 0.03, 0.05));
        Buffer wet = pink(rng, 0.09);
        lowpass(wet, 900);
        shape(wet, attackDecay(0.005, 0.03));
        mix(gulp, wet, 0.0, 0.5);
        mix(out, gulp, i * 0.2 + rng.range(0.0, 0.02));
    }
    return out;
}

Buffer drr(Rng& rng, int) {
    // A stuck arrow's shaft quivering against what it hit.
    Buffer out = tone(0.5, glide(190, 170, 0.5), Wave::Triangle);
    lowpass(out, 1200);
    // The level swings between 0.1 and 1.0, 32 times a second, under a decay that leaves about 37
    // percent after 0.12 s, which is close to four swings.
    shape(out, [](double t) { return std::exp(-t / 0.12) * (0.55 + 0.45 * std::sin(2.0 * kPi * 32.0 * t)); });
    mix(out, knock(rng, {{320, 0.05, 1.0}, {760, 0.03, 0.5}}, 0.05, 0.6, 0.08), 0.0, 0.6);
    return out;
}

Buffer eat(Rng& rng, int) {
    Buffer out;
    int bites = 2 + rng.below(2);
    for (int i = 0; i < bites; ++i) {
        Buffer crunch = silence(0.1);
        scatter(crunch, rng, 12, 0.0, 0.06, 0.6,
                [](Rng& r) { return grain(r, r.range(900, 3200), 2.0, r.range(0.004, 0.008)); });
        Buffer chew = pink(rng, 0.08);
        lowpass(chew, 700);
        shape(chew, attackDecay(0.004, 0.02));
        mix(crunch, chew, 0.0, 0.7);
        // The spacing is drawn for each bite and multiplied by i, so the first always starts at 0
        // and later ones come unevenly. Bites of 0.1 s may overlap slightly.
        mix(out, crunch, i * rng.range(0.08, 0.11));
    }
    return out;
}

Buffer glass(Rng& rng, int) {
    Buffer out = white(rng, 0.3);
    highpass(out, 2500);
    shape(out, attackDecay(0.001, 0.05));
    gain(out, 0.6);
    // Each shard is a pure tone with its own pitch and decay. Together they blur into a shimmer,
    // while the noise above supplies only the initial smash and is turned down to leave them room.
    scatter(out, rng, 30 + rng.below(10), 0.0, 0.4, 0.8, [](Rng& r) {
        Buffer shard = tone(0.25, constant(r.range(2500, 9000)));
        shape(shard, attackDecay(0.0005, r.range(0.02, 0.08)));
        return shard;
    });
    return out;
}

Buffer playerHurt(Rng& rng, int) {
    VoiceShape v{.seconds = 0.22,
                 .pitch = points({{0, 175}, {0.05, 190}, {0.22, 125}}),
                 .vowel = ramp(0, 0, 0.2, 1),
                 .from = kVowelUh,
                 .to = kVowelOo,
                 .breath = 0.25,
                 .roughHz = 30,
                 .roughDepth = 0.2};
    Buffer out = voice(rng, v);
    // The envelope lasts 0.21 s, just inside the 0.22 s voice, so the cry is faded before it is
    // cut off.
    shape(out, attackHoldRelease(0.01, 0.08, 0.12));
    mix(out, thump(rng, 110, 0.08), 0.0, 0.5);
    return out;
}

Buffer levelUp(Rng&, int) {
    Buffer out;
    // A rising C major chord, C5, E5, G5 and C6.
    const double notes[] = {523.25, 659.26, 783.99, 1046.5};
    // Notes start 0.11 s apart and ring for 1.1 s, so they pile up into the chord. The top note is
    // louder to mark the arrival.
    for (int i = 0; i < 4; ++i) mix(out, bell(notes[i], 1.1, 1.2), i * 0.11, i == 3 ? 0.9 : 0.7);
    // The room is made from the finished run of notes, so it must come after the loop.
    Buffer tail = room(out, 0.8, 1.2, 0.5);
    mix(out, tail, 0.0, 0.25);
    return out;
}

Buffer orb(Rng&, int) {
    Buffer out = tone(0.3, constant(1760));
    // 2640 Hz is one and a half times 1760 Hz, a pure fifth, which brightens the ping without
    // sounding like a second note.
    mix(out, tone(0.3, constant(2640)), 0.0, 0.3);
    shape(out, attackDecay(0.002, 0.06));
    return out;
}

Buffer pop(Rng& rng, int) {
    // The rise from 300 to 950 Hz in 50 ms makes the pop light; a fall would sound like a drop or
    // a thud.
    Buffer out = tone(0.07, glide(300, 950, 0.05));
    shape(out, attackDecay(0.002, 0.018));
    mix(out, burst(rng, 0.002, 0.7), 0.0, 0.3);
    return out;
}

Buffer piston(Rng& rng, bool out) {
    Buffer hiss = white(rng, 0.12);
    bandpass(hiss, out ? 3200 : 2600, 1.2);
    shape(hiss, attackHoldRelease(0.01, 0.03, 0.07));
    double base = out ? 420 : 360;
    Buffer clunk = knock(rng, {{base, 0.08, 1.0}, {base * 2.6, 0.05, 0.7}, {base * 5.4, 0.03, 0.4}}, 0.02, 0.7, 0.25);
    mix(clunk, thump(rng, out ? 110 : 95, 0.1), 0.0, 0.8);
    Buffer result;
    // Both directions use the same two layers in a different order. Pushing out starts with the
    // clunk and the air follows at once; pulling in starts with the air and the clunk comes 60 ms
    // later, when the head seats.
    if (out) {
        mix(result, clunk, 0.0);
        mix(result, hiss, 0.005, 0.5);
    } else {
        mix(result, hiss, 0.0, 0.5);
        mix(result, clunk, 0.06);
    }
    return result;
}

Buffer pistonOut(Rng& rng, int) { return piston(rng, true); }
Buffer pistonIn(Rng& rng, int) { return piston(rng, false); }

// As with the other lists, names must match the sound table exactly, such as the space in the wood
// click, or the generator stops.
constexpr Recipe kThings[] = {
    {"note.bass", noteBass, kNormal},
    {"note.bassattack", noteBassAttack, kNormal},
    {"note.bd", noteBassDrum, kNormal},
    {"note.harp", harp, kNormal},
    {"note.hat", noteHat, kSoft},
    {"note.pling", notePling, kNormal},
    {"note.snare", noteSnare, kNormal},
    {"random.bow", bow, kNormal},
    {"random.bowhit", bowHit, kNormal},
    {"random.break", breakItem, kNormal},
    {"random.breath", breath, kSoft},
    {"random.burp", burp, kNormal},
    {"random.chestclosed", chestClosed, kNormal},
    {"random.chestopen", chestOpen, kNormal},
    {"random.click", click, kNormal},
    {"random.door_close", doorClose, kNormal},
    {"random.door_open", doorOpen, kNormal},
    {"random.drink", drink, kSoft},
    {"random.drr", drr, kNormal},
    {"random.eat", eat, kSoft},
    {"random.glass", glass, kNormal},
    {"random.hurt", playerHurt, kLoud},
    {"random.levelup", levelUp, kNormal},
    {"random.orb", orb, kSoft},
    {"random.pop", pop, kSoft},
    {"random.wood click", woodClick, kSoft},
    {"tile.piston.in", pistonIn, kNormal},
    {"tile.piston.out", pistonOut, kNormal},
};

} // namespace

std::span<const Recipe> thingRecipes() { return kThings; }

} // namespace quarrow::synth
