/*
 * Sets a single liquid block into a pocket of stone. The position passes cheap height and chunk
 * checks before its neighbours are read, and a spot that does not fit returns kOk with nothing
 * changed, so an error can come only from setting the block.
 */
#include "core/gen/springs.h"

#include "core/blocks/block_update.h"
#include "core/gen/gen_blocks.h"

namespace quarrow {

using namespace gen;

namespace {

// Instant updates for as long as it lives, then as they were.
struct InstantUpdatesScope {
    World& world;
    bool before;
    explicit InstantUpdatesScope(World& w) : world(w), before(w.instantUpdates) { world.instantUpdates = true; }
    // Puts back the earlier value, not false, so nested scopes work and an error return restores
    // it too.
    ~InstantUpdatesScope() { world.instantUpdates = before; }
    InstantUpdatesScope(const InstantUpdatesScope&) = delete;
    InstantUpdatesScope& operator=(const InstantUpdatesScope&) = delete;
};

} // namespace

Result<void> placeWithInstantUpdates(World& world, BlockPos pos, uint8_t id) {
    InstantUpdatesScope instant(world);
    return setBlockAndMetadata(world, pos, id, 0);
}

Result<void> placeSpring(World& world, BlockPos pos, uint8_t id) {
    if (pos.y + 1 > kWorldHeight - 1 || pos.y < 1) return kOk;
    if (!isChunkHeld(world, pos.x, pos.z)) return kOk;
    if (readBlock(world, pos.offset(0, 1, 0)) != kStone || readBlock(world, pos.offset(0, -1, 0)) != kStone) {
        return kOk;
    }
    uint8_t here = readBlock(world, pos);
    if (here != kAir && here != kStone) return kOk;

    int stone = 0;
    int open = 0;
    for (BlockPos side : {pos.offset(-1, 0, 0), pos.offset(1, 0, 0), pos.offset(0, 0, -1), pos.offset(0, 0, 1)}) {
        uint8_t b = readBlock(world, side);
        if (b == kAir) ++open;
        if (b == kStone) ++stone;
    }
    // The one side that is not stone must be air: three stone and one dirt gives open 0 and is
    // refused.
    if (stone != 3 || open != 1) return kOk;
    return placeWithInstantUpdates(world, pos, id);
}

} // namespace quarrow
