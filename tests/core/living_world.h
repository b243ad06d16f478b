// A small world for the tests of living things: chunks -1..1 around the
// origin with a stone floor (entities stand at y 64), a recorder of the
// sounds played, and helpers that add mobs and players as the game does.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/entity/mob_kinds.h"
#include "core/random.h"
#include "core/registry/block_ids.h"
#include "core/world/world.h"

namespace quarrow::testing {

inline constexpr int kFloorY = 63;

// A live player's view at the position, as the world tick keeps it.
inline PlayerView viewAt(Vec3 pos, EntityId id = 1) {
    PlayerView v;
    v.pos = pos;
    v.entityId = id;
    v.alive = true;
    return v;
}

struct LivingWorld {
    World world;
    std::vector<std::string> sounds;
    GameRandom random{42};

    explicit LivingWorld(bool floor = true) {
        resetWorld(world);
        for (int cx = -1; cx <= 1; ++cx)
            for (int cz = -1; cz <= 1; ++cz) getOrCreateChunk(world, cx, cz);
        if (floor) fill({-16, kFloorY, -16}, {31, kFloorY, 31}, block::kStone);
        world.soundHook.playSound = [this](std::string_view name, Vec3, float, float) { sounds.emplace_back(name); };
    }

    void put(BlockPos p, uint8_t id, uint8_t meta = 0) {
        Chunk* c = chunkAt(world, p);
        ASSERT_NE(c, nullptr) << p.x << "," << p.y << "," << p.z;
        c->setBlockId(blockIndexOf(p), id);
        setNibble(c->metadata, blockIndexOf(p), meta);
    }
    void fill(BlockPos a, BlockPos b, uint8_t id, uint8_t meta = 0) {
        for (int x = a.x; x <= b.x; ++x)
            for (int y = a.y; y <= b.y; ++y)
                for (int z = a.z; z <= b.z; ++z) put({x, y, z}, id, meta);
    }

    // A new mob with the next entity id, appended to the mob list.
    template <typename Record = MobBase> Record& addMob(MobKind kind, Vec3 pos) {
        MobHandle mob = createMob(kind, pos, random);
        mob->base.entityId = world.entities.takeEntityId();
        auto* record = static_cast<Record*>(mob.get());
        world.entities.mobs.push_back({std::move(mob)});
        return *record;
    }

    std::shared_ptr<PlayerEntity> addPlayerAt(Vec3 pos) {
        auto player = std::make_shared<PlayerEntity>();
        player->base.pos = player->base.prevPos = pos;
        addPlayer(world, player);
        return player;
    }

    size_t count(std::string_view sound) const {
        size_t n = 0;
        for (const std::string& s : sounds) n += s == sound;
        return n;
    }
};

} // namespace quarrow::testing
