/*
 * Checks explode and explosionExposure on small worlds built by hand. The helpers load chunks and
 * write block ids, blast runs the explosion with the world's own players and random source, and
 * the tests then read what it left behind: changed blocks, pending drops and primed TNT, hurt and
 * pushed mobs or players, particles, and the event records with their offsets. Offsets of
 * successive blasts share one list, and each event names its own stretch of it. Terrain must be in
 * place before the blast, and the seed must be set before it wherever a result has to repeat.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <tuple>
#include <vector>

#include "core/blocks/explosion.h"
#include "core/blocks/tile_entity.h"
#include "core/random.h"
#include "core/records/entity_store.h"
#include "core/records/player_entity.h"
#include "core/registry/block_ids.h"
#include "core/world/world.h"

namespace quarrow {
namespace {

void put(World& w, BlockPos p, uint8_t id) {
    // The shift rounds down for negative coordinates too: x = -1 is in chunk -1, where -1 / 16
    // would give chunk 0.
    Chunk* c = &getOrCreateChunk(w, p.x >> 4, p.z >> 4);
    c->setBlockId(blockIndexOf(p), id);
}

// Both corners are included, and each coordinate of from must not exceed that of to, or nothing is
// placed. Later fills overwrite earlier ones.
void fill(World& w, BlockPos from, BlockPos to, uint8_t id) {
    for (int x = from.x; x <= to.x; ++x)
        for (int y = from.y; y <= to.y; ++y)
            for (int z = from.z; z <= to.z; ++z) put(w, {x, y, z}, id);
}

// Loads 5 x 5 chunks, which covers x and z from -32 to 47. Terrain and blasts in these tests stay
// near the middle of that.
void loadArea(World& w) {
    for (int cx = -2; cx <= 2; ++cx)
        for (int cz = -2; cz <= 2; ++cz) getOrCreateChunk(w, cx, cz);
}

int countIn(World& w, BlockPos from, BlockPos to, uint8_t id) {
    int n = 0;
    for (int x = from.x; x <= to.x; ++x)
        for (int y = from.y; y <= to.y; ++y)
            for (int z = from.z; z <= to.z; ++z) n += blockIdAt(w, {x, y, z}) == id;
    return n;
}

// Draws come from w.random, so seeding it beforehand fixes the outcome. Fire is off unless asked
// for.
Result<void> blast(World& w, Vec3 centre, float power, ExplosionFire fire = ExplosionFire::No) {
    return explode(w, w.playerEntities, centre, power, fire, w.random);
}

TEST(Explosion, StoneDropsCobblestoneThreeTimesInTen) {
    World w;
    loadArea(w);
    w.random.setSeed(12345);
    const BlockPos lo{-24, 30, -24}, hi{24, 39, 24};
    fill(w, lo, hi, block::kStone);
    int before = countIn(w, lo, hi, block::kStone);
    for (int i = 0; i < 16; ++i) {
        // The centres form a 4 x 4 grid with x and z at -18.5, -6.5, 5.5 and 17.5, half a block
        // above the top face of the stone, whose highest layer is y = 39.
        ASSERT_TRUE(blast(w, {-18.5 + (i % 4) * 12, 40.5, -18.5 + (i / 4) * 12}, 4.0f).has_value());
    }
    int destroyed = before - countIn(w, lo, hi, block::kStone), dropped = 0;
    for (const PendingDrop& d : w.pendingDrops) {
        // The expected stack borrows the drop's own count, so this checks what dropped; how much
        // is summed below, since a stack may hold several.
        EXPECT_EQ(d.stack, ItemStack::of(block::kCobblestone, d.stack.count));
        dropped += d.stack.count;
    }
    // The share is only meaningful over a large sample: with 300 blocks, chance alone moves it by
    // about 0.026 (the root of 0.3 * 0.7 / 300).
    ASSERT_GT(destroyed, 300);
    EXPECT_NEAR(static_cast<double>(dropped) / destroyed, 0.3, 0.05) << dropped << " of " << destroyed;
}

TEST(Explosion, TntInTheBlastComesBackPrimedWithoutDrops) {
    World w;
    loadArea(w);
    fill(w, {1, 40, 0}, {3, 40, 0}, block::kTnt);
    ASSERT_TRUE(blast(w, {0.5, 40.5, 0.5}, 4.0f).has_value());
    EXPECT_EQ(countIn(w, {1, 40, 0}, {3, 40, 0}, block::kTnt), 0);
    ASSERT_EQ(w.pendingTnt.size(), 3u);
    for (const PendingTnt& t : w.pendingTnt) {
        // Each of the three blocks becomes a primed entry whose fuse is one of the twenty values
        // from 10 to 29.
        EXPECT_GE(t.fuse, 10);
        EXPECT_LE(t.fuse, 29);
    }
    EXPECT_TRUE(w.pendingDrops.empty());
}

TEST(Explosion, ObsidianStopsEveryRay) {
    World w;
    loadArea(w);
    // A closed obsidian shell around the centre with stone outside it.
    fill(w, {-3, 37, -3}, {3, 43, 3}, block::kStone);
    // The fills go from the outside in, because each replaces the middle of the last. They leave
    // 27 air blocks, 125 - 27 = 98 obsidian and 343 - 125 = 218 stone.
    fill(w, {-2, 38, -2}, {2, 42, 2}, block::kObsidian);
    fill(w, {-1, 39, -1}, {1, 41, 1}, 0);
    ASSERT_TRUE(blast(w, {0.5, 40.5, 0.5}, 4.0f).has_value());
    EXPECT_EQ(countIn(w, {-2, 38, -2}, {2, 42, 2}, block::kObsidian), 125 - 27);
    EXPECT_EQ(countIn(w, {-3, 37, -3}, {3, 43, 3}, block::kStone), 343 - 125);
    EXPECT_TRUE(w.pendingDrops.empty());
}

TEST(Explosion, UnderWaterNothingBreaks) {
    World w;
    loadArea(w);
    fill(w, {-3, 37, -3}, {3, 43, 3}, block::kStillWater);
    // Put after the water so that it replaces one block of it, right beside the centre.
    put(w, {1, 40, 0}, block::kStone);
    ASSERT_TRUE(blast(w, {0.5, 40.5, 0.5}, 4.0f).has_value());
    EXPECT_EQ(blockIdAt(w, {1, 40, 0}), block::kStone);
    // A blast that breaks nothing is still recorded, with an empty stretch of offsets.
    ASSERT_EQ(w.entities.explosionEvents.size(), 1u);
    EXPECT_EQ(w.entities.explosionEvents[0].offsetCount, 0u);
}

TEST(Explosion, RecordsOffsetsFromTheTruncatedCentre) {
    World w;
    loadArea(w);
    fill(w, {-8, 4, -8}, {8, 6, 8}, block::kStone);
    const Vec3 centre{-0.5, 2.7, 3.9}; // truncates toward zero: (0, 2, 3)
    ASSERT_TRUE(blast(w, centre, 3.0f).has_value());
    ASSERT_EQ(w.entities.explosionEvents.size(), 1u);
    // Taken by value: the second blast appends to this list, which could leave a reference
    // dangling.
    const ExplosionEvent rec = w.entities.explosionEvents[0];
    EXPECT_EQ(rec.centre, centre);
    EXPECT_EQ(rec.power, 3.0f);
    EXPECT_EQ(rec.firstOffset, 0u);
    ASSERT_EQ(rec.offsetCount, w.entities.explodedBlockOffsets.size());
    std::set<std::tuple<int, int, int>> seen;
    bool belowWorld = false, brokeStone = false;
    for (const ExplodedBlockOffset& o : w.entities.explodedBlockOffsets) {
        EXPECT_TRUE(seen.insert({o.dx, o.dy, o.dz}).second) << "duplicate offset";
        // Adds the truncated centre back. Rounding down would have given x = -1 in place of 0 and
        // shifted each position by one.
        BlockPos p{o.dx + 0, o.dy + 2, o.dz + 3};
        belowWorld |= p.y < 0;
        // The slab fills y = 4 to 6 above the centre, so a listed position at y >= 4 means the
        // blast got into it. The check below then expects air there.
        brokeStone |= p.y >= 4;
        if (p.y >= 0) {
            EXPECT_EQ(blockIdAt(w, p), 0) << p.x << "," << p.y << "," << p.z;
        }
    }
    EXPECT_TRUE(belowWorld); // positions outside the world stay in the list
    EXPECT_TRUE(brokeStone);
    // A second blast appends after the first.
    ASSERT_TRUE(blast(w, centre, 3.0f).has_value());
    EXPECT_EQ(w.entities.explosionEvents[1].firstOffset, rec.offsetCount);
}

TEST(Explosion, SignsLoseTheirRecordAndChestsDropOnlyTheirBlock) {
    World w;
    loadArea(w);
    put(w, {1, 40, 0}, 63);
    w.signTiles[{1, 40, 0}] = SignTile{};
    put(w, {0, 40, 1}, 54);
    chestAt(w, {0, 40, 1});
    // Item 264 is placed nowhere else in this world, so finding it among the drops could only mean
    // that the chest was emptied into them.
    w.chestTiles[{0, 40, 1}].slots[0] = ItemStack::of(264, 5);
    ASSERT_TRUE(blast(w, {0.5, 40.5, 0.5}, 4.0f).has_value());
    EXPECT_EQ(blockIdAt(w, {1, 40, 0}), 0);
    EXPECT_FALSE(w.signTiles.contains({1, 40, 0}));
    EXPECT_EQ(blockIdAt(w, {0, 40, 1}), 0);
    for (const PendingDrop& d : w.pendingDrops) EXPECT_NE(d.stack.id, 264); // the contents are not blast drops
}

MobEntry mobAt(Vec3 pos) {
    // The destroyer is told the kind of mob it will delete, so the kind must change together with
    // the type after new.
    MobHandle mob(new ZombieMob{}, MobDestroyer{MobKind::Zombie});
    mob->base.pos = pos;
    mob->base.width = 0.6;
    mob->base.height = 1.8;
    mob->health = 20;
    // The handle is moved, so the entry becomes the owner of the mob.
    return {std::move(mob)};
}

TEST(Explosion, MobsByDistanceAndCover) {
    World w;
    loadArea(w);
    fill(w, {3, 30, -6}, {3, 50, 6}, block::kObsidian); // a wall hides the second mob
    w.entities.mobs.push_back(mobAt({-2.5, 40, 0.5}));  // in the open
    w.entities.mobs.push_back(mobAt({5.5, 40, 0.5}));   // behind the wall
    w.entities.mobs.push_back(mobAt({-9.5, 40, 0.5}));  // beyond 2 x power
    w.entities.mobs.push_back(mobAt({0.5, 40.5, 0.5})); // exactly at the centre
    ASSERT_TRUE(blast(w, {0.5, 40.5, 0.5}, 4.0f).has_value());
    // Indices follow the order of the push_back calls above. At power 4 the range is 8: the
    // distances are about 3, 5, 10 and 0.
    MobBase& open = *w.entities.mobs[0].mob;
    MobBase& hidden = *w.entities.mobs[1].mob;
    MobBase& far = *w.entities.mobs[2].mob;
    MobBase& centre = *w.entities.mobs[3].mob;
    // Below 19, so the open mob took more than the single point that even a fully hidden mob in
    // range loses.
    EXPECT_LT(open.health, 20 - 1);
    EXPECT_LT(open.base.motion.x, 0); // pushed away from the centre
    EXPECT_EQ(hidden.health, 19);     // impact 0 still deals 1
    EXPECT_EQ(hidden.base.motion, (Vec3{}));
    // Out of range means untouched, without even the minimum damage of 1.
    EXPECT_EQ(far.health, 20);
    EXPECT_EQ(far.base.motion, (Vec3{}));
    EXPECT_LT(centre.health, 20);
    EXPECT_EQ(centre.base.motion, (Vec3{})); // no direction: no push, and never NaN
}

TEST(Explosion, PlayersAreHurtUnlessTheWorldMirrorsAServer) {
    // A new world and player for each value, so the push and damage of the first pass cannot leak
    // into the second.
    for (bool remote : {false, true}) {
        World w;
        loadArea(w);
        w.remote = remote;
        auto player = std::make_shared<PlayerEntity>();
        player->base.pos = {3.5, 40, 0.5};
        addPlayer(w, player);
        ASSERT_TRUE(blast(w, {0.5, 40.5, 0.5}, 4.0f).has_value());
        EXPECT_EQ(player->health < 20, !remote);
        // The player stands three blocks from the centre towards +x, so away from it is positive.
        EXPECT_GT(player->base.motion.x, 0); // pushed either way
    }
}

TEST(Explosion, FireOnlyOnAirAboveOpaqueCubes) {
    World w;
    loadArea(w);
    w.random.setSeed(7);
    fill(w, {-8, 30, -8}, {8, 39, 8}, block::kStone);
    ASSERT_TRUE(blast(w, {0.5, 40.5, 0.5}, 3.0f, ExplosionFire::Yes).has_value());
    int fires = 0;
    for (int x = -8; x <= 8; ++x)
        for (int y = 30; y <= 48; ++y)
            for (int z = -8; z <= 8; ++z) {
                if (blockIdAt(w, {x, y, z}) != block::kFire) continue;
                ++fires;
                // Stone is the only block placed here, so fire above anything else would be
                // floating or stacked on other fire.
                EXPECT_EQ(blockIdAt(w, {x, y - 1, z}), block::kStone);
            }
    EXPECT_GT(fires, 0);
    World calm;
    loadArea(calm);
    fill(calm, {-8, 30, -8}, {8, 39, 8}, block::kStone);
    // The same slab and power with the default argument: no fire may appear anywhere in the
    // scanned box.
    ASSERT_TRUE(blast(calm, {0.5, 40.5, 0.5}, 3.0f).has_value());
    EXPECT_EQ(countIn(calm, {-8, 30, -8}, {8, 48, 8}, block::kFire), 0);
}

TEST(Explosion, SmokeForEveryAffectedPosition) {
    World w;
    loadArea(w);
    ASSERT_TRUE(blast(w, {0.5, 40.5, 0.5}, 1.0f).has_value());
    // In open air the rays of power 1 reach a few blocks; two particles each.
    EXPECT_FALSE(w.entities.explodedBlockOffsets.empty());
    EXPECT_EQ(w.entities.particles.size(), 2 * w.entities.explodedBlockOffsets.size());
    for (const Particle& p : w.entities.particles) {
        // A direction divided by a zero distance would come out as NaN or infinity, which this
        // rejects.
        EXPECT_TRUE(std::isfinite(p.motion.x) && std::isfinite(p.motion.y) && std::isfinite(p.motion.z));
    }
}

// A blast into a list near the cap fills it and drops the rest without
// failing, and the world's random numbers go on as if nothing was dropped.
TEST(Explosion, ParticlesPastTheCapAreDroppedTheirDrawsStillTaken) {
    World open;
    loadArea(open);
    World full;
    loadArea(full);
    // Leaves room for three particles. The check further down that the open world made more than
    // three proves that some were really dropped.
    full.entities.particles.resize(kMaxParticles - 3);
    ASSERT_TRUE(blast(open, {0.5, 40.5, 0.5}, 1.0f).has_value());
    ASSERT_TRUE(blast(full, {0.5, 40.5, 0.5}, 1.0f).has_value());
    ASSERT_GT(open.entities.particles.size(), 3u);
    EXPECT_EQ(full.entities.particles.size(), kMaxParticles);
    // Neither world is seeded, so this relies on both starting from the same random state. The
    // next numbers then agree only if both blasts took the same draws.
    EXPECT_EQ(full.random.nextLong(), open.random.nextLong());
}

TEST(ExplosionExposure, ShareOfTheBoxThatSeesTheCentre) {
    World w;
    loadArea(w);
    // Distance runs from the centre to the given position, half a block lower: hypot(4, 0.5) is
    // about 4.03. With the whole box in sight the impact is 1 - 4.03 / 8, about 0.496.
    auto e = explosionExposure(w, {0.5, 40.5, 0.5}, 8.0f, {4.5, 40, 0.5}, 0.6, 1.8);
    ASSERT_TRUE(e.has_value());
    EXPECT_NEAR(e->impact, 1.0 - std::hypot(4.0, 0.5) / 8.0, 1e-6);
    EXPECT_NEAR(e->direction.x, 4.0 / std::hypot(4.0, 0.5), 1e-6);
    // Half the box behind a slab of stone sees less.
    fill(w, {3, 41, -2}, {3, 42, 2}, block::kStone);
    auto covered = explosionExposure(w, {0.5, 40.5, 0.5}, 8.0f, {4.5, 40, 0.5}, 0.6, 1.8);
    ASSERT_TRUE(covered.has_value());
    EXPECT_LT(covered->impact, e->impact);
    EXPECT_GT(covered->impact, 0);
    // The same target with a range of 2 is too far at 4.03, so there is no value at all, as
    // opposed to an impact of 0.
    EXPECT_FALSE(explosionExposure(w, {0.5, 40.5, 0.5}, 2.0f, {4.5, 40, 0.5}, 0.6, 1.8).has_value());
}

} // namespace
} // namespace quarrow

namespace quarrow {
namespace {

// Copies out one blast's stretch of the shared list in its recorded order. Tuples can be compared
// and sorted, which the set and the equality checks need; at() throws if there is no such record.
std::vector<std::tuple<int, int, int>> offsetsFrom(const World& w, size_t record) {
    const ExplosionEvent& e = w.entities.explosionEvents.at(record);
    std::vector<std::tuple<int, int, int>> out;
    for (uint64_t i = e.firstOffset; i < e.firstOffset + e.offsetCount; ++i) {
        const ExplodedBlockOffset& o = w.entities.explodedBlockOffsets[static_cast<size_t>(i)];
        out.emplace_back(o.dx, o.dy, o.dz);
    }
    return out;
}

// Small blasts mark the blocks they reach in a grid around their centre,
// large ones hash them; either way each block is listed once, in the order
// first reached, and a blast leaves nothing marked for the next one.
TEST(Explosion, EveryBlastListsEachBlockOnceAndForgetsThemAfter) {
    World first;
    loadArea(first);
    first.random.setSeed(11);
    ASSERT_TRUE(blast(first, {0.5, 64.5, 0.5}, 4.0f).has_value());
    const auto alone = offsetsFrom(first, 0);
    // A set drops duplicates, so equal sizes mean that no block was listed twice.
    EXPECT_EQ(std::set(alone.begin(), alone.end()).size(), alone.size());

    World second;
    loadArea(second);
    ASSERT_TRUE(blast(second, {2.5, 63.5, 1.5}, 4.0f).has_value()); // marks much the same blocks
    // Seeded only now, after the first blast has used up its draws, so the second starts from the
    // same random state as the lone one. There are no blocks in either world, so the earlier blast
    // cannot have changed the terrain.
    second.random.setSeed(11);
    ASSERT_TRUE(blast(second, {0.5, 64.5, 0.5}, 4.0f).has_value());
    // Compares the order as well as the contents. Blocks still marked from the earlier blast would
    // be missing here.
    EXPECT_EQ(offsetsFrom(second, 1), alone);

    World large; // too far-reaching for the grid
    loadArea(large);
    fill(large, {-12, 52, -12}, {12, 76, 12}, block::kStone);
    ASSERT_TRUE(blast(large, {0.5, 64.5, 0.5}, 19.0f).has_value());
    const auto big = offsetsFrom(large, 0);
    // 27 is the 3 x 3 x 3 cube made of the centre block and its direct neighbours.
    EXPECT_GT(big.size(), 27u) << "beyond the blocks around the centre";
    EXPECT_EQ(std::set(big.begin(), big.end()).size(), big.size());
}

} // namespace
} // namespace quarrow
