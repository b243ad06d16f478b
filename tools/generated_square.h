// A square of generated, populated and lit chunks around a chunk, made in
// the calling process through the chunk provider, for the programs that
// need a real world without a world folder (the client's window tests and
// figures). With threads, a terrain pool generates ahead; the world comes
// out the same either way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "core/error.h"
#include "core/gen/terrain_generator.h"
#include "core/gen/terrain_pool.h"
#include "core/stream/chunk_provider.h"
#include "core/world/world.h"

namespace quarrow {

// The world takes a generator of the dimension for the seed when it has
// none; the (2 radius + 1)^2 chunks around (cx, cz) are then complete.
inline Result<void> provideGeneratedSquare(World& world, Dimension dimension, uint64_t seed, int32_t cx, int32_t cz,
                                           int32_t radius, size_t threads = 0) {
    world.dimension = dimension;
    world.brightness = brightnessTable(dimension);
    if (!world.generator) world.generator = makeTerrainGenerator(initTerrainGenerator(dimension, seed));
    TerrainGenerator& g = *world.generator;
    std::vector<std::pair<int32_t, int32_t>> square;
    for (int32_t x = cx - radius; x <= cx + radius; ++x) {
        for (int32_t z = cz - radius; z <= cz + radius; ++z) square.emplace_back(x, z);
    }
    std::unique_ptr<TerrainPool> pool = threads > 0 ? std::make_unique<TerrainPool>(g, threads) : nullptr;
    const auto ahead = pool ? chunksMadePresent(square) : std::vector<std::pair<int32_t, int32_t>>{};
    size_t asked = 0;
    for (auto [x, z] : square) {
        while (asked < ahead.size() && pool->request(ahead[asked].first, ahead[asked].second)) ++asked;
        TRY(provideChunkFully(world, g, x, z, nullptr, pool.get()));
    }
    return kOk;
}

} // namespace quarrow
