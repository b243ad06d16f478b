#include "core/gen/caves.h"

#include <algorithm>
#include <span>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/gen/gen_random.h"
#include "core/registry/block_ids.h"
#include "core/saturate.h"
#include "core/sine_table.h"
#include "core/world/chunk.h"

namespace quarrow {
namespace {

constexpr int32_t kSourceRadius = 8; // chunks around the target that may start systems
constexpr float kPi = 3.1415927f;
constexpr float kHalfPi = 1.5707964f;
constexpr int32_t kCarveTop = 120;  // carving never reaches above this height
constexpr int32_t kCarveBottom = 1; // nor below this one (y 0 and 1 stay)
constexpr int32_t kLavaBelow = 10;  // overworld cells carved below this fill with lava

struct WalkState {
    double x, y, z;
    float yaw, pitch;
    float yawVelocity = 0, pitchVelocity = 0;
};

// A carving box in target-chunk offsets (x, z inclusive, clipped to 0..15).
struct CarveBox {
    int32_t x0, x1, z0, z1, ylo, yhi;
};

#if !defined(__SSE2__)
inline bool isCaveLiquid(Dimension dimension, uint8_t id) {
    switch (dimension) {
    case Dimension::Overworld: return id == block::kStillWater;
    case Dimension::Nether: return id == block::kFlowingLava || id == block::kStillLava;
    }
    return false;
}
#endif

// Whether one of cells lo..hi (within 0..127) of a column holds the
// dimension's cave liquid; sixteen cells at a time where SSE2 is there.
bool liquidInColumn(Dimension dimension, const uint8_t* column, int32_t lo, int32_t hi) {
#if defined(__SSE2__)
    const __m128i first =
        _mm_set1_epi8(static_cast<char>(dimension == Dimension::Overworld ? block::kStillWater : block::kFlowingLava));
    const __m128i second =
        _mm_set1_epi8(static_cast<char>(dimension == Dimension::Overworld ? block::kStillWater : block::kStillLava));
    for (int32_t y = lo; y <= hi; y += 16) {
        const int32_t start = std::min(y, kWorldHeight - 16); // the load stays in the column
        const __m128i cells = _mm_loadu_si128(reinterpret_cast<const __m128i*>(column + start));
        const __m128i liquid = _mm_or_si128(_mm_cmpeq_epi8(cells, first), _mm_cmpeq_epi8(cells, second));
        auto bits = static_cast<uint32_t>(_mm_movemask_epi8(liquid));
        bits >>= y - start; // cells below y were looked at already
        const int32_t count = std::min(hi - y + 1, 16);
        if ((bits & ((1u << count) - 1u)) != 0) return true;
    }
    return false;
#else
    for (int32_t y = lo; y <= hi; ++y) {
        if (isCaveLiquid(dimension, column[y])) return true;
    }
    return false;
#endif
}

// Cells outside the height range are never tested: a walk may wander above
// or below the world, and its box rows must not index past the column.
bool liquidInBox(Dimension dimension, const Chunk& chunk, const CarveBox& b) {
    const int32_t top = b.yhi + 1, bottom = b.ylo - 1;
    const int32_t lo = std::max(bottom, 0), hi = std::min(top, kWorldHeight - 1);
    auto hit = [&](const uint8_t* column, int32_t y) {
        return y >= 0 && y < kWorldHeight && liquidInColumn(dimension, column, y, y);
    };
    for (int32_t bx = b.x0; bx <= b.x1; ++bx) {
        for (int32_t bz = b.z0; bz <= b.z1; ++bz) {
            const uint8_t* const column = chunk.blocks.data() + blockIndex(bx, 0, bz);
            const bool border = bx == b.x0 || bx == b.x1 || bz == b.z0 || bz == b.z1;
            if (border) {
                if (liquidInColumn(dimension, column, lo, hi)) return true;
            } else if (hit(column, top) || hit(column, bottom)) {
                return true;
            }
        }
    }
    return false;
}

// The y terms of a box, which every column shares: for each layer l, its
// offset from the walk's height over the vertical radius, and the square.
struct LayerTerms {
    double fy[kWorldHeight];
    double fyy[kWorldHeight];
};

void carveColumn(Dimension dimension, Chunk& chunk, int32_t bx, int32_t bz, double fx, double fz,
                 const LayerTerms& layers, const CarveBox& b) {
    const std::span<uint8_t, kChunkBlocks> cells = chunk.blocks.writable();
    bool grass = false;
    for (int32_t l = b.yhi - 1; l >= b.ylo; --l) {
        const double fy = layers.fy[l];
        if (!(fy > -0.7 && fx * fx + layers.fyy[l] + fz * fz < 1.0)) continue;
        int index = blockIndex(bx, l + 1, bz);
        uint8_t id = chunk.blockAt(index);
        switch (dimension) {
        case Dimension::Overworld:
            if (id == block::kGrass) grass = true;
            if (id == block::kStone || id == block::kDirt || id == block::kGrass) {
                if (l < kLavaBelow) {
                    cells[static_cast<size_t>(index)] = block::kFlowingLava;
                } else {
                    cells[static_cast<size_t>(index)] = block::kAir;
                    if (grass && chunk.blockAt(index - 1) == block::kDirt)
                        cells[static_cast<size_t>(index - 1)] = block::kGrass;
                }
                chunk.markModified();
            }
            break;
        case Dimension::Nether:
            if (id == block::kGrass || id == block::kNetherrack || id == block::kDirt) {
                cells[static_cast<size_t>(index)] = block::kAir;
                chunk.markModified();
            }
            break;
        }
    }
}

CarveBox carveBox(int32_t cx, int32_t cz, const WalkState& w, double r, double ry) {
    int64_t baseX = int64_t{cx} * 16, baseZ = int64_t{cz} * 16;
    auto lowEdge = [](int64_t v) { return static_cast<int32_t>(std::max<int64_t>(v, 0)); };
    auto highEdge = [](int64_t v) { return static_cast<int32_t>(std::min<int64_t>(v, 15)); };
    return {
        lowEdge(floorToInt<int64_t>(w.x - r) - baseX - 1),
        highEdge(floorToInt<int64_t>(w.x + r) - baseX),
        lowEdge(floorToInt<int64_t>(w.z - r) - baseZ - 1),
        highEdge(floorToInt<int64_t>(w.z + r) - baseZ),
        static_cast<int32_t>(std::max<int64_t>(floorToInt<int64_t>(w.y - ry) - 1, kCarveBottom)),
        static_cast<int32_t>(std::min<int64_t>(floorToInt<int64_t>(w.y + ry) + 1, kCarveTop)),
    };
}

void carveBoxCells(Dimension dimension, Chunk& chunk, int32_t cx, int32_t cz, const WalkState& w, double r, double ry,
                   const CarveBox& b) {
    int64_t baseX = int64_t{cx} * 16, baseZ = int64_t{cz} * 16;
    LayerTerms layers;
    for (int32_t l = b.ylo; l < b.yhi; ++l) {
        const double fy = (static_cast<double>(l) + 0.5 - w.y) / ry;
        layers.fy[l] = fy;
        layers.fyy[l] = fy * fy;
    }
    double fzs[16];
    for (int32_t bz = b.z0; bz <= b.z1; ++bz) fzs[bz] = (static_cast<double>(baseZ + bz) + 0.5 - w.z) / r;
    for (int32_t bx = b.x0; bx <= b.x1; ++bx) {
        double fx = (static_cast<double>(baseX + bx) + 0.5 - w.x) / r;
        for (int32_t bz = b.z0; bz <= b.z1; ++bz) {
            const double fz = fzs[bz];
            if (!(fx * fx + fz * fz < 1.0)) continue;
            carveColumn(dimension, chunk, bx, bz, fx, fz, layers, b);
        }
    }
}

void moveAndTurn(WalkState& w, GameRandom& local, float damping) {
    float cosPitch = tableCos(w.pitch);
    w.x += static_cast<double>(tableCos(w.yaw) * cosPitch);
    w.y += static_cast<double>(tableSin(w.pitch));
    w.z += static_cast<double>(tableSin(w.yaw) * cosPitch);
    w.pitch = w.pitch * damping + w.pitchVelocity * 0.1f;
    w.yaw = w.yaw + w.yawVelocity * 0.1f;
    w.yawVelocity *= 0.75f;
    w.pitchVelocity *= 0.9f;
    float draws[6];
    nextFloats(local, draws);
    w.pitchVelocity += (draws[0] - draws[1]) * draws[2] * 2.0f;
    w.yawVelocity += (draws[3] - draws[4]) * draws[5] * 4.0f;
}

void startSystems(Dimension dimension, Chunk& chunk, int32_t cx, int32_t cz, GameRandom& rand, int64_t sourceX,
                  int64_t sourceZ) {
    bool nether = dimension == Dimension::Nether;
    int32_t count = rand.nextInt(rand.nextInt(rand.nextInt(nether ? 10 : 40) + 1) + 1);
    if (rand.nextInt(nether ? 5 : 15) != 0) count = 0;
    for (int32_t n = 0; n < count; ++n) {
        double x = static_cast<double>(sourceX * 16 + rand.nextInt(16));
        double y = static_cast<double>(nether ? rand.nextInt(128) : rand.nextInt(rand.nextInt(120) + 8));
        double z = static_cast<double>(sourceZ * 16 + rand.nextInt(16));
        int32_t branches = 1;
        if (rand.nextInt(4) == 0) {
            float width = 1.0f + rand.nextFloat() * 6.0f;
            carveTunnel(dimension, cx, cz, chunk, rand,
                        {.start{x, y, z}, .width = width, .step = -1, .maxSteps = -1, .verticalScale = 0.5});
            branches += rand.nextInt(4);
        }
        for (int32_t t = 0; t < branches; ++t) {
            float yaw = rand.nextFloat() * kPi * 2.0f;
            float pitch = (rand.nextFloat() - 0.5f) * 2.0f * 0.125f;
            float wide = rand.nextFloat() * 2.0f;
            float width = wide + rand.nextFloat();
            if (nether) width *= 2.0f;
            const double verticalScale = nether ? 0.5 : 1.0;
            carveTunnel(dimension, cx, cz, chunk, rand,
                        {.start{x, y, z}, .width = width, .yaw = yaw, .pitch = pitch, .verticalScale = verticalScale});
        }
    }
}

} // namespace

void generateCaves(Dimension dimension, Chunk& chunk, int32_t cx, int32_t cz, int64_t worldSeed) {
    GameRandom rand(worldSeed);
    int64_t a = rand.nextLong();
    int64_t b = rand.nextLong();
    a = a / 2 * 2 + 1;
    b = b / 2 * 2 + 1;
    for (int64_t x = int64_t{cx} - kSourceRadius; x <= int64_t{cx} + kSourceRadius; ++x) {
        for (int64_t z = int64_t{cz} - kSourceRadius; z <= int64_t{cz} + kSourceRadius; ++z) {
            uint64_t mixed = static_cast<uint64_t>(x) * static_cast<uint64_t>(a) +
                             static_cast<uint64_t>(z) * static_cast<uint64_t>(b);
            rand.setSeed(static_cast<int64_t>(mixed ^ static_cast<uint64_t>(worldSeed)));
            startSystems(dimension, chunk, cx, cz, rand, x, z);
        }
    }
}

void carveTunnel(Dimension dimension, int32_t cx, int32_t cz, Chunk& chunk, GameRandom& calling, const Tunnel& tunnel) {
    const float width = tunnel.width;
    const double verticalScale = tunnel.verticalScale;
    int32_t maxSteps = tunnel.maxSteps;
    double centreX = static_cast<double>(int64_t{cx} * 16 + 8);
    double centreZ = static_cast<double>(int64_t{cz} * 16 + 8);
    GameRandom local(calling.nextLong());
    if (maxSteps <= 0) maxSteps = 112 - local.nextInt(28);
    bool room = tunnel.step == -1;
    int32_t half = maxSteps / 2;
    int32_t start = room ? half : tunnel.step;
    int32_t branchAt = local.nextInt(half) + maxSteps / 4;
    bool steep = local.nextInt(6) == 0;
    float damping = steep ? 0.92f : 0.7f;
    double reach = static_cast<double>(width + 2.0f + 16.0f);
    double limit = reach * reach;
    WalkState w{tunnel.start.x, tunnel.start.y, tunnel.start.z, tunnel.yaw, tunnel.pitch};
    for (int32_t s = start; s < maxSteps; ++s) {
        float swell = width * tableSin(static_cast<float>(s) * kPi / static_cast<float>(maxSteps));
        double r = 1.5 + static_cast<double>(swell);
        double ry = r * verticalScale;
        moveAndTurn(w, local, damping);
        if (!room && s == branchAt && width > 1.0f) {
            for (float turn : {-kHalfPi, kHalfPi}) {
                carveTunnel(dimension, cx, cz, chunk, calling,
                            {.start{w.x, w.y, w.z},
                             .width = local.nextFloat() * 0.5f + 0.5f,
                             .yaw = w.yaw + turn,
                             .pitch = w.pitch / 3.0f,
                             .step = s,
                             .maxSteps = maxSteps});
            }
            return;
        }
        if (!room && local.nextInt(4) == 0) continue;
        double dx = w.x - centreX, dz = w.z - centreZ;
        double rest = static_cast<double>(maxSteps - s);
        if (dx * dx + dz * dz - rest * rest > limit) return;
        if (w.x < centreX - 16.0 - r * 2.0 || w.z < centreZ - 16.0 - r * 2.0 || w.x > centreX + 16.0 + r * 2.0 ||
            w.z > centreZ + 16.0 + r * 2.0) {
            continue;
        }
        CarveBox box = carveBox(cx, cz, w, r, ry);
        if (liquidInBox(dimension, chunk, box)) continue;
        carveBoxCells(dimension, chunk, cx, cz, w, r, ry, box);
        if (room) return;
    }
}

} // namespace quarrow
