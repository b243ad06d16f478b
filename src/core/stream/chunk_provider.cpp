#include "core/stream/chunk_provider.h"

#include <array>

#include "core/gen/nether.h"
#include "core/gen/overworld_population.h"
#include "core/gen/overworld_terrain.h"
#include "core/gen/terrain_generator.h"
#include "core/stream/chunk_storage.h"
#include "core/world/light.h"
#include "core/world/world.h"

namespace quarrow {
namespace {

// Neighbour coordinates wrap rather than overflow at the edge of the int range.
constexpr int32_t offsetCoord(int32_t c, int32_t d) {
    return static_cast<int32_t>(static_cast<uint32_t>(c) + static_cast<uint32_t>(d));
}

// Loads the stored chunk when the world folder has a readable one. False
// means generate it (never stored, or damaged); an I/O error or lack of
// memory is an error, so a good record is never overwritten by a new chunk.
Result<bool> loadStoredChunkIfAny(World& world, TerrainGenerator& generator, int32_t tx, int32_t tz) {
    return loadChunk(world, &generator, tx, tz);
}

void generateTerrain(TerrainGenerator& generator, Chunk& chunk) {
    if (generator.nether()) {
        generateNetherTerrain(generator, chunk);
        return;
    }
    generateOverworldTerrain(generator, chunk);
}

Result<void> generateChunk(World& world, TerrainGenerator& generator, int32_t tx, int32_t tz) {
    Chunk& chunk = getOrCreateChunk(world, tx, tz);
    generateTerrain(generator, chunk);
    recomputeHeightMap(chunk);
    setInitialSkyLight(chunk);
    return kOk;
}

Result<void> makePresent(World& world, TerrainGenerator& generator, int32_t tx, int32_t tz) {
    if (world.fileBacked) {
        auto loaded = loadStoredChunkIfAny(world, generator, tx, tz);
        if (!loaded) return std::unexpected(loaded.error());
        if (*loaded) return kOk;
    }
    return generateChunk(world, generator, tx, tz);
}

// Decorates the centre once its eight neighbours are present: the overworld
// from a copy of the generator, the nether from its running random.
Result<void> populateCentre(World& world, TerrainGenerator& generator, int32_t cx, int32_t cz) {
    if (generator.nether()) return populateNether(generator, world, cx, cz);
    const TerrainGenerator copy = generator;
    return populateChunk(copy, world, cx, cz);
}

} // namespace

Result<ProvideStatus> provideChunk(World& world, TerrainGenerator& generator, int32_t cx, int32_t cz) {
    ChunkKey key = chunkKey(cx, cz);
    if (world.populatedChunks.contains(key)) return ProvideStatus::AlreadyComplete;
    for (int32_t i = -1; i <= 1; ++i) {
        for (int32_t j = -1; j <= 1; ++j) {
            int32_t tx = offsetCoord(cx, i), tz = offsetCoord(cz, j);
            if (getChunk(world, tx, tz) != nullptr) continue;
            auto made = makePresent(world, generator, tx, tz);
            if (!made) return std::unexpected(made.error());
            return ProvideStatus::MadePresent;
        }
    }
    auto populated = populateCentre(world, generator, cx, cz);
    if (!populated) return std::unexpected(populated.error());
    world.populatedChunks.insert(key);
    auto lit = relightChunk(world, cx, cz);
    if (!lit) return std::unexpected(Error::OutOfMemory);
    return ProvideStatus::Completed;
}

Result<void> provideChunkFully(World& world, TerrainGenerator& generator, int32_t cx, int32_t cz) {
    constexpr int kMaxCalls = 10; // nine made present, then the completing call
    for (int i = 0; i < kMaxCalls; ++i) {
        auto status = provideChunk(world, generator, cx, cz);
        if (!status) return std::unexpected(status.error());
        if (*status != ProvideStatus::MadePresent) return kOk;
    }
    return kOk;
}

bool isAreaPopulated(const World& world, int32_t cx, int32_t cz) {
    for (int32_t i = -1; i <= 1; ++i) {
        for (int32_t j = -1; j <= 1; ++j) {
            if (!world.populatedChunks.contains(chunkKey(offsetCoord(cx, i), offsetCoord(cz, j)))) return false;
        }
    }
    return true;
}

void setInitialSkyLight(Chunk& chunk) {
    // Looked up once: the column walk reads it for every cell above the ground.
    static const std::array<uint8_t, 256> opacity = [] {
        std::array<uint8_t, 256> t{};
        for (int id = 0; id < 256; ++id) t[static_cast<size_t>(id)] = blockLightOpacity(static_cast<uint8_t>(id));
        return t;
    }();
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

} // namespace quarrow
