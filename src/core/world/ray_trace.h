// Which block a ray meets first: target picking, line of sight for mobs,
// players and explosions, and the selection outline.
#pragma once

#include <cstdint>

#include "core/types.h"

namespace quarrow {

struct World;

// A miss has every field zero.
struct BlockHit {
    double distance = 0;
    BlockPos pos;
    uint8_t face = 0;
    bool present = false;
    friend constexpr bool operator==(const BlockHit&, const BlockHit&) = default;
};

enum class RayBlocks : uint8_t {
    Collidable, // only blocks with collision boxes stop the ray
    Visible,    // every block but air and fire
};

enum class RayLiquids : uint8_t {
    PassThrough,
    HitSources, // with Visible: a liquid of level 0 stops the ray
};

// Walks at most 200 blocks from start along direction (normally a unit
// vector, so distances are in blocks). The face is the side the ray entered
// by; a ray that starts inside a block's shape reports its exit side at
// distance 0.
BlockHit rayTraceBlocks(World& world, Vec3 start, Vec3 direction, double maxDistance, RayBlocks blocks,
                        RayLiquids liquids);

// Nothing of the given blocks between the two points; liquids never block.
// A block met right at `to` is not in the way: a point at an entity's feet
// sees past the block the entity stands on.
bool lineOfSight(World& world, Vec3 from, Vec3 to, RayBlocks blocks);

} // namespace quarrow
