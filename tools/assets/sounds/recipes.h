// How each built-in sound is made. A recipe turns a variant number and its
// own random stream into a mono clip; the generator then brings it to the
// loudness of its kind, so that the game's sounds sit together.
#pragma once

#include <span>
#include <string_view>

#include "synth.h"

namespace quarrow::synth {

// Loudest-50-ms RMS levels by kind of sound.
inline constexpr double kQuiet = 0.10;  // backgrounds heard for long: rain, fire, water, hums
inline constexpr double kSoft = 0.15;   // small cues: clicks, pops, steps
inline constexpr double kNormal = 0.21; // creatures, items, blocks
inline constexpr double kLoud = 0.28;   // blasts, thunder, hurts

struct Recipe {
    std::string_view name;
    Buffer (*make)(Rng& rng, int variant);
    double loudness;
};

std::span<const Recipe> stepRecipes();
std::span<const Recipe> creatureRecipes();
std::span<const Recipe> worldRecipes();
std::span<const Recipe> thingRecipes();

// ---- pieces several recipes share ----

// A low body thud: a sine falling from `freq`, with a little noise.
Buffer thump(Rng& rng, double freq, double seconds);
// A tiny crackle: a few milliseconds of noise in a band.
Buffer grain(Rng& rng, double centre, double q, double seconds);
// Scatters `count` results of `make` over [start, start + span] seconds with
// gains falling by `falloff` across the span.
void scatter(Buffer& dst, Rng& rng, int count, double start, double span, double falloff,
             const std::function<Buffer(Rng&)>& make);
// A struck object: a noise tick through resonant modes spread around `modes`
// by up to `detune` (fraction), each decaying in its own time.
Buffer knock(Rng& rng, std::initializer_list<Mode> modes, double detune, double brightness, double seconds);
// A creak: stick-slip pulses at a wandering rate through a wooden body.
Buffer creak(Rng& rng, double seconds, double rateFrom, double rateTo, double body);

} // namespace quarrow::synth
