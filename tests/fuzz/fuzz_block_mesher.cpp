// A column of arbitrary block ids, metadata and light (a world file or a
// server supplies them) is meshed and laid out without a fault: every quad
// lies within the column (shapes such as fire, torches and crops reach
// less than a block past their cell), its texture within the atlas, and the
// layout accounts for every index.
//
// Input: byte 0 the settings (bit 0 smooth lighting, 1 fancy, 2 anaglyph,
// 3 every face, 4 an override tile, 5-7 which neighbours are missing),
// byte 1 the sky darkening, then bytes repeated over the cells of the nine
// chunks: id, metadata and the two lights of each cell.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>

#include "client/render/chunk_meshes.h"
#include "core/world/chunk.h"
#include "core/world/world.h"

namespace {

using namespace quarrow;

void fillChunk(Chunk& chunk, std::span<const uint8_t> bytes, size_t salt) {
    for (int i = 0; i < kChunkBlocks; ++i) {
        const size_t at = (static_cast<size_t>(i) * 4 + salt) % bytes.size();
        chunk.setBlockId(i, bytes[at]);
        setNibble(chunk.metadata, i, bytes[(at + 1) % bytes.size()]);
        setNibble(chunk.skyLight, i, bytes[(at + 2) % bytes.size()]);
        setNibble(chunk.blockLight, i, bytes[(at + 3) % bytes.size()] >> 4);
    }
    chunk.temperature.fill(static_cast<float>(bytes[salt % bytes.size()]) / 100.0f - 0.5f);
    chunk.humidity.fill(static_cast<float>(bytes[(salt + 1) % bytes.size()]) / 60.0f);
}

bool within(float v, float lo, float hi) { return v >= lo && v <= hi; }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    const uint8_t flags = data[0];
    const std::span<const uint8_t> cells(data + 2, size - 2);
    World world;
    world.skyDarkening = data[1];
    for (int dx = -1; dx <= 1; ++dx) {
        for (int dz = -1; dz <= 1; ++dz) {
            const int n = (dx + 1) * 3 + (dz + 1);
            if (n != 4 && ((flags >> 5) & 7) == n % 8) continue; // one neighbour may be missing
            fillChunk(getOrCreateChunk(world, dx, dz), cells, static_cast<size_t>(n) * 977);
        }
    }
    ColorMaps maps;
    maps.grass.assign(ColorMaps::kBytes, data[1]);
    const MeshSettings settings{.ao = (flags & 1) != 0,
                                .fancyGraphics = (flags & 2) != 0,
                                .anaglyph3d = (flags & 4) != 0,
                                .overrideTile = data[1],
                                .overrideTileOn = (flags & 16) != 0,
                                .drawAllFaces = (flags & 8) != 0};
    auto light = std::make_unique<LightCache>();
    ColumnBuild build;
    const Chunk& chunk = *getChunk(world, 0, 0);
    meshChunkColumn(build, buildChunkCache(world, 0, 0), chunk, maps, settings, light.get());
    for (const MeshBuilder* b : {&build.opaque, &build.translucent}) {
        if (b->indices.size() != b->vertices.size() / 4 * 6 || b->vertices.size() % 4 != 0) std::abort();
        for (const Vertex& v : b->vertices) {
            if (!within(v.x, -1, 17) || !within(v.y, -1, 129) || !within(v.z, -1, 17) || !within(v.u, 0, 1) ||
                !within(v.v, 0, 1) || v.color[3] != 255) {
                std::abort();
            }
        }
    }
    if (build.opaqueSections.size() != build.opaque.vertices.size() / 4) std::abort();
    layOutColumn(build, chunk);
    uint32_t indices = 0;
    for (const auto& section : build.layout.ranges) {
        for (const MeshRange& r : section) indices += r.indexCount;
    }
    if (indices != build.opaque.indices.size()) std::abort();
    return 0;
}
