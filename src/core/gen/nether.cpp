/*
 * Generates nether chunks in two separate passes. Terrain blends three noise fields into a density
 * lattice, fills blocks from it, paints surface bands and bedrock, then cuts caves. Population
 * later adds lava springs, fire, glowstone and mushrooms. Shaping reseeds the generator's running
 * random from the chunk's coordinates, painting draws from it, and population carries on from
 * whatever state it then holds, so the order of draws and of calls affects the result.
 */
#include "core/gen/nether.h"

#include "core/gen/density_cells.h"

#include <array>
#include <cmath>
#include <span>

#include "core/blocks/block_update.h"
#include "core/gen/caves.h"
#include "core/gen/gen_blocks.h"
#include "core/gen/gen_random.h"
#include "core/gen/noise.h"
#include "core/gen/overworld_terrain.h"
#include "core/gen/plants.h"
#include "core/gen/springs.h"
#include "core/gen/terrain_generator.h"
#include "core/saturate.h"

namespace quarrow {

using namespace gen;

namespace {

constexpr int kColumns = kDensityColumns;
constexpr int kLevels = kDensityLevels;
constexpr int kFieldCells = kDensityCells;
constexpr int kLavaSeaTop = 32; // open cells below this are lava

// Widens before multiplying: chunk 600000000 times 4 is 2400000000, which would overflow 32 bits.
double chunkBase(int32_t c, int64_t unit) { return static_cast<double>(int64_t{c} * unit); }

// The arrays share one index, column * kLevels + level, so level varies fastest. The first three
// hold raw noise and value the blended density.
struct NetherDensity {
    std::array<double, kFieldCells> selector, lower, upper, value;
};

// Strongly negative at the four lowest and four highest levels, which makes
// the density there positive: the floor and ceiling are solid.
std::array<double, kLevels> computeLevelTerm() {
    std::array<double, kLevels> k{};
    for (int j = 0; j < kLevels; ++j) {
        k[static_cast<size_t>(j)] = std::cos(j * 3.141592653589793 * 6.0 / 17.0) * 2.0;
        // Distance to the nearer end of the lattice. Level 0 gives d = 4 and a term of 2 - 640 =
        // -638, level 3 subtracts just 10, and the middle levels keep the plain cosine.
        int e = j <= 8 ? j : 16 - j;
        if (e < 4) {
            double d = 4.0 - e;
            k[static_cast<size_t>(j)] -= 10.0 * d * d * d;
        }
    }
    return k;
}

void computeDensity(const TerrainGenerator& g, int32_t cx, int32_t cz, NetherDensity& n) {
    // A chunk spans four lattice cells along x and z, so its start moves by 4 per chunk and
    // neighbouring chunks sample one continuous lattice.
    double x = chunkBase(cx, 4), z = chunkBase(cz, 4);
    const Vec3 start{x, 0, z};
    const GridSize size{kColumns, kLevels, kColumns};
    perlinOctaves3d(g.selectorNoise, n.selector, {start, size, {8.55515, 34.2206, 8.55515}});
    perlinOctaves3d(g.lowerLimitNoise, n.lower, {start, size, {684.412, 2053.236, 684.412}});
    perlinOctaves3d(g.upperLimitNoise, n.upper, {start, size, {684.412, 2053.236, 684.412}});
    static const std::array<double, kLevels> kTerm = computeLevelTerm();
    for (int c = 0; c < kColumns * kColumns; ++c) {
        for (int j = 0; j < kLevels; ++j) {
            size_t at = static_cast<size_t>(c * kLevels + j);
            double w = (n.selector[at] / 10.0 + 1.0) * 0.5;
            double lo = n.lower[at] / 512.0, hi = n.upper[at] / 512.0;
            // Selector noise of -10 or less takes the lower field and 10 or more the upper.
            // Between them the two are mixed: 5 gives w = 0.75, three quarters of the way to the
            // upper.
            double v = w < 0 ? lo : w > 1 ? hi : lo + (hi - lo) * w;
            v = v - kTerm[static_cast<size_t>(j)];
            // Fades the top levels towards -10 after the level term is applied. Level 14 has q =
            // 1/3, and level 16 has q = 1, which discards whatever the noise and the term gave.
            // The division is done in float, so q carries float rounding.
            if (j > 13) {
                double q = static_cast<double>(static_cast<float>(j - 13) / 3.0f);
                v = v * (1.0 - q) + q * -10.0;
            }
            n.value[at] = v;
        }
    }
}

// The open cells of the nether's shape: a lava sea under open air.
inline uint8_t netherOpenBlock(int y) { return y < kLavaSeaTop ? kStillLava : kAir; }

void paintColumn(GameRandom& random, Chunk& chunk, int x, int z, const SurfaceNoise& noise) {
    size_t n = static_cast<size_t>(x * 16 + z);
    bool soulBand = noise.sand[n] + random.nextDouble() * 0.2 > 0;
    bool gravelBand = noise.gravel[n] + random.nextDouble() * 0.2 > 0;
    // The column's surface thickness: depth noise of 0 gives 3, and -9 gives 0, which leaves the
    // surface bare.
    int32_t depth = saturatingCast<int32_t>(noise.depth[n] / 3.0 + 3.0 + random.nextDouble() * 0.25);
    uint8_t bandTop = soulBand ? kSoulSand : gravelBand ? kGravel : kNetherrack;
    uint8_t bandFiller = soulBand ? kSoulSand : kNetherrack;
    uint8_t top = kNetherrack, filler = kNetherrack;
    // -1 means the next netherrack starts a new surface, a positive value counts the filler still
    // to place, and 0 means the surface is finished. Bedrock and lava leave it unchanged, so a sea
    // bed below open air still starts a surface.
    int32_t run = -1;
    // Each cell draws for the ceiling (bedrock from 127 - nextInt(5) up) and,
    // when that misses, for the floor (bedrock up to nextInt(5)). Between
    // the two neither draw can hit, so those draws are skipped in bulk.
    constexpr int kCeilingBelow = kWorldHeight - 5, kFloorAbove = 4;
    const std::span<uint8_t, kChunkBlocks> cells = chunk.blocks.writable();
    for (int y = kWorldHeight - 1; y >= 0; --y) {
        uint8_t& cell = cells[static_cast<size_t>(blockIndex(x, y, z))];
        if (y > kFloorAbove && y < kCeilingBelow) {
            // Done once, on entering the middle: levels 122 down to 5 are 118 cells with two
            // missed draws each, 236 in all. The floor's draws below depend on this count.
            if (y == kCeilingBelow - 1) skipIntsBelow<5>(random, 2 * (kCeilingBelow - 1 - kFloorAbove));
        } else if (y >= kWorldHeight - 1 - random.nextInt(5)) {
            cell = kBedrock;
            continue;
        } else if (y <= random.nextInt(5)) {
            cell = kBedrock;
            continue;
        }
        if (cell == kAir) {
            run = -1;
        } else if (cell == kNetherrack && run == -1) {
            // top and filler are not reset per surface, so a surface started in this band passes
            // its material on to later ones lower in the column.
            if (y >= kShoreBandLow && y <= kShoreBandHigh) {
                top = bandTop;
                filler = bandFiller;
            }
            if (depth <= 0) {
                top = kAir;
                filler = kNetherrack;
            }
            // At sea level itself an empty top becomes lava and is placed. Below it the cell takes
            // filler instead.
            if (y <= kSeaLevel && top == kAir) top = kStillLava;
            run = depth;
            cell = y >= kSeaLevel ? top : filler;
        } else if (cell == kNetherrack && run > 0) {
            --run;
            cell = filler;
        }
    }
}

void shapeNetherTerrain(TerrainGenerator& generator, Chunk& chunk) {
    generator.runningRandom.setSeed(chunkRandomSeed(chunk.cx, chunk.cz));
    storeNetherClimate(chunk);
    NetherDensity density;
    computeDensity(generator, chunk.cx, chunk.cz, density);
    for (int a = 0; a < 4; ++a) {
        for (int e = 0; e < 4; ++e) {
            for (int b = 0; b < 16; ++b) {
                fillDensityCell(chunk, density.value, a, e, b, kNetherrack,
                                [](int, int y, int) { return netherOpenBlock(y); });
            }
        }
    }
    chunk.markModified();
}

void paintNetherSurface(TerrainGenerator& generator, Chunk& chunk) {
    SurfaceNoise noise;
    sampleSurfaceNoise(generator, chunk.cx, chunk.cz, noise);
    // z is the outer loop because the columns share one random; swapping the loops would give each
    // column different draws.
    for (int zz = 0; zz < 16; ++zz) {
        for (int xx = 0; xx < 16; ++xx) paintColumn(generator.runningRandom, chunk, xx, zz, noise);
    }
    chunk.markModified();
}

} // namespace

void storeNetherClimate(Chunk& chunk) {
    chunk.temperature.fill(1.0f);
    chunk.humidity.fill(0.0f);
}

void generateNetherTerrain(TerrainGenerator& generator, Chunk& chunk, StageWatch* watch) {
    {
        const StageScope noise(watch, GenerationStage::Noise);
        shapeNetherTerrain(generator, chunk);
    }
    {
        const StageScope surface(watch, GenerationStage::Surface);
        paintNetherSurface(generator, chunk);
    }
    const StageScope caves(watch, GenerationStage::Caves);
    // Caves receive the seed and not the running random, so they do not shift the draws that
    // population makes.
    generateCaves(Dimension::Nether, chunk, chunk.cx, chunk.cz, static_cast<int64_t>(generator.seed));
}

// ---- Population ----

namespace {

// x, then y, then z; the y draw differs by step.
template <typename DrawY> BlockPos drawSpot(GameRandom& r, int32_t cx, int32_t cz, DrawY drawY) {
    // Separate statements fix the draw order. The added 8 spreads spots over 8 to 23 from the
    // chunk's corner, reaching into the next chunk along both axes.
    int32_t x = r.nextInt(16) + blockBase(cx) + 8;
    int32_t y = drawY();
    int32_t z = r.nextInt(16) + blockBase(cz) + 8;
    return {x, y, z};
}

Result<void> placeLavaSprings(World& world, GameRandom& r, int32_t cx, int32_t cz) {
    for (int n = 0; n < 8; ++n) {
        int32_t x = blockBase(cx) + r.nextInt(16) + 8;
        int32_t y = r.nextInt(120) + 4;
        int32_t z = blockBase(cz) + r.nextInt(16) + 8;
        if (auto placed = placeNetherLavaSpring(world, {x, y, z}); !placed) return placed;
    }
    return kOk;
}

Result<void> placeFire(World& world, GameRandom& r, int32_t cx, int32_t cz) {
    // The nested draw favours small numbers: 1 to 10 clusters, and an inner draw of 0 always gives
    // one.
    int32_t clusters = r.nextInt(r.nextInt(10) + 1) + 1;
    for (int32_t c = 0; c < clusters; ++c) {
        BlockPos centre = drawSpot(r, cx, cz, [&] { return r.nextInt(120) + 4; });
        for (int n = 0; n < 64; ++n) {
            BlockPos p = scatterAround(r, centre);
            if (readBlock(world, p) != kAir || readBlock(world, p.offset(0, -1, 0)) != kNetherrack) continue;
            if (auto res = setBlockAndMetadata(world, p, kFire, 0); !res) return res;
        }
    }
    return kOk;
}

// Glowstone among the six faces of p, counting only cells inside the world and in held chunks.
int glowstoneNeighbours(World& world, BlockPos p) {
    int count = 0;
    for (int face = 0; face < 6; ++face) {
        BlockPos n = faceNeighbor(p, face);
        if (chunkAt(world, n) != nullptr && readBlock(world, n) == kGlowstone) ++count;
    }
    return count;
}

} // namespace

Result<void> placeNetherLavaSpring(World& world, BlockPos p) {
    // An unsuitable spot counts as success with nothing placed; errors come from the placement
    // itself.
    if (chunkAt(world, p) == nullptr || readBlock(world, p.offset(0, 1, 0)) != kNetherrack) return kOk;
    uint8_t here = readBlock(world, p);
    if (here != kAir && here != kNetherrack) return kOk;
    int rack = 0, open = 0;
    for (BlockPos side :
         {p.offset(-1, 0, 0), p.offset(1, 0, 0), p.offset(0, 0, -1), p.offset(0, 0, 1), p.offset(0, -1, 0)}) {
        uint8_t b = readBlock(world, side);
        if (b == kNetherrack) ++rack;
        if (b == kAir) ++open;
    }
    // The cell above was tested already, so these are the other five faces. Four of rock and one
    // of air leave the lava a single outlet; two open sides are refused.
    if (rack != 4 || open != 1) return kOk;
    return placeWithInstantUpdates(world, p, kFlowingLava);
}

Result<void> generateGlowstone(World& world, GameRandom& random, BlockPos pos) {
    if (chunkAt(world, pos) != nullptr && readBlock(world, pos) != kAir) return kOk;
    BlockPos above = pos.offset(0, 1, 0);
    if (above.y > kWorldHeight - 1 || chunkAt(world, above) == nullptr || readBlock(world, above) != kNetherrack) {
        return kOk;
    }
    // This first block gives the growth below a glowstone face to attach to.
    if (auto r = setBlockAndMetadata(world, pos, kGlowstone, 0); !r) return r;
    for (int n = 0; n < 1500; ++n) {
        // Two draws per axis give offsets of -7 to 7, densest near 0, while y reaches 0 to 11
        // blocks down.
        int32_t tx = pos.x + random.nextInt(8);
        tx -= random.nextInt(8);
        int32_t ty = pos.y - random.nextInt(12);
        int32_t tz = pos.z + random.nextInt(8);
        tz -= random.nextInt(8);
        BlockPos t{tx, ty, tz};
        if (chunkAt(world, t) != nullptr && readBlock(world, t) != kAir) continue;
        // Exactly one glowstone face makes the cluster branch: none would leave a block floating,
        // and two or more would fill it into a lump.
        if (glowstoneNeighbours(world, t) != 1) continue;
        if (auto r = setBlockAndMetadata(world, t, kGlowstone, 0); !r) return r;
    }
    return kOk;
}

// Each step continues the same random, so adding, removing or reordering one changes all that
// follow. The first error returned stops the rest and keeps what was already placed.
Result<void> populateNether(TerrainGenerator& generator, World& world, int32_t cx, int32_t cz) {
    GameRandom& r = generator.runningRandom;
    if (auto res = placeLavaSprings(world, r, cx, cz); !res) return res;
    if (auto res = placeFire(world, r, cx, cz); !res) return res;
    // Unlike the fire count this has no added 1, so it ranges from 0 to 9 and may be none.
    int32_t hanging = r.nextInt(r.nextInt(10) + 1);
    for (int32_t n = 0; n < hanging; ++n) {
        BlockPos p = drawSpot(r, cx, cz, [&] { return r.nextInt(120) + 4; });
        if (auto res = generateGlowstone(world, r, p); !res) return res;
    }
    for (int n = 0; n < 10; ++n) {
        BlockPos p = drawSpot(r, cx, cz, [&] { return r.nextInt(128); });
        if (auto res = generateGlowstone(world, r, p); !res) return res;
    }
    for (uint8_t mushroom : {kBrownMushroom, kRedMushroom}) {
        r.nextInt(1); // a chance test that always passes, kept for its draw
        BlockPos p = drawSpot(r, cx, cz, [&] { return r.nextInt(128); });
        scatterPlants(world, r, p, mushroom, canPlaceMushroom);
    }
    return kOk;
}

} // namespace quarrow
