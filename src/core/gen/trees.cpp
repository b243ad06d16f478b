/*
 * Grows three kinds of tree: a plain one with a small crown, a tapering spruce and a big oak with
 * branches. Each generator draws its size, then tests soil and room before it writes, so a false
 * result leaves the blocks as they were and a caller can put its sapling back. Once writing starts
 * it runs to the end and returns true. Leaves go in first and logs then replace those in their
 * way. Draws come from a running random, so moving, adding or skipping one changes what grows.
 */
#include "core/gen/trees.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "core/gen/gen_blocks.h"
#include "core/saturate.h"

namespace quarrow {

using namespace gen;

// Leaves count as free so that a tree can grow through a neighbour's crown and its own logs can
// replace its leaves.
bool isFreeForTree(uint8_t id) { return id == kAir || id == kLeaves; }

namespace {

bool isFreeAt(World& world, BlockPos p) { return isFreeForTree(readBlock(world, p)); }

bool isSoil(uint8_t id) { return id == kGrass || id == kDirt; }

int axisOf(BlockPos p, int axis) { return axis == 0 ? p.x : axis == 1 ? p.y : p.z; }
void setAxis(BlockPos& p, int axis, int32_t v) { (axis == 0 ? p.x : axis == 1 ? p.y : p.z) = v; }

// Visits the cells of a line from one point to another along its longest
// axis (ties to x, then y), both ends included; the other coordinates are
// floored after adding rounding. Stops early when visit answers false.
template <typename Visit> bool walkLine(BlockPos from, BlockPos to, double rounding, Visit visit) {
    std::array<int32_t, 3> d{to.x - from.x, to.y - from.y, to.z - from.z};
    int main = 0;
    if (std::abs(d[2]) > std::abs(d[0]) && std::abs(d[2]) > std::abs(d[1])) {
        main = 2;
    } else if (std::abs(d[1]) > std::abs(d[0])) {
        main = 1;
    }
    // Equal ends visit no cell at all and count as success; this also keeps the ratio below from
    // dividing by zero.
    if (d[main] == 0) return true;
    int32_t step = d[main] > 0 ? 1 : -1;
    for (int32_t s = 0;; s += step) {
        BlockPos p;
        for (int axis = 0; axis < 3; ++axis) {
            if (axis == main) {
                setAxis(p, axis, axisOf(from, axis) + s);
            } else {
                // Both d[main] and s carry the sign of the direction, so the product moves towards
                // the end point. From (0, 0, 0) to (4, 2, 0) the ratio is 0.5: rounding 0.5 gives
                // y 0, 1, 1, 2, 2 and rounding 0.0 gives 0, 0, 1, 1, 2.
                double ratio = static_cast<double>(d[axis]) / static_cast<double>(d[main]);
                setAxis(p, axis, floorToInt(axisOf(from, axis) + ratio * s + rounding));
            }
        }
        if (!visit(p)) return false;
        if (s == d[main]) return true;
    }
}

// Every cell of the square of radius r around (x, z) on level y is free.
bool squareIsFree(World& world, int32_t x, int32_t y, int32_t z, int32_t r) {
    for (int32_t xx = x - r; xx <= x + r; ++xx) {
        for (int32_t zz = z - r; zz <= z + r; ++zz) {
            if (!isFreeAt(world, {xx, y, zz})) return false;
        }
    }
    return true;
}

bool treeSpaceIsFree(World& world, int32_t x, int32_t y, int32_t z, int32_t top) {
    for (int32_t yy = y; yy <= top + 1; ++yy) {
        // Only the trunk's cell at the foot, then a wider square near the crown. With y 64 and top
        // 69, level 64 has radius 0, levels 65 to 67 have 1, and 68 to 70 have 2.
        int32_t r = yy == y ? 0 : yy >= top - 1 ? 2 : 1;
        if (yy > kWorldHeight - 1) return false;
        if (!squareIsFree(world, x, yy, z, r)) return false;
    }
    return true;
}

void placeTreeLeaves(World& world, GameRandom& random, int32_t x, int32_t z, int32_t top, uint8_t wood) {
    for (int32_t yy = top - 3; yy <= top; ++yy) {
        // The division truncates towards zero: the offsets -3, -2, -1 and 0 from the top give
        // radius 2, 2, 1 and 1.
        int32_t r = 1 - (yy - top) / 2;
        if (!inHeightRange(yy)) continue;
        for (int32_t xx = x - r; xx <= x + r; ++xx) {
            for (int32_t zz = z - r; zz <= z + r; ++zz) {
                bool corner = std::abs(xx - x) == r && std::abs(zz - z) == r;
                // The draw comes before the test for the top level, so the top's corners use up a
                // draw although they are always left out. Swapping the two would shift every later
                // draw.
                if (corner && (random.nextInt(2) == 0 || yy == top)) continue;
                BlockPos p{xx, yy, zz};
                if (!isOpaqueBlock(readBlock(world, p))) writeBlockAndMetadata(world, p, kLeaves, wood);
            }
        }
    }
}

} // namespace

bool generateTree(World& world, GameRandom& random, int32_t x, int32_t y, int32_t z, int32_t heightBase, uint8_t wood) {
    int32_t height = heightBase + random.nextInt(3);
    if (y <= 0 || y + height > kWorldHeight - 1) return false;
    int32_t top = y + height;
    if (!treeSpaceIsFree(world, x, y, z, top)) return false;
    BlockPos below{x, y - 1, z};
    if (!isSoil(readBlock(world, below)) || y >= kWorldHeight - 1 - height) return false;
    writeBlock(world, below, kDirt);

    placeTreeLeaves(world, random, x, z, top, wood);
    // Stops one short of top, so the crown's highest leaf stays above the last log.
    for (int32_t yy = y; yy < top; ++yy) {
        BlockPos p{x, yy, z};
        if (yy <= kWorldHeight - 1 && isFreeAt(world, p)) writeBlockAndMetadata(world, p, kLog, wood);
    }
    return true;
}

bool generateSpruceTree(World& world, GameRandom& random, BlockPos pos) {
    int32_t h = random.nextInt(4);
    int32_t bare = random.nextInt(2);
    int32_t wide = random.nextInt(2);
    int32_t height = h + 6;
    int32_t maxRadius = 2 + wide;
    int32_t x = pos.x, y = pos.y, z = pos.z;
    if (y <= 0 || y + height > kWorldHeight - 1) return false;

    // Tests the full maximum radius above the bare foot, since the rings placed later can reach it
    // on those levels, and one level more than the leaves fill.
    for (int32_t yy = y; yy <= y + height + 1; ++yy) {
        int32_t r = yy - y <= bare ? 0 : maxRadius;
        if (yy >= kWorldHeight) return false;
        if (!squareIsFree(world, x, yy, z, r)) return false;
    }
    BlockPos below{x, y - 1, z};
    // With height equal to h + 6, the last test is the same as y + height >= 127.
    if (!isChunkHeld(world, x, z) || !isSoil(readBlock(world, below)) || y + h >= 121) return false;
    writeBlock(world, below, kDirt);

    int32_t r = random.nextInt(2);
    int32_t limit = 1;
    int32_t stepped = 0;
    // Rings run from the tip down to y + bare + 1. The radius grows to limit, then falls back to
    // stepped, which is 0 the first time and 1 afterwards. Starting at 0 with maxRadius 2, the
    // rings are 0, 1, 0, 1, 2, 1, 2.
    for (int32_t n = 0; n < height - bare; ++n) {
        placeLeafRing(world, {x, y + height - n, z}, r);
        if (r >= limit) {
            r = stepped;
            stepped = 1;
            limit = std::min(limit + 1, maxRadius);
        } else {
            ++r;
        }
    }
    int32_t shortenBy = random.nextInt(3);
    placeTrunk(world, pos, height - shortenBy);
    return true;
}

void placeLeafRing(World& world, BlockPos pos, int32_t radius) {
    if (radius < 0 || !inHeightRange(pos.y)) return;
    for (int32_t xx = pos.x - radius; xx <= pos.x + radius; ++xx) {
        for (int32_t zz = pos.z - radius; zz <= pos.z + radius; ++zz) {
            bool corner = std::abs(xx - pos.x) == radius && std::abs(zz - pos.z) == radius;
            // At radius 0 the only cell is its own corner, so it must be exempt or the tip would
            // vanish.
            if (radius > 0 && corner) continue;
            BlockPos p{xx, pos.y, zz};
            if (!isOpaqueBlock(readBlock(world, p))) writeBlockAndMetadata(world, p, kLeaves, kWoodSpruce);
        }
    }
}

void placeTrunk(World& world, BlockPos pos, int32_t length) {
    for (int32_t yy = pos.y; yy < pos.y + length; ++yy) {
        BlockPos p{pos.x, yy, pos.z};
        if (yy <= kWorldHeight - 1 && isFreeAt(world, p)) writeBlockAndMetadata(world, p, kLog, kWoodSpruce);
    }
}

void placeLogLine(World& world, BlockPos from, BlockPos to) {
    walkLine(from, to, 0.5, [&](BlockPos p) {
        writeBlock(world, p, kLog);
        return true;
    });
}

// ---- The big oak ----

namespace {

constexpr size_t kMaxLeafNodes = 128;

// The lowest cell of a leaf cluster, and in base the height on the trunk where its branch starts.
struct LeafNode {
    int32_t x, y, z, base;
};

struct BigTree {
    World& world;
    // Seeded by one nextLong of the caller's random, which therefore advances by that single call
    // however many draws the tree makes.
    GameRandom random;
    int32_t x, y, z;
    int32_t heightLimit = 0;
    int32_t trunkTop = 0;
    std::vector<LeafNode> nodes;
};

// Cells above the world count as free here.
bool isFreeOrAbove(World& world, BlockPos p) { return p.y > kWorldHeight - 1 || isFreeAt(world, p); }

bool lineIsFree(World& world, BlockPos from, BlockPos to) {
    return walkLine(from, to, 0.0, [&](BlockPos p) { return isFreeOrAbove(world, p); });
}

// Height limit fitted to the space above the soil; false when there is too little.
bool fitBigTree(BigTree& t) {
    if (!inHeightRange(t.y - 1) || !isChunkHeld(t.world, t.x, t.z)) return false;
    if (!isSoil(readBlock(t.world, t.x, t.y - 1, t.z))) return false;
    for (int32_t j = 0; j < t.heightLimit; ++j) {
        if (!isFreeOrAbove(t.world, {t.x, t.y + j, t.z})) {
            // A block at offset 8 cuts a limit of 12 down to 8, while one below offset 6 refuses
            // the tree.
            if (j < 6) return false;
            t.heightLimit = j;
            break;
        }
    }
    return true;
}

// Half the half-width of a circle heightLimit tall, at this level. For a limit of 10, level 5
// gives 2.5, level 8 gives sqrt(25 - 9) / 2 = 2, and level 0 gives 0.
float levelSize(int32_t heightLimit, int32_t level) {
    float half = static_cast<float>(heightLimit) / 2.0f;
    float e = half - static_cast<float>(level);
    float size;
    if (e == 0.0f) {
        size = half;
    } else if (std::fabs(e) >= half) {
        size = 0.0f;
    } else {
        size = std::sqrt(half * half - e * e);
    }
    return size * 0.5f;
}

void addBranchNodes(BigTree& t) {
    double sizeRatio = static_cast<double>(t.heightLimit) / 13.0;
    int32_t perLevel = std::max(1, saturatingCast(sizeRatio * sizeRatio + 1.382));
    // The crown's centre needs no test: its five leaf layers end at y + heightLimit - 1, the last
    // cell fitBigTree looked at. It ensures a node even when no branch fits.
    t.nodes.push_back({t.x, t.y + t.heightLimit - 5, t.z, t.trunkTop});
    for (int32_t level = t.heightLimit - 5; level >= 0; --level) {
        int32_t yl = t.y + level - 1;
        // Keeps the lower trunk bare, and skips before any draw. A limit of 12 starts at level 7
        // and uses levels 7 to 4, as 3 is below 3.6.
        if (level < static_cast<double>(static_cast<float>(t.heightLimit)) * 0.3) continue;
        float size = levelSize(t.heightLimit, level);
        for (int32_t n = 0; n < perLevel; ++n) {
            double dist = static_cast<double>(size) * (static_cast<double>(t.random.nextFloat()) + 0.328);
            double angle = static_cast<double>(t.random.nextFloat()) * 2.0 * 3.14159;
            int32_t bx = floorToInt(t.x + dist * std::sin(angle) + 0.5);
            int32_t bz = floorToInt(t.z + dist * std::cos(angle) + 0.5);
            bool clear = true;
            for (int32_t k = 0; k <= 5 && clear; ++k) clear = isFreeOrAbove(t.world, {bx, yl + k, bz});
            if (!clear) continue;
            double dx = t.x - bx, dz = t.z - bz;
            // The branch starts lower the farther out it ends: a node at y 80 that is 3 and 4
            // blocks away has distance 5 and baseY 78.095. The next line caps it at the top of the
            // trunk.
            double baseY = yl - 0.381 * std::sqrt(dx * dx + dz * dz);
            int32_t base = baseY > t.trunkTop ? t.trunkTop : saturatingCast(baseY);
            if (!lineIsFree(t.world, {t.x, base, t.z}, {bx, yl, bz})) continue;
            if (t.nodes.size() >= kMaxLeafNodes) break;
            t.nodes.push_back({bx, yl, bz, base});
        }
    }
}

void placeBigTreeLeaves(BigTree& t) {
    for (const LeafNode& node : t.nodes) {
        for (int32_t k = 0; k < 5; ++k) {
            int32_t yy = node.y + k;
            if (yy >= kWorldHeight) continue;
            double f = (k == 0 || k == 4) ? 2.0 : 3.0;
            int32_t reach = static_cast<int32_t>(f + 0.618);
            for (int32_t dx = -reach; dx <= reach; ++dx) {
                for (int32_t dz = -reach; dz <= reach; ++dz) {
                    double ax = std::abs(dx) + 0.5, az = std::abs(dz) + 0.5;
                    // The added half blocks round the layer off: f 2 leaves a plus of 5 cells, and
                    // f 3 a 5 x 5 square without its corners.
                    if (std::sqrt(ax * ax + az * az) > f) continue;
                    BlockPos p{node.x + dx, yy, node.z + dz};
                    if (isFreeAt(t.world, p)) writeBlock(t.world, p, kLeaves);
                }
            }
        }
    }
}

} // namespace

bool generateBigTree(World& world, GameRandom& random, int32_t x, int32_t y, int32_t z) {
    BigTree t{world, GameRandom(random.nextLong()), x, y, z, 0, 0, {}};
    t.heightLimit = 5 + t.random.nextInt(12);
    if (!fitBigTree(t)) return false;
    t.trunkTop = y + std::min(floorToInt(t.heightLimit * 0.618), t.heightLimit - 1);
    addBranchNodes(t);
    placeBigTreeLeaves(t);
    placeLogLine(world, {x, y, z}, {x, t.trunkTop, z});
    for (const LeafNode& node : t.nodes) {
        // A branch that would start in the lowest fifth gets no logs, though its leaves are
        // already placed. With a limit of 12, base must be at least 3 above y.
        if (node.base - y >= t.heightLimit * 0.2) placeLogLine(world, {x, node.base, z}, {node.x, node.y, node.z});
    }
    return true;
}

} // namespace quarrow
