/*
 * Throws one block id at 64 scattered points and writes it where the cell and the caller's test
 * allow; the two tests judge a spot by its light and the block below it.
 */
#include "core/gen/plants.h"

#include "core/gen/gen_blocks.h"
#include "core/gen/gen_random.h"

namespace quarrow {

using namespace gen;

void scatterPlants(World& world, GameRandom& random, BlockPos pos, uint8_t id, PlantTest test) {
    for (int n = 0; n < 64; ++n) {
        // Drawn before any check, so a rejected try uses up the random just as a planted one does.
        BlockPos target = scatterAround(random, pos);
        if (target.y < 1 || target.y > kWorldHeight - 1) continue;
        if (isChunkHeld(world, target.x, target.z) && readBlock(world, target) != kAir) continue;
        if (test(world, target)) writeBlock(world, target, id);
    }
}

bool canPlaceFlower(World& world, BlockPos pos) {
    if (pos.y <= kWorldHeight - 2 && skyLightEstimate(world, pos.x, pos.y, pos.z) < 8) return false;
    uint8_t below = readBlock(world, pos.offset(0, -1, 0));
    return below == kGrass || below == kDirt;
}

bool canPlaceMushroom(World& world, BlockPos pos) {
    if (pos.y > kWorldHeight - 2) return false;
    if (skyLightEstimate(world, pos.x, pos.y, pos.z) >= 13) return false;
    return isFloorBlock(readBlock(world, pos.offset(0, -1, 0)));
}

} // namespace quarrow
