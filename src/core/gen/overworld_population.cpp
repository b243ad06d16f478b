/*
 * Decorates a generated chunk by running a fixed chain of passes from populateChunk, starting with
 * lakes and ending with snow. The passes share one Population, which holds the world, the chunk's
 * corner, its land class and a single random stream. A pass sees the blocks left by earlier ones
 * and starts from wherever they left the stream, so adding, dropping or reordering a draw changes
 * what comes after it. Trees and plants are steered by the land class, through traitsOf and some
 * direct tests, while placeSnow draws nothing and decides from climate and the finished columns.
 * Dungeons, springs and snow return a Result, and an error there ends the chain.
 */
#include "core/gen/overworld_population.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string_view>

#include "core/blocks/block_update.h"
#include "core/blocks/tile_entity.h"
#include "core/gen/gen_blocks.h"
#include "core/gen/gen_random.h"
#include "core/gen/lakes.h"
#include "core/gen/noise.h"
#include "core/gen/ore_veins.h"
#include "core/gen/plants.h"
#include "core/gen/springs.h"
#include "core/gen/terrain_generator.h"
#include "core/gen/trees.h"
#include "core/registry/block_table.h"
#include "core/registry/item_ids.h"
#include "core/saturate.h"
#include "core/world/light.h"

namespace quarrow {

using namespace gen;

namespace {

// One kind of vein: tries veins are started per chunk, each at a y from 0 to range - 1, and size
// is handed to generateOreVein unchanged.
struct OreVeinRow {
    uint8_t block;
    int32_t size;
    int32_t tries;
    int32_t range;
};

// Rows run in this order on the shared stream, so moving or editing one shifts the veins of the
// rows after it and all later draws. The diamond row, for instance, gives a single try starting at
// y 0 to 15.
constexpr std::array<OreVeinRow, 7> kOreVeinTable{{
    {kDirt, 32, 20, 128},
    {kGravel, 32, 10, 128},
    {kCoalOre, 16, 20, 128},
    {kIronOre, 8, 20, 64},
    {kGoldOre, 8, 2, 32},
    {kRedstoneOre, 7, 8, 16},
    {kDiamondOre, 7, 1, 16},
}};

// Zombie is listed twice so that an even draw over four entries picks it half of the time.
constexpr std::array<std::string_view, 4> kSpawnerMobs{"Skeleton", "Zombie", "Zombie", "Spider"};

// What a land class contributes to placeTrees and placeFlowersAndGrass; dandelions and
// grassPatches count scatter centres, not single plants.
struct BiomeTraits {
    int32_t treeTerm;     // added to the tree count; kDensityTerm uses the density noise
    int32_t densityBonus; // with kDensityTerm: k + this
    int32_t dandelions;
    int32_t grassPatches;
};

// Low enough that the one possible extra tree cannot lift the count above zero: -20 + 1 is -19,
// and the tree loop does not run.
constexpr int32_t kNoTrees = -20;
// A marker that placeTrees compares for equality; it is never added to the count itself.
constexpr int32_t kDensityTerm = 1000;

BiomeTraits traitsOf(BiomeClass c) {
    switch (c) {
    case BiomeClass::Cold: return {kNoTrees, 0, 0, 0};
    case BiomeClass::DryWarm: return {0, 0, 0, 0};
    case BiomeClass::Desert: return {kNoTrees, 0, 0, 0};
    case BiomeClass::WetMild: return {0, 0, 0, 0};
    case BiomeClass::Cool: return {kDensityTerm, 5, 2, 1};
    case BiomeClass::WarmSparse: return {0, 0, 0, 0};
    case BiomeClass::WarmWooded: return {kDensityTerm, 5, 2, 2};
    case BiomeClass::HotOpen: return {kNoTrees, 0, 3, 10};
    case BiomeClass::HotMixed: return {kDensityTerm, 2, 4, 2};
    case BiomeClass::HotLush: return {kDensityTerm, 5, 0, 10};
    }
    // Reached only by a value that is none of the enumerators.
    return {0, 0, 0, 0};
}

// State handed by reference from pass to pass. The random is held by value here, so a pass working
// on a copy of this struct would leave the stream where it was and the next pass would repeat its
// draws.
struct Population {
    const TerrainGenerator& generator;
    World& world;
    GameRandom random;
    int32_t cx, cz;
    // Population works 8 blocks in from this corner: for cx 2, bx is 32 and drawX gives 40 to 55.
    int32_t bx, bz; // block corner of the chunk
    BiomeClass biome;

