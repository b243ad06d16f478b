#include "core/tick/chunk_updates.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "core/blocks/block_update.h"
#include "core/blocks/random_ticks.h"
#include "core/entity/tnt_lightning.h"
#include "core/gen/sapling.h"
#include "core/random.h"
#include "core/registry/block_ids.h"
#include "core/registry/block_table.h"
#include "core/saturate.h"
#include "core/world/world.h"

namespace quarrow {

namespace {

constexpr float kMinRainStrength = 0.2f;  // weaker rain neither snows nor strikes
constexpr float kMinStormStrength = 0.9f; // rain times thunder above this lets lightning strike
constexpr int32_t kLightningChance = 100000;
constexpr int32_t kSnowChance = 16;
constexpr uint8_t kMaxSnowBlockLight = 9; // brighter lit columns neither snow nor freeze
constexpr double kCaveSoundReach = 8;     // a player this near a dark cave cell may hear it
constexpr double kCaveSoundMinDistanceSq = 4;
constexpr int32_t kCaveSoundPause = 6000;
constexpr int32_t kCaveSoundPauseSpread = 12000;
constexpr int32_t kBoltFlashesSpread = 3;
constexpr int kLeafGridReach = 4; // the leaf grid spans 9 cells on each axis
constexpr int kLeafAreaReach = 5; // chunks within this many blocks must be loaded
constexpr int32_t kSaplingDropChance = 20;
constexpr uint8_t kLeafCheckMark = 8;

// A cell of a chunk as the block-position generator picks it.
struct CellPick {
    int x, y, z; // local x and z, and y
};

// One multiply-add per pick; the seed belongs to the world.
constexpr uint32_t kDrawMultiplier = 3u, kDrawIncrement = 1013904223u;
uint32_t nextCellDraw(uint32_t& seed) {
    seed = seed * kDrawMultiplier + kDrawIncrement;
    return seed;
}

// The k-th draw after a seed is one multiply-add away from it, so a chunk's
// 80 draws need not wait on each other.
struct DrawJumps {
    std::array<uint32_t, kRandomTicksPerChunk> multiplier, increment;
};
constexpr DrawJumps kDrawJumps = [] {
    DrawJumps jumps{};
    uint32_t m = 1, a = 0;
    for (size_t k = 0; k < kRandomTicksPerChunk; ++k) {
        m *= kDrawMultiplier;
        a = a * kDrawMultiplier + kDrawIncrement;
        jumps.multiplier[k] = m;
        jumps.increment[k] = a;
    }
    return jumps;
}();

using ChunkDraws = std::array<uint32_t, kRandomTicksPerChunk>;

void plainDraws(uint32_t seed, std::span<uint32_t, kRandomTicksPerChunk> draws) {
    for (size_t k = 0; k < draws.size(); ++k) draws[k] = kDrawJumps.multiplier[k] * seed + kDrawJumps.increment[k];
}

#if defined(__x86_64__)
// Stored as wide as the layer scan reads them: a wide read of narrower
// stores just made waits for them to reach the cache.
__attribute__((target("avx2"))) void wideDraws(uint32_t seed, std::span<uint32_t, kRandomTicksPerChunk> draws) {
    static_assert(kRandomTicksPerChunk % 8 == 0);
    const __m256i s = _mm256_set1_epi32(static_cast<int>(seed));
    for (size_t k = 0; k < draws.size(); k += 8) {
        const __m256i m = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(kDrawJumps.multiplier.data() + k));
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(kDrawJumps.increment.data() + k));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(draws.data() + k),
                            _mm256_add_epi32(_mm256_mullo_epi32(m, s), a));
    }
}
#endif

bool wideScan() {
    static const bool wide = wideLayerScan();
    return wide;
}

void makeDraws(uint32_t seed, ChunkDraws& draws) { makeChunkDraws(seed, draws, wideScan()); }
constexpr int drawnY(uint32_t v) { return static_cast<int>((v >> 18) & 127); }
constexpr CellPick cellOf(uint32_t v) {
    return {static_cast<int>((v >> 2) & 15), drawnY(v), static_cast<int>((v >> 10) & 15)};
}
constexpr int drawnIndex(uint32_t v) {
    const CellPick c = cellOf(v);
    return blockIndex(c.x, c.y, c.z);
}

