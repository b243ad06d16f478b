#include "core/world/light.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <unordered_map>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/log.h"
#include "core/registry/block_ids.h"
#include "core/registry/block_table.h"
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
    // A neighbour already within one of the source cannot rise (every cell
    // costs at least one), which most of them are: that test comes before
    // the block and its cost are looked up. A neighbour outside the chunk is
    // replaced by the cell itself, which never rises from its own light.
    const auto raise = [&](int target, int sourceLevel) {
        const int current = level[target];
        if (current >= sourceLevel - 1) return;
        const int candidate = sourceLevel - passingCost[blocks[target]];
        if (candidate <= current) return;
        level[target] = static_cast<uint8_t>(candidate);
        queue[queued++] = static_cast<uint16_t>(target);
    };
    for (size_t i = 0; i < queued; ++i) {
        const int index = queue[i];
        const int source = level[index];
        if (source < 2) continue;
        const int x = index >> 11, z = (index >> 7) & 15, y = index & 127;
        raise(x > 0 ? index - 2048 : index, source);
        raise(x < 15 ? index + 2048 : index, source);
        raise(y > 0 ? index - 1 : index, source);
        raise(y < kWorldHeight - 1 ? index + 1 : index, source);
        raise(z > 0 ? index - 128 : index, source);
        raise(z < 15 ? index + 128 : index, source);
    }
    work.queued = queued;
}

// Light of the four neighbouring chunks' facing border columns enters across the seam.
// Our sky cells from the height map up hold 15 already, which nothing raises.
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
            const int ourX = side.ourX >= 0 ? side.ourX : i, ourZ = side.ourZ >= 0 ? side.ourZ : i;
            const int theirColumn =
                blockIndex(side.theirX >= 0 ? side.theirX : i, 0, side.theirZ >= 0 ? side.theirZ : i);
            const int ourColumn = blockIndex(ourX, 0, ourZ);
            const int top =
                kind == LightKind::Sky ? chunk.heightMap[static_cast<size_t>(columnIndex(ourX, ourZ))] : kWorldHeight;
            const uint8_t* const pairs = light.data() + (theirColumn >> 1);
            // Two cells per byte; dark runs, the common case underground, cost one test per 16 cells.
            for (int y = 0; y < top; y += 2) {
                if ((y & 15) == 0) {
                    uint64_t sixteen;
                    std::memcpy(&sixteen, pairs + (y >> 1), 8);
                    if (sixteen == 0) {
                        y += 14;
                        continue;
                    }
                }
                const uint8_t pair = pairs[y >> 1];
                if (pair == 0) continue;
                if ((pair & 15) >= 2) relax(work, chunk, ourColumn + y, pair & 15);
                if ((pair >> 4) >= 2) relax(work, chunk, ourColumn + y + 1, pair >> 4);
            }
        }
    }
}

