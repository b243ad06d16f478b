/*
 * Picks the terrain or population routine by the generator's dimension and follows it with the
 * light work on the resulting blocks. StageScope lifetimes, not explicit calls, tell the watch
 * where one stage ends and the next begins.
 */
#include "core/gen/generation_stages.h"

#include "core/gen/nether.h"
#include "core/gen/overworld_population.h"
#include "core/gen/overworld_terrain.h"
#include "core/gen/terrain_generator.h"
#include "core/world/light.h"

namespace quarrow {

void generateNewChunk(TerrainGenerator& generator, Chunk& chunk, StageWatch* watch) {
    switch (generator.dimension) {
    case Dimension::Overworld: generateOverworldTerrain(generator, chunk, watch); break;
    case Dimension::Nether: generateNetherTerrain(generator, chunk, watch); break;
    }
    const StageScope light(watch, GenerationStage::Light);
    recomputeHeightMap(chunk);
    setInitialSkyLight(chunk);
}

Result<void> completeChunk(TerrainGenerator& generator, World& world, int32_t cx, int32_t cz, StageWatch* watch) {
    {
        // The inner block ends Population before Relight begins. An early return also runs this
        // scope's destructor, so a failed population still reports its end.
        const StageScope population(watch, GenerationStage::Population);
        Result<void> populated = kOk;
        switch (generator.dimension) {
        case Dimension::Overworld: populated = populateChunk(generator, world, cx, cz); break;
        case Dimension::Nether: populated = populateNether(generator, world, cx, cz); break;
        }
        if (!populated) return populated;
    }
    const StageScope relight(watch, GenerationStage::Relight);
    relightChunk(world, cx, cz);
    return kOk;
}

} // namespace quarrow
