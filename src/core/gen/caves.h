// Caves: tunnels and rooms carved into a freshly generated chunk. Every chunk
// within 8 chunks of the target may start cave systems; they are recomputed
// from the seed and the source chunk, and only the target's blocks change, so
// tunnels run on seamlessly across chunk borders.
#pragma once

#include <cstdint>

#include "core/random.h"
#include "core/types.h"

namespace quarrow {

struct Chunk;

// Carves every cave system that reaches chunk (cx, cz).
void generateCaves(Dimension dimension, Chunk& chunk, int32_t cx, int32_t cz, int64_t worldSeed);

// One tunnel or room (step -1) from a source chunk's random; maxSteps <= 0
// draws a length. Draws one nextLong from calling and the rest from its own.
void carveTunnel(Dimension dimension, int32_t cx, int32_t cz, Chunk& chunk, GameRandom& calling, double x,
                 double y, double z, float width, float yaw, float pitch, int32_t step, int32_t maxSteps,
                 double verticalScale);

} // namespace quarrow