CellPick pickCell(World& world) { return cellOf(nextCellDraw(world.blockTickRandom)); }

BlockPos worldPos(const Chunk& chunk, CellPick c) { return {chunk.cx * 16 + c.x, c.y, chunk.cz * 16 + c.z}; }

Vec3 centreOf(BlockPos p) { return {p.x + 0.5, p.y + 0.5, p.z + 0.5}; }

// A dark, sky-less air cell near (but not at) a player may sound, and then
// the sound rests for a while.
void tryCaveSound(World& world, Chunk& chunk) {
    const CellPick cell = pickCell(world);
    const int index = blockIndex(cell.x, cell.y, cell.z);
    if (chunk.blockAt(index) != block::kAir) return;
    // The block light is read only in the dark, which few air cells are.
    const uint8_t sky = chunk.skyLightAt(index);
    const int32_t draw = world.random.nextInt(8);
    if (sky != 0 || draw < chunk.blockLightAt(index)) return;
    const Vec3 centre = centreOf(worldPos(chunk, cell));
    if (!world.entityQueryHook.findNearestPlayer) return;
    const std::optional<Vec3> eye = world.entityQueryHook.findNearestPlayer(centre, kCaveSoundReach);
    if (!eye) return;
    const double dx = eye->x - centre.x, dy = eye->y - centre.y, dz = eye->z - centre.z;
    if (dx * dx + dy * dy + dz * dz <= kCaveSoundMinDistanceSq) return;
    const float f = world.random.nextFloat();
    if (world.soundHook.present()) world.soundHook.playSound("ambient.cave.cave", centre, 0.7f, 0.8f + f * 0.2f);
    world.caveSoundCountdown = world.random.nextInt(kCaveSoundPauseSpread) + kCaveSoundPause;
}

// A rare draw in a heavy storm queues a strike on the column's top, where rain falls.
void decideLightning(World& world, Chunk& chunk) {
    if (world.random.nextInt(kLightningChance) != 0) return;
    const float rain = rainStrengthNow(world);
    if (!(rain > kMinRainStrength && rain * thunderStrengthNow(world) > kMinStormStrength)) return;
    const CellPick column = pickCell(world);
    const int top = topSolidOrLiquidY(chunk, column.x, column.z);
    const BlockPos p{chunk.cx * 16 + column.x, top < 0 ? -1 : top + 1, chunk.cz * 16 + column.z};
    if (!isRainingAt(world, p)) return;
    world.lightningPositions.push_back(p);
    world.lightningFlash = 2;
}

// Snow settles on opaque solid ground in rain; still water freezes in any weather.
Result<void> snowAndIce(World& world, Chunk& chunk) {
    if (world.random.nextInt(kSnowChance) != 0) return kOk;
    const CellPick column = pickCell(world);
    if (!isSnowyColumn(chunk, column.x, column.z)) return kOk;
    const int k = topSolidOrLiquidY(chunk, column.x, column.z);
    if (k < 0 || k > kWorldHeight - 2) return kOk;
    if (chunk.blockLightAt(blockIndex(column.x, k + 1, column.z)) > kMaxSnowBlockLight) return kOk;
    const BlockPos ground{chunk.cx * 16 + column.x, k, chunk.cz * 16 + column.z};
    const uint8_t below = chunk.blockAt(blockIndex(column.x, k, column.z));
    if (rainStrengthNow(world) > kMinRainStrength && chunk.blockAt(blockIndex(column.x, k + 1, column.z)) == 0 &&
        below != block::kAir && below != block::kIce && isOpaqueCube(below) &&
        isSolidMaterial(blockInfo(below).material)) {
        if (auto r = setBlockAndMetadata(world, ground.offset(0, 1, 0), block::kSnowLayer, 0); !r) return r;
    }
    const int index = blockIndex(column.x, k, column.z);
    if (chunk.blockAt(index) == block::kStillWater && chunk.metadataAt(index) == 0) {
        return setBlockAndMetadata(world, ground, block::kIce, 0);
    }
    return kOk;
}

// A visit takes less time than a read from memory: the summary a visit
// reads first is fetched this many visits ahead.
constexpr size_t kSummaryAhead = 3;

