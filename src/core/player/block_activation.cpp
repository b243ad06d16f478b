/*
 * Two switches on the block id decide who answers a click. The client's switch takes the blocks
 * that need a screen or the full PlayerActions and hands every other block to the shared switch,
 * which needs only the world and the player. A screen is opened by noting it in ContainerSession,
 * for containers after their record has been looked up. Blocks that change the world finish by
 * draining the queued effects, and a failed change returns before that. Handled::No is the one
 * answer that lets the held item act.
 */
#include "core/player/block_activation.h"

#include <algorithm>

#include "core/blocks/block_update.h"
#include "core/blocks/container_click.h"
#include "core/blocks/doors.h"
#include "core/blocks/mechanisms.h"
#include "core/blocks/note_block.h"
#include "core/blocks/redstone_components.h"
#include "core/blocks/tile_entity.h"
#include "core/entity/block_contact.h"
#include "core/entity/item_drops.h"
#include "core/entity/world_effects.h"
#include "core/player/beds.h"
#include "core/records/player_entity.h"
#include "core/registry/block_ids.h"
#include "core/registry/block_table.h"
#include "core/world/world.h"

namespace quarrow {

namespace {

using namespace block;

constexpr int32_t kCakeSlices = 6; // metadata counts the slices eaten
constexpr int32_t kCakeHealing = 3;
constexpr int32_t kEatingResistance = 10; // ticks; eating must not show the player as hurt

UseResult handledAfter(Result<void> r) {
    if (!r) return std::unexpected(r.error());
    return Handled::Yes;
}

// A block action, then the side effects it queued.
UseResult handledWithEffects(World& world, Result<void> action) {
    if (!action) return std::unexpected(action.error());
    return handledAfter(drainWorldEffects(world));
}

bool normalCubeAbove(World& world, BlockPos p) { return isNormalCube(blockIdAt(world, above(p))); }

} // namespace

bool isChestBlocked(World& world, BlockPos p) {
    if (normalCubeAbove(world, p)) return true;
    if (!inHeightRange(p.y)) return false;
    // Only neighbours that are chests count: a cube above a plain block beside the chest does not
    // block the lid.
    for (BlockPos q : {p.offset(-1, 0, 0), p.offset(1, 0, 0), p.offset(0, 0, -1), p.offset(0, 0, 1)}) {
        if (blockIdAt(world, q) == kChest && normalCubeAbove(world, q)) return true;
    }
    return false;
}

void openChest(World& world, ContainerSession& screens, BlockPos p) {
    if (isChestBlocked(world, p)) return;
    const ChestPair pair = findChestPartner(world, p);
    chestAt(world, pair.first);
    if (pair.second) chestAt(world, *pair.second);
    // The clicked half is remembered, not the first of the pair.
    screens.openChest = p;
}

void openDispenser(World& world, ContainerSession& screens, BlockPos p) {
    dispenserAt(world, p);
    screens.openDispenser = p;
}

void openFurnace(World& world, ContainerSession& screens, BlockPos p) {
    furnaceAt(world, p);
    screens.openFurnace = p;
}

UseResult ejectRecord(World& world, BlockPos p) {
    // Metadata 0 means no record, so the click goes on to the held item. Other metadata without a
    // stored record still takes the click but changes nothing.
    if (blockMetadataAt(world, p) == 0) return Handled::No;
    auto it = world.jukeboxTiles.find(p);
    if (it == world.jukeboxTiles.end() || !it->second.present) return Handled::Yes;
    // The id is copied out first, because resetting the tile wipes it.
    const uint16_t record = it->second.recordId;
    it->second = JukeboxTile{};
    if (auto r = setBlockMetadata(world, p, 0); !r) return std::unexpected(r.error());
    worldEvent(world, kEventRecord, p, 0);
    if (auto r = ejectRecordItem(world.entities, p, ItemStack::of(record, 1), world.random); !r) {
        return std::unexpected(r.error());
    }
    return handledAfter(drainWorldEffects(world));
}

Result<void> eatCake(World& world, PlayerEntity& player, BlockPos p) {
    if (player.health >= kPlayerMaxHealth) return kOk;
    // A player at 0 health is not healed, yet the slice is still used up.
    if (player.health > 0) {
        // The cap matters near the top: a player one point short of full gains one, not three.
        player.health = std::min(player.health + kCakeHealing, kPlayerMaxHealth);
        player.hurtResistance = kEatingResistance;
    }
    const uint8_t eaten = blockMetadataAt(world, p);
    // Metadata 4 becomes 5 on the fifth slice. At 5 the next bite is the sixth, and the block
    // turns to air.
    Result<void> r = eaten >= kCakeSlices - 1 ? setBlockAndMetadata(world, p, kAir, 0)
                                              : setBlockMetadata(world, p, static_cast<uint8_t>(eaten + 1));
    if (!r) return r;
    return drainWorldEffects(world);
}

Result<void> touchRedstoneOre(World& world, BlockPos p) {
    if (auto r = lightRedstoneOre(world, p); !r) return r;
    return drainWorldEffects(world);
}

UseResult activateSharedBlock(World& world, PlayerEntity& player, BlockPos p) {
    switch (blockIdAt(world, p)) {
    case kNoteBlock: tuneNoteBlock(world, p); return handledAfter(drainWorldEffects(world));
    case kWoodDoor: return handledWithEffects(world, toggleDoor(world, p));
    case kLever:
    case kButton:
    case kRepeaterOff:
    case kRepeaterOn: {
        // Only a failure of the activation matters here; its value is not used.
        auto activated = activateBlock(world, p);
        if (!activated) return std::unexpected(activated.error());
        return handledAfter(drainWorldEffects(world));
    }
    case kIronDoor: return Handled::Yes; // only redstone opens it
    case kRedstoneOre:
    case kGlowingRedstoneOre: {
        if (auto r = touchRedstoneOre(world, p); !r) return std::unexpected(r.error());
        return Handled::No; // the held item is used as well
    }
    case kJukebox: return ejectRecord(world, p);
    case kCake: return handledAfter(eatCake(world, player, p));
    case kTrapdoor: return handledWithEffects(world, toggleTrapdoor(world, p));
    default: return Handled::No;
    }
}

UseResult activateClickedBlock(PlayerActions& a, BlockPos p) {
    World& world = a.world;
    ContainerSession& screens = a.client.containers;
    switch (blockIdAt(world, p)) {
    case kDispenser: openDispenser(world, screens, p); return Handled::Yes;
    case kBed: return useBed(a, p);
    case kChest: openChest(world, screens, p); return Handled::Yes; // a blocked lid still takes the click
    // The workbench has no position to remember, so a flag is enough.
    case kWorkbench: screens.craftingTableOpen = true; return Handled::Yes;
    case kFurnace:
    case kBurningFurnace: openFurnace(world, screens, p); return Handled::Yes;
    default: return activateSharedBlock(world, a.player, p);
    }
}

} // namespace quarrow
