/*
 * Walks a ray from cell to cell through the block grid until a block's shape is struck or the
 * reach runs out. For each cell stopsRay decides whether the block counts at all, and
 * intersectShape then finds where, if anywhere, the ray meets its box; a ray that misses the box
 * walks on. lineOfSight runs the same walk between two points and compares the hit's distance with
 * theirs.
 */
#include "core/world/ray_trace.h"

#include <cmath>
#include <cstdint>
#include <utility>

#include "core/registry/block_ids.h"
#include "core/registry/block_table.h"
#include "core/saturate.h"
#include "core/world/collision.h"
#include "core/world/world.h"

namespace quarrow {

namespace {

constexpr int kMaxBlocksExamined = 200;
constexpr double kSightSlack = 1e-6; // how near the end point a block still counts as met there

bool stopsRay(World& world, BlockPos p, uint8_t id, uint8_t m, RayBlocks blocks, RayLiquids liquids) {
    switch (blocks) {
    // The liquids argument has no say in this mode.
    case RayBlocks::Collidable: return blockHasCollision(world, p, id, m);
    case RayBlocks::Visible:
        if (id == 0 || id == block::kFire) return false;
        // Must precede the general answer below, or flowing liquid would stop the ray too.
        if (isLiquidMaterial(blockInfo(id).material)) return liquids == RayLiquids::HitSources && m == 0;
        return true;
    }
    return false;
}

// Entry (near) and exit (far) faces of each axis, by the sign of travel.
constexpr uint8_t kEntryFace[3][2] = {{5, 4}, {1, 0}, {3, 2}}; // [axis][moving positive]
// The entry pairs swapped: a ray travelling up enters by face 0 and leaves by face 1.
constexpr uint8_t kExitFace[3][2] = {{4, 5}, {0, 1}, {2, 3}};

// Slab intersection of the ray with the block's shape; axes x, y, z, a later
// axis taking over only when strictly nearer (entry) or sooner (exit).
BlockHit intersectShape(const ShapeBox& s, BlockPos cell, const double start[3], const double dir[3],
                        double maxDistance) {
    const double lo[3] = {cell.x + static_cast<double>(s.minX), cell.y + static_cast<double>(s.minY),
                          cell.z + static_cast<double>(s.minZ)};
    const double hi[3] = {cell.x + static_cast<double>(s.maxX), cell.y + static_cast<double>(s.maxY),
                          cell.z + static_cast<double>(s.maxZ)};
    // Starting entry at 0 rejects shapes behind the start, and starting exit at maxDistance
    // rejects those out of reach. From x 0.5 along +x, a full block at x 3 has entry 2.5; with a
    // reach of 2, exit is 2 and the ray misses.
    double entry = 0, exit = maxDistance;
    int entryAxis = -1, exitAxis = -1;
    for (int a = 0; a < 3; ++a) {
        // A ray parallel to these faces can't be divided by its direction. It misses unless it
        // starts between them, the faces included.
        if (dir[a] == 0) {
            if (start[a] < lo[a] || start[a] > hi[a]) return {};
            continue;
        }
        double t0 = (lo[a] - start[a]) / dir[a];
        double t1 = (hi[a] - start[a]) / dir[a];
        if (t0 > t1) std::swap(t0, t1);
        if (t0 > entry) {
            entry = t0;
            entryAxis = a;
        }
        if (t1 < exit) {
            exit = t1;
            exitAxis = a;
        }
    }
    if (entry > exit) return {};
    uint8_t face = 0;
    // If no axis raised entry above 0, the ray began inside the shape or on its surface, and the
    // exit side is used. Face stays 0 if the reach also ends inside.
    if (entry > 0 && entryAxis >= 0) {
        face = kEntryFace[entryAxis][dir[entryAxis] > 0 ? 1 : 0];
    } else if (exitAxis >= 0) {
        face = kExitFace[exitAxis][dir[exitAxis] > 0 ? 1 : 0];
    }
    return {entry, cell, face, true};
}

} // namespace

bool lineOfSight(World& world, Vec3 from, Vec3 to, RayBlocks blocks) {
    const Vec3 d{to.x - from.x, to.y - from.y, to.z - from.z};
    const double length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // Two equal points have no direction, and the division below would fail.
    if (length == 0) return true;
    const Vec3 unit{d.x / length, d.y / length, d.z / length};
    // With a unit direction the hit's distance is in blocks and can be compared with length.
    const BlockHit hit = rayTraceBlocks(world, from, unit, length, blocks, RayLiquids::PassThrough);
    return !hit.present || hit.distance >= length - kSightSlack;
}

BlockHit rayTraceBlocks(World& world, Vec3 startV, Vec3 directionV, double maxDistance, RayBlocks blocks,
                        RayLiquids liquids) {
    const double start[3] = {startV.x, startV.y, startV.z};
    const double dir[3] = {directionV.x, directionV.y, directionV.z};
    int32_t cursor[3] = {floorToInt(startV.x), floorToInt(startV.y), floorToInt(startV.z)};
    for (int examined = 1;; ++examined) {
        BlockPos cell{cursor[0], cursor[1], cursor[2]};
        uint8_t id = blockIdAt(world, cell);
        uint8_t m = blockMetadataAt(world, cell);
        if (stopsRay(world, cell, id, m, blocks, liquids)) {
            BlockHit hit = intersectShape(blockShapeBounds(id, m), cell, start, dir, maxDistance);
            if (hit.present) return hit;
        }
        int axis = -1;
        double nearest = 0;
        for (int a = 0; a < 3; ++a) {
            if (dir[a] == 0) continue;
            // The next grid plane ahead: the cell's far side when moving up the axis, its near
            // side when moving down.
            double plane = dir[a] > 0 ? static_cast<double>(cursor[a]) + 1 : static_cast<double>(cursor[a]);
            double t = (plane - start[a]) / dir[a];
            // The nearest plane decides the step; on a tie the earlier axis goes first. From 0.5
            // on both axes with direction 0.6 in x and 0.8 in y, the planes lie at 0.83 and 0.625,
            // so y steps.
            if (axis < 0 || t < nearest) {
                axis = a;
                nearest = t;
            }
        }
        // A zero direction leaves no axis. The negated comparison also ends the walk when nearest
        // is not a number.
        if (axis < 0 || !(nearest <= maxDistance) || examined >= kMaxBlocksExamined) return {};
        const int32_t step = dir[axis] > 0 ? 1 : -1;
        // Stepping past the integer limit would be signed overflow, so the ray ends there as a
        // miss.
        if ((step > 0 && cursor[axis] == INT32_MAX) || (step < 0 && cursor[axis] == INT32_MIN)) return {};
        cursor[axis] += step;
    }
}

} // namespace quarrow
