// A single-player game without a window or a world folder: the input
// fixture's application record in game on a small world (chunks -1..1 with a
// stone floor, the player standing on it at y 64), the sounds played
// recorded, and peaceful, so no monster spawns into a test.
#pragma once

#include <string>
#include <vector>

#include "client/input_fixture.h"
#include "core/registry/block_ids.h"
#include "core/world/world.h"

namespace quarrow::test {

class PlayTest : public InputTest {
protected:
    static constexpr int kFloorY = 63;

    PlayTest() {
        resetWorld(app.world);
        for (int cx = -1; cx <= 1; ++cx)
            for (int cz = -1; cz <= 1; ++cz) getOrCreateChunk(app.world, cx, cz);
        fill({-16, kFloorY, -16}, {31, kFloorY, 31}, block::kStone);
        app.world.soundHook.playSound = [this](std::string_view name, Vec3, float, float) {
            sounds.emplace_back(name);
        };
        addPlayer(app.world, app.player);
        player().base.pos = player().base.prevPos = {0.5, kFloorY + 1, 0.5};
        player().base.onGround = true;
        app.options.difficulty = 0;
        enterGame();
    }

    PlayerEntity& player() { return *app.player; }
    void put(BlockPos p, uint8_t id, uint8_t meta = 0) {
        Chunk* c = chunkAt(app.world, p);
        ASSERT_NE(c, nullptr) << p.x << "," << p.y << "," << p.z;
        c->setBlockId(blockIndexOf(p), id);
        setNibble(c->metadata, blockIndexOf(p), meta);
    }
    void fill(BlockPos a, BlockPos b, uint8_t id) {
        for (int x = a.x; x <= b.x; ++x)
            for (int y = a.y; y <= b.y; ++y)
                for (int z = a.z; z <= b.z; ++z) put({x, y, z}, id);
    }
    size_t played(std::string_view sound) const {
        size_t n = 0;
        for (const std::string& s : sounds) n += s == sound;
        return n;
    }

    std::vector<std::string> sounds;
};

} // namespace quarrow::test