void prefetchSummary(const Chunk& chunk) {
    __builtin_prefetch(&chunk.cx);
    const char* summary = static_cast<const char*>(chunk.blocks.summary());
    for (size_t at = 0; at < ChunkBlocks::kSummaryBytes + 63; at += 64) __builtin_prefetch(summary + at);
}

Result<void> tickCell(World& world, Chunk& chunk, int index) {
    const uint8_t id = chunk.blockAt(index);
    const BlockPos p{chunk.cx * 16 + ((index >> 11) & 15), index & 127, chunk.cz * 16 + ((index >> 7) & 15)};
    return id == block::kLeaves ? decayLeaf(world, chunk, p) : runRandomTick(world, p, id, &growSapling);
}

size_t markedLayerDraws(const ChunkBlocks& blocks, const ChunkDraws& draws,
                        std::array<uint8_t, kRandomTicksPerChunk>& picked) {
    return drawsInMarkedLayers(blocks.layersWithMarks().bits, draws, picked, wideScan());
}

// The draws in marked layers whose cells are marked, in order, moved to the
// front of picked; their count.
size_t markedDraws(const ChunkBlocks& blocks, const ChunkDraws& draws,
                   std::array<uint8_t, kRandomTicksPerChunk>& picked, size_t inLayers) {
    size_t marked = 0;
    for (size_t i = 0; i < inLayers; ++i) {
        picked[marked] = picked[i];
        marked += blocks.markAt(static_cast<size_t>(drawnIndex(draws[picked[i]]))) ? 1 : 0;
    }
    return marked;
}

// What a tick of the cell reads first.
void prefetchCell(const Chunk& chunk, size_t index) {
    const size_t above = (index + 1) >> 1;
    __builtin_prefetch(chunk.blocks.data() + index);
    __builtin_prefetch(chunk.metadata.data() + index / 2); // leaves and crops read it first
    __builtin_prefetch(chunk.skyLight.data() + above);
    __builtin_prefetch(chunk.blockLight.data() + above);
}

// Both stages over the chunk's draws: the marked cells moved to the front of
// picked, their count, and what their ticks read first fetched.
size_t pickMarkedCells(const Chunk& chunk, const ChunkDraws& draws, std::array<uint8_t, kRandomTicksPerChunk>& picked) {
    const size_t marked = markedDraws(chunk.blocks, draws, picked, markedLayerDraws(chunk.blocks, draws, picked));
    for (size_t i = 0; i < marked; ++i) prefetchCell(chunk, static_cast<size_t>(drawnIndex(draws[picked[i]])));
    return marked;
}

// What the cave check of the cell drawn reads: its block, and its sky light
// when it is air.
void prefetchCaveCell(const Chunk& chunk, uint32_t draw) {
    const auto cave = static_cast<size_t>(drawnIndex(draw));
    __builtin_prefetch(chunk.blocks.data() + cave);
    __builtin_prefetch(chunk.skyLight.data() + cave / 2);
}

// The guess at the next chunk's draws, made while this one is visited, and
// the blocks and light of its marked cells fetched. The marks of the few
// layers near the ground stay in the cache, so they are read at once. The
// cave cell of the chunk after it is fetched too: a visit's first read is
// that cell, and one visit ahead is too late for it.
void guessNextDraws(const World& world, const Chunk& nextChunk, const Chunk* afterNext, ChunkDrawGuess& guess) {
    const ChunkBlocks& next = nextChunk.blocks;
    uint32_t seed = world.blockTickRandom;
    // While no cave has sounded for long, each visit first tries a cell for it.
    if (world.caveSoundCountdown == 0) prefetchCaveCell(nextChunk, nextCellDraw(seed));
    guess.made = true;
    guess.seed = seed;
    makeDraws(seed, guess.draws);
    if (afterNext != nullptr && world.caveSoundCountdown == 0) {
        uint32_t far = guess.draws.back();
        prefetchCaveCell(*afterNext, nextCellDraw(far));
    }
    // One visit in 16 asks whether its first draw's column is snowy; its climate is rarely in the cache.
    const CellPick snow = cellOf(guess.draws[0]);
    const auto column = static_cast<size_t>(columnIndex(snow.x, snow.z));
    __builtin_prefetch(nextChunk.temperature.data() + column);
    __builtin_prefetch(nextChunk.humidity.data() + column);
    guess.version = next.version() - 1; // a stale chunk's layer stage is never taken over
    if (next.stale()) return;
    guess.version = next.version();
    guess.marked = pickMarkedCells(nextChunk, guess.draws, guess.picked);
}

