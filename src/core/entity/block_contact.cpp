#include "core/entity/block_contact.h"

#include <algorithm>

#include "core/blocks/block_update.h"
#include "core/blocks/redstone_components.h"
#include "core/random.h"
#include "core/records/entity_store.h"
#include "core/registry/block_ids.h"
#include "core/registry/block_table.h"
#include "core/saturate.h"
#include "core/world/collision.h"
#include "core/world/particles.h"
#include "core/world/world.h"

namespace quarrow {

namespace {

constexpr int32_t kTrampleOdds = 4;   // one recorded step in four tramples farmland
constexpr double kSpeckLift = 0.0625; // specks float this far outside the ore's faces
constexpr double kTouchInset = 0.001;

bool isRedstoneOre(uint8_t id) { return id == block::kRedstoneOre || id == block::kGlowingRedstoneOre; }

// Whether any block of the range is a pressure plate, read a column at a
// time: almost no box holds one, and then nothing needs the ordered walk.
bool anyPlateIn(World& world, int32_t x0, int32_t x1, int32_t y0, int32_t y1, int32_t z0, int32_t z1) {
    for (int32_t x = x0; x <= x1; ++x) {
        for (int32_t z = z0; z <= z1; ++z) {
            const uint8_t* column = blockColumnAt(world, x, z);
            if (column == nullptr) continue;
            if (columnHoldsEither(column, y0, y1, block::kStonePlate, block::kWoodPlate)) return true;
        }
    }
    return false;
}

} // namespace

Result<void> onEntityWalking(World& world, BlockPos p) {
    if (!inHeightRange(p.y)) return kOk;
    if (blockIdAt(world, p) == block::kFarmland && world.random.nextInt(kTrampleOdds) == 0) {
        if (auto r = setBlockAndMetadata(world, p, block::kDirt, 0); !r) return r;
    }
    if (!isRedstoneOre(blockIdAt(world, p))) return kOk;
    return lightRedstoneOre(world, p);
}

Result<void> touchBlocksInBox(World& world, const Box& box) {
    const int32_t x0 = floorToInt<int32_t>(box.minX + kTouchInset), x1 = floorToInt<int32_t>(box.maxX - kTouchInset);
    // Plates exist only inside the world; the clamp keeps a tall box from walking empty rows.
    const int32_t y0 = std::max(floorToInt<int32_t>(box.minY + kTouchInset), 0);
    const int32_t y1 = std::min(floorToInt<int32_t>(box.maxY - kTouchInset), kWorldHeight - 1);
    const int32_t z0 = floorToInt<int32_t>(box.minZ + kTouchInset), z1 = floorToInt<int32_t>(box.maxZ - kTouchInset);
    if (!anyPlateIn(world, x0, x1, y0, y1, z0, z1)) return kOk;
    for (int32_t x = x0; x <= x1; ++x) {
        for (int32_t y = y0; y <= y1; ++y) {
            for (int32_t z = z0; z <= z1; ++z) {
                const BlockPos p{x, y, z};
                const uint8_t id = blockIdAt(world, p);
                if (id != block::kStonePlate && id != block::kWoodPlate) continue;
                if (blockMetadataAt(world, p) == 1) continue; // already pressed; its own re-check releases it
                if (auto r = updatePressurePlate(world, p); !r) return r;
            }
        }
    }
    return kOk;
}

Result<void> lightRedstoneOre(World& world, BlockPos p) {
    redstoneOreParticles(world, p);
    if (blockIdAt(world, p) != block::kRedstoneOre) return kOk;
    if (auto r = setBlockAndMetadata(world, p, block::kGlowingRedstoneOre, 0); !r) return r;
    // Setting the glowing ore queues nothing by itself; without this tick it would glow for good.
    return scheduleBlockTick(world, p, block::kGlowingRedstoneOre, blockInfo(block::kGlowingRedstoneOre).tickRate);
}

void redstoneOreParticles(World& world, BlockPos p) {
    // Faces in the order above, below, z+1, z-1, x+1, x-1.
    constexpr int kFaces[6] = {1, 0, 3, 2, 5, 4};
    for (int face : kFaces) {
        const float fx = world.random.nextFloat(), fy = world.random.nextFloat(), fz = world.random.nextFloat();
        Vec3 at{p.x + double{fx}, p.y + double{fy}, p.z + double{fz}};
        if (!isOpaqueCube(blockIdAt(world, faceNeighbor(p, face)))) {
            switch (face) {
            case 0: at.y = p.y - kSpeckLift; break;
            case 1: at.y = p.y + 1 + kSpeckLift; break;
            case 2: at.z = p.z - kSpeckLift; break;
            case 3: at.z = p.z + 1 + kSpeckLift; break;
            case 4: at.x = p.x - kSpeckLift; break;
            default: at.x = p.x + 1 + kSpeckLift; break;
            }
        }
        const bool outside =
            at.x < p.x || at.x > p.x + 1 || at.y < p.y || at.y > p.y + 1 || at.z < p.z || at.z > p.z + 1;
        if (outside) appendParticle(world.entities, initDustParticle(at, 0, 0, 0, world.random));
    }
}

} // namespace quarrow
