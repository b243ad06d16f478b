#include "core/world/light.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/registry/block_ids.h"
#include "core/registry/block_table.h"
#include "core/log.h"
#include "core/world/world.h"

namespace quarrow {

namespace {

enum class LightKind : uint8_t { Sky, Block };

// Each push raises a cell's level, so a cell is queued at most 15 times
// beyond its place as a sky source: the queue never needs to grow mid-walk.
constexpr size_t kMaxLightQueue = static_cast<size_t>(kChunkBlocks) * 16;

// One kind of light of the chunk being lit, a byte per cell while it spreads,
// and the cells whose light still has to spread, walked front to back
// including entries appended meanwhile.
struct LightWork {
    std::array<uint8_t, kChunkBlocks> level{};
    std::vector<uint16_t> queue = std::vector<uint16_t>(kMaxLightQueue);
    size_t queued = 0;
    const uint8_t* passingCost = nullptr; // by block id

    void push(int index) { queue[queued++] = static_cast<uint16_t>(index); }
};

// Light spreads inside the chunk being lit only: a neighbour outside it is never written.
void relax(LightWork& work, const Chunk& chunk, int index, int sourceLevel) {
    const uint8_t cost = work.passingCost[chunk.blocks[static_cast<size_t>(index)]];
    if (cost >= sourceLevel) return;
    const auto candidate = static_cast<uint8_t>(sourceLevel - cost);
    uint8_t& current = work.level[static_cast<size_t>(index)];
    if (current >= candidate) return;
    current = candidate;
    work.push(index);
}

// The hot loop of relighting: raw pointers in locals, so that the byte
// stores cannot make the compiler reload them.
void spreadLight(LightWork& work, const Chunk& chunk) {
    uint8_t* const level = work.level.data();
    uint16_t* const queue = work.queue.data();
    const uint8_t* const blocks = chunk.blocks.data();
    const uint8_t* const passingCost = work.passingCost;
    size_t queued = work.queued;
    const auto raise = [&](int target, int sourceLevel) {
        const int cost = passingCost[blocks[target]];
        if (cost >= sourceLevel) return;
        const int candidate = sourceLevel - cost;
        if (level[target] >= candidate) return;
        level[target] = static_cast<uint8_t>(candidate);
        queue[queued++] = static_cast<uint16_t>(target);
    };
    for (size_t i = 0; i < queued; ++i) {
        const int index = queue[i];
        const int source = level[index];
        if (source < 2) continue;
        const int x = index >> 11, z = (index >> 7) & 15, y = index & 127;
        if (x > 0) raise(index - 2048, source);
        if (x < 15) raise(index + 2048, source);
        if (y > 0) raise(index - 1, source);
        if (y < kWorldHeight - 1) raise(index + 1, source);
        if (z > 0) raise(index - 128, source);
        if (z < 15) raise(index + 128, source);
    }
    work.queued = queued;
}

// Light of the four neighbouring chunks' facing border columns enters across the seam.
void seedLightFromNeighbours(World& world, LightWork& work, const Chunk& chunk, LightKind kind) {
    struct Side {
        int dcx, dcz;
        int theirX, theirZ; // their border column, or -1 where it runs 0..15
        int ourX, ourZ;
    };
    constexpr Side kSides[4] = {
        {-1, 0, 15, -1, 0, -1}, {1, 0, 0, -1, 15, -1}, {0, -1, -1, 15, -1, 0}, {0, 1, -1, 0, -1, 15}};
    for (const Side& side : kSides) {
        Chunk* n = getChunk(world, chunk.cx + side.dcx, chunk.cz + side.dcz);
        if (n == nullptr) continue;
        const NibbleArray& light = kind == LightKind::Sky ? n->skyLight : n->blockLight;
        for (int i = 0; i < 16; ++i) {
            const int theirColumn = blockIndex(side.theirX >= 0 ? side.theirX : i, 0, side.theirZ >= 0 ? side.theirZ : i);
            const int ourColumn = blockIndex(side.ourX >= 0 ? side.ourX : i, 0, side.ourZ >= 0 ? side.ourZ : i);
            // Two cells per byte; dark pairs, the common case underground, cost one test.
            for (int y = 0; y < kWorldHeight; y += 2) {
                const uint8_t pair = light[static_cast<size_t>((theirColumn + y) >> 1)];
                if (pair == 0) continue;
                if ((pair & 15) >= 2) relax(work, chunk, ourColumn + y, pair & 15);
                if ((pair >> 4) >= 2) relax(work, chunk, ourColumn + y + 1, pair >> 4);
            }
        }
    }
}

// Sky light 15 from each column's height up; queued where it can still go down
// or sideways into a taller neighbouring column of this chunk.
void fillSkySources(const Chunk& chunk, LightWork& sky) {
    sky.level.fill(0);
    const auto heightOf = [&](int x, int z) { return chunk.heightMap[static_cast<size_t>(columnIndex(x, z))]; };
    for (int x = 0; x < 16; ++x) {
        for (int z = 0; z < 16; ++z) {
            const int h = heightOf(x, z);
            const int column = blockIndex(x, 0, z);
            std::memset(&sky.level[static_cast<size_t>(column + h)], 15, static_cast<size_t>(kWorldHeight - h));
            int tallest = 0;
            if (x > 0) tallest = std::max<int>(tallest, heightOf(x - 1, z));
            if (x < 15) tallest = std::max<int>(tallest, heightOf(x + 1, z));
            if (z > 0) tallest = std::max<int>(tallest, heightOf(x, z - 1));
            if (z < 15) tallest = std::max<int>(tallest, heightOf(x, z + 1));
            const int queuedEnd = std::min(kWorldHeight, std::max(h + 1, tallest));
            for (int y = h; y < queuedEnd; ++y) sky.push(column + y);
        }
    }
}

// Eight ids at once: true when one of them may be 10 or more. Every emitter
// is, while the bulk of a chunk (air, stone, dirt, grass, water) is not.
bool mayHoldIdFrom10(uint64_t ids8) {
    constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full, kHigh = 0x8080808080808080ull, kAdd = 0x7676767676767676ull;
    return ((ids8 | ((ids8 & kLow7) + kAdd)) & kHigh) != 0;
}

void fillBlockSources(const Chunk& chunk, LightWork& block) {
    block.level.fill(0);
    const uint8_t* const emissionOf = lightTables().emission.data();
    const uint8_t* const blocks = chunk.blocks.data();
    for (int start = 0; start < kChunkBlocks; start += 8) {
        uint64_t ids8;
        std::memcpy(&ids8, blocks + start, 8);
        if (!mayHoldIdFrom10(ids8)) continue;
        for (int index = start; index < start + 8; ++index) {
            const uint8_t emission = emissionOf[blocks[index]];
            if (emission == 0) continue;
            block.level[static_cast<size_t>(index)] = emission;
            block.push(index);
        }
    }
}

void packLight(const LightWork& work, NibbleArray& out) {
    for (size_t i = 0; i < out.size(); ++i) {
        out[i] = static_cast<uint8_t>(work.level[2 * i] | (work.level[2 * i + 1] << 4));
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
unsigned relightChunkTracked(World& world, int32_t cx, int32_t cz) {
    Chunk* chunk = getChunk(world, cx, cz);
    if (chunk == nullptr) return 0u;
    // Reused between relights: a relight is all this thread does with them.
    thread_local LightWork sky, block;
    sky.queued = 0;
    block.queued = 0;
    sky.passingCost = block.passingCost = lightTables().passingCost.data();
    const BorderLight before = captureBorder(*chunk);
    recomputeHeightMap(*chunk);
    fillSkySources(*chunk, sky);
    fillBlockSources(*chunk, block);
    seedLightFromNeighbours(world, sky, *chunk, LightKind::Sky);
    seedLightFromNeighbours(world, block, *chunk, LightKind::Block);
    spreadLight(sky, *chunk);
    spreadLight(block, *chunk);
    packLight(sky, chunk->skyLight);
    packLight(block, chunk->blockLight);
    chunk->modified = true;
    const BorderLight after = captureBorder(*chunk);
    unsigned changed = 0;
    for (int side = 0; side < 4; ++side) {
        if (before.bytes[static_cast<size_t>(side)] != after.bytes[static_cast<size_t>(side)]) changed |= 1u << side;
    }
    return changed;
}

// A change reaches light at most 15 blocks away, less than a chunk, so follow-up relights stay
// in the 3 by 3 chunks around a chunk that changed.
constexpr int kMaxRelightsPerChunk = 32; // stale light dies out in far fewer rounds

} // namespace

uint8_t blockLightOpacity(uint8_t id) {
    switch (id) {
    case block::kFlowingWater:
    case block::kStillWater:
    case block::kIce: return 3;
    case block::kFlowingLava:
    case block::kStillLava:
    case block::kSlab:
    case block::kWoodStairs:
    case block::kFarmland:
    case block::kStoneStairs: return 255;
    case block::kLeaves:
    case block::kWeb: return 1;
    default: return isOpaqueCube(id) ? 255 : 0;
    }
}

uint8_t blockLightEmission(uint8_t id) {
    switch (id) {
    case block::kFlowingLava:
    case block::kStillLava:
    case block::kFire:
    case block::kGlowstone:
    case block::kLockedChest: return 15;
    case block::kTorch: return 14;
    case block::kBurningFurnace: return 13;
    case block::kPortal: return 11;
    case block::kGlowingRedstoneOre:
    case block::kRepeaterOn: return 9;
    case block::kRedstoneTorchOn: return 7;
    default: return 0;
    }
}

const LightTables& lightTables() {
    static const LightTables tables = [] {
        LightTables t;
        for (int id = 0; id < 256; ++id) {
            const auto b = static_cast<uint8_t>(id);
            t.opacity[b] = blockLightOpacity(b);
            t.emission[b] = blockLightEmission(b);
            t.passingCost[b] = std::max<uint8_t>(t.opacity[b], 1);
        }
        return t;
    }();
    return tables;
}

void recomputeHeightMap(Chunk& chunk) {
    const LightTables& tables = lightTables();
    for (int x = 0; x < 16; ++x) {
        for (int z = 0; z < 16; ++z) {
            const uint8_t* const column = chunk.blocks.data() + blockIndex(x, 0, z);
            int y = kWorldHeight - 2;
            // Skip open air eight cells at a time once y + 1 is a multiple of 8.
            while (y >= 0 && tables.opacity[column[y]] == 0) {
                --y;
                while (y >= 7 && (y & 7) == 7) {
                    uint64_t ids8;
                    std::memcpy(&ids8, column + y - 7, 8);
                    if (ids8 != 0) break;
                    y -= 8;
                }
            }
            const int height = y + 1;
            chunk.heightMap[static_cast<size_t>(columnIndex(x, z))] = static_cast<uint8_t>(height);
        }
    }
    chunk.modified = true;
}

void setInitialSkyLight(Chunk& chunk) {
    const uint8_t* const opacity = lightTables().opacity.data();
    for (int x = 0; x < 16; ++x) {
        for (int z = 0; z < 16; ++z) {
            int light = 15;
            for (int y = kWorldHeight - 1; y >= 1; --y) {
                int index = blockIndex(x, y, z);
                light -= opacity[chunk.blockAt(index)];
                if (light <= 0) break;
                setNibble(chunk.skyLight, index, static_cast<uint8_t>(light));
            }
        }
    }
    chunk.modified = true;
}

void relightChunk(World& world, int32_t cx, int32_t cz) { relightChunkTracked(world, cx, cz); }

namespace {

// Chunks waiting for a relight, each at most once at a time, in order.
struct RelightQueue {
    std::vector<ChunkKey> keys;
    std::unordered_set<ChunkKey> waiting;
    void add(int32_t cx, int32_t cz) {
        if (waiting.insert(chunkKey(cx, cz)).second) keys.push_back(chunkKey(cx, cz));
    }
};

// The chunk of every changed position, and the chunk across an edge for positions on it.
void addChangedChunks(std::span<const BlockPos> changed, RelightQueue& queue) {
    for (const BlockPos& p : changed) {
        const int32_t cx = p.x >> 4, cz = p.z >> 4;
        queue.add(cx, cz);
        if ((p.x & 15) == 0) queue.add(cx - 1, cz);
        if ((p.x & 15) == 15) queue.add(cx + 1, cz);
        if ((p.z & 15) == 0) queue.add(cx, cz - 1);
        if ((p.z & 15) == 15) queue.add(cx, cz + 1);
    }
}

void collectChangedChunks(World& world, RelightQueue& queue) {
    addChangedChunks(world.changedPositions, queue);
    world.changedPositions.clear();
}

std::unordered_set<ChunkKey> reachableArea(const std::vector<ChunkKey>& changed) {
    std::unordered_set<ChunkKey> area;
    for (ChunkKey key : changed) {
        for (int dx = -1; dx <= 1; ++dx) {
            for (int dz = -1; dz <= 1; ++dz) area.insert(chunkKey(chunkKeyX(key) + dx, chunkKeyZ(key) + dz));
        }
    }
    return area;
}

} // namespace

std::vector<ChunkKey> chunksToRelight(std::span<const BlockPos> changed) {
    RelightQueue queue;
    addChangedChunks(changed, queue);
    return std::move(queue.keys);
}

void relightChangedPositions(World& world) {
    RelightQueue queue;
    collectChangedChunks(world, queue);
    const std::unordered_set<ChunkKey> area = reachableArea(queue.keys);
    const size_t budget = queue.keys.size() * kMaxRelightsPerChunk;
    for (size_t i = 0; i < queue.keys.size(); ++i) {
        if (i >= budget) {
            logWarning("light did not settle after " + std::to_string(budget) + " chunk relights");
            break;
        }
        const ChunkKey key = queue.keys[i];
        queue.waiting.erase(key);
        const int32_t cx = chunkKeyX(key), cz = chunkKeyZ(key);
        const unsigned changed = relightChunkTracked(world, cx, cz);
        // The neighbour across a border whose light changed seeds differently now.
        for (int side = 0; side < 4; ++side) {
            if ((changed & (1u << side)) == 0) continue;
            const int32_t nx = cx + kSideDcx[side], nz = cz + kSideDcz[side];
            if (area.contains(chunkKey(nx, nz)) && getChunk(world, nx, nz) != nullptr) queue.add(nx, nz);
        }
    }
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
    if (id != block::kSlab && id != block::kWoodStairs && id != block::kStoneStairs) return lightValueAt(world, p);
    // The cell's own light is zero (light never enters it); take what surrounds it.
    uint8_t best = lightValueAt(world, p.offset(0, 1, 0));
    for (BlockPos n : {p.offset(1, 0, 0), p.offset(-1, 0, 0), p.offset(0, 0, 1), p.offset(0, 0, -1)}) {
        best = std::max(best, lightValueAt(world, n));
    }
    return best;
}

} // namespace quarrow