// A grass tick in full light reads a cell that the world random's next
// three draws pick around it, and the random's state is known once the
// chunk's other updates drew: what the visit's grass cells will read is
// fetched before their ticks start. Only a guess (it stops at the first
// cell that is not grass, and skips cells in other chunks): a tick that
// draws otherwise finds its cell unfetched and nothing else.
void prefetchGrassTargets(const World& world, const Chunk& chunk, const ChunkDraws& draws,
                          std::span<const uint8_t> picked) {
    GameRandom random = world.random;
    for (const uint8_t k : picked) {
        const int index = drawnIndex(draws[k]);
        const int y = index & (kWorldHeight - 1);
        if (chunk.blockAt(index) != block::kGrass || y == kWorldHeight - 1) return;
        const int sky = chunk.skyLightAt(index + 1) - world.skyDarkening;
        const int light = std::max<int>(sky, chunk.blockLightAt(index + 1));
        if (light <= kGrassDarkLight) return; // may draw once
        if (light < kGrassSpreadLight) continue;
        const int x = ((index >> 11) & 15) + random.nextInt(3) - 1;
        const int ty = y + random.nextInt(5) - 3;
        const int z = ((index >> 7) & 15) + random.nextInt(3) - 1;
        if (x < 0 || x > 15 || z < 0 || z > 15 || ty < 0 || ty >= kWorldHeight - 1) continue;
        // The tick reads its block, and the block and light above it.
        const auto target = static_cast<size_t>(blockIndex(x, ty, z));
        __builtin_prefetch(chunk.blocks.data() + target);
        __builtin_prefetch(chunk.skyLight.data() + (target + 1) / 2);
        __builtin_prefetch(chunk.blockLight.data() + (target + 1) / 2);
    }
}

// Scattered reads one after the other dominate the tick of a crowded
// server, so a chunk's 80 cells are drawn at once and sorted out in stages:
// a cell in a layer without a marked cell ends there (most do: stone, air,
// dirt, water), then the marks of the rest are read, then the block and
// light of the cells marked. The next chunk's draws are guessed ahead (of
// its other updates only the cave sound draws a cell first; the snow draws
// one in 16 visits), its marks read and its marked cells fetched while this
// one is visited.
// While this chunk's marks stay as they were, the stages decided for the
// cells still to come; once a tick changes them, the remaining cells are
// decided one by one at their turn, so a tick always sees what the ticks
// before it changed.
Result<void> randomTicks(World& world, Chunk& chunk, std::span<Chunk* const> following, const ChunkDrawGuess& guess,
                         ChunkDrawGuess& nextGuess) {
    if (following.size() > kSummaryAhead) prefetchSummary(*following[kSummaryAhead]);
    const ChunkBlocks& blocks = chunk.blocks;
    const bool guessed = guess.made && guess.seed == world.blockTickRandom;
    ChunkDraws fresh;
    if (!guessed) makeDraws(world.blockTickRandom, fresh);
    const ChunkDraws& draws = guessed ? guess.draws : fresh;
    world.blockTickRandom = draws.back();
    blocks.refresh();
    // The guess's stages hold while no mark of this chunk changed since.
    std::array<uint8_t, kRandomTicksPerChunk> picked; // the draws past the layer stage, then past the marks
    size_t marked = guess.marked;
    if (guessed && guess.version == blocks.version()) {
        picked = guess.picked;
    } else {
        marked = pickMarkedCells(chunk, draws, picked);
    }
    prefetchGrassTargets(world, chunk, draws, std::span(picked.data(), marked));
    nextGuess.made = false;
    if (!following.empty())
        guessNextDraws(world, *following[0], following.size() > 1 ? following[1] : nullptr, nextGuess);

    const uint32_t version = blocks.version();
    size_t rest = 0; // the first draw not yet decided at its turn
    for (size_t i = 0; i < marked && blocks.version() == version; ++i) {
        if (auto r = tickCell(world, chunk, drawnIndex(draws[picked[i]])); !r) return r;
        rest = picked[i] + 1u;
    }
    if (blocks.version() == version) return kOk;
    for (size_t k = rest; k < draws.size(); ++k) {
        const int index = drawnIndex(draws[k]);
        if (!blocks.ticksAt(static_cast<size_t>(index))) continue;
        if (auto r = tickCell(world, chunk, index); !r) return r;
    }
    return kOk;
}

