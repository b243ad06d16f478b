/*
 * Checks the world's storage and lookups from the bottom up: how a chunk packs its cells, how
 * world positions map to chunks, when the last-chunk cache changes, and how players and entities
 * are registered and found. Tests put data in through the world's own functions or straight into a
 * record, then read it back by position, id or box. No World outlives its test, so the order of
 * the tests doesn't matter. Those that search for entities or the nearest player call resetWorld
 * before adding anything.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "core/records/player_entity.h"
#include "core/world/world.h"

namespace quarrow {
namespace {

// Creates the chunk when it is absent, so a test needs no setup. The shift rounds down, which puts
// x = -1 in chunk -1; dividing by 16 would give chunk 0. Height isn't checked here, so y must lie
// within 0..127.
void setBlockRaw(World& w, BlockPos p, uint8_t id) {
    Chunk* c = &getOrCreateChunk(w, p.x >> 4, p.z >> 4);
    c->setBlockId(blockIndexOf(p), id);
}

// The index is x * 2048 + z * 128 + y, so a column's cells are adjacent: 15 * 2048 + 15 * 128 +
// 127 = 32767, the last cell.
TEST(Chunk, IndexLayoutAndNibbleOrder) {
    EXPECT_EQ(blockIndex(1, 0, 0), 2048);
    EXPECT_EQ(blockIndex(0, 0, 1), 128);
    EXPECT_EQ(blockIndex(15, 127, 15), 32767);
    Chunk c(0, 0);
    int even = blockIndex(3, 6, 5);
    int odd = blockIndex(3, 7, 5);
    EXPECT_EQ(even >> 1, odd >> 1); // y 6 and 7 share a byte
    setNibble(c.metadata, even, 0xA);
    setNibble(c.metadata, odd, 0x5);
    // The even cell takes the low four bits and the odd cell the high four, so 0xA and 0x5 make
    // 0x5A. Different values show that the second write keeps the first.
    EXPECT_EQ(c.metadata[static_cast<size_t>(even >> 1)], 0x5A);
    EXPECT_EQ(c.metadataAt(even), 0xA);
    EXPECT_EQ(c.metadataAt(odd), 0x5);
}

TEST(World, NegativeBlockLiesInChunkMinusOneAtLocalFifteen) {
    World w;
    setBlockRaw(w, {-1, 10, 0}, 4);
    ASSERT_NE(getChunk(w, -1, 0), nullptr);
    EXPECT_EQ(getChunk(w, -1, 0)->blockAt(blockIndex(15, 10, 0)), 4);
    EXPECT_EQ(blockIdAt(w, {-1, 10, 0}), 4);
}

TEST(World, QueriesOutsideHeightOrChunksAnswerAir) {
    World w;
    // With every cell set to 1, a 0 can't come from a stored block. An unguarded y of 128 would
    // give index 128, the cell at z = 1, and answer 1.
    std::ranges::fill(getOrCreateChunk(w, 0, 0).blocks.writable(), 1);
    EXPECT_EQ(blockIdAt(w, {0, 127, 0}), 1);
    EXPECT_EQ(blockIdAt(w, {0, 128, 0}), 0);
    EXPECT_EQ(blockIdAt(w, {0, -1, 0}), 0);
    EXPECT_EQ(blockIdAt(w, {16, 5, 0}), 0);
    EXPECT_EQ(blockMetadataAt(w, {0, -1, 0}), 0);
}

TEST(World, NewChunkHasHalfClimateAndAir) {
    World w;
    Chunk* c = &getOrCreateChunk(w, 2, -3);
    EXPECT_EQ(c->cx, 2);
    EXPECT_EQ(c->cz, -3);
    for (float t : c->temperature) EXPECT_EQ(t, 0.5f);
    for (float h : c->humidity) EXPECT_EQ(h, 0.5f);
    for (uint8_t b : c->blocks) ASSERT_EQ(b, 0);
    // Marks the chunk so that a second call which cleared or rebuilt it would show.
    c->setBlockId(0, 7);
    EXPECT_EQ(&getOrCreateChunk(w, 2, -3), c); // same record, unchanged
    EXPECT_EQ(c->blocks[0], 7);
}

TEST(World, LookupCacheSurvivesAMissAndIsClearedByFree) {
    World w;
    Chunk* a = &getOrCreateChunk(w, 0, 0);
    EXPECT_EQ(getChunk(w, 0, 0), a);
    EXPECT_EQ(w.lastChunk, a);
    EXPECT_EQ(getChunk(w, 5, 5), nullptr);
    EXPECT_EQ(w.lastChunk, a); // a miss leaves the cache
    freeWorldContents(w);
    EXPECT_EQ(w.lastChunk, nullptr);
    EXPECT_EQ(getChunk(w, 0, 0), nullptr); // never the freed record
    EXPECT_TRUE(w.chunks.empty());
}

TEST(World, ErasedChunkLeavesTheLookupCache) {
    World w;
    Chunk* a = &getOrCreateChunk(w, 0, 0);
    getOrCreateChunk(w, 1, 0);
    // This lookup makes chunk 0,0 the cached one whatever creating its neighbour did to the cache,
    // which the next two erasures depend on.
    ASSERT_EQ(getChunk(w, 0, 0), a);
    eraseChunk(w, chunkKey(1, 0)); // not the cached one: the cache stays
    EXPECT_EQ(w.lastChunk, a);
    eraseChunk(w, chunkKey(0, 0));
    EXPECT_EQ(w.lastChunk, nullptr);
    EXPECT_EQ(getChunk(w, 0, 0), nullptr); // never the freed record
    eraseChunk(w, chunkKey(0, 0));         // none held
    EXPECT_TRUE(w.chunks.empty());
}

TEST(World, ResetGivesEntityIdOneAndKeepsTheRandomSequence) {
    World w;
    w.random.setSeed(77);
    EXPECT_EQ(addPlayer(w, std::make_shared<PlayerEntity>()), 1u);
    auto p2 = std::make_shared<PlayerEntity>();
    EXPECT_EQ(addPlayer(w, p2), 2u);
    EXPECT_EQ(p2->base.entityId, 2u);
    // A twin generator with the same seed and the same draw stands where the world's does. The
    // nextLong values agree later only if neither the reset nor adding a player reseeds the
    // world's generator or draws from it.
    GameRandom expected(77);
    expected.nextInt(10);
    w.random.nextInt(10);
    resetWorld(w);
    EXPECT_TRUE(w.players.empty());
    EXPECT_EQ(p2.use_count(), 1); // the world let go of its share
    EXPECT_EQ(addPlayer(w, std::make_shared<PlayerEntity>()), 1u);
    EXPECT_EQ(w.random.nextLong(), expected.nextLong());
    EXPECT_TRUE(w.entityQueryHook.present());
}

TEST(World, PlayerViewTakesTheHeldItemButNotAHeldBlock) {
    World w;
    auto p = std::make_shared<PlayerEntity>();
    p->name.assign("alex");
    p->base.pos = {1, 2, 3};
    p->selectedSlot = 2;
    p->inventory[2] = ItemStack::of(276, 1);
    const EntityId id = addPlayer(w, p);
    ASSERT_EQ(w.playerViews.size(), 1u);
    const PlayerView& r = w.playerViews[0];
    EXPECT_EQ(r.name, "alex");
    EXPECT_EQ(r.heldItem, (ItemRef{276, true}));
    EXPECT_TRUE(r.alive);
    EXPECT_EQ(r.pos, (Vec3{1, 2, 3}));
    EXPECT_EQ(r.entityId, id);
    // Changing the inventory is followed by an explicit refresh, since the view is what gets
    // compared, not the player.
    p->inventory[2] = ItemStack::of(4, 1); // a block in hand counts as nothing
    refreshPlayerView(w.playerViews[0], *p);
    EXPECT_EQ(w.playerViews[0].heldItem, ItemRef{});
}

TEST(World, RemovedPlayerLeavesAllThreeListsAndLookupsStopFindingIt) {
    World w;
    auto a = std::make_shared<PlayerEntity>();
    auto b = std::make_shared<PlayerEntity>();
    b->name.assign("second");
    const EntityId ia = addPlayer(w, a), ib = addPlayer(w, b);
    EXPECT_EQ(findPlayer(w, ib), b.get());
    // Removing the first player moves the second to index 0, so the later lookups must match on id
    // rather than on position.
    ASSERT_TRUE(removePlayer(w, ia));
    EXPECT_FALSE(removePlayer(w, ia));
    EXPECT_EQ(findPlayer(w, ia), nullptr);
    EXPECT_EQ(findPlayerView(w, ia), nullptr);
    ASSERT_EQ(w.players.size(), 1u);
    EXPECT_EQ(w.playerEntities.size(), 1u);
    EXPECT_EQ(w.playerEntities[0], b.get());
    ASSERT_NE(findPlayerView(w, ib), nullptr);
    EXPECT_EQ(findPlayerView(w, ib)->name, "second");
    b.reset(); // the world's share keeps the record, and the view's name, alive
    EXPECT_EQ(w.playerViews[0].name, "second");
    EXPECT_EQ(w.playerEntities[0]->name.view(), "second");
}

TEST(World, AnyEntityInBoxIsStrictAndHonoursTheMobsOnlyFlag) {
    World w;
    resetWorld(w);
    MobHandle mob(new PigMob{}, MobDestroyer{MobKind::Pig});
    mob->base.pos = {0.5, 0, 0.5};
    mob->base.width = 1;
    mob->base.height = 1; // box 0..1 on every axis
    w.entities.mobs.push_back({std::move(mob)});
    EXPECT_FALSE(anyEntityInBox(w, {1, 0, 0, 2, 1, 1}, true)); // touching face
    EXPECT_TRUE(anyEntityInBox(w, {0.9, 0, 0, 2, 1, 1}, true));

    World v;
    resetWorld(v);
    ItemEntity item;
    item.base.pos = {5.5, 0, 5.5};
    item.base.width = 0.25;
    item.base.height = 0.25;
    v.entities.items.push_back(item);
    Box around{5, 0, 5, 6, 1, 6};
    // Asked through the hook instead of the free function, which shows that resetWorld tied the
    // hook to this world. The item lies inside the box, so only the mobs-only flag can make the
    // answer false.
    EXPECT_FALSE(v.entityQueryHook.anyEntityInBox(around, true));
    EXPECT_TRUE(v.entityQueryHook.anyEntityInBox(around, false));
}

TEST(World, FindNearestPlayerIsStrictlyInsideTheRadius) {
    World w;
    resetWorld(w);
    EXPECT_FALSE(findNearestPlayer(w, {0, 0, 0}, 10).has_value());
    auto p = std::make_shared<PlayerEntity>();
    // The eye is 1.62 above the position, so it sits at height 0.
    p->base.pos = {10, -1.62, 0}; // eye exactly at distance 10
    addPlayer(w, p);
    EXPECT_FALSE(findNearestPlayer(w, {0, 0, 0}, 10).has_value());
    auto q = std::make_shared<PlayerEntity>();
    q->base.pos = {3, -1.62, 4};
    addPlayer(w, q);
    auto eye = findNearestPlayer(w, {0, 0, 0}, 10);
    ASSERT_TRUE(eye.has_value());
    // The distance is 5, from 3 and 4 along the two level axes. The result is the eye position,
    // hence y = 0 rather than -1.62, and the player at exactly 10 is still passed over.
    EXPECT_EQ(*eye, (Vec3{3, 0, 4}));
}

TEST(World, BrightnessTableEnds) {
    auto over = brightnessTable(Dimension::Overworld);
    auto nether = brightnessTable(Dimension::Nether);
    // Light level 0 is not black: the Nether's floor is twice the Overworld's.
    EXPECT_FLOAT_EQ(over[0], 0.05f);
    EXPECT_FLOAT_EQ(nether[0], 0.1f);
    EXPECT_FLOAT_EQ(over[15], 1.0f);
    EXPECT_LT(over[7], over[8]);
}

} // namespace
} // namespace quarrow
