// A small world of loaded chunks for block-update and fluid tests, with
// direct writes that bypass the set-block road.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "core/blocks/scheduled_ticks.h"
#include "core/world/world.h"

namespace quarrow::testing {

// Chunks -radius..radius on both axes, all air.
inline void loadChunks(World& world, int radius) {
    for (int cx = -radius; cx <= radius; ++cx)
        for (int cz = -radius; cz <= radius; ++cz) getOrCreateChunk(world, cx, cz);
}

// The pending ticks in the order they will run.
inline std::vector<ScheduledTick> pendingTicks(const World& world) { return world.scheduledTicks.inRunOrder(); }

inline void put(World& world, BlockPos p, uint8_t id, uint8_t meta = 0) {
    Chunk* c = chunkAt(world, p);
    ASSERT_NE(c, nullptr) << p.x << "," << p.y << "," << p.z;
    c->setBlockId(blockIndexOf(p), id);
    setNibble(c->metadata, blockIndexOf(p), meta);
}

inline void fillBox(World& world, BlockPos a, BlockPos b, uint8_t id, uint8_t meta = 0) {
    for (int x = a.x; x <= b.x; ++x)
        for (int y = a.y; y <= b.y; ++y)
            for (int z = a.z; z <= b.z; ++z) put(world, {x, y, z}, id, meta);
}

// Advances time and runs due ticks until none is pending; the number of ticks taken.
inline int runUntilSettled(World& world, int maxTicks = 20000) {
    for (int t = 0; t < maxTicks; ++t) {
        if (world.scheduledTicks.empty()) return t;
        ++world.time;
        EXPECT_TRUE(runScheduledTicks(world));
    }
    ADD_FAILURE() << "still ticking after " << maxTicks << " ticks";
    return maxTicks;
}

} // namespace quarrow::testing