bool leafAreaLoaded(World& world, BlockPos p) {
    for (int32_t cx = (p.x - kLeafAreaReach) >> 4; cx <= (p.x + kLeafAreaReach) >> 4; ++cx) {
        for (int32_t cz = (p.z - kLeafAreaReach) >> 4; cz <= (p.z + kLeafAreaReach) >> 4; ++cz) {
            if (getChunk(world, cx, cz) == nullptr) return false;
        }
    }
    return true;
}

constexpr int kLeafGridSide = 2 * kLeafGridReach + 1;
constexpr int8_t kLogCell = 0, kLeafCell = -2, kOtherCell = -1;
using LeafGrid = std::array<int8_t, kLeafGridSide * kLeafGridSide * kLeafGridSide>;

constexpr int gridIndex(int x, int y, int z) { return (x * kLeafGridSide + y) * kLeafGridSide + z; }

void fillLeafGrid(World& world, BlockPos p, LeafGrid& grid) {
    for (int x = 0; x < kLeafGridSide; ++x) {
        for (int y = 0; y < kLeafGridSide; ++y) {
            for (int z = 0; z < kLeafGridSide; ++z) {
                const uint8_t id =
                    blockIdAt(world, p.offset(x - kLeafGridReach, y - kLeafGridReach, z - kLeafGridReach));
                grid[static_cast<size_t>(gridIndex(x, y, z))] = id == block::kLog      ? kLogCell
                                                                : id == block::kLeaves ? kLeafCell
                                                                                       : kOtherCell;
            }
        }
    }
}

// Pass k marks the leaves next to cells of pass k - 1 with k; cells marked
// in a pass spread only in the next one.
void spreadFromLogs(LeafGrid& grid) {
    for (int8_t k = 1; k <= kLeafLogReach; ++k) {
        for (int x = 0; x < kLeafGridSide; ++x) {
            for (int y = 0; y < kLeafGridSide; ++y) {
                for (int z = 0; z < kLeafGridSide; ++z) {
                    if (grid[static_cast<size_t>(gridIndex(x, y, z))] != k - 1) continue;
                    for (int face = 0; face < 6; ++face) {
                        const int nx = x + kFaceDx[face], ny = y + kFaceDy[face], nz = z + kFaceDz[face];
                        if (nx < 0 || ny < 0 || nz < 0 || nx >= kLeafGridSide || ny >= kLeafGridSide ||
                            nz >= kLeafGridSide) {
                            continue;
                        }
                        int8_t& cell = grid[static_cast<size_t>(gridIndex(nx, ny, nz))];
                        if (cell == kLeafCell) cell = k;
                    }
                }
            }
        }
    }
}

// Climate in steps of 1/63, the products widened.
float climateStep(float v) { return static_cast<float>(std::trunc(double{v} * 63.0)) / 63.0f; }

} // namespace