// Sky light 15 from each column's height up and 0 below; queued where it can
// still go down or sideways into a taller neighbouring column of this chunk.
void fillSkySources(const Chunk& chunk, LightWork& sky) {
    const auto heightOf = [&](int x, int z) { return chunk.heightMap[static_cast<size_t>(columnIndex(x, z))]; };
    for (int x = 0; x < 16; ++x) {
        for (int z = 0; z < 16; ++z) {
            const int h = heightOf(x, z);
            const int column = blockIndex(x, 0, z);
            uint8_t* const level = sky.level.data() + column;
#if defined(__SSE2__)
            const __m128i below = _mm_set1_epi8(static_cast<char>(h - 1)), fifteen = _mm_set1_epi8(15);
            __m128i ys = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
            for (int y = 0; y < kWorldHeight; y += 16) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(level + y),
                                 _mm_and_si128(_mm_cmpgt_epi8(ys, below), fifteen));
                ys = _mm_add_epi8(ys, _mm_set1_epi8(16));
            }
#else
            for (int y = 0; y < kWorldHeight; ++y) level[y] = static_cast<uint8_t>(y >= h ? 15 : 0);
#endif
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

// The lowest emitting id (lava, 10) lies above the bulk of a chunk (air,
// stone, dirt, grass, water): the ids are tested against it sixteen (or,
// without SSE2, eight) at a time, and only groups that pass are looked at.
void fillBlockSources(const Chunk& chunk, LightWork& block) {
    const LightTables& tables = lightTables();
    const uint8_t* const emissionOf = tables.emission.data();
    const uint8_t* const blocks = chunk.blocks.data();
    uint8_t* const level = block.level.data();
    std::memset(level, 0, kChunkBlocks);
    if (tables.emitterCount == 0) return;
    const uint8_t lowest = tables.emitters[0];
    auto lookAt = [&](int from, int count) {
        for (int index = from; index < from + count; ++index) {
            const uint8_t emission = emissionOf[blocks[index]];
            if (emission == 0) continue;
            level[index] = emission;
            block.push(index);
        }
    };
#if defined(__SSE2__)
    // A group that passes is compared with every emitter before its cells
    // are looked up: the nether's netherrack passes the first test everywhere.
    const __m128i floor = _mm_set1_epi8(static_cast<char>(lowest));
    for (int start = 0; start < kChunkBlocks; start += 16) {
        const __m128i ids = _mm_loadu_si128(reinterpret_cast<const __m128i*>(blocks + start));
        // max(id, lowest) == id exactly where id >= lowest, unsigned.
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(ids, floor), ids)) == 0) continue;
        __m128i emitting = _mm_setzero_si128();
        for (size_t e = 0; e < tables.emitterCount; ++e) {
            emitting =
                _mm_or_si128(emitting, _mm_cmpeq_epi8(ids, _mm_set1_epi8(static_cast<char>(tables.emitters[e]))));
        }
        if (_mm_movemask_epi8(emitting) != 0) lookAt(start, 16);
    }
#else
    // Per byte: the high bit of (id & 0x7F) + (128 - floor), or of the id
    // itself, is set exactly where id >= floor (floor at most 128).
    constexpr uint64_t kBytes = 0x0101010101010101ull;
    const uint64_t add = (128u - std::min<unsigned>(lowest, 128)) * kBytes;
    for (int start = 0; start < kChunkBlocks; start += 8) {
        uint64_t ids8;
        std::memcpy(&ids8, blocks + start, 8);
        if (((ids8 | ((ids8 & (0x7F * kBytes)) + add)) & (0x80 * kBytes)) != 0) lookAt(start, 8);
    }
#endif
}

// Sides of a chunk in the order x-1, x+1, z-1, z+1.
constexpr int kSideDcx[4] = {-1, 1, 0, 0};
constexpr int kSideDcz[4] = {0, 0, -1, 1};

// The neighbour across one side, as a relight of this chunk sees it.
struct Seam {
    const Chunk* chunk = nullptr; // null when not held
    const NibbleArray* light = nullptr;
};

// The column across the seam from our border column (x, z) on a side.
int facingColumn(int x, int z, int side) {
    switch (side) {
    case 0: return blockIndex(15, 0, z);
    case 1: return blockIndex(0, 0, z);
    case 2: return blockIndex(x, 0, 15);
    default: return blockIndex(x, 0, 0);
    }
}

// Whether a border column's change matters to the neighbour across the
// side: a cell that lost light (the neighbour may hold light that came
// from it), or one that gained light its neighbour cell would take.
bool changeCrossesSeam(const uint8_t* before, const uint8_t* after, int x, int z, int side, const Seam& seam) {
    if (seam.chunk == nullptr) return false;
    const uint8_t* const passingCost = lightTables().passingCost.data();
    const int theirs = facingColumn(x, z, side);
    for (int i = 0; i < kWorldHeight / 2; ++i) {
        if (before[i] == after[i]) continue;
        for (int half = 0; half < 2; ++half) {
            const int was = (before[i] >> (4 * half)) & 15, now = (after[i] >> (4 * half)) & 15;
            if (now < was) return true;
            if (now == was || now < 2) continue;
            const int cell = theirs + 2 * i + half;
            const int cost = passingCost[seam.chunk->blocks[static_cast<size_t>(cell)]];
            if (cost < now && now - cost > getNibble(*seam.light, cell)) return true;
        }
    }
    return false;
}

