// Once a client tick, single player and connected alike: every particle of
// the world moves by its kind and goes once its life is over, lava sparks
// leave smoke behind, and pickup effects age out. Particles are made where
// they arise; this is only their motion.
#pragma once

namespace quarrow {

struct World;

// Each particle moves exactly once: one that goes takes the last one's
// place, which is then updated in the same tick, and smoke a spark leaves
// is appended and moves in this tick too.
void tickParticles(World& world);

// A pickup effect lives three ticks.
void tickPickupEffects(World& world);

} // namespace quarrow