namespace {

// A layer's mark is one bit of two words, and nothing branches on the
// draws, which no predictor can guess.
size_t plainLayerScan(const std::array<uint64_t, 2>& layers, std::span<const uint32_t, kRandomTicksPerChunk> draws,
                      std::array<uint8_t, kRandomTicksPerChunk>& picked) {
    const std::array<uint64_t, 2> words = layers;
    size_t count = 0;
    for (size_t k = 0; k < draws.size(); ++k) {
        const auto y = static_cast<unsigned>(drawnY(draws[k]));
        picked[count] = static_cast<uint8_t>(k);
        count += (words[y >> 6] >> (y & 63)) & 1;
    }
    return count;
}

#if defined(__x86_64__)
constexpr size_t kScanLanes = 8;
static_assert(kRandomTicksPerChunk % kScanLanes == 0);

// Entry m: the lanes set in m, in order, one a byte.
constexpr std::array<uint64_t, 256> kLanesOf = [] {
    std::array<uint64_t, 256> t{};
    for (size_t m = 0; m < t.size(); ++m) {
        int at = 0;
        for (uint64_t lane = 0; lane < kScanLanes; ++lane) {
            if ((m >> lane & 1) != 0) t[m] |= lane << (8 * at++);
        }
    }
    return t;
}();

// Eight draws at a time: each lane takes its layer's word of the four
// 32-bit words of marks and shifts its bit out; the lanes set are written
// eight bytes at once, of which the count of them stay.
__attribute__((target("avx2,popcnt"))) size_t wideLayerScanOf(const std::array<uint64_t, 2>& layers,
                                                              std::span<const uint32_t, kRandomTicksPerChunk> draws,
                                                              std::array<uint8_t, kRandomTicksPerChunk>& picked) {
    std::array<uint32_t, 4> words;
    std::memcpy(words.data(), layers.data(), sizeof words);
    const __m256i marks = _mm256_setr_epi32(
        static_cast<int>(words[0]), static_cast<int>(words[1]), static_cast<int>(words[2]), static_cast<int>(words[3]),
        static_cast<int>(words[0]), static_cast<int>(words[1]), static_cast<int>(words[2]), static_cast<int>(words[3]));
    const __m256i heights = _mm256_set1_epi32(kWorldHeight - 1);
    const __m256i bitInWord = _mm256_set1_epi32(31);
    size_t count = 0;
    for (size_t k = 0; k < draws.size(); k += kScanLanes) {
        const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(draws.data() + k));
        const __m256i y = _mm256_and_si256(_mm256_srli_epi32(d, 18), heights);
        const __m256i word = _mm256_permutevar8x32_epi32(marks, _mm256_srli_epi32(y, 5));
        const __m256i bit = _mm256_srlv_epi32(word, _mm256_and_si256(y, bitInWord));
        const auto set = static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_slli_epi32(bit, 31))));
        // count <= k, so the eight bytes stay inside picked.
        const uint64_t lanes = kLanesOf[set] + k * 0x0101010101010101ull;
        std::memcpy(picked.data() + count, &lanes, sizeof lanes);
        count += static_cast<size_t>(__builtin_popcount(set));
    }
    return count;
}
#endif

} // namespace

void makeChunkDraws(uint32_t seed, std::span<uint32_t, kRandomTicksPerChunk> draws, bool wide) {
#if defined(__x86_64__)
    if (wide) return wideDraws(seed, draws);
#else
    (void)wide;
#endif
    plainDraws(seed, draws);
}

bool wideLayerScan() {
#if defined(__x86_64__)
    __builtin_cpu_init(); // may run before the constructors that would do it
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
#else
    return false;
#endif
}

size_t drawsInMarkedLayers(const std::array<uint64_t, 2>& layers, std::span<const uint32_t, kRandomTicksPerChunk> draws,
                           std::array<uint8_t, kRandomTicksPerChunk>& picked, bool wide) {
#if defined(__x86_64__)
    if (wide) return wideLayerScanOf(layers, draws, picked);
#else
    (void)wide;
#endif
    return plainLayerScan(layers, draws, picked);
}

bool isSnowyColumn(const Chunk& chunk, int localX, int localZ) {
    const auto column = static_cast<size_t>(columnIndex(localX, localZ));
    const float t = climateStep(chunk.temperature[column]);
    const float h = static_cast<float>(double{t} * std::trunc(double{chunk.humidity[column]} * 63.0)) / 63.0f;
    return t < 0.1f || (t < 0.5f && h <= 0.5f);
}

Result<void> decayLeaf(World& world, Chunk& chunk, BlockPos p) {
    const int index = blockIndexOf(p);
    const uint8_t m = chunk.metadataAt(index);
    if ((m & kLeafCheckMark) == 0 || !leafAreaLoaded(world, p)) return kOk;
    LeafGrid grid;
    fillLeafGrid(world, p, grid);
    spreadFromLogs(grid);
    if (grid[static_cast<size_t>(gridIndex(kLeafGridReach, kLeafGridReach, kLeafGridReach))] >= 0) {
        // Only the mark changes: no neighbour is told, no hook hears of it.
        setNibble(chunk.metadata, index, m & 7);
        chunk.markModified();
        return kOk;
    }
    if (world.random.nextInt(kSaplingDropChance) == 0) {
        world.pendingDrops.push_back({p, ItemStack::of(block::kSapling, 1, m & 3)});
    }
    return setBlockAndMetadata(world, p, block::kAir, 0);
}

