/*
 * Checks the pieces of overworld population in small hand-built worlds, then whole populated areas
 * by hash. A typical placement case lays out blocks, takes a snapshot, runs one generator with a
 * seeded GameRandom and examines the changes since the snapshot. Where the number of draws
 * matters, the random's state is compared with that of a second GameRandom, because draws decide
 * what a later step on the same random will make. The last cases complete real chunks in a given
 * order, since that order helps to decide the blocks.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "core/gen/gen_blocks.h"
#include "core/gen/overworld_population.h"
#include "core/gen/plants.h"
#include "core/gen/terrain_generator.h"
#include "core/stream/chunk_provider.h"
#include "gen_test_world.h"

namespace quarrow {
namespace {

using namespace gen;
using gentest::addChunks;
using gentest::changesSince;
using gentest::put;
using gentest::snapshot;

constexpr BlockPos kCentre{8, 40, 8};
// Half sizes leave out the walls. Around kCentre the interior is x 6 to 10 and z 5 to 11, and the
// rim lies one further out, at x 5 and 11 and z 4 and 12.
constexpr int kHalfX = 2, kHalfZ = 3;

// Solid stone with `openings` two-high holes cut into the room's west rim.
void buildRock(World& w, BlockPos centre, int openings) {
    addChunks(w, -1, -1, 1, 1, [](int) { return kStone; });
    for (int n = 0; n < openings; ++n) {
        // The holes start at the rim's north-west corner and go on along z. With kCentre, one
        // opening is at z 4 and six are at z 4 to 9.
        int z = centre.z - kHalfZ - 1 + n;
        put(w, {centre.x - kHalfX - 1, centre.y, z}, kAir);
        put(w, {centre.x - kHalfX - 1, centre.y + 1, z}, kAir);
    }
}

TEST(Dungeon, RoomFillsItsBoxWithWallsFloorChestsAndSpawner) {
    for (int64_t seed : {1, 2, 3, 4, 5, 6, 7, 8}) {
        SCOPED_TRACE(seed);
        World w;
        buildRock(w, kCentre, 1);
        auto before = snapshot(w);
        GameRandom r(seed);
        auto built = tryDungeon(w, r, kCentre, kHalfX, kHalfZ);
        // The result has two layers: the outer one tells an error from a normal end, the inner
        // bool tells whether a room was built. Both must be asserted before the blocks mean
        // anything.
        ASSERT_TRUE(built.has_value());
        ASSERT_TRUE(*built);

        int x0 = kCentre.x - kHalfX - 1, x1 = kCentre.x + kHalfX + 1;
        int z0 = kCentre.z - kHalfZ - 1, z1 = kCentre.z + kHalfZ + 1;
        // No block outside the box may change. For kCentre the box is x 5 to 11, z 4 to 12 and y
        // 39 to 43, from the floor to the top wall layer.
        for (const auto& ch : changesSince(w, before)) {
            EXPECT_TRUE(ch.pos.x >= x0 && ch.pos.x <= x1 && ch.pos.z >= z0 && ch.pos.z <= z1);
            EXPECT_TRUE(ch.pos.y >= kCentre.y - 1 && ch.pos.y <= kCentre.y + 3) << ch.pos.y;
        }
        int chests = 0;
        for (int x = x0; x <= x1; ++x) {
            for (int z = z0; z <= z1; ++z) {
                bool rim = x == x0 || x == x1 || z == z0 || z == z1;
                uint8_t floor = readBlock(w, x, kCentre.y - 1, z);
                EXPECT_TRUE(floor == kCobblestone || floor == kMossyCobblestone);
                EXPECT_EQ(readBlock(w, x, kCentre.y + 4, z), kStone); // the ceiling stays
                for (int y = kCentre.y; y <= kCentre.y + 3; ++y) {
                    uint8_t b = readBlock(w, x, y, z);
                    // The wall cell over an opening has nothing solid below it either.
                    bool opening = x == x0 && z == z0 && y <= kCentre.y + 2;
                    if (rim) {
                        EXPECT_EQ(b, opening ? kAir : kCobblestone) << x << "," << y << "," << z;
                    } else if (b == kChest) {
                        EXPECT_EQ(y, kCentre.y);
                        EXPECT_TRUE(w.chestTiles.contains({x, y, z}));
                        // The centre cell is left out here because the spawner stands there; it is
                        // checked after the loop.
                        ++chests;
                    } else if (!(x == kCentre.x && y == kCentre.y && z == kCentre.z)) {
                        EXPECT_EQ(b, kAir);
                    }
                }
            }
        }
        EXPECT_LE(chests, 2);
        // The counts must agree in both directions: each chest block found has a tile, and no tile
        // is left over without a block.
        EXPECT_EQ(static_cast<int>(w.chestTiles.size()), chests);
        EXPECT_EQ(readBlock(w, kCentre), kMobSpawner);
        ASSERT_TRUE(w.spawnerTiles.contains(kCentre));
        const SpawnerTile& s = w.spawnerTiles.at(kCentre);
        // The name is built from the stored length, so nothing depends on a terminator in the
        // buffer.
        std::string name(s.mobName.begin(), s.mobName.begin() + s.mobNameLength);
        EXPECT_TRUE(name == "Skeleton" || name == "Zombie" || name == "Spider") << name;
    }
}

// A refused room must leave no trace, neither a block nor a draw. If the check drew from the
// random, each refused attempt would shift everything generated after it.
TEST(Dungeon, UnfitRoomsWriteAndDrawNothing) {
    struct Case {
        const char* name;
        BlockPos centre;
        int openings;
    };
    // The openings must be more than none and fewer than six. The height cases sit just outside
    // the world: centre y 124 puts the ceiling at 128, one above the top layer, and centre y 0
    // puts the floor at -1.
    const Case cases[] = {
        {"no opening", kCentre, 0},
        {"six openings", kCentre, 6},
        {"ceiling above the world", {8, 124, 8}, 1},
        {"floor below the world", {8, 0, 8}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World w;
        buildRock(w, c.centre, c.openings);
        auto before = snapshot(w);
        GameRandom r(3);
        auto built = tryDungeon(w, r, c.centre, kHalfX, kHalfZ);
        ASSERT_TRUE(built.has_value());
        EXPECT_FALSE(*built);
        EXPECT_TRUE(changesSince(w, before).empty());
        EXPECT_EQ(r.state, GameRandom(3).state);
    }
}

// With its centre at y 1 the room is still accepted, but its floor lies on layer 0 with no layer
// beneath it. That floor comes out as air, where a higher room gets cobblestone.
TEST(Dungeon, FloorOnTheBottomLayerBecomesAir) {
    World w;
    BlockPos centre{8, 1, 8};
    buildRock(w, centre, 1);
    GameRandom r(4);
    ASSERT_TRUE(tryDungeon(w, r, centre, kHalfX, kHalfZ).value());
    for (int x = centre.x - kHalfX - 1; x <= centre.x + kHalfX + 1; ++x) {
        for (int z = centre.z - kHalfZ - 1; z <= centre.z + kHalfZ + 1; ++z) EXPECT_EQ(readBlock(w, x, 0, z), kAir);
    }
}

TEST(Dungeon, LootComesFromTheTableOnly) {
    // Maps each item id that may appear to its largest stack. An id outside the map fails, and the
    // comparison with seen at the end fails if one of the twelve never comes up.
    const std::map<uint16_t, int> maxCount{{329, 1}, {265, 4}, {297, 1}, {296, 4},  {289, 4},  {287, 4},
                                           {325, 1}, {322, 1}, {331, 4}, {2256, 1}, {2257, 1}, {351, 1}};
    GameRandom r(2024);
    // With eleven equally likely outcomes, 110000 rolls give about 10000 for each, enough for the
    // one in 100 apple to show up about 100 times.
    int rolls = 110000, empty = 0, apples = 0;
    std::set<uint16_t> seen;
    for (int n = 0; n < rolls; ++n) {
        auto stack = rollDungeonLoot(r);
        if (!stack) {
            ++empty;
            continue;
        }
        ASSERT_TRUE(maxCount.contains(stack->id)) << stack->id;
        EXPECT_TRUE(stack->isItem && stack->present);
        EXPECT_GE(stack->count, 1);
        EXPECT_LE(stack->count, maxCount.at(stack->id));
        // Damage stays 0 except for id 351, which must carry 3.
        EXPECT_EQ(stack->damage, stack->id == 351 ? 3 : 0);
        apples += stack->id == 322;
        seen.insert(stack->id);
    }
    EXPECT_EQ(seen.size(), maxCount.size());
    // Outcome 7 gives an apple once in 100: about 100 in 110000 rolls.
    EXPECT_GT(apples, 60);
    EXPECT_LT(apples, 150);
    EXPECT_GT(empty, rolls / 11); // outcomes 7, 8 and 9 are mostly empty
}

TEST(Plants, SkyEstimateLooksStraightUp) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, uint8_t>> column; // y and block above the cell at y 60
        int expected;
    };
    // Light starts at 15 and falls by 1 for each leaf block and 3 for each water block: two leaves
    // leave 13, four waters 15 - 12 = 3, and a fifth reaches 0. A single stone at any height gives
    // 0, while a flower costs nothing.
    const Case cases[] = {
        {"open sky", {}, 15},
        {"two leaves", {{70, kLeaves}, {71, kLeaves}}, 13},
        {"one water", {{61, kStillWater}}, 12},
        {"four water", {{61, kStillWater}, {62, kStillWater}, {63, kStillWater}, {64, kStillWater}}, 3},
        {"five water",
         {{61, kStillWater}, {62, kStillWater}, {63, kStillWater}, {64, kStillWater}, {65, kStillWater}},
         0},
        {"stone", {{100, kStone}}, 0},
        {"glass-like flower", {{61, kDandelion}}, 15},
        {"block at 127 only", {{127, kStone}}, 0},
    };
    for (const Case& c : cases) {
        World w;
        addChunks(w, 0, 0, 0, 0);
        for (auto [y, id] : c.column) put(w, {3, y, 3}, id);
        put(w, {4, 90, 3}, kStone); // light from the side is not seen
        EXPECT_EQ(skyLightEstimate(w, 3, 60, 3), c.expected) << c.name;
    }
    World w;
    addChunks(w, 0, 0, 0, 0, [](int) { return kStone; });
    // The cell's own block does not count. At y 127 nothing lies above, so the full 15 is expected
    // even inside solid stone.
    EXPECT_EQ(skyLightEstimate(w, 3, 127, 3), 15);
}

TEST(Plants, FlowerAndMushroomPlacementTests) {
    struct Case {
        const char* name;
        int y;
        uint8_t below;
        uint8_t roof; // at y + 5, or air
        bool flower, mushroom;
    };
    // Flowers depend on the soil and on light, mushrooms on the block below and on darkness. Water
    // and lava will carry a mushroom, a dandelion will not. Each row changes one of these
    // conditions, so a wrong answer points at the rule that broke.
    const Case cases[] = {
        {"grass in the sun", 64, kGrass, kAir, true, false},
        {"dirt in the sun", 64, kDirt, kAir, true, false},
        {"grass in the dark", 64, kGrass, kStone, false, true},
        {"farmland", 64, 60, kAir, false, false},
        {"stone in the dark", 64, kStone, kStone, false, true},
        {"water in the dark", 64, kStillWater, kStone, false, true},
        {"lava in the dark", 64, kStillLava, kStone, false, true},
        {"a flower below", 64, kDandelion, kStone, false, false},
        {"top of the world, grass", 127, kGrass, kAir, true, false},
        {"top of the world, dark", 127, kStone, kAir, false, false},
        {"under leaves", 64, kStone, kLeaves, false, false}, // 14 from above: too bright for mushrooms
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World w;
        addChunks(w, 0, 0, 0, 0);
        BlockPos p{5, c.y, 5};
        put(w, p.offset(0, -1, 0), c.below);
        // At y 127 the roof would be at 132, outside the world, so it is not placed and such rows
        // stay open to the sky.
        if (c.roof != kAir && c.y + 5 < kWorldHeight) put(w, p.offset(0, 5, 0), c.roof);
        EXPECT_EQ(canPlaceFlower(w, p), c.flower);
        EXPECT_EQ(canPlaceMushroom(w, p), c.mushroom);
    }
}

TEST(Plants, ScatterLandsOnlyOnAirInHeldChunksAboveTheBottom) {
    World w;
    addChunks(w, 0, 0, 0, 0, [](int y) { return y == 0 ? kGrass : kAir; });
    // Accepts each position, so that only the scatter's own conditions (a held chunk, air, y at
    // least 1) can turn a try down.
    auto always = [](World&, BlockPos) { return true; };
    auto before = snapshot(w);
    GameRandom r(8);
    scatterPlants(w, r, {0, 1, 0}, kRose, always); // half the tries fall into absent chunks or below y 1
    auto changes = changesSince(w, before);
    EXPECT_FALSE(changes.empty());
    for (const auto& ch : changes) {
        EXPECT_EQ(ch.before, kAir);
        EXPECT_EQ(ch.after, kRose);
        EXPECT_GE(ch.pos.y, 1);
    }
    GameRandom ref(8);
    // 64 tries of 6 draws make 384. Tries that land nowhere must draw too, or the state would
    // depend on which chunks are held.
    for (int i = 0; i < 64 * 6; ++i) ref.nextInt(8); // six draws per try; bounds 8 and 4 advance alike
    EXPECT_EQ(r.state, ref.state);
}

TEST(Biome, ClassFollowsQuantisedTemperatureAndHumidity) {
    struct Case {
        double t, h;
        BiomeClass expected;
    };
    // The four rows at temperature 1.0 show humidity alone moving the class: 0.1 is Desert, 0.3
    // HotOpen, 0.6 HotMixed and 0.95 HotLush.
    const Case cases[] = {
        {0.05, 0.5, BiomeClass::Cold},      {0.3, 0.1, BiomeClass::Cold},       {0.8, 0.1, BiomeClass::DryWarm},
        {1.0, 0.1, BiomeClass::Desert},     {0.6, 0.95, BiomeClass::WetMild},   {0.4, 0.6, BiomeClass::Cool},
        {0.8, 0.3, BiomeClass::WarmSparse}, {0.8, 0.6, BiomeClass::WarmWooded}, {1.0, 0.3, BiomeClass::HotOpen},
        {1.0, 0.6, BiomeClass::HotMixed},   {1.0, 0.95, BiomeClass::HotLush},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(biomeClassOf(c.t, c.h), c.expected) << c.t << " " << c.h;
    }
}

TEST(Biome, OneColumnClassMatchesTheClimateGrid) {
    TerrainGenerator g = initTerrainGenerator(Dimension::Overworld, 31337);
    // Both steps are odd, so the samples pass through each of the 16 offsets within a chunk along
    // x and along z.
    for (int32_t x = -40000; x <= 40000; x += 3989) {
        for (int32_t z = -40000; z <= 40000; z += 4999) {
            ClimateGrid c;
            computeClimate(c, g, x, z);
            // The grid holds 256 temperatures, one for each of 16 by 16 columns, followed by the
            // humidities. Indexes 0 and 256 are therefore the two values of the first column, the
            // one at x, z.
            EXPECT_EQ(biomeClassAt(g, x, z), biomeClassOf(c[0], c[256])) << x << "," << z;
        }
    }
}

// Makes each chunk complete in the order given and hashes every chunk held.
uint64_t populateInOrder(uint64_t seed, const std::vector<std::pair<int, int>>& order, World& w) {
    TerrainGenerator g = initTerrainGenerator(Dimension::Overworld, seed);
    for (auto [cx, cz] : order) {
        // ASSERT_TRUE cannot be used in a function that returns a value, so a failed chunk is
        // reported here and the loop goes on.
        EXPECT_TRUE(provideChunkFully(w, g, cx, cz).has_value());
    }
    return gentest::worldHash(w);
}

// Two fresh worlds must agree first, which shows the run is repeatable; only then does the pinned
// hash say whether generation itself has changed.
TEST(Population, FixedOrderGivesPinnedArea) {
    const std::vector<std::pair<int, int>> order{{0, 0}, {1, 0}, {0, 1}, {-1, -1}};
    World a;
    uint64_t first = populateInOrder(12345, order, a);
    World b;
    EXPECT_EQ(populateInOrder(12345, order, b), first);
    EXPECT_EQ(a.chestTiles.size(), b.chestTiles.size());
    EXPECT_EQ(a.spawnerTiles.size(), b.spawnerTiles.size());
    // Just the four chunks asked for may count as populated, whatever other chunks the world holds
    // by then.
    EXPECT_EQ(a.populatedChunks.size(), 4u);
    EXPECT_EQ(first, 0x027fa67bb516d52full) << std::hex << first; // pinned: any change of a draw changes the world
}

TEST(Population, OrderOfPopulationIsPartOfTheWorld) {
    World a, b;
    uint64_t ab = populateInOrder(777, {{0, 0}, {1, 0}}, a);
    uint64_t ba = populateInOrder(777, {{1, 0}, {0, 0}}, b);
    // Equal chunk counts rule out the simple explanation that the hashes differ because one world
    // holds more chunks.
    EXPECT_EQ(a.chunks.size(), b.chunks.size());
    EXPECT_NE(ab, ba);
}

} // namespace
} // namespace quarrow
