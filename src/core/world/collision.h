// Read-only geometry of the blocks of a world: the shape of a block from
// its metadata, the boxes entities collide with, and whether a box touches
// liquid or sits in water. Reads outside y 0..127 or in chunks not held see air.
#pragma once

#include <cstdint>
#include <vector>

#include "core/registry/block_table.h"
#include "core/types.h"

namespace quarrow {

struct World;

// The box a block is selected and hit by, relative to its corner.
ShapeBox blockShapeBounds(uint8_t id, uint8_t metadata);

// Appends the collision boxes (world coordinates) of every block in and one
// layer below the query box, x outermost, then y, then z; a two-box block
// gives both in order. The boxes are not clipped to the query: callers test
// them. Every box is returned, however many: a cap would let a large box
// slip through walls. Returns the number appended.
size_t getCollidingBoxes(World& world, const Box& query, std::vector<Box>& out);

// Whether heights from..to (inclusive, inside 0..127) of a column from
// blockColumnAt hold a block a or b.
inline bool columnHoldsEither(const uint8_t* column, int32_t from, int32_t to, uint8_t a, uint8_t b) {
    for (int32_t y = from; y <= to; ++y) {
        if (column[y] == a || column[y] == b) return true;
    }
    return false;
}

// Whether the block at p has any collision box (what a solid-only ray stops at).
bool blockHasCollision(World& world, BlockPos p, uint8_t id, uint8_t metadata);

// Any water or lava, still or flowing, in the blocks the box covers.
bool isLiquidInBox(World& world, const Box& box);

// The box's bottom is at or below the surface of a water block it covers.
bool isBoxInWater(World& world, const Box& box);

} // namespace quarrow