// Packs the light into out, a column of 64 bytes at a time, and reports one
// bit per side where the change crosses to the neighbour.
unsigned packLight(const LightWork& work, NibbleArray& out, const std::array<Seam, 4>& seams) {
    unsigned changed = 0;
    for (int x = 0; x < 16; ++x) {
        for (int z = 0; z < 16; ++z) {
            const size_t column = static_cast<size_t>(blockIndex(x, 0, z));
            const uint8_t* const level = work.level.data() + column;
            uint8_t packed[kWorldHeight / 2];
            for (int i = 0; i < kWorldHeight / 2; ++i) {
                packed[i] = static_cast<uint8_t>(level[2 * i] | (level[2 * i + 1] << 4));
            }
            uint8_t* const target = out.data() + column / 2;
            const bool border[4] = {x == 0, x == 15, z == 0, z == 15};
            if ((border[0] || border[1] || border[2] || border[3]) && std::memcmp(target, packed, sizeof packed) != 0) {
                for (int side = 0; side < 4; ++side) {
                    if (border[side] && (changed & (1u << side)) == 0 &&
                        changeCrossesSeam(target, packed, x, z, side, seams[static_cast<size_t>(side)])) {
                        changed |= 1u << side;
                    }
                }
            }
            std::memcpy(target, packed, sizeof packed);
        }
    }
    return changed;
}

// The kinds of light a relight redoes, as bits.
constexpr unsigned kSkyKind = 1u, kBlockKind = 2u, kBothKinds = kSkyKind | kBlockKind;

// Relights the chunk's light of the given kinds and reports the sides where
// the change crosses to the neighbour: bits 0..3 for sky light, 4..7 for
// block light, one per side.
unsigned relightChunkTracked(World& world, int32_t cx, int32_t cz, unsigned kinds) {
    Chunk* const chunk = getChunk(world, cx, cz);
    if (chunk == nullptr) return 0u;
    // Reused between relights: a relight is all this thread does with them.
    thread_local LightWork sky, block;
    sky.queued = 0;
    block.queued = 0;
    sky.passingCost = block.passingCost = lightTables().passingCost.data();
    std::array<const Chunk*, 4> neighbours{};
    for (int side = 0; side < 4; ++side) {
        neighbours[static_cast<size_t>(side)] = getChunk(world, cx + kSideDcx[side], cz + kSideDcz[side]);
    }
    auto seams = [&](LightKind kind) {
        std::array<Seam, 4> out;
        for (size_t side = 0; side < 4; ++side) {
            const Chunk* n = neighbours[side];
            if (n != nullptr) out[side] = {n, kind == LightKind::Sky ? &n->skyLight : &n->blockLight};
        }
        return out;
    };
    unsigned changed = 0;
    if ((kinds & kSkyKind) != 0) {
        recomputeHeightMap(*chunk);
        fillSkySources(*chunk, sky);
        seedLightFromNeighbours(world, sky, *chunk, LightKind::Sky);
        spreadLight(sky, *chunk);
        changed |= packLight(sky, chunk->skyLight, seams(LightKind::Sky));
    }
    if ((kinds & kBlockKind) != 0) {
        fillBlockSources(*chunk, block);
        seedLightFromNeighbours(world, block, *chunk, LightKind::Block);
        spreadLight(block, *chunk);
        changed |= packLight(block, chunk->blockLight, seams(LightKind::Block)) << 4;
    }
    chunk->markModified();
    return changed;
}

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
            if (t.emission[b] != 0) t.emitters[t.emitterCount++] = b;
        }
        return t;
    }();
    return tables;
}

namespace {

// One more than the highest cell with opacity from y 126 down; 0 when none.
int columnHeight(const Chunk& chunk, int x, int z) {
    const uint8_t* const opacity = lightTables().opacity.data();
    const uint8_t* const column = chunk.blocks.data() + blockIndex(x, 0, z);
    int y = kWorldHeight - 2;
#if defined(__SSE2__)
    // Sixteen cells at a time: open air is passed whole, and the highest
    // other cell is looked at; one that lets light through is passed too.
    while (y >= 15) {
        const __m128i cells = _mm_loadu_si128(reinterpret_cast<const __m128i*>(column + y - 15));
        const auto solid =
            static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(cells, _mm_setzero_si128()))) ^ 0xFFFFu;
        if (solid == 0) {
            y -= 16;
            continue;
        }
        const int cell = y - 15 + (31 - __builtin_clz(solid));
        if (opacity[column[cell]] != 0) return cell + 1;
        y = cell - 1;
    }
