#include "server/server_dig.h"

#include "core/blocks/block_drops.h"
#include "core/blocks/block_update.h"
#include "core/blocks/tile_entity.h"
#include "core/registry/block_ids.h"
#include "core/world/world.h"

namespace quarrow {

namespace {

constexpr int32_t kPrimedTntFuse = 80;

} // namespace

Result<bool> breakDugBlock(World& world, PlayerEntity&, BlockPos pos, uint8_t id, uint8_t metadata) {
    if (auto r = setBlockAndMetadata(world, pos, block::kAir, 0); !r) return std::unexpected(r.error());
    const bool primed = id == block::kTnt && (metadata & 1) != 0;
    if (primed) {
        world.pendingTnt.push_back({pos, kPrimedTntFuse});
        if (world.soundHook.present()) world.soundHook.playSound("random.fuse", {pos.x + 0.5, pos.y + 0.5, pos.z + 0.5}, 1, 1);
    }
    removeSign(world.signTiles, pos);
    world.noteBlockTiles.erase(pos);
    if (primed) return false;
    const ItemStack drop = blockDrops(id, metadata, world.random);
    if (drop.present) world.pendingDrops.push_back({pos, drop});
    return false;
}

} // namespace quarrow
