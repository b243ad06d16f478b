/*
 * Brings an arriving player to a portal in stages: the chunks around the arrival point are made
 * present, an existing portal is searched for in them, and failing that a site is chosen or made
 * and a frame built there. The order matters, as findPortal reads loaded chunks only. Site test,
 * platform and frame take their directions from the same Steps, so a frame fits the cells tested
 * for it.
 */
#include "core/stream/portal.h"

#include <algorithm>
#include <cstring>

#include "core/blocks/block_update.h"
#include "core/gen/terrain_generator.h"
#include "core/records/player_entity.h"
#include "core/registry/block_ids.h"
#include "core/registry/block_table.h"
#include "core/saturate.h"
#include "core/stream/chunk_provider.h"
#include "core/world/world.h"
#include "core/world/world_limits.h"

namespace quarrow {

namespace {

constexpr int kPlatformMinY = 70;
constexpr int kPlatformMaxY = 118;
constexpr int kFramePasses = 4; // later passes restore portal blocks an early neighbour check removed
// An arrival this far inside the world's limit keeps its site search and the
// frame it builds (three blocks past a site at most) inside the world too.
constexpr double kArrivalEdgeMargin = kPortalSiteRadius + 4;
// provideChunk needs at most nine loads and one population per chunk.

struct Steps {
    int wx = 0, wz = 0; // along the portal's width
    int dx = 0, dz = 0; // across it, for the depth of the site test
};

// Odd values run the width along x, even ones along z. With mayNegate, 0 gives width (0, 1) and
// depth (1, 0), while 2 gives (0, -1) and (-1, 0). Values past 3 wrap around, since findPortalSite
// counts up from its first orientation.
Steps orientationSteps(int o, bool mayNegate) {
    Steps s;
    s.wx = o & 1;
    s.wz = 1 - (o & 1);
    if (mayNegate && (o % 4 == 2 || o % 4 == 3)) {
        s.wx = -s.wx;
        s.wz = -s.wz;
    }
    s.dx = s.wz;
    s.dz = -s.wx;
    return s;
}

bool isPortalAt(World& world, BlockPos p) { return blockIdAt(world, p) == block::kPortal; }

double arrivalInsideWorld(double v) {
    const double reach = kWorldCoordinateLimit - kArrivalEdgeMargin;
    return std::clamp(clampToWorld(v), -reach, reach);
}

// The bottom of the portal run at or below y in one column, from the chunk's own array.
int bottomOfRun(const Chunk& c, int lx, int y, int lz) {
    while (y > 0 && c.blockAt(blockIndex(lx, y - 1, lz)) == block::kPortal) --y;
    return y;
}

// Tests the frame's own four columns, one before the site column and two after it, each for a
// solid floor and four air cells. A depth of 3 asks the same of two more rows to one side.
bool siteCellsPass(World& world, int x, int y, int z, const Steps& s, int depth) {
    for (int l = 0; l < depth; ++l) {
        for (int m = -1; m <= 2; ++m) {
            int cx = x + s.dx * l + s.wx * m;
            int cz = z + s.dz * l + s.wz * m;
            if (!isSolidMaterial(blockInfo(blockIdAt(world, {cx, y - 1, cz})).material)) return false;
            for (int h = 0; h <= 3; ++h) {
                if (blockIdAt(world, {cx, y + h, cz}) != 0) return false;
            }
        }
    }
    return true;
}

// The previous position moves too, so the jump is not taken for one tick's movement, and speed
// from before the arrival is dropped.
void placePlayer(PlayerEntity& player, Vec3 at) {
    player.base.pos = at;
    player.base.prevPos = at;
    player.base.motion = {};
}

// Lays two by three cells of obsidian and clears three cells above each; buildFrame then stands
// its opening on the middle row.
Result<void> buildPlatform(World& world, int x, int y, int z, const Steps& s) {
    for (int r = -1; r <= 1; ++r) {
        for (int w = 0; w <= 1; ++w) {
            for (int h = -1; h <= 2; ++h) {
                BlockPos cell{x + w * s.wx + r * s.wz, y + h, z + w * s.wz - r * s.wx};
                if (auto e = setBlockAndMetadata(world, cell, h == -1 ? block::kObsidian : 0, 0); !e) return e;
            }
        }
    }
    return kOk;
}

BlockPos frameCell(int x, int y, int z, const Steps& s, int w, int h) {
    return {x + (w - 1) * s.wx, y + h, z + (w - 1) * s.wz};
}

Result<void> setFrameBlocks(World& world, int x, int y, int z, const Steps& s) {
    for (int w = 0; w <= 3; ++w) {
        for (int h = -1; h <= 3; ++h) {
            bool edge = w == 0 || w == 3 || h == -1 || h == 3;
            if (auto e = setBlockAndMetadata(world, frameCell(x, y, z, s, w, h),
                                             edge ? block::kObsidian : block::kPortal, 0);
                !e) {
                return e;
            }
        }
    }
    return kOk;
}

Result<void> buildFrame(World& world, int x, int y, int z, const Steps& s) {
    for (int pass = 0; pass < kFramePasses; ++pass) {
        // In the first pass portal blocks are placed before the frame's far side exists; neighbour
        // updates at that point would judge them against an unfinished frame.
        world.suppressNeighborUpdates = true;
        Result<void> set = setFrameBlocks(world, x, y, z, s);
        world.suppressNeighborUpdates = false; // also after a failure: the world must not stay deaf
        if (!set) return set;
        for (int w = 0; w <= 3; ++w) {
            for (int h = -1; h <= 3; ++h) {
                BlockPos cell = frameCell(x, y, z, s, w, h);
                // The id is read anew, since an earlier notification in this loop may have changed
                // the cell.
                if (auto e = notifyNeighbors(world, cell, blockIdAt(world, cell)); !e) return e;
            }
        }
    }
    return kOk;
}

} // namespace

std::optional<Vec3> findPortal(World& world, Vec3 pos) {
    const int32_t bx = floorToInt(pos.x), bz = floorToInt(pos.z);
    bool taken = false;
    double best = 0;
    BlockPos found;
    for (int32_t x = bx - kPortalSearchRadius; x <= bx + kPortalSearchRadius; ++x) {
        for (int32_t z = bz - kPortalSearchRadius; z <= bz + kPortalSearchRadius; ++z) {
            Chunk* c = getChunk(world, x >> 4, z >> 4);
            if (c == nullptr) continue;
            const int lx = x & 15, lz = z & 15;
            // A column's 128 cells are contiguous: most columns hold no portal at all.
            if (std::memchr(c->blocks.data() + blockIndex(lx, 0, lz), block::kPortal, kWorldHeight) == nullptr) {
                continue;
            }
            for (int y = kWorldHeight - 1; y >= 0; --y) {
                if (c->blockAt(blockIndex(lx, y, lz)) != block::kPortal) continue;
                // Going on from the bottom counts each run once: a run over 65 to 67 is measured
                // at 65, and the loop resumes at 64.
                y = bottomOfRun(*c, lx, y, lz);
                double dy = y + 0.5 - pos.y, dx = x + 0.5 - pos.x, dz = z + 0.5 - pos.z;
                double d = dy * dy + dx * dx + dz * dz;
                // Strictly nearer: at equal distance the first found stays, which within a column
                // is the higher run.
                if (!taken || d < best) {
                    taken = true;
                    best = d;
                    found = {x, y, z};
                }
            }
        }
    }
    if (!taken) return std::nullopt;
    Vec3 at{found.x + 0.5, found.y + 0.5, found.z + 0.5};
    // A neighbouring portal block moves the point half a block towards it: with blocks at z 10 and
    // 11, 10.5 becomes 11.0, the middle of the opening. Neighbours on both sides cancel out.
    if (isPortalAt(world, found.offset(-1, 0, 0))) at.x -= 0.5;
    if (isPortalAt(world, found.offset(1, 0, 0))) at.x += 0.5;
    if (isPortalAt(world, found.offset(0, 0, -1))) at.z -= 0.5;
    if (isPortalAt(world, found.offset(0, 0, 1))) at.z += 0.5;
    return at;
}

PortalSite findPortalSite(World& world, Vec3 pos, int first, int count, int depth) {
    PortalSite best;
    const int32_t bx = floorToInt(pos.x), bz = floorToInt(pos.z);
    // With two orientations only the axis counts, and k % count still names it: a start of 3 tries
    // 3 and 4, stored as 1 and 0.
    const bool mayNegate = count != 2;
    for (int32_t x = bx - kPortalSiteRadius; x <= bx + kPortalSiteRadius; ++x) {
        for (int32_t z = bz - kPortalSiteRadius; z <= bz + kPortalSiteRadius; ++z) {
            for (int y = kWorldHeight - 1; y >= 0; --y) {
                if (blockIdAt(world, {x, y, z}) != 0) continue;
                while (y > 0 && blockIdAt(world, {x, y - 1, z}) == 0) --y;
                double ddz = z + 0.5 - pos.z, ddx = x + 0.5 - pos.x, ddy = y + 0.5 - pos.y;
                double d = ddz * ddz + (ddx * ddx + ddy * ddy);
                for (int k = first; k < first + count; ++k) {
                    if (!siteCellsPass(world, x, y, z, orientationSteps(k, mayNegate), depth)) break;
                    if (!best.found || d < best.distanceSq) best = {d, x, y, z, k % count, true};
                }
            }
        }
    }
    return best;
}

// Covers 17 by 17 chunks: around block 0 the range -128 to 128 becomes chunks -8 to 8.
Result<void> provideSearchArea(World& world, Vec3 pos) {
    if (!world.generator) return kOk;
    const int32_t bx = floorToInt(pos.x), bz = floorToInt(pos.z);
    for (int32_t cx = (bx - kPortalSearchRadius) >> 4; cx <= (bx + kPortalSearchRadius) >> 4; ++cx) {
        for (int32_t cz = (bz - kPortalSearchRadius) >> 4; cz <= (bz + kPortalSearchRadius) >> 4; ++cz) {
            if (!chunkInsideWorld(cx, cz)) continue;
            if (auto e = provideChunkFully(world, *world.generator, cx, cz); !e) return e;
        }
    }
    return kOk;
}

Result<void> arriveThroughPortal(World& world, PlayerEntity& player) {
    // Eight times a position in the nether may lie beyond the overworld's limit.
    player.base.pos.x = arrivalInsideWorld(player.base.pos.x);
    player.base.pos.z = arrivalInsideWorld(player.base.pos.z);
    const Vec3 p = player.base.pos;
    if (auto e = provideSearchArea(world, p); !e) return e;
    if (auto at = findPortal(world, p)) {
        placePlayer(player, *at);
        return kOk;
    }
    const int first = world.random.nextInt(4);
    PortalSite site = findPortalSite(world, p, first, 4, 3);
    // The second scan asks for less: just the frame's own plane, along either axis.
    if (!site.found) site = findPortalSite(world, p, first, 2, 1);
    if (!site.found) {
        // An arrival at height 12 gets its platform at 70, one at 125 at 118, where the frame's
        // top reaches 121.
        site = {0,   floorToInt(p.x), std::clamp(floorToInt(p.y), kPlatformMinY, kPlatformMaxY), floorToInt(p.z), 0,
                true};
        if (auto e = buildPlatform(world, site.x, site.y, site.z, orientationSteps(0, true)); !e) return e;
    }
    if (auto e = buildFrame(world, site.x, site.y, site.z, orientationSteps(site.orientation, true)); !e) return e;
    // The new frame is found like any other portal, which centres the player in it; if the search
    // finds none, the player stays at the clamped arrival point.
    placePlayer(player, findPortal(world, p).value_or(p));
    return kOk;
}

} // namespace quarrow