#endif
    while (y >= 0 && opacity[column[y]] == 0) --y;
    return y + 1;
}

} // namespace

void recomputeHeightMap(Chunk& chunk) {
    for (int x = 0; x < 16; ++x) {
        for (int z = 0; z < 16; ++z) {
            chunk.heightMap[static_cast<size_t>(columnIndex(x, z))] = static_cast<uint8_t>(columnHeight(chunk, x, z));
        }
    }
    chunk.markModified();
}

// Open cells from the top down keep 15: they are found eight air cells at a
// time and written two to a byte; the rest loses each block's opacity.
void setInitialSkyLight(Chunk& chunk) {
    const uint8_t* const opacity = lightTables().opacity.data();
    for (int x = 0; x < 16; ++x) {
        for (int z = 0; z < 16; ++z) {
            const int column = blockIndex(x, 0, z);
            const uint8_t* const cells = chunk.blocks.data() + column;
            int y = kWorldHeight - 1;
            while (y >= 1 && opacity[cells[y]] == 0) {
                if ((y & 7) == 7 && y >= 8) {
                    uint64_t ids8;
                    std::memcpy(&ids8, cells + y - 7, 8);
                    if (ids8 == 0) {
                        y -= 8;
                        continue;
                    }
                }
                --y;
            }
            int lit = std::max(y + 1, 1); // cells lit..127 see 15
            if (lit & 1) setNibble(chunk.skyLight, column + lit++, 15);
            std::memset(chunk.skyLight.data() + (column + lit) / 2, 0xFF, static_cast<size_t>(kWorldHeight - lit) / 2);
            int light = 15;
            for (; y >= 1; --y) {
                const int index = column + y;
                light -= opacity[cells[y]];
                if (light <= 0) break;
                setNibble(chunk.skyLight, index, static_cast<uint8_t>(light));
            }
        }
    }
    chunk.markModified();
}

void relightChunk(World& world, int32_t cx, int32_t cz) { relightChunkTracked(world, cx, cz, kBothKinds); }

namespace {

// A cell of a held chunk.
struct Cell {
    Chunk* chunk = nullptr;
    int index = 0;
};

NibbleArray& lightOf(Chunk& chunk, LightKind kind) {
    return kind == LightKind::Sky ? chunk.skyLight : chunk.blockLight;
}

// Walks cells across chunk borders. The walks after a change stay within a
// few chunks and cross their borders often, so the last few are kept.
class CellWalker {
public:
    explicit CellWalker(World& world) : world_(world) {}

    Chunk* chunk(int32_t cx, int32_t cz) {
        const ChunkKey key = chunkKey(cx, cz);
        for (const Entry& e : entries_) {
            if (e.chunk != nullptr && e.key == key) return e.chunk;
        }
        Chunk* found = getChunk(world_, cx, cz);
        if (found != nullptr) entries_[next_++ % entries_.size()] = {key, found};
        return found;
    }

    // False outside the height range or in a chunk not held.
    bool at(BlockPos p, Cell& out) {
        if (!inHeightRange(p.y)) return false;
        Chunk* c = chunk(p.x >> 4, p.z >> 4);
        if (c == nullptr) return false;
        out = {c, blockIndexOf(p)};
        return true;
    }

    // The cell beside one: faces x-1, x+1, y-1, y+1, z-1, z+1.
    bool beside(const Cell& c, int face, Cell& out) {
        const int x = c.index >> 11, z = (c.index >> 7) & 15, y = c.index & 127;
        switch (face) {
        case 0: return x > 0 ? same(c, -2048, out) : across(c, -1, 0, 15 * 2048, out);
        case 1: return x < 15 ? same(c, 2048, out) : across(c, 1, 0, -15 * 2048, out);
        case 2: return y > 0 && same(c, -1, out);
        case 3: return y < kWorldHeight - 1 && same(c, 1, out);
        case 4: return z > 0 ? same(c, -128, out) : across(c, 0, -1, 15 * 128, out);
        default: return z < 15 ? same(c, 128, out) : across(c, 0, 1, -15 * 128, out);
        }
    }

private:
    static bool same(const Cell& c, int step, Cell& out) {
        out = {c.chunk, c.index + step};
        return true;
    }
    bool across(const Cell& c, int dcx, int dcz, int step, Cell& out) {
        Chunk* n = chunk(c.chunk->cx + dcx, c.chunk->cz + dcz);
        if (n == nullptr) return false;
        out = {n, c.index + step};
        return true;
    }

