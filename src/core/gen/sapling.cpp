#include "core/gen/sapling.h"

#include "core/gen/gen_blocks.h"
#include "core/gen/trees.h"

namespace quarrow {

using namespace gen;

namespace {

constexpr uint8_t kSaplingKindMask = 3; // the growth flag (bit 8) is dropped when a sapling is put back

bool growTree(World& world, BlockPos pos, uint8_t kind) {
    switch (kind) {
    case 1: return generateSpruceTree(world, world.random, pos);
    case 2: return generateTree(world, world.random, pos.x, pos.y, pos.z, 5, kWoodBirch);
    default:
        if (world.random.nextInt(10) == 0) return generateBigTree(world, world.random, pos.x, pos.y, pos.z);
        return generateTree(world, world.random, pos.x, pos.y, pos.z, 4, kWoodOak);
    }
}

// The centre columns of the 3 x 3 chunks around the tree, so that all nine
// are relit and re-meshed.
Result<void> announceGrownTree(World& world, BlockPos pos) {
    for (int a = -1; a <= 1; ++a) {
        for (int b = -1; b <= 1; ++b) {
            BlockPos centre{((pos.x + 16 * a) & ~15) | 8, pos.y, ((pos.z + 16 * b) & ~15) | 8};
            world.changedPositions.push_back(centre);
            if (world.renderHook.present()) {
                if (auto r = world.renderHook.blockChanged(centre); !r) return r;
            }
        }
    }
    return kOk;
}

} // namespace

Result<void> growSapling(World& world, BlockPos pos) {
    uint8_t kind = 0;
    bool inWorld = inHeightRange(pos.y);
    if (inWorld) {
        kind = readMetadata(world, pos) & kSaplingKindMask;
        writeBlock(world, pos, kAir);
    }
    if (!growTree(world, pos, kind)) {
        if (inWorld) writeBlockAndMetadata(world, pos, kSapling, kind);
        return kOk;
    }
    return announceGrownTree(world, pos);
}

} // namespace quarrow