    // A column of the area the population covers: corner plus 8 plus a draw.
    int32_t drawX() { return bx + random.nextInt(16) + 8; }
    int32_t drawZ() { return bz + random.nextInt(16) + 8; }
    // Takes its draws in the order x, y, z, with y from 0 to 127.
    BlockPos drawSpot() {
        int32_t x = drawX();
        int32_t y = random.nextInt(128);
        int32_t z = drawZ();
        return {x, y, z};
    }
};

bool isSoil(uint8_t id) { return id == kGrass || id == kDirt; }
bool isWater(uint8_t id) { return id == kFlowingWater || id == kStillWater; }

// ---- The seed of a chunk's population random ----

int64_t populationSeed(uint64_t worldSeed, int32_t cx, int32_t cz) {
    GameRandom r(static_cast<int64_t>(worldSeed));
    int64_t a = r.nextLong();
    int64_t b = r.nextLong();
    // Makes the multiplier odd. Division truncates toward zero, so 6 and 7 both become 7 while -3
    // becomes -1; the doubled half leaves room for the added 1 at both ends of the range.
    a = a / 2 * 2 + 1;
    b = b / 2 * 2 + 1;
    // Multiplied and added as unsigned so that overflow wraps instead of being undefined; negative
    // chunk coordinates are sign-extended first. Chunk (0, 0) mixes to 0 and therefore gets the
    // world seed itself.
    uint64_t mixed = static_cast<uint64_t>(int64_t{cx}) * static_cast<uint64_t>(a) +
                     static_cast<uint64_t>(int64_t{cz}) * static_cast<uint64_t>(b);
    return static_cast<int64_t>(mixed ^ worldSeed);
}

// ---- Water and lava lakes ----

void placeLakes(Population& p) {
    // The chance is drawn whether or not a lake follows, but the position only when one does.
    if (p.random.nextInt(4) == 0) {
        BlockPos s = p.drawSpot();
        generateLake(p.world, p.random, s.x, s.y, s.z, kStillWater);
    }
    if (p.random.nextInt(8) == 0) {
        int32_t x = p.drawX();
        // The inner draw sets a bound of 8 to 127 and the outer one picks below it, so y lies in 0
        // to 126 and low values are favoured.
        int32_t y = p.random.nextInt(p.random.nextInt(120) + 8);
        int32_t z = p.drawZ();
        // The one-in-ten draw happens only above sea level, because && stops early below it.
        // Returning here skips nothing but this lake.
        if (y > kSeaLevel && p.random.nextInt(10) != 0) return; // lava above sea level is rare
        generateLake(p.world, p.random, x, y, z, kStillLava);
    }
}

// ---- Dungeons ----

struct DungeonBox {
    // Half sizes measure the inside without the walls: l = 2 gives an interior 5 blocks wide with
    // the rim at x - 3 and x + 3.
    int32_t x, y, z, l, m; // centre and half sizes along x and z
    bool onRim(int32_t xx, int32_t zz) const {
        return xx == x - l - 1 || xx == x + l + 1 || zz == z - m - 1 || zz == z + m + 1;
    }
};

// Only reads, so a rejected spot costs no writes and no draws. It covers the interior plus the
// rim; the floor is at y - 1 and the ceiling at y + 4, which leaves four levels of room between
// them.
bool dungeonFits(World& world, const DungeonBox& d) {
    int openings = 0;
    for (int32_t xx = d.x - d.l - 1; xx <= d.x + d.l + 1; ++xx) {
        for (int32_t zz = d.z - d.m - 1; zz <= d.z + d.m + 1; ++zz) {
            if (!isSolidBlock(readBlock(world, xx, d.y - 1, zz))) return false;
            if (!isSolidBlock(readBlock(world, xx, d.y + 4, zz))) return false;
            // An opening is a rim column with air at both y and y + 1, and corner columns count as
            // well.
            if (d.onRim(xx, zz) && readBlock(world, xx, d.y, zz) == kAir && readBlock(world, xx, d.y + 1, zz) == kAir) {
                ++openings;
            }
        }
    }
    return openings >= 1 && openings <= 5;
}

// Carves the interior and faces the rim and floor with cobblestone. Levels go from the top down,
// so the test of the cell below sees what stood there before this room was built, not a cell this
// loop has already changed.
void buildDungeonWalls(World& world, GameRandom& random, const DungeonBox& d) {
    for (int32_t yy = d.y + 3; yy >= d.y - 1; --yy) {
        bool floor = yy == d.y - 1;
        for (int32_t xx = d.x - d.l - 1; xx <= d.x + d.l + 1; ++xx) {
            for (int32_t zz = d.z - d.m - 1; zz <= d.z + d.m + 1; ++zz) {
                BlockPos pos{xx, yy, zz};
                if (!floor && !d.onRim(xx, zz)) {
                    writeBlock(world, pos, kAir);
                    continue;
                }
                // A rim or floor cell with nothing solid beneath it is cleared rather than faced,
                // so no wall is left hanging over an opening.
                if (yy >= 0 && !isSolidBlock(readBlock(world, pos.offset(0, -1, 0)))) {
                    writeBlock(world, pos, kAir);
                } else if (isSolidBlock(readBlock(world, pos))) {
                    // Three floor cells in four are mossy. The && keeps wall cells from drawing at
                    // all, so swapping its operands would shift the stream.
                    bool mossy = floor && random.nextInt(4) != 0;
                    writeBlock(world, pos, mossy ? kMossyCobblestone : kCobblestone);
                }
            }
        }
    }
}

// Exactly one solid side means the chest stands against a wall; a corner has two and the open
// middle has none, and both are refused.
bool chestSpotFits(World& world, BlockPos pos) {
    if (readBlock(world, pos) != kAir) return false;
    int solid = 0;
    for (BlockPos n : {pos.offset(-1, 0, 0), pos.offset(1, 0, 0), pos.offset(0, 0, -1), pos.offset(0, 0, 1)}) {
        if (isSolidBlock(readBlock(world, n))) ++solid;
    }
    return solid == 1;
}

Result<void> placeDungeonChests(World& world, GameRandom& random, const DungeonBox& d) {
    // Each of the two passes places at most one chest and gives up after three spots that do not
    // fit, so a room can end with none, one or two.
    for (int pass = 0; pass < 2; ++pass) {
        for (int attempt = 0; attempt < 3; ++attempt) {
            // Covers the interior without the rim: with l = 2 the draw is 0 to 4 and px runs from
            // x - 2 to x + 2.
            int32_t px = d.x - d.l + random.nextInt(2 * d.l + 1);
            int32_t pz = d.z - d.m + random.nextInt(2 * d.m + 1);
            BlockPos pos{px, d.y, pz};
            if (!chestSpotFits(world, pos)) continue;
            writeBlock(world, pos, kChest);
            ChestTile& chest = chestAt(world, pos);
            for (int roll = 0; roll < 8; ++roll) {
                std::optional<ItemStack> stack = rollDungeonLoot(random);
                // An empty roll moves on without drawing a slot.
                if (!stack) continue;
                // Slots 0 to 26 are drawn without checking for earlier loot, so a later stack
                // replaces one already in the same slot and a chest can hold fewer than eight.
                chest.slots[static_cast<size_t>(random.nextInt(27))] = *stack;
            }
            break;
        }
    }
    return kOk;
}

Result<void> placeDungeonSpawner(World& world, GameRandom& random, const DungeonBox& d) {
    BlockPos pos{d.x, d.y, d.z};
    writeBlock(world, pos, kMobSpawner);
    SpawnerTile& tile = spawnerAt(world, pos);
    std::string_view mob = kSpawnerMobs[static_cast<size_t>(random.nextInt(4))];
    // The name is cut to the size of the record's fixed array, and its length is stored beside it,
    // so no terminator is needed.
    size_t n = std::min(mob.size(), tile.mobName.size());
    // Cleared first so that no bytes of a longer earlier name remain after a shorter one.
    tile.mobName.fill(0);
    std::copy_n(mob.begin(), n, tile.mobName.begin());
    tile.mobNameLength = static_cast<uint8_t>(n);
    return kOk;
}

// Every attempt draws position and half sizes before the fit is tested, so a spot that fails still
// uses up those five draws.
Result<void> placeDungeons(Population& p) {
    for (int attempt = 0; attempt < 8; ++attempt) {
        int32_t x = p.drawX();
        int32_t y = p.random.nextInt(128);
        int32_t z = p.drawZ();
        // Half sizes are 2 or 3, giving rooms 5 or 7 blocks wide along each axis.
        int32_t l = p.random.nextInt(2) + 2;
        int32_t m = p.random.nextInt(2) + 2;
        auto built = tryDungeon(p.world, p.random, {x, y, z}, l, m);
        // This tests for an error, not for the bool inside: a room that did not fit is a success
        // holding false, and the loop goes on.
        if (!built) return std::unexpected(built.error());
    }
    return kOk;
}

// ---- Clay, ores and lapis ----

void placeMinerals(Population& p) {
    // Clay is tried where the drawn block is water, and the vein then replaces sand around it.
    // Starting columns run from the chunk corner itself, without the shift of 8 that drawX adds.
    for (int n = 0; n < 10; ++n) {
        int32_t x0 = p.random.nextInt(16);
        int32_t y = p.random.nextInt(128);
        int32_t z0 = p.random.nextInt(16);
        BlockPos pos{p.bx + x0, y, p.bz + z0};
        if (isWater(readBlock(p.world, pos))) generateOreVein(p.world, p.random, pos, kSand, kClay, 32);
    }
    for (const OreVeinRow& row : kOreVeinTable) {
        for (int n = 0; n < row.tries; ++n) {
            int32_t x = p.bx + p.random.nextInt(16);
            int32_t y = p.random.nextInt(row.range);
            int32_t z = p.bz + p.random.nextInt(16);
            generateOreVein(p.world, p.random, {x, y, z}, kStone, row.block, row.size);
        }
    }
    int32_t x = p.bx + p.random.nextInt(16);
    // The sum of two draws, 0 to 30, gathers lapis around y 15, its most likely height. Two
    // statements fix which draw comes first.
    int32_t y = p.random.nextInt(16);
    y += p.random.nextInt(16);
    int32_t z = p.bz + p.random.nextInt(16);
    generateOreVein(p.world, p.random, {x, y, z}, kStone, kLapisOre, 6);
}

// ---- Trees ----

// One more than the highest block from y 126 down that stops light.
int32_t columnHeight(World& world, int32_t x, int32_t z) {
    // The shift rounds down and the mask stays in 0 to 15 for negative blocks too: x = -1 is
    // column 15 of chunk -1.
    Chunk* c = getChunk(world, x >> 4, z >> 4);
    if (c == nullptr) return 0;
    const auto& opacity = lightTables().opacity;
    // A column's cells lie next to each other in y order, so base + y reaches each of them.
    int base = blockIndex(x & 15, 0, z & 15);
    for (int32_t y = kWorldHeight - 2; y >= 0; --y) {
        if (opacity[c->blocks[static_cast<size_t>(base + y)]] != 0) return y + 1;
    }
    return 0;
}

// A bare trunk under a short cone of leaves. All three shape draws come before the first test, so
// a tree that fails still uses them up.
void growPineTree(World& world, GameRandom& random, int32_t x, int32_t y, int32_t z) {
    int32_t len = random.nextInt(5);
    int32_t q = random.nextInt(2);
    int32_t r = random.nextInt(4 + q);
    // Leaves start this far above the base. With the top ring at len + 7, the crown has 4 + q
    // rings whatever len is.
    int32_t bare = len + 4 - q;
    int32_t maxRadius = r + 1;
    if (y < 1 || y + len + 7 > kWorldHeight - 1) return;
    for (int32_t yy = y; yy <= y + len + 8; ++yy) {
        if (yy == kWorldHeight) return;
        // Below the crown only the trunk's own cell must be free; from there up a full square of
        // maxRadius must be, even where the cone is narrower.
        int32_t radius = yy - y < bare ? 0 : maxRadius;
        for (int32_t xx = x - radius; xx <= x + radius; ++xx) {
            for (int32_t zz = z - radius; zz <= z + radius; ++zz) {
                if (!isFreeForTree(readBlock(world, xx, yy, zz))) return;
            }
        }
    }
    // Nothing has been written up to this point, so each refusal leaves the world as it was.
    if (!isSoil(readBlock(world, x, y - 1, z)) || y + len >= 120) return;
    writeBlock(world, {x, y - 1, z}, kDirt);
    int32_t radius = 0;
    int32_t lowest = y + bare;
    // Rings widen downward by one until maxRadius, and the lowest one is drawn in again. With len
    // 2, q 0 and maxRadius 2, the rings from y + 9 down to y + 6 have radii 0, 1, 2, 1.
    for (int32_t yy = y + len + 7; yy >= lowest; --yy) {
        placeLeafRing(world, {x, yy, z}, radius);
        if (radius > 0 && yy == lowest + 1) {
            --radius;
        } else if (radius < maxRadius) {
            ++radius;
        }
    }
    placeTrunk(world, {x, y, z}, len + 6);
}

// Chooses the kind of tree for the land class; y is the cell the trunk starts in.
void growTreeOfBiome(Population& p, int32_t x, int32_t y, int32_t z) {
    World& w = p.world;
    GameRandom& r = p.random;
    switch (p.biome) {
    case BiomeClass::Cool:
        if (r.nextInt(3) != 0) {
            generateSpruceTree(w, r, {x, y, z});
        } else {
            growPineTree(w, r, x, y, z);
        }
        return;
    case BiomeClass::WarmWooded:
        // The second draw is made only when the first fails, so the shares are 3 in 15 birch, 4 in
        // 15 big trees and 8 in 15 small oaks.
        if (r.nextInt(5) == 0) {
            generateTree(w, r, x, y, z, 5, kWoodBirch);
        } else if (r.nextInt(3) == 0) {
            generateBigTree(w, r, x, y, z);
        } else {
            generateTree(w, r, x, y, z, 4, kWoodOak);
        }
        return;
    case BiomeClass::HotLush:
        if (r.nextInt(3) == 0) {
            generateBigTree(w, r, x, y, z);
        } else {
            generateTree(w, r, x, y, z, 4, kWoodOak);
        }
        return;
    // Cold, Desert and HotOpen share this case, but placeTrees never gets here with them because
    // their count is negative.
    case BiomeClass::Cold:
    case BiomeClass::DryWarm:
    case BiomeClass::Desert:
    case BiomeClass::WetMild:
    case BiomeClass::WarmSparse:
    case BiomeClass::HotOpen:
    case BiomeClass::HotMixed:
        if (r.nextInt(10) == 0) {
            generateBigTree(w, r, x, y, z);
        } else {
            generateTree(w, r, x, y, z, 4, kWoodOak);
        }
        return;
    }
}

void placeTrees(Population& p) {
    // Drawn for every land class, even those that ignore it, so the stream stays in step up to the
    // tree loop.
    double d = p.random.nextDouble();
    int32_t extra = p.random.nextInt(10) == 0 ? 1 : 0;
    BiomeTraits traits = traitsOf(p.biome);
    int32_t count = extra;
    if (traits.treeTerm == kDensityTerm) {
        double n = treeDensityNoise(p.generator, p.bx, p.bz);
        // With n = 1 and d = 0.25 this is (1 + 1 + 4) / 3 = 2, and a bonus of 5 makes 7 trees
        // before the extra one. Strongly negative noise can take the count below zero, which
        // simply grows nothing.
        count += saturatingCast(((n + d * 4.0) + 4.0) / 3.0) + traits.densityBonus;
    } else {
        count += traits.treeTerm;
    }
    for (int32_t t = 0; t < count; ++t) {
        int32_t x = p.drawX();
        int32_t z = p.drawZ();
        // The height is read afresh for each tree, so blocks placed by earlier trees count toward
        // it.
        growTreeOfBiome(p, x, columnHeight(p.world, x, z), z);
    }
}

// ---- Plants: flowers, grass, dead bushes, mushrooms, reeds, pumpkins, cacti ----

void scatterAtSpot(Population& p, uint8_t id, PlantTest test) {
    BlockPos s = p.drawSpot();
    scatterPlants(p.world, p.random, s, id, test);
}

// The first block that is neither air nor leaves from y down to 1; 0 when none.
int32_t groundBelow(World& world, int32_t x, int32_t y, int32_t z) {
    for (int32_t yy = y; yy >= 1; --yy) {
        uint8_t b = readBlock(world, x, yy, z);
        if (b != kAir && b != kLeaves) return yy;
    }
    return 0;
}

// Tall grass carries its kind in the metadata; dead bushes leave it alone.
void plantGroundCover(Population& p, uint8_t id, std::optional<uint8_t> metadata, int tries, uint8_t soil1,
                      uint8_t soil2) {
    BlockPos s = p.drawSpot();
    // The scatter is centred on the ground block itself, not the air above it.
    BlockPos ground{s.x, groundBelow(p.world, s.x, s.y, s.z), s.z};
    for (int n = 0; n < tries; ++n) {
        BlockPos t = scatterAround(p.random, ground);
        // Keeping y at 1 or more guarantees that the soil read one below is still inside the
        // world.
        if (t.y < 1 || t.y > kWorldHeight - 1 || readBlock(p.world, t) != kAir) continue;
        if (skyLightEstimate(p.world, t.x, t.y, t.z) < 8) continue;
        uint8_t below = readBlock(p.world, t.offset(0, -1, 0));
        // A plant with a single soil passes the same id twice, as dead bushes do with sand.
        if (below != soil1 && below != soil2) continue;
        if (metadata) {
            writeBlockAndMetadata(p.world, t, id, *metadata);
        } else {
            writeBlock(p.world, t, id);
        }
    }
}

void placeFlowersAndGrass(Population& p) {
    BiomeTraits traits = traitsOf(p.biome);
    for (int n = 0; n < traits.dandelions; ++n) scatterAtSpot(p, kDandelion, canPlaceFlower);
    for (int n = 0; n < traits.grassPatches; ++n) {
        uint8_t kind = 1;
        // In HotLush two patches in three use kind 2. The kind is drawn once per patch, and other
        // classes make no draw for it.
        if (p.biome == BiomeClass::HotLush && p.random.nextInt(3) != 0) kind = 2;
        plantGroundCover(p, kTallGrass, kind, 128, kGrass, kDirt);
    }
    if (p.biome == BiomeClass::Desert) {
        for (int n = 0; n < 2; ++n) plantGroundCover(p, kDeadBush, std::nullopt, 4, kSand, kSand);
    }
    // These three chances are drawn in every land class, once per chunk.
    if (p.random.nextInt(2) == 0) scatterAtSpot(p, kRose, canPlaceFlower);
    if (p.random.nextInt(4) == 0) scatterAtSpot(p, kBrownMushroom, canPlaceMushroom);
    if (p.random.nextInt(8) == 0) scatterAtSpot(p, kRedMushroom, canPlaceMushroom);
}

bool waterBeside(World& world, int32_t x, int32_t y, int32_t z) {
    return isWater(readBlock(world, x - 1, y, z)) || isWater(readBlock(world, x + 1, y, z)) ||
           isWater(readBlock(world, x, y, z - 1)) || isWater(readBlock(world, x, y, z + 1));
}

void placeReeds(Population& p) {
    for (int patch = 0; patch < 10; ++patch) {
        BlockPos s = p.drawSpot();
        for (int n = 0; n < 20; ++n) {
            // Two draws give an offset of -3 to 3 that favours 0. They stand in separate
            // statements because C++ does not fix which operand of a + or - is evaluated first,
            // and the order of draws matters.
            int32_t x = s.x + p.random.nextInt(4);
            x -= p.random.nextInt(4);
            int32_t z = s.z + p.random.nextInt(4);
            z -= p.random.nextInt(4);
            // All spots of a patch share the height s.y; water must touch the block underneath,
            // not the reed's own cell.
            if (readBlock(p.world, x, s.y, z) != kAir || s.y < 1 || !waterBeside(p.world, x, s.y - 1, z)) continue;
            // Height is 2 to 4, with chances of 11, 5 and 2 in 18.
            int32_t h = 2 + p.random.nextInt(p.random.nextInt(3) + 1);
            for (int32_t yy = s.y; yy < s.y + h; ++yy) {
                if (yy > kWorldHeight - 1) continue;
                uint8_t below = readBlock(p.world, x, yy - 1, z);
                // The first reed needs soil beside water and the others stand on the reed just
                // written, so if the lowest cell is refused the ones above normally fail too.
                if (below == kReed || (isSoil(below) && waterBeside(p.world, x, yy - 1, z))) {
                    writeBlock(p.world, {x, yy, z}, kReed);
                }
            }
        }
    }
}

void placePumpkins(Population& p) {
    if (p.random.nextInt(32) != 0) return;
    BlockPos s = p.drawSpot();
    for (int n = 0; n < 64; ++n) {
        BlockPos t = scatterAround(p.random, s);
        // Spots in chunks that are not held are passed over before any block is read there.
        if (t.y < 1 || t.y > kWorldHeight - 1 || !isChunkHeld(p.world, t.x, t.z)) continue;
        if (readBlock(p.world, t) != kAir || readBlock(p.world, t.offset(0, -1, 0)) != kGrass) continue;
        writeBlock(p.world, t, kPumpkin);
        // The metadata, 0 to 3, is drawn only for pumpkins actually placed, so the stream depends
        // on the terrain here.
        writeMetadata(p.world, t, static_cast<uint8_t>(p.random.nextInt(4)));
    }
}

// Tests the four sides and the support but not the cell itself; placeCactus checks that for the
// lowest cell.
bool cactusFits(World& world, BlockPos pos) {
    if (pos.y < 1 || pos.y > kWorldHeight - 1) return false;
    for (BlockPos n : {pos.offset(-1, 0, 0), pos.offset(1, 0, 0), pos.offset(0, 0, -1), pos.offset(0, 0, 1)}) {
        if (isSolidBlock(readBlock(world, n))) return false;
    }
    uint8_t below = readBlock(world, pos.offset(0, -1, 0));
    return below == kSand || below == kCactus;
}

void placeCactus(Population& p) {
    for (int patch = 0; patch < 10; ++patch) {
        BlockPos s = p.drawSpot();
        for (int n = 0; n < 10; ++n) {
            BlockPos t = scatterAround(p.random, s);
            // A spot outside the height range is not skipped: it still draws its height, and
            // cactusFits then refuses each cell outside y 1 to 127.
            if (inHeightRange(t.y) && readBlock(p.world, t) != kAir) continue;
            int32_t h = 1 + p.random.nextInt(p.random.nextInt(3) + 1);
            for (int32_t yy = t.y; yy < t.y + h; ++yy) {
                BlockPos c{t.x, yy, t.z};
                // Each cell is tested after the one below was written, so upper cells find the
                // cactus they stand on.
                if (cactusFits(p.world, c)) writeBlock(p.world, c, kCactus);
            }
        }
    }
}

// ---- Springs and snow ----

Result<void> placeSprings(Population& p) {
    for (int n = 0; n < 50; ++n) {
        int32_t x = p.drawX();
        // The same low-weighted height as for lava lakes, y 0 to 126.
        int32_t y = p.random.nextInt(p.random.nextInt(120) + 8);
        int32_t z = p.drawZ();
        if (auto r = placeSpring(p.world, {x, y, z}, kFlowingWater); !r) return r;
    }
    for (int n = 0; n < 20; ++n) {
        int32_t x = p.drawX();
        // A third nested draw pushes lava lower still: bounds of 8 to 119, then 8 to 126, then y
        // from 0 to 125.
        int32_t y = p.random.nextInt(p.random.nextInt(p.random.nextInt(112) + 8) + 8);
        int32_t z = p.drawZ();
        if (auto r = placeSpring(p.world, {x, y, z}, kFlowingLava); !r) return r;
    }
    return kOk;
}

// Snow settles on anything but plants, liquids, ice, snow, circuits and fire.
bool holdsSnow(uint8_t id) {
    switch (blockInfo(id).material) {
    case Material::Air:
    case Material::Fire:
    case Material::Portal:
    case Material::Plants:
    case Material::Water:
    case Material::Lava:
    case Material::Snow:
    case Material::Ice:
    case Material::Circuits: return false;
    // Materials not listed hold snow, so a new one that should stay bare has to be added above.
    default: return true;
    }
}

// One more than the highest block from y 127 down to 1 that is not air,
// fire, portal, plant, snow or circuit; -1 when none. Open air above the
// ground is passed eight cells at a time.
int32_t snowLevel(World& world, int32_t x, int32_t z) {
    Chunk* c = getChunk(world, x >> 4, z >> 4);
    if (c == nullptr) return -1; // the column reads as air
    const uint8_t* const column = c->blocks.data() + blockIndex(x & 15, 0, z & 15);
    int32_t y = kWorldHeight - 1;
    while (y >= 1) {
        // Groups of eight are tested only from their top cell, such as y 127 for cells 120 to 127;
        // the lowest group is walked one cell at a time.
        if ((y & 7) == 7 && y >= 8) {
            uint64_t eight;
            std::memcpy(&eight, column + y - 7, 8);
            // Eight zero bytes mean eight cells of air, which relies on air having id 0. Byte
            // order does not matter for this test.
            if (eight == 0) {
                y -= 8;
                continue;
            }
        }
        if (isFloorBlock(column[y])) return y + 1;
        --y;
    }
    return -1;
}

Result<void> placeSnow(Population& p) {
    ClimateGrid climate;
    computeClimate(climate, p.generator, p.bx + 8, p.bz + 8);
    for (int32_t i = 0; i < 16; ++i) {
        for (int32_t k = 0; k < 16; ++k) {
            int32_t x = p.bx + 8 + i;
            int32_t z = p.bz + 8 + k;
            int32_t top = snowLevel(p.world, x, z);
            // A top of 128 means the highest block is at y 127 and there is no cell left for snow.
            if (top < 0 || top == kWorldHeight) continue;
            double temperature = climate[static_cast<size_t>(i * 16 + k)];
            // Colder by a step for each block the snow would lie above the sea's surface.
            if (!(temperature + 0.3 * ((top - (kSeaLevel + 1)) * -0.015625) < 0.5)) continue;
            // The cell can still be occupied, because snowLevel looks through plants, fire,
            // circuits and existing snow.
            if (readBlock(p.world, x, top, z) != kAir || !holdsSnow(readBlock(p.world, x, top - 1, z))) continue;
            if (auto r = setBlockAndMetadata(p.world, {x, top, z}, kSnowLayer, 0); !r) return r;
        }
    }
    return kOk;
}

} // namespace

// Eleven equally likely outcomes. Some draw again for a count or a second chance, so the number of
// draws per roll varies.
std::optional<ItemStack> rollDungeonLoot(GameRandom& r) {
    int outcome = r.nextInt(11);
    switch (outcome) {
    case 0: return ItemStack::of(item::kSaddle, 1);
    case 1: return ItemStack::of(item::kIronIngot, static_cast<uint8_t>(1 + r.nextInt(4)));
    case 2: return ItemStack::of(item::kBread, 1);
    case 3: return ItemStack::of(item::kWheat, static_cast<uint8_t>(1 + r.nextInt(4)));
    case 4: return ItemStack::of(item::kGunpowder, static_cast<uint8_t>(1 + r.nextInt(4)));
    case 5: return ItemStack::of(item::kString, static_cast<uint8_t>(1 + r.nextInt(4)));
    case 6: return ItemStack::of(item::kBucket, 1);
    case 7:
        // One roll in 1100 ends in the apple: one in eleven, then one in a hundred.
        if (r.nextInt(100) == 0) return ItemStack::of(item::kGoldenApple, 1);
        return std::nullopt;
    case 8:
        if (r.nextInt(2) == 0) return ItemStack::of(item::kRedstone, static_cast<uint8_t>(1 + r.nextInt(4)));
        return std::nullopt;
    case 9:
        if (r.nextInt(10) == 0) return ItemStack::of(r.nextInt(2) == 0 ? item::kRecord13 : item::kRecordCat, 1);
        return std::nullopt;
    // Outcome 10, the one value left over by the cases above.
    default: return ItemStack::of(item::kDye, 1, 3); // cocoa beans
    }
}

// The walls must come before the chests, because chestSpotFits looks for carved air beside a
// standing wall.
Result<bool> tryDungeon(World& world, GameRandom& random, BlockPos centre, int32_t halfX, int32_t halfZ) {
    DungeonBox d{centre.x, centre.y, centre.z, halfX, halfZ};
    if (!dungeonFits(world, d)) return false;
    buildDungeonWalls(world, random, d);
    if (auto r = placeDungeonChests(world, random, d); !r) return std::unexpected(r.error());
    if (auto r = placeDungeonSpawner(world, random, d); !r) return std::unexpected(r.error());
    return true;
}

// One column's climate, without sampling 255 columns that are not used.
BiomeClass biomeClassAt(const TerrainGenerator& generator, int32_t x, int32_t z) {
    return biomeClassOf(climateAt(generator, x, z), humidityAt(generator, x, z));
}

// Both inputs are cut to steps of 1/63 and humidity is scaled by temperature. For 0.8 and 0.5, t
// is 50/63, about 0.794, and h is 31/63 of that, about 0.39, which gives WarmWooded. The tests run
// in order and lean on the returns before them.
BiomeClass biomeClassOf(double temperature, double humidity) {
    float t = static_cast<float>(static_cast<int32_t>(temperature * 63.0)) / 63.0f;
    float h = static_cast<float>(static_cast<int32_t>(humidity * 63.0)) / 63.0f * t;
    if (t < 0.1f) return BiomeClass::Cold;
    if (h < 0.2f) {
        if (t < 0.5f) return BiomeClass::Cold;
        if (t < 0.95f) return BiomeClass::DryWarm;
        return BiomeClass::Desert;
    }
    if (t < 0.7f && h > 0.5f) return BiomeClass::WetMild;
    if (t < 0.5f) return BiomeClass::Cool;
    if (t < 0.97f) return h < 0.35f ? BiomeClass::WarmSparse : BiomeClass::WarmWooded;
    if (h < 0.45f) return BiomeClass::HotOpen;
    if (h < 0.9f) return BiomeClass::HotMixed;
    return BiomeClass::HotLush;
}

double treeDensityNoise(const TerrainGenerator& generator, int32_t x, int32_t z) {
    double sum = 0.0;
    double f = 1.0;
    // Each octave halves the sampling frequency and doubles the weight: the third has f = 0.25,
    // samples at x * 0.125 and counts four times. World z goes to the noise's second axis, paired
    // with yOffset.
    for (const NoiseOctave& octave : generator.treeNoise.view()) {
        double a = x * 0.5 * f + octave.xOffset;
        double b = z * 0.5 * f + octave.yOffset;
        double c = 0.0 + octave.zOffset;
        sum += improvedNoise3d(octave, a, b, c) / f;
        f *= 0.5;
    }
    return sum * 0.125;
}

// The land class is read once, so a whole chunk gets one kind of trees and plants even where the
// climate changes inside it.
Result<void> populateChunk(const TerrainGenerator& generator, World& world, int32_t cx, int32_t cz) {
    int32_t bx = blockBase(cx);
    int32_t bz = blockBase(cz);
    // The values follow the field order of Population; the random is seeded here and nowhere else
    // in the chain.
    Population p{generator, world, GameRandom(populationSeed(generator.seed, cx, cz)), cx, cz,
                 bx,        bz,    biomeClassAt(generator, bx + 16, bz + 16)};
    placeLakes(p);
    if (auto r = placeDungeons(p); !r) return r;
    placeMinerals(p);
    placeTrees(p);
    placeFlowersAndGrass(p);
    placeReeds(p);
    placePumpkins(p);
    // Other classes skip the pass with no draws, so their springs follow directly on the pumpkins
    // in the stream.
    if (p.biome == BiomeClass::Desert) placeCactus(p);
    if (auto r = placeSprings(p); !r) return r;
    // Snow comes last so that it settles on the finished surface, including trees and whatever the
    // springs changed.
    return placeSnow(p);
}

} // namespace quarrow
