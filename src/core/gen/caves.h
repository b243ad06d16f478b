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

// Where a tunnel starts and how it is drawn.
struct Tunnel {
    Vec3 start;
    float width = 1;
    float yaw = 0, pitch = 0;
    int32_t step = 0;     // the first step; -1 makes a room
    int32_t maxSteps = 0; // <= 0 draws a length
    double verticalScale = 1;
};

// One tunnel or room into chunk (cx, cz), from a source chunk's random:
// draws one nextLong from calling and the rest from its own.
void carveTunnel(Dimension dimension, int32_t cx, int32_t cz, Chunk& chunk, GameRandom& calling, const Tunnel& tunnel);

} // namespace quarrow
