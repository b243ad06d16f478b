// The keys every stored entity compound shares, and the further keys of a
// mob: how a record's head becomes tags and back. Stored compounds are
// outside input: a missing or malformed key takes its default, while a
// position, motion or rotation that is not finite, or a position outside
// the world's reach, makes the whole compound unusable, so no NaN reaches
// the movement code.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/types.h"
#include "core/world/world_limits.h"

namespace quarrow {

class Compound;

struct EntityBaseTag {
    Vec3 pos;
    Vec3 motion;
    float yaw = 0;
    float pitch = 0;
    float fallDistance = 0;
    int16_t fire = 0;
    int16_t air = 300;
    bool onGround = false;
    bool present = false; // false when the compound is unusable: no "Pos", or a value refused above
};

struct LivingBaseTag {
    EntityBaseTag entity;
    int16_t health = 10;
    int16_t hurtTime = 0;
    int16_t deathTime = 0;
};

inline constexpr double kMaxStoredMotion = 10; // a stored motion beyond this reads as 0
// Stored positions farther out on any axis than the world reaches are refused.
inline constexpr double kMaxEntityCoordinate = kWorldCoordinateLimit;

EntityBaseTag readEntityBase(const Compound& tag);
LivingBaseTag readLivingBase(const Compound& tag);

// Put "id" = name and the common keys (the living form adds the mob keys).
void writeEntityBase(Compound& tag, std::string_view name, const EntityBaseTag& values);
void writeLivingBase(Compound& tag, std::string_view name, const LivingBaseTag& values);

} // namespace quarrow
