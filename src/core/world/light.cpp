#include "core/world/light.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/blocks/block_table.h"
#include "core/blocks/block_update_ids.h"
#include "core/log.h"
#include "core/world/world.h"

namespace quarrow {

namespace {

enum class LightKind : uint8_t { Sky, Block };

constexpr uint8_t kNeverEnters = 0; // passing cost of cells light never enters

// Cost of light stepping into a cell; transparent blocks cost 1, unlike their opacity 0.
uint8_t passingCostOf(uint8_t id) {
    switch (id) {
    case ids::kFlowingWater:
    case ids::kStillWater:
    case ids::kIce: return 3;
    case ids::kFlowingLava:
    case ids::kStillLava:
    case ids::kSlab:
    case ids::kWoodStairs:
    case ids::kFarmland:
    case ids::kStoneStairs: return kNeverEnters;
    case ids::kLeaves:
    case ids::kWeb: return 1;
    default: return isOpaqueCube(id) ? kNeverEnters : 1;
    }
}

// Relighting runs for every block change, so the per-id switches are looked up once.
struct LightTables {
    std::array<uint8_t, 256> opacity{};
    std::array<uint8_t, 256> emission{};
    std::array<uint8_t, 256> passingCost{};
};

const LightTables& lightTables() {
    static const LightTables tables = [] {
        LightTables t;
        for (int id = 0; id < 256; ++id) {
            const auto b = static_cast<uint8_t>(id);
            t.opacity[b] = blockLightOpacity(b);
            t.emission[b] = blockLightEmission(b);
            t.passingCost[b] = passingCostOf(b);
        }
        return t;
    }();
    return tables;
}

struct LightQueue {
    std::vector<BlockPos> positions;
    int32_t baseX = 0;
    int32_t baseZ = 0;
    LightKind kind = LightKind::Sky;
};

NibbleArray& lightArray(Chunk& chunk, LightKind kind) {
    return kind == LightKind::Sky ? chunk.skyLight : chunk.blockLight;
}

bool insideBase(const LightQueue& q, int32_t x, int32_t z) {
    return x >= q.baseX && x <= q.baseX + 15 && z >= q.baseZ && z <= q.baseZ + 15;
}

// Cells of the neighbouring chunks' facing border columns that can pass light on.
void seedLightFromNeighbours(World& world, LightQueue& q, int32_t cx, int32_t cz) {
    struct Side {
        int32_t dcx, dcz;
        int fixedX, fixedZ; // the border column coordinate, or -1 where it runs 0..15
    };
    constexpr Side kSides[4] = {{-1, 0, 15, -1}, {1, 0, 0, -1}, {0, -1, -1, 15}, {0, 1, -1, 0}};
    for (const Side& side : kSides) {
        Chunk* n = getChunk(world, cx + side.dcx, cz + side.dcz);
        if (n == nullptr) continue;
        const NibbleArray& light = lightArray(*n, q.kind);
        for (int i = 0; i < 16; ++i) {
            const int lx = side.fixedX >= 0 ? side.fixedX : i;
            const int lz = side.fixedZ >= 0 ? side.fixedZ : i;
            for (int y = 0; y < kWorldHeight; ++y) {
                if (getNibble(light, blockIndex(lx, y, lz)) >= 2) {
                    q.positions.push_back({n->cx * 16 + lx, y, n->cz * 16 + lz});
                }
            }
        }
    }
}

// Source level of a queue entry, or -1 when it is skipped.
int sourceLevel(World& world, Chunk& chunk, const LightQueue& q, BlockPos p) {
    if (p.y < 0) return -1;
    if (p.y >= kWorldHeight) return q.kind == LightKind::Sky ? 15 : -1;
    Chunk* c = insideBase(q, p.x, p.z) ? &chunk : getChunk(world, p.x >> 4, p.z >> 4);
    if (c == nullptr) return -1;
    return getNibble(lightArray(*c, q.kind), blockIndexOf(p));
}

// Light spreads inside the chunk being lit only; entries appended meanwhile are walked too.
void spreadLight(World& world, Chunk& chunk, LightQueue& q) {
    constexpr int kDx[6] = {-1, 1, 0, 0, 0, 0};
    constexpr int kDy[6] = {0, 0, -1, 1, 0, 0};
    constexpr int kDz[6] = {0, 0, 0, 0, -1, 1};
    const LightTables& tables = lightTables();
    NibbleArray& light = lightArray(chunk, q.kind);
    for (size_t i = 0; i < q.positions.size(); ++i) {
        const BlockPos p = q.positions[i];
        const int level = sourceLevel(world, chunk, q, p);
        if (level < 2) continue;
        for (int d = 0; d < 6; ++d) {
            const BlockPos n{p.x + kDx[d], p.y + kDy[d], p.z + kDz[d]};
            if (!inHeightRange(n.y) || !insideBase(q, n.x, n.z)) continue;
            const int index = blockIndexOf(n);
            const uint8_t cost = tables.passingCost[chunk.blocks[static_cast<size_t>(index)]];
            if (cost == kNeverEnters || cost >= level) continue;
            const auto candidate = static_cast<uint8_t>(level - cost);
            if (getNibble(light, index) >= candidate) continue;
            setNibble(light, index, candidate);
            chunk.modified = true;
            q.positions.push_back(n);
        }
    }
}

// Sky light from the height map and block light at emitters, queueing the
// cells from which light still has to spread.
void fillSources(Chunk& chunk, LightQueue& sky, LightQueue& block) {
    const LightTables& tables = lightTables();
    for (int x = 0; x < 16; ++x) {
        for (int z = 0; z < 16; ++z) {
            const int h = chunk.heightMap[static_cast<size_t>(columnIndex(x, z))];
            auto heightOf = [&](int nx, int nz) { return chunk.heightMap[static_cast<size_t>(columnIndex(nx, nz))]; };
            for (int y = 0; y < kWorldHeight; ++y) {
                const BlockPos pos{sky.baseX + x, y, sky.baseZ + z};
                const int index = blockIndex(x, y, z);
                if (y >= h) {
                    setNibble(chunk.skyLight, index, 15);
                    chunk.modified = true;
                    const bool besideTaller = (x > 0 && heightOf(x - 1, z) > y) || (x < 15 && heightOf(x + 1, z) > y) ||
                                              (z > 0 && heightOf(x, z - 1) > y) || (z < 15 && heightOf(x, z + 1) > y);
                    if (y == h || besideTaller) sky.positions.push_back(pos);
                }
                const uint8_t emission = tables.emission[chunk.blocks[static_cast<size_t>(index)]];
                if (emission > 0) {
                    setNibble(chunk.blockLight, index, emission);
                    chunk.modified = true;
                    block.positions.push_back(pos);
                }
            }
        }
    }
}

// Sides of a chunk in the order x-1, x+1, z-1, z+1.
constexpr int kSideDcx[4] = {-1, 1, 0, 0};
constexpr int kSideDcz[4] = {0, 0, -1, 1};

// The light bytes of the four border columns: what the neighbours seed from.
// Cells x 0 and x 15 are contiguous runs; z 0 and z 15 are 64-byte runs per x.
struct BorderLight {
    std::array<std::array<uint8_t, 2048>, 4> bytes{};
};

BorderLight captureBorder(const Chunk& chunk) {
    BorderLight border;
    for (int kind = 0; kind < 2; ++kind) {
        const NibbleArray& light = kind == 0 ? chunk.skyLight : chunk.blockLight;
        const size_t half = static_cast<size_t>(kind) * 1024;
        std::memcpy(&border.bytes[0][half], &light[0], 1024);
        std::memcpy(&border.bytes[1][half], &light[15 * 1024], 1024);
        for (size_t x = 0; x < 16; ++x) {
            std::memcpy(&border.bytes[2][half + x * 64], &light[x * 1024], 64);
            std::memcpy(&border.bytes[3][half + x * 64], &light[x * 1024 + 15 * 64], 64);
        }
    }
    return border;
}

// Relights the chunk and reports, one bit per side, where its border light changed.
Result<unsigned> relightChunkTracked(World& world, int32_t cx, int32_t cz) {
    Chunk* chunk = getChunk(world, cx, cz);
    if (chunk == nullptr) return 0u;
    const BorderLight before = captureBorder(*chunk);
    recomputeHeightMap(*chunk);
    chunk->skyLight.fill(0);
    chunk->blockLight.fill(0);
    LightQueue sky{{}, cx * 16, cz * 16, LightKind::Sky};
    LightQueue block{{}, cx * 16, cz * 16, LightKind::Block};
    sky.positions.reserve(4096);
    fillSources(*chunk, sky, block);
    seedLightFromNeighbours(world, sky, cx, cz);
    seedLightFromNeighbours(world, block, cx, cz);
    spreadLight(world, *chunk, sky);
    spreadLight(world, *chunk, block);
    const BorderLight after = captureBorder(*chunk);
    unsigned changed = 0;
    for (int side = 0; side < 4; ++side) {
        if (before.bytes[static_cast<size_t>(side)] != after.bytes[static_cast<size_t>(side)]) changed |= 1u << side;
    }
    return changed;
}

// A change can reach light at most 14 blocks away, so follow-up relights stay
// in the 3 by 3 chunks around a chunk that changed.
constexpr int kMaxRelightsPerChunk = 32; // stale light dies out in far fewer rounds

} // namespace

uint8_t blockLightOpacity(uint8_t id) {
    switch (id) {
    case ids::kFlowingWater:
    case ids::kStillWater:
    case ids::kIce: return 3;
    case ids::kFlowingLava:
    case ids::kStillLava:
    case ids::kSlab:
    case ids::kWoodStairs:
    case ids::kFarmland:
    case ids::kStoneStairs: return 255;
    case ids::kLeaves:
    case ids::kWeb: return 1;
    default: return isOpaqueCube(id) ? 255 : 0;
    }
}

uint8_t blockLightEmission(uint8_t id) {
    switch (id) {
    case ids::kFlowingLava:
    case ids::kStillLava:
    case ids::kFire:
    case ids::kGlowstone:
    case ids::kLockedChest: return 15;
    case ids::kTorch: return 14;
    case ids::kBurningFurnace: return 13;
    case ids::kPortal: return 11;
    case ids::kGlowingRedstoneOre:
    case ids::kRepeaterOn: return 9;
    case ids::kRedstoneTorchOn: return 7;
    default: return 0;
    }
}

void recomputeHeightMap(Chunk& chunk) {
    const LightTables& tables = lightTables();
    for (int x = 0; x < 16; ++x) {
        for (int z = 0; z < 16; ++z) {
            int height = 0;
            const size_t column = static_cast<size_t>(blockIndex(x, 0, z));
            for (int y = kWorldHeight - 2; y >= 0; --y) {
                if (tables.opacity[chunk.blocks[column + static_cast<size_t>(y)]] > 0) {
                    height = y + 1;
                    break;
                }
            }
            chunk.heightMap[static_cast<size_t>(columnIndex(x, z))] = static_cast<uint8_t>(height);
        }
    }
    chunk.modified = true;
}

Result<void> relightChunk(World& world, int32_t cx, int32_t cz) {
    auto changed = relightChunkTracked(world, cx, cz);
    if (!changed) return std::unexpected(changed.error());
    return kOk;
}

Result<void> relightChangedPositions(World& world) {
    std::vector<ChunkKey> queue;
    std::unordered_set<ChunkKey> queued;
    std::unordered_set<ChunkKey> area; // chunks a follow-up relight may reach
    auto enqueue = [&](int32_t cx, int32_t cz) {
        if (queued.insert(chunkKey(cx, cz)).second) queue.push_back(chunkKey(cx, cz));
    };
    for (const BlockPos& p : world.changedPositions) {
        const int32_t cx = p.x >> 4, cz = p.z >> 4;
        enqueue(cx, cz);
        if ((p.x & 15) == 0) enqueue(cx - 1, cz);
        if ((p.x & 15) == 15) enqueue(cx + 1, cz);
        if ((p.z & 15) == 0) enqueue(cx, cz - 1);
        if ((p.z & 15) == 15) enqueue(cx, cz + 1);
    }
    world.changedPositions.clear();
    for (ChunkKey key : queue) {
        for (int dx = -1; dx <= 1; ++dx) {
            for (int dz = -1; dz <= 1; ++dz) area.insert(chunkKey(chunkKeyX(key) + dx, chunkKeyZ(key) + dz));
        }
    }
    const size_t budget = queue.size() * kMaxRelightsPerChunk;
    size_t relights = 0;
    for (size_t i = 0; i < queue.size(); ++i) {
        const ChunkKey key = queue[i];
        queued.erase(key);
        if (++relights > budget) {
            logWarning("light did not settle after " + std::to_string(budget) + " chunk relights");
            break;
        }
        const int32_t cx = chunkKeyX(key), cz = chunkKeyZ(key);
        auto changed = relightChunkTracked(world, cx, cz);
        if (!changed) return std::unexpected(changed.error());
        for (int side = 0; side < 4; ++side) {
            if ((*changed & (1u << side)) == 0) continue;
            const int32_t nx = cx + kSideDcx[side], nz = cz + kSideDcz[side];
            if (!area.contains(chunkKey(nx, nz)) || getChunk(world, nx, nz) == nullptr) continue;
            enqueue(nx, nz);
        }
    }
    return kOk;
}

uint8_t lightValueAt(World& world, BlockPos p) {
    if (p.y < 0) return 0;
    const int darkening = world.skyDarkening;
    if (p.y >= kWorldHeight) return static_cast<uint8_t>(std::max(0, 15 - darkening));
    Chunk* chunk = getChunk(world, p.x >> 4, p.z >> 4);
    if (chunk == nullptr) return 0;
    const int index = blockIndexOf(p);
    const int sky = std::max(0, chunk->skyLightAt(index) - darkening);
    return static_cast<uint8_t>(std::max<int>(sky, chunk->blockLightAt(index)));
}

uint8_t effectiveLightValueAt(World& world, BlockPos p) {
    if (!inHeightRange(p.y)) return lightValueAt(world, p);
    Chunk* chunk = getChunk(world, p.x >> 4, p.z >> 4);
    if (chunk == nullptr) return lightValueAt(world, p);
    const uint8_t id = chunk->blockAt(blockIndexOf(p));
    if (id != ids::kSlab && id != ids::kWoodStairs && id != ids::kStoneStairs) return lightValueAt(world, p);
    // The cell's own light is zero (light never enters it); take what surrounds it.
    uint8_t best = lightValueAt(world, p.offset(0, 1, 0));
    for (BlockPos n : {p.offset(1, 0, 0), p.offset(-1, 0, 0), p.offset(0, 0, 1), p.offset(0, 0, -1)}) {
        best = std::max(best, lightValueAt(world, n));
    }
    return best;
}

} // namespace quarrow