Result<void> updateChunk(World& world, Chunk& chunk) {
    const ChunkDrawGuess none{};
    ChunkDrawGuess unused;
    return updateChunk(world, chunk, {}, none, unused);
}

Result<void> updateChunk(World& world, Chunk& chunk, std::span<Chunk* const> following, const ChunkDrawGuess& guess,
                         ChunkDrawGuess& nextGuess) {
    if (world.caveSoundCountdown == 0) tryCaveSound(world, chunk);
    decideLightning(world, chunk);
    if (auto r = snowAndIce(world, chunk); !r) return r;
    return randomTicks(world, chunk, following, guess, nextGuess);
}

// The chunks around each player are listed before they are visited, so
// each visit can fetch the next one's memory ahead. Nothing a chunk update
// does loads or unloads a chunk, which keeps the list valid, also for the
// next player when it stands in the same chunk (as a crowd at the spawn does).
Result<void> updateChunksAroundPlayers(World& world) {
    constexpr int kAreaSide = 2 * kChunkUpdateReach + 1;
    std::array<Chunk*, kAreaSide * kAreaSide> area;
    size_t count = 0;
    std::optional<std::pair<int32_t, int32_t>> listed; // the chunk the area is listed around
    for (size_t i = 0; i < world.playerEntities.size(); ++i) {
        if (world.caveSoundCountdown > 0) --world.caveSoundCountdown;
        const Vec3 pos = world.playerEntities[i]->base.pos;
        const int32_t pcx = floorToInt(pos.x) >> 4, pcz = floorToInt(pos.z) >> 4;
        if (listed != std::pair{pcx, pcz}) {
            listed = {pcx, pcz};
            count = 0;
            for (int32_t cx = pcx - kChunkUpdateReach; cx <= pcx + kChunkUpdateReach; ++cx) {
                for (int32_t cz = pcz - kChunkUpdateReach; cz <= pcz + kChunkUpdateReach; ++cz) {
                    if (Chunk* chunk = getChunk(world, cx, cz)) area[count++] = chunk;
                }
            }
        }
        const size_t loaded = world.chunks.size();
        for (size_t k = 0; k < std::min(count, kSummaryAhead + 1); ++k) prefetchSummary(*area[k]);
        std::array<ChunkDrawGuess, 2> guesses; // a visit reads one and makes the other for the next
        const std::span<Chunk* const> listed(area.data(), count);
        for (size_t k = 0; k < count; ++k) {
            const ChunkDrawGuess& guess = guesses[k % 2];
            if (auto r = updateChunk(world, *area[k], listed.subspan(k + 1), guess, guesses[(k + 1) % 2]); !r) {
                return r;
            }
        }
        QUARROW_CHECK(world.chunks.size() == loaded, "a chunk update loaded or unloaded a chunk");
    }
    return kOk;
}

// Each queued strike becomes a bolt, burns where it strikes and is
// announced; the bolt's own update does the rest. A failing strike ends the
// tick and the strikes still queued are dropped with it.
Result<void> makeLightningBolts(World& world) {
    EntityStore& store = world.entities;
    std::vector<BlockPos> strikes;
    strikes.swap(world.lightningPositions);
    for (const BlockPos p : strikes) {
        LightningBolt bolt;
        bolt.boltSeed = world.random.nextLong();
        bolt.flashesLeft = world.random.nextInt(kBoltFlashesSpread) + 1;
        bolt.base = newEntityBase({static_cast<double>(p.x), static_cast<double>(p.y), static_cast<double>(p.z)}, 0, 0);
        bolt.base.entityId = store.takeEntityId();
        if (auto r = strikeLightning(world, bolt.base.pos, world.random); !r) return r;
        store.lightningEvents.push_back({bolt.base.pos, bolt.base.entityId});
        store.lightningBolts.push_back(bolt);
    }
    strikes.clear();
    if (world.lightningPositions.empty()) world.lightningPositions.swap(strikes); // keep the storage
    return kOk;
}

} // namespace quarrow
