// One explosion at a point: rays from the centre pick the blocks it breaks,
// mobs and players in reach are hurt and pushed, the blocks go (their drops
// thinned out, TNT re-primed), fire may follow, and the blast is recorded
// for the network code as the centre and the offsets of the broken blocks.
#pragma once

#include <optional>
#include <span>

#include "core/error.h"
#include "core/types.h"

namespace quarrow {

class GameRandom;
struct EntityBase;
struct PlayerEntity;
struct World;

enum class ExplosionFire : bool { No = false, Yes = true };

// Primed TNT uses power 4, fireballs 1 with fire, creepers their own power.
Result<void> explode(World& world, std::span<PlayerEntity* const> players, Vec3 centre, float power, ExplosionFire fire,
                     GameRandom& random);

// An entity's share of a blast within radius: the impact (0..1, by distance
// and by how much of its box sees the centre) and the unit push direction.
struct Exposure {
    double impact = 0;
    Vec3 direction;
};
std::optional<Exposure> explosionExposure(World& world, Vec3 centre, float radius, Vec3 pos, double width,
                                          double height);

} // namespace quarrow
