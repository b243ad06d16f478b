#include "core/gen/overworld_terrain.h"

#include "core/gen/density_cells.h"

#include <algorithm>
#include <array>

#include "core/gen/caves.h"
#include "core/gen/gen_random.h"
#include "core/random.h"
#include "core/registry/block_ids.h"
#include "core/saturate.h"
#include "core/world/chunk.h"

namespace quarrow {
namespace {

using namespace gen;

// The density field: 5 x 5 columns of 17 levels; a cell spans 4 x 8 x 4 blocks.
constexpr int kColumns = kDensityColumns;
constexpr int kLevels = kDensityLevels;
constexpr int kFieldCells = kDensityCells;

// Block coordinates of a chunk corner as the noise sees them.
inline double chunkBase(int32_t c, int64_t unit) { return static_cast<double>(int64_t{c} * unit); }

inline int32_t blockBase(int32_t c) { return static_cast<int32_t>(static_cast<uint32_t>(c) * 16u); }

inline double selectorWeight(double selector) { return (selector / 10.0 + 1.0) * 0.5; }

struct DensityNoise {
    std::array<double, kColumns * kColumns> scale, depth;
    std::array<double, kFieldCells> lower, upper, selector;
};

void sampleDensityNoise(const TerrainGenerator& g, int32_t cx, int32_t cz, DensityNoise& n) {
    double x = chunkBase(cx, 4), z = chunkBase(cz, 4);
    const Vec3 start{x, 0, z};
    const GridSize columns{kColumns, 1, kColumns}, field{kColumns, kLevels, kColumns};
    perlinOctaves3d(g.scaleNoise, n.scale, {start, columns, {1.121, 1, 1.121}});
    perlinOctaves3d(g.depthNoise, n.depth, {start, columns, {200, 1, 200}});
    perlinOctaves3d(g.selectorNoise, n.selector, {start, field, {8.55515, 4.277575, 8.55515}});
    // A limit is sampled only where the selector lets it count: the lower
    // one unless the weight is above 1, the upper one unless it is below 0.
    // The density comes out the same; four cells in ten skip each field.
    std::array<uint8_t, kFieldCells> needLower, needUpper;
    for (size_t i = 0; i < kFieldCells; ++i) {
        double w = selectorWeight(n.selector[i]);
        needLower[i] = !(w > 1);
        needUpper[i] = !(w < 0);
    }
    perlinOctaves3dWhere(g.lowerLimitNoise, n.lower, needLower, {start, field, {684.412, 684.412, 684.412}});
    perlinOctaves3dWhere(g.upperLimitNoise, n.upper, needUpper, {start, field, {684.412, 684.412, 684.412}});
}

// Depth and scale of one column, shaped by its climate.
struct ColumnShape {
    double centre; // level h where the density changes sign on flat ground
    double spread; // s
};

ColumnShape columnShape(double depthNoise, double scaleNoise, double temperature, double humidity) {
    double d = depthNoise / 8000.0;
    if (d < 0) d = d * -0.3;
    d = d * 3.0 - 2.0;
    double s;
    if (d < 0) {
        d = d * 0.5;
        d = std::max(d, -1.0);
        d = d / 1.4;
        d = d * 0.5;
        s = 0;
    } else {
        s = (scaleNoise + 256.0) * (1.0 / 512.0);
        double dry = 1.0 - temperature * humidity;
        dry *= dry;
        dry *= dry;
        double f = 1.0 - dry;
        s = std::min(s * f, 1.0);
        d = std::min(d, 1.0) * 0.125;
    }
    s = std::max(s, 0.0) + 0.5;
    d = d * 17.0 * 0.0625;
    return {8.5 + 4.0 * d, s};
}

void computeDensity(const DensityNoise& n, const ClimateGrid& climate, std::array<double, kFieldCells>& out) {
    for (int i = 0; i < kColumns; ++i) {
        for (int k = 0; k < kColumns; ++k) {
            int c = i * kColumns + k;
            int m = (3 * i + 1) * 16 + (3 * k + 1);
            ColumnShape shape = columnShape(n.depth[static_cast<size_t>(c)], n.scale[static_cast<size_t>(c)],
                                            climate[static_cast<size_t>(m)], climate[static_cast<size_t>(256 + m)]);
            for (int j = 0; j < kLevels; ++j) {
                size_t at = static_cast<size_t>(c * kLevels + j);
                double t = (static_cast<double>(j) - shape.centre) * 12.0 / shape.spread;
                if (t < 0) t = t * 4.0;
                double w = selectorWeight(n.selector[at]);
                double lo = n.lower[at] / 512.0, hi = n.upper[at] / 512.0;
                double v = w < 0 ? lo : w > 1 ? hi : lo + (hi - lo) * w;
                v = v - t;
                if (j > 13) {
                    double q = static_cast<double>(j - 13) / 3.0;
                    v = v * (1.0 - q) + q * -10.0;
                }
                out[at] = v;
            }
        }
    }
}

// The open cells of the shape: sea below the sea's surface, frozen at it
// where the column is cold, air above.
inline uint8_t openTerrainBlock(int y, double temperature) {
    if (y < kSeaLevel) return block::kStillWater;
    if (y == kSeaLevel) return temperature < 0.5 ? block::kIce : block::kStillWater;
    return block::kAir;
}

bool isDesert(double temperature, double humidity) {
    float t = static_cast<float>(saturatingCast<int32_t>(temperature * 63.0)) / 63.0f;
    float h = static_cast<float>(saturatingCast<int32_t>(humidity * 63.0)) / 63.0f;
    return h * t < 0.2f && t >= 0.95f;
}

struct ColumnLayers {
    uint8_t top, filler;
};

// Bedrock: a cell at y is bedrock when y <= nextInt(5), drawn for every cell
// from the top down; above y 4 the draw cannot decide anything.
constexpr int kBedrockDraws = 5;

// The highest y from `from` down to `low` whose cell is id; low - 1 if none.
inline int nextCellBelow(const uint8_t* cells, int from, int low, uint8_t id) {
    int y = from;
    while (y >= low && cells[y] != id) --y;
    return y;
}

// One column's top, filler and bedrock, from the top down. Between a
// column's surfaces only air (which ends the run) or stone (which starts
// one) matters, so the pass jumps to the next such cell. The bedrock draws
// above y 4 are owed and skipped in bulk before the next draw whose value is
// read: each y from the top down to 5 owes one.
void paintColumn(Chunk& chunk, GameRandom& random, int x, int z, ColumnLayers column, ColumnLayers band,
                 int32_t depth) {
    int32_t run = -1;
    uint8_t top = column.top, filler = column.filler;
    uint8_t* const cells = chunk.blocks.writableData() + blockIndex(x, 0, z);
    int settled = kWorldHeight; // the draws of every y from here up are taken
    auto settle = [&](int y) {
        if (settled <= kBedrockDraws) return;
        skipIntsBelow<5>(random, settled - std::max(y, kBedrockDraws));
        settled = std::max(y, kBedrockDraws);
    };
    auto paint = [&](int y) {
        uint8_t& cell = cells[y];
        if (cell == block::kAir) {
            run = -1;
        } else if (cell == block::kStone && run == -1) {
            if (y >= kShoreBandLow && y <= kShoreBandHigh) {
                top = band.top;
                filler = band.filler;
            }
            if (depth <= 0) {
                top = block::kAir;
                filler = block::kStone;
            }
            if (y <= kSeaLevel && top == block::kAir) top = block::kStillWater;
            run = depth;
            cell = y >= kSeaLevel ? top : filler;
        } else if (cell == block::kStone && run > 0) {
            cell = filler;
            --run;
            if (run == 0 && filler == block::kSand) {
                settle(y); // this cell's draw comes before the band's
                run = nextIntBelow<4>(random);
                filler = block::kSandstone;
            }
        }
    };
    int y = kWorldHeight - 1;
    while (y >= kBedrockDraws) {
        if (run == -1) y = nextCellBelow(cells, y, kBedrockDraws, block::kStone);
        if (run == 0) y = nextCellBelow(cells, y, kBedrockDraws, block::kAir);
        if (y < kBedrockDraws) break;
        paint(y);
        --y;
    }
    settle(kBedrockDraws);
    for (y = kBedrockDraws - 1; y >= 0; --y) {
        if (y <= nextIntBelow<5>(random)) {
            cells[y] = block::kBedrock;
            continue;
        }
        paint(y);
    }
}

} // namespace

void sampleSurfaceNoise(const TerrainGenerator& g, int32_t cx, int32_t cz, SurfaceNoise& n) {
    double x = chunkBase(cx, 16), z = chunkBase(cz, 16);
    // Sand and depth put world z on the grid's second axis; all three index x * 16 + z.
    const OctaveNoise& sand = g.sandGravelNoise;
    perlinOctaves3d(sand, n.sand, {.start{x, z, 0}, .size{16, 16, 1}, .scale{0.03125, 0.03125, 1}});
    perlinOctaves3d(sand, n.gravel, {.start{x, 109.0134, z}, .size{16, 1, 16}, .scale{0.03125, 1, 0.03125}});
    perlinOctaves3d(g.surfaceDepthNoise, n.depth, {.start{x, z, 0}, .size{16, 16, 1}, .scale{0.0625, 0.0625, 0.0625}});
}

void storeChunkClimate(const TerrainGenerator& generator, Chunk& chunk, ClimateGrid& climate) {
    computeClimate(climate, generator, blockBase(chunk.cx), blockBase(chunk.cz));
    for (int x = 0; x < 16; ++x) {
        for (int z = 0; z < 16; ++z) {
            size_t from = static_cast<size_t>(x * 16 + z);
            size_t to = static_cast<size_t>(columnIndex(x, z));
            chunk.temperature[to] = static_cast<float>(climate[from]);
            chunk.humidity[to] = static_cast<float>(climate[256 + from]);
        }
    }
}

void shapeOverworldTerrain(const TerrainGenerator& generator, Chunk& chunk, const ClimateGrid& climate) {
    DensityNoise noise;
    sampleDensityNoise(generator, chunk.cx, chunk.cz, noise);
    std::array<double, kFieldCells> density;
    computeDensity(noise, climate, density);
    for (int a = 0; a < 4; ++a) {
        for (int e = 0; e < 4; ++e) {
            for (int b = 0; b < 16; ++b) {
                fillDensityCell(chunk, density, a, e, b, block::kStone, [&](int x, int y, int z) {
                    return openTerrainBlock(y, climate[static_cast<size_t>(x * 16 + z)]);
                });
            }
        }
    }
    chunk.markModified();
}

void paintOverworldSurface(const TerrainGenerator& generator, Chunk& chunk, const ClimateGrid& climate) {
    GameRandom random(chunkRandomSeed(chunk.cx, chunk.cz));
    SurfaceNoise noise;
    sampleSurfaceNoise(generator, chunk.cx, chunk.cz, noise);
    for (int z = 0; z < 16; ++z) {
        for (int x = 0; x < 16; ++x) {
            size_t n = static_cast<size_t>(x * 16 + z);
            bool desert = isDesert(climate[n], climate[256 + n]);
            ColumnLayers column{desert ? block::kSand : block::kGrass, desert ? block::kSand : block::kDirt};
            bool sandBand = noise.sand[n] + random.nextDouble() * 0.2 > 0;
            bool gravelBand = noise.gravel[n] + random.nextDouble() * 0.2 > 3.0;
            int32_t depth = saturatingCast<int32_t>(noise.depth[n] / 3.0 + 3.0 + random.nextDouble() * 0.25);
            ColumnLayers band = column;
            if (gravelBand) band = {block::kAir, block::kGravel};
            if (sandBand) band = {block::kSand, block::kSand};
            paintColumn(chunk, random, x, z, column, band, depth);
        }
    }
    chunk.markModified();
}

void generateOverworldTerrain(const TerrainGenerator& generator, Chunk& chunk, StageWatch* watch) {
    ClimateGrid climate;
    {
        const StageScope noise(watch, GenerationStage::Noise);
        storeChunkClimate(generator, chunk, climate);
        shapeOverworldTerrain(generator, chunk, climate);
    }
    {
        const StageScope surface(watch, GenerationStage::Surface);
        paintOverworldSurface(generator, chunk, climate);
    }
    const StageScope caves(watch, GenerationStage::Caves);
    generateCaves(Dimension::Overworld, chunk, chunk.cx, chunk.cz, static_cast<int64_t>(generator.seed));
}

} // namespace quarrow