    struct Entry {
        ChunkKey key = 0;
        Chunk* chunk = nullptr;
    };
    World& world_;
    std::array<Entry, 8> entries_{};
    size_t next_ = 0;
};

struct TakenCell {
    Cell cell;
    uint8_t level; // the light it held
};

// The chunks whose light the changes redo outright, in the order of the
// changes, with the kinds of light each needs redone.
struct ChangedChunks {
    std::vector<std::pair<Chunk*, unsigned>> chunks;
    std::unordered_map<const Chunk*, size_t> slots;
    void add(Chunk* chunk, unsigned kinds) {
        auto [it, added] = slots.try_emplace(chunk, chunks.size());
        if (added) {
            chunks.emplace_back(chunk, kinds);
        } else {
            chunks[it->second].second |= kinds;
        }
    }
};

// Darkening before the refill: the light that may have come through the
// changed cells is taken away, across chunk borders, so that no chunk keeps
// light a change cut off (it would bounce back and forth over a seam,
// dimming by one each time). A cell is taken when it holds less light than
// a taken cell beside it, since it may have been lit from there; cells at
// least as bright keep their light and refill the hole. Light goes at most
// 15 cells, so this stays within the chunks around the changes.
class Darkening {
public:
    Darkening(CellWalker& walker, ChangedChunks& changed) : walker_(walker), changed_(changed) {}

    // A changed cell: its chunk's block light is redone after its own light
    // is taken. So is its sky light, with, where the sky above the column is
    // now covered lower than before, the cells that were open sky; unless
    // the cell lay in open sky and still lets all light through, with the
    // column's height unchanged: then no sky light can differ (a torch
    // placed or taken away in the open).
    void takeChanged(BlockPos p) {
        Cell cell;
        if (!walker_.at(p, cell)) return;
        Chunk& chunk = *cell.chunk;
        changed_.add(&chunk, kBlockKind);
        take(LightKind::Block, cell);
        const int was = chunk.heightMap[static_cast<size_t>(columnIndex(p.x, p.z))];
        const int now = columnHeight(chunk, p.x & 15, p.z & 15);
        const uint8_t id = chunk.blocks[static_cast<size_t>(cell.index)];
        const bool openSkyKept = p.y < kWorldHeight - 1 && p.y >= was && now == was && lightTables().opacity[id] == 0;
        if (openSkyKept) return;
        changed_.add(&chunk, kSkyKind);
        take(LightKind::Sky, cell);
        const int column = cell.index & ~127;
        for (int y = was; y < now; ++y) take(LightKind::Sky, {&chunk, column + y});
    }

    void spread() {
        for (LightKind kind : {LightKind::Sky, LightKind::Block}) {
            std::vector<TakenCell>& cells = taken(kind);
            for (size_t i = 0; i < cells.size(); ++i) {
                const TakenCell c = cells[i];
                Cell n;
                for (int face = 0; face < 6; ++face) {
                    if (!walker_.beside(c.cell, face, n)) continue;
                    const uint8_t level = getNibble(lightOf(*n.chunk, kind), n.index);
                    if (level != 0 && level < c.level) take(kind, n);
                }
            }
        }
    }

    std::vector<TakenCell>& taken(LightKind kind) { return kind == LightKind::Sky ? sky_ : block_; }

private:
    void take(LightKind kind, const Cell& cell) {
        NibbleArray& light = lightOf(*cell.chunk, kind);
        const uint8_t level = getNibble(light, cell.index);
        if (level == 0) return;
        setNibble(light, cell.index, 0);
        cell.chunk->markModified();
        taken(kind).push_back({cell, level});
    }

    CellWalker& walker_;
    ChangedChunks& changed_;
    std::vector<TakenCell> sky_, block_;
};

// The refill after the changed chunks are relit: light spreads, across
// chunk borders, from the relit chunks' borders and from around and inside
// the darkened cells, raising cells until none can rise.
class Refill {
public:
    Refill(CellWalker& walker, LightKind kind) : walker_(walker), kind_(kind) {}

