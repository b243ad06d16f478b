// A loaded patch of world with a stone floor for the redstone, piston, door,
// rail and support tests, with hooks that record what the world announces.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/blocks/block_update.h"
#include "core/blocks/pistons.h"
#include "core/blocks/scheduled_ticks.h"
#include "core/registry/block_ids.h"
#include "core/world/world.h"

namespace quarrow::mechtest {

inline constexpr int kFloorY = 63; // stone; tests build at y 64
inline constexpr int kChunkRadius = 2;

struct HeardSound {
    std::string name;
    Vec3 at;
    float volume, pitch;
};
struct HeardEvent {
    uint32_t event;
    BlockPos pos;
    int32_t data;
};

class MechanismTest : public ::testing::Test {
protected:
    World world;
    std::vector<HeardSound> sounds;
    std::vector<HeardEvent> events;

    void SetUp() override {
        for (int cx = -kChunkRadius; cx <= kChunkRadius; ++cx)
            for (int cz = -kChunkRadius; cz <= kChunkRadius; ++cz) getOrCreateChunk(world, cx, cz);
        const int lo = -16 * kChunkRadius, hi = 16 * kChunkRadius + 15;
        for (int x = lo; x <= hi; ++x)
            for (int z = lo; z <= hi; ++z) put({x, kFloorY, z}, block::kStone);
        world.soundHook.playSound = [this](std::string_view name, Vec3 at, float volume, float pitch) {
            sounds.push_back({std::string(name), at, volume, pitch});
        };
        world.worldEventHook.worldEvent = [this](uint32_t event, BlockPos p, int32_t data) {
            events.push_back({event, p, data});
        };
    }
    void TearDown() override {
        EXPECT_FALSE(wirePowerSuppressed);
        EXPECT_FALSE(pistonBusy);
        EXPECT_FALSE(world.suppressNeighborUpdates);
    }

    // A raw write: no behaviour, no notification.
    void put(BlockPos p, uint8_t id, uint8_t meta = 0) {
        Chunk* c = chunkAt(world, p);
        ASSERT_NE(c, nullptr);
        c->setBlockId(blockIndexOf(p), id);
        setNibble(c->metadata, blockIndexOf(p), meta);
    }
    void set(BlockPos p, uint8_t id, uint8_t meta = 0) { ASSERT_TRUE(setBlockAndMetadata(world, p, id, meta)); }
    uint8_t id(BlockPos p) { return blockIdAt(world, p); }
    uint8_t meta(BlockPos p) { return blockMetadataAt(world, p); }

    // One world tick as far as these blocks take part: due ticks, then moving blocks, then time.
    void tick(int n = 1) {
        for (int i = 0; i < n; ++i) {
            ASSERT_TRUE(runScheduledTicks(world));
            ASSERT_TRUE(advancePistonMoves(world));
            ++world.time;
        }
    }

    int soundsNamed(std::string_view name) const {
        int n = 0;
        for (const HeardSound& s : sounds) n += s.name == name;
        return n;
    }
};

} // namespace quarrow::mechtest
