/*
 * Builds a lake in two phases: the shape is drawn into a mask and tested against the surrounding
 * blocks, and the world is written after that test passes. Mask cells are offsets from one base
 * corner, shared by the steps that test, fill, grow grass and add the rim. The same random feeds
 * the shape and the lava rim, so loop order and draw order decide the result.
 */
#include "core/gen/lakes.h"

#include <array>

#include "core/gen/gen_blocks.h"

namespace quarrow {

namespace {

using namespace gen;

constexpr int kMaskX = 16;
constexpr int kMaskZ = 16;
constexpr int kMaskY = 8;
constexpr int kLiquidLevels = 4; // cells below this level hold the liquid, above it air

// i along x, k along z, j along y.
struct LakeMask {
    std::array<uint8_t, kMaskX * kMaskZ * kMaskY> cells{};
    bool at(int i, int k, int j) const {
        // Outside the box reads as clear, which lets isBorder probe past the edges. set has no
        // such check and relies on drawShape's loop bounds.
        if (i < 0 || i >= kMaskX || k < 0 || k >= kMaskZ || j < 0 || j >= kMaskY) return false;
        return cells[static_cast<size_t>((i * kMaskZ + k) * kMaskY + j)] != 0;
    }
    void set(int i, int k, int j) { cells[static_cast<size_t>((i * kMaskZ + k) * kMaskY + j)] = 1; }
    // A clear cell with a set face neighbour.
    bool isBorder(int i, int k, int j) const {
        if (at(i, k, j)) return false;
        return at(i + 1, k, j) || at(i - 1, k, j) || at(i, k + 1, j) || at(i, k - 1, j) || at(i, k, j + 1) ||
               at(i, k, j - 1);
    }
};

// Scans down the single column at the box's corner, not under the lake's middle, and gives 0 when
// nothing but air is found down to level 1.
int32_t groundLevel(World& world, int32_t x0, int32_t y, int32_t z0) {
    for (int32_t yy = y; yy >= 1; --yy) {
        if (readBlock(world, x0, yy, z0) != kAir) return yy;
    }
    return 0;
}

void drawShape(GameRandom& random, LakeMask& mask) {
    int count = random.nextInt(4) + 4;
    for (int n = 0; n < count; ++n) {
        double sx = random.nextDouble() * 6.0 + 3.0;
        double sy = random.nextDouble() * 4.0 + 2.0;
        double sz = random.nextDouble() * 6.0 + 3.0;
        double cx = sx * 0.5 + (random.nextDouble() * ((16.0 - sx) - 2.0) + 1.0);
        // For sy above 4 the random factor turns negative and the range runs backwards: sy = 5
        // gives 4.5 down to just above 3.5, still centred on 4.
        double cy = sy * 0.5 + (random.nextDouble() * ((8.0 - sy) - 4.0) + 2.0);
        double cz = sz * 0.5 + (random.nextDouble() * ((16.0 - sz) - 2.0) + 1.0);
        // The outermost layer of the box stays clear, so each carved cell has all six neighbours
        // inside it and the border test misses none of the shape's surroundings.
        for (int i = 1; i < 15; ++i) {
            for (int k = 1; k < 15; ++k) {
                for (int j = 1; j < 7; ++j) {
                    double di = (i - cx) / (sx * 0.5);
                    double dj = (j - cy) / (sy * 0.5);
                    double dk = (k - cz) / (sz * 0.5);
                    if (di * di + dj * dj + dk * dk < 1.0) mask.set(i, k, j);
                }
            }
        }
    }
}

bool shapeHolds(World& world, const LakeMask& mask, BlockPos base, uint8_t id) {
    for (int i = 0; i < kMaskX; ++i) {
        for (int k = 0; k < kMaskZ; ++k) {
            for (int j = 0; j < kMaskY; ++j) {
                if (!mask.isBorder(i, k, j)) continue;
                uint8_t b = readBlock(world, base.x + i, base.y + j, base.z + k);
                if (j >= kLiquidLevels && isLiquidBlock(b)) return false;
                if (j < kLiquidLevels && !isSolidBlock(b) && b != id) return false;
            }
        }
    }
    return true;
}

void fill(World& world, const LakeMask& mask, BlockPos base, uint8_t id) {
    for (int i = 0; i < kMaskX; ++i) {
        for (int k = 0; k < kMaskZ; ++k) {
            for (int j = 0; j < kMaskY; ++j) {
                // With the ground at 64 the base is 60: liquid can fill 61 to 63, and 64 to 66
                // become air, so the surface lies one block below the ground.
                if (mask.at(i, k, j)) writeBlock(world, base.offset(i, j, k), j < kLiquidLevels ? id : kAir);
            }
        }
    }
}

// Dirt under the open part of the lake becomes grass where the sky reaches it.
void growGrassBelowAir(World& world, const LakeMask& mask, BlockPos base) {
    for (int i = 0; i < kMaskX; ++i) {
        for (int k = 0; k < kMaskZ; ++k) {
            for (int j = kLiquidLevels; j < kMaskY; ++j) {
                if (!mask.at(i, k, j)) continue;
                BlockPos below = base.offset(i, j - 1, k);
                if (readBlock(world, below) == kDirt && skyLightEstimate(world, below.x, below.y + 1, below.z) > 0) {
                    writeBlock(world, below, kGrass);
                }
            }
        }
    }
}

// Lava lakes get a stone rim: always below the surface level, at random above.
void placeStoneRim(World& world, GameRandom& random, const LakeMask& mask, BlockPos base) {
    for (int i = 0; i < kMaskX; ++i) {
        for (int k = 0; k < kMaskZ; ++k) {
            for (int j = 0; j < kMaskY; ++j) {
                if (!mask.isBorder(i, k, j)) continue;
                // The draw comes before the world is read, so the number of draws depends on the
                // shape alone and not on the terrain around it.
                if (j >= kLiquidLevels && random.nextInt(2) != 1) continue;
                BlockPos p = base.offset(i, j, k);
                // The base lies at -4 when the ground level is 0, so rim cells can fall below the
                // world.
                if (inHeightRange(p.y) && isSolidBlock(readBlock(world, p))) writeBlock(world, p, kStone);
            }
        }
    }
}

} // namespace

void generateLake(World& world, GameRandom& random, int32_t x, int32_t y, int32_t z, uint8_t id) {
    int32_t x0 = x - 8;
    int32_t z0 = z - 8;
    int32_t g = y <= 0 ? 0 : groundLevel(world, x0, y, z0);
    BlockPos base{x0, g - 4, z0};

    LakeMask mask;
    drawShape(random, mask);
    if (!shapeHolds(world, mask, base, id)) return;
    fill(world, mask, base, id);
    growGrassBelowAir(world, mask, base);
    // The rim comes last and may turn a block that has just become grass into stone. Other liquids
    // make no draws here.
    if (id == kFlowingLava || id == kStillLava) placeStoneRim(world, random, mask, base);
}

} // namespace quarrow