    // The relit chunk's border cells on the given sides (bits x-1, x+1, z-1, z+1).
    void spreadFromBorders(Chunk& chunk, unsigned sides) {
        for (int side = 0; side < 4; ++side) {
            if ((sides & (1u << side)) == 0) continue;
            for (int i = 0; i < 16; ++i) {
                const int x = side == 0 ? 0 : side == 1 ? 15 : i, z = side == 2 ? 0 : side == 3 ? 15 : i;
                const int column = blockIndex(x, 0, z);
                for (int y = 0; y < kWorldHeight; ++y) spreadFrom({&chunk, column + y});
            }
        }
    }

    // A darkened cell takes its own light again, and the light around it
    // flows back in.
    void refillTaken(const Cell& cell) {
        raise(cell, sourceLevel(cell));
        Cell n;
        for (int face = 0; face < 6; ++face) {
            if (walker_.beside(cell, face, n)) spreadFrom(n);
        }
    }

    void spread() {
        const uint8_t* const passingCost = lightTables().passingCost.data();
        for (size_t i = 0; i < queue_.size(); ++i) {
            const Cell c = queue_[i];
            const int level = getNibble(lightOf(*c.chunk, kind_), c.index);
            if (level < 2) continue;
            Cell n;
            for (int face = 0; face < 6; ++face) {
                if (!walker_.beside(c, face, n)) continue;
                raise(n, level - passingCost[n.chunk->blocks[static_cast<size_t>(n.index)]]);
            }
        }
    }

private:
    int sourceLevel(const Cell& cell) const {
        const Chunk& chunk = *cell.chunk;
        if (kind_ == LightKind::Block) return lightTables().emission[chunk.blocks[static_cast<size_t>(cell.index)]];
        const int x = cell.index >> 11, z = (cell.index >> 7) & 15;
        return (cell.index & 127) >= chunk.heightMap[static_cast<size_t>(columnIndex(x, z))] ? 15 : 0;
    }

    void spreadFrom(const Cell& cell) {
        if (getNibble(lightOf(*cell.chunk, kind_), cell.index) >= 2) queue_.push_back(cell);
    }

    void raise(const Cell& cell, int level) {
        NibbleArray& light = lightOf(*cell.chunk, kind_);
        if (level <= getNibble(light, cell.index)) return;
        setNibble(light, cell.index, static_cast<uint8_t>(level));
        cell.chunk->markModified();
        queue_.push_back(cell);
    }

    CellWalker& walker_;
    LightKind kind_;
    std::vector<Cell> queue_;
};

} // namespace

std::vector<ChunkKey> chunksToRelight(std::span<const BlockPos> changed) {
    std::vector<ChunkKey> keys;
    auto add = [&](int32_t cx, int32_t cz) {
        const ChunkKey key = chunkKey(cx, cz);
        if (std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(key);
    };
    for (const BlockPos& p : changed) {
        const int32_t cx = p.x >> 4, cz = p.z >> 4;
        add(cx, cz);
        if ((p.x & 15) == 0) add(cx - 1, cz);
        if ((p.x & 15) == 15) add(cx + 1, cz);
        if ((p.z & 15) == 0) add(cx, cz - 1);
        if ((p.z & 15) == 15) add(cx, cz + 1);
    }
    return keys;
}

void relightChangedPositions(World& world) {
    CellWalker walker(world);
    ChangedChunks changed;
    Darkening darkening(walker, changed);
    for (const BlockPos& p : world.changedPositions) darkening.takeChanged(p);
    world.changedPositions.clear();
    darkening.spread();
    Refill sky(walker, LightKind::Sky), block(walker, LightKind::Block);
    for (auto [chunk, kinds] : changed.chunks) {
        const unsigned seams = relightChunkTracked(world, chunk->cx, chunk->cz, kinds);
        if ((kinds & kSkyKind) != 0) sky.spreadFromBorders(*chunk, seams & 15u);
        if ((kinds & kBlockKind) != 0) block.spreadFromBorders(*chunk, seams >> 4);
    }
    for (const TakenCell& c : darkening.taken(LightKind::Sky)) sky.refillTaken(c.cell);
    for (const TakenCell& c : darkening.taken(LightKind::Block)) block.refillTaken(c.cell);
    sky.spread();
    block.spread();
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
