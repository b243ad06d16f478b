// The stages that make a chunk ready for play, in the order they run. A new
// chunk runs Noise, Surface and Caves (its dimension's terrain) and then
// Light (height map and first sky light); a chunk whose eight neighbours are
// all present runs Population and then Relight. The chunk provider runs them
// through generateNewChunk and completeChunk; the worldgen tool times them
// with a StageWatch instead of repeating the sequence.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/error.h"

namespace quarrow {

struct Chunk;
struct TerrainGenerator;
struct World;

enum class GenerationStage : uint8_t { Noise, Surface, Caves, Light, Population, Relight };
inline constexpr size_t kGenerationStageCount = 6;

// Told as each stage begins and ends; stages never nest.
class StageWatch {
public:
    virtual void stageBegins(GenerationStage stage) = 0;
    virtual void stageEnds(GenerationStage stage) = 0;

protected:
    ~StageWatch() = default;
};

// One stage for the watch, when there is one, from construction to destruction.
struct StageScope {
    StageWatch* watch;
    GenerationStage stage;
    StageScope(StageWatch* w, GenerationStage s) : watch(w), stage(s) {
        if (watch != nullptr) watch->stageBegins(stage);
    }
    ~StageScope() {
        if (watch != nullptr) watch->stageEnds(stage);
    }
    StageScope(const StageScope&) = delete;
    StageScope& operator=(const StageScope&) = delete;
};

// Terrain of the generator's dimension, height map and first sky light for
// an empty chunk.
void generateNewChunk(TerrainGenerator& generator, Chunk& chunk, StageWatch* watch = nullptr);

// Population and relight of chunk (cx, cz): the overworld decorates from the
// generator as it is, the nether from its running random. A failed
// population skips the relight.
Result<void> completeChunk(TerrainGenerator& generator, World& world, int32_t cx, int32_t cz,
                           StageWatch* watch = nullptr);

} // namespace quarrow
