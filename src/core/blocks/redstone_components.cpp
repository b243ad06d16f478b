// Torches, repeaters, buttons, levers, plates, detector rails, glowing ore
// and dispensers: their timed ticks, activation and notification.
#include "core/blocks/redstone_components.h"

#include <algorithm>
#include <string_view>

#include "core/blocks/block_update.h"
#include "core/blocks/redstone.h"
#include "core/registry/block_ids.h"
#include "core/registry/block_table.h"
#include "core/registry/item_ids.h"
#include "core/world/world.h"

namespace quarrow {

namespace {

// Carries out the state changes of the switching blocks. Scheduled ticks enter through
// runTimedBlockTick and player use through activateBlock; each handler reads the metadata, asks
// the power queries or the entity hook where it needs them, writes the new state and then
// notifies, so that neighbours read the new value. Pressed plates, buttons and occupied detector
// rails schedule their own next tick, which later releases or rechecks them. Torches share one
// burn-out list in the world, and dispensers queue their shots there.
Vec3 centreOf(BlockPos p) { return {p.x + 0.5, p.y + 0.5, p.z + 0.5}; }

// The box that plates and detector rails test for entities.
Box contactBox(BlockPos p) {
    // The box is inset an eighth of a block on each side and is a quarter high: at x = 10 it spans
    // 10.125 to 10.875.
    return {p.x + 0.125, static_cast<double>(p.y), p.z + 0.125, p.x + 0.875, p.y + 0.25, p.z + 0.875};
}

bool anyEntityOn(World& world, BlockPos p, bool playersAndMobsOnly) {
    // Without a hook the answer is false, so a powered detector rail switches off at its next
    // tick.
    return world.entityQueryHook.present() && world.entityQueryHook.anyEntityInBox(contactBox(p), playersAndMobsOnly);
}

// Whether the block a torch is fixed to is powered.
bool torchSupportPowered(World& world, BlockPos p, uint8_t attachment) {
    int d = 0;
    switch (attachment) {
    // Here d points from the torch to its support, the reverse of supportDirection in
    // redstone.cpp: code 1 gives 4 here and 5 there.
    case 1: d = 4; break;
    case 2: d = 5; break;
    case 3: d = 2; break;
    case 4: d = 3; break;
    case 5: d = 0; break;
    default: return false;
    }
    const BlockPos support = faceNeighbor(p, d);
    // Same rule as in isBlockPowered, applied to the support alone; power reaching the torch from
    // other sides does not count.
    return isNormalCube(blockIdAt(world, support)) ? isStronglyPowered(world, support)
                                                   : isProvidingPower(world, support, d);
}

int burnoutsAt(const World& world, BlockPos p) {
    return static_cast<int>(std::count_if(world.torchBurnouts.begin(), world.torchBurnouts.end(),
                                          [&](const TorchBurnout& b) { return b.pos == p; }));
}

void pruneBurnouts(World& world) {
    auto& list = world.torchBurnouts;
    // Relies on the list being in time order, which holds because tickTorch appends with the
    // current time. An entry exactly 100 ticks old is kept, one of 101 is dropped.
    auto firstKept = std::find_if(list.begin(), list.end(),
                                  [&](const TorchBurnout& b) { return world.time - b.time <= kTorchBurnoutWindow; });
    list.erase(list.begin(), firstKept);
}

Result<void> tickTorch(World& world, BlockPos p, uint8_t id) {
    const uint8_t m = blockMetadataAt(world, p);
    const bool powered = torchSupportPowered(world, p, m);
    // Must come before either count below, or expired switch-offs would still hold the torch dark.
    pruneBurnouts(world);
    const bool lit = id == block::kRedstoneTorchOn;
    if (lit && powered) {
        if (auto r = setBlockAndMetadata(world, p, block::kRedstoneTorchOff, m); !r) return r;
        world.torchBurnouts.push_back({world.time, p});
        if (burnoutsAt(world, p) >= kTorchBurnoutSwitchOffs) {
            // Two separate statements fix the order of the draws; inside one expression C++ would
            // leave it open.
            const float f1 = world.random.nextFloat();
            const float f2 = world.random.nextFloat();
            playSound(world, "random.fizz", centreOf(p), 0.5f, 2.6f + (f1 - f2) * 0.8f);
            world.torchFizzPositions.push_back(p);
        }
        return kOk;
    }
    // A burnt-out torch stays dark here even without power, and no retry is scheduled, so it needs
    // another tick once its old entries have expired.
    if (!lit && !powered && burnoutsAt(world, p) < kTorchBurnoutSwitchOffs) {
        return setBlockAndMetadata(world, p, block::kRedstoneTorchOn, m);
    }
    return kOk;
}

Result<void> tickRepeater(World& world, BlockPos p, uint8_t id) {
    const uint8_t m = blockMetadataAt(world, p);
    const bool lit = id == block::kRepeaterOn;
    const bool powered = isRepeaterInputPowered(world, p, m);
    if (lit && !powered) return setBlockAndMetadata(world, p, block::kRepeaterOff, m);
    if (!lit) {
        if (auto r = setBlockAndMetadata(world, p, block::kRepeaterOn, m); !r) return r;
        // A pulse shorter than the delay still comes out at full length.
        if (!powered) return scheduleBlockTick(world, p, block::kRepeaterOn, repeaterDelay(m));
    }
    return kOk;
}

Result<void> releaseButton(World& world, BlockPos p) {
    const uint8_t m = blockMetadataAt(world, p);
    if ((m & 8) == 0) return kOk;
    if (chunkAt(world, p) != nullptr) {
        // The quiet write tells nobody, so the change is announced explicitly on the next line.
        writeMetadataQuiet(world, p, m & 7);
        if (auto r = notifyBlockChanged(world, p); !r) return r;
    }
    if (auto r = notifyAttachedBlock(world, p, block::kButton, m & 7); !r) return r;
    playSound(world, "random.click", centreOf(p), 0.3f, 0.5f);
    return kOk;
}

bool firesProjectile(const ItemStack& stack) {
    return stack.isItem && (stack.id == item::kArrow || stack.id == item::kSnowball || stack.id == item::kEgg);
}

void dispense(World& world, BlockPos p) {
    // Power is tested again when the tick runs, so a pulse that has ended by then fires nothing.
    // Power at the position above counts as well.
    if (!isBlockPowered(world, p) && !isBlockPowered(world, above(p))) return;
    int32_t dx = -1, dz = 0;
    switch (blockMetadataAt(world, p)) {
    case 2:
        dx = 0;
        dz = -1;
        break;
    case 3:
        dx = 0;
        dz = 1;
        break;
    case 4:
        dx = -1;
        dz = 0;
        break;
    case 5:
        dx = 1;
        dz = 0;
        break;
    default: break;
    }
    auto it = world.dispenserTiles.find(p);
    if (it == world.dispenserTiles.end()) return;
    auto& slots = it->second.slots;

    // Uniform choice among the non-empty slots, one draw per non-empty slot.
    int chosen = -1;
    int32_t r = 1;
    for (int i = 0; i < static_cast<int>(slots.size()); ++i) {
        if (!slots[i].present) continue;
        // The n-th filled slot replaces the choice with chance 1/n. With three filled slots the
        // first survives with 1/2 x 2/3 = 1/3, the same as the others.
        if (world.random.nextInt(r) == 0) chosen = i;
        ++r;
    }
    if (chosen < 0) {
        worldEvent(world, kEventDispenserEmpty, p, 0);
        return;
    }
    ItemStack& slot = slots[chosen];
    // Copied before the slot changes, since slot is a reference and may be emptied below.
    ItemStack shot = slot;
    shot.count = 1;
    if (slot.count > 1) {
        --slot.count;
    } else {
        // The whole stack is reset because the choice above looks at present, not at count.
        slot = kEmptyStack;
    }
    worldEvent(world, firesProjectile(shot) ? kEventBowFired : kEventDispenserFired, p, 0);
    world.pendingDispenserShots.push_back({p, dx, dz, shot});
}

} // namespace

void writeMetadataQuiet(World& world, BlockPos p, uint8_t metadata) {
    Chunk* chunk = chunkAt(world, p);
    if (chunk == nullptr) return;
    setNibble(chunk->metadata, blockIndexOf(p), metadata & 15);
    chunk->markModified();
}

Result<void> notifyAttachedBlock(World& world, BlockPos p, uint8_t id, uint8_t metadata) {
    if (auto r = notifyNeighbors(world, p, id); !r) return r;
    // The support is the second centre because strong power passes through it to blocks that do
    // not touch p. Codes other than 1 to 4, such as a floor lever's 5 or 6, mean the block below.
    BlockPos attached = below(p);
    switch (metadata & 7) {
    case 1: attached = p.offset(-1, 0, 0); break;
    case 2: attached = p.offset(1, 0, 0); break;
    case 3: attached = p.offset(0, 0, -1); break;
    case 4: attached = p.offset(0, 0, 1); break;
    default: break;
    }
    return notifyNeighbors(world, attached, id);
}

Result<void> updatePressurePlate(World& world, BlockPos p) {
    const uint8_t id = blockIdAt(world, p);
    if (id != block::kStonePlate && id != block::kWoodPlate) return kOk;
    const bool wasPressed = blockMetadataAt(world, p) == 1;
    bool pressed = false;
    if (world.entityQueryHook.present()) {
        // Stone plates react to players and mobs only, wooden ones to any entity.
        pressed = anyEntityOn(world, p, id == block::kStonePlate);
        if (pressed == wasPressed) {
            // An unchanged plate sends no notifications; while pressed it only renews its recheck.
            return pressed ? scheduleBlockTick(world, p, id, kPressedTicks) : kOk;
        }
    } else if (!wasPressed) {
        return kOk;
    }
    if (auto r = setBlockMetadata(world, p, pressed ? 1 : 0); !r) return r;
    if (auto r = notifyNeighbors(world, p, id); !r) return r;
    if (auto r = notifyNeighbors(world, below(p), id); !r) return r;
    playSound(world, "random.click", {p.x + 0.5, p.y + 0.1, p.z + 0.5}, 0.3f, pressed ? 0.6f : 0.5f);
    return pressed ? scheduleBlockTick(world, p, id, kPressedTicks) : kOk;
}

Result<void> updateDetectorRail(World& world, BlockPos p, bool occupied) {
    const uint8_t m = blockMetadataAt(world, p);
    const bool powered = (m & 8) != 0;
    if (occupied == powered) {
        return occupied ? scheduleBlockTick(world, p, block::kDetectorRail, kPressedTicks) : kOk;
    }
    // Only bit 8 changes; the low three bits are kept, so 2 becomes 10 and goes back to 2.
    if (auto r = setBlockMetadata(world, p, occupied ? (m | 8) : (m & 7)); !r) return r;
    if (auto r = notifyNeighbors(world, p, block::kDetectorRail); !r) return r;
    if (auto r = notifyNeighbors(world, below(p), block::kDetectorRail); !r) return r;
    return occupied ? scheduleBlockTick(world, p, block::kDetectorRail, kPressedTicks) : kOk;
}

Result<Activation> activateBlock(World& world, BlockPos p) {
    if (!inHeightRange(p.y)) return Activation{false};
    const uint8_t id = blockIdAt(world, p);
    const uint8_t m = blockMetadataAt(world, p);
    Result<void> r = kOk;
    switch (id) {
    case block::kRepeaterOff:
    case block::kRepeaterOn:
        // The delay sits in bits 2 and 3 and wraps: 13 (facing 1, delay 8) becomes 17 & 15 = 1
        // (facing 1, delay 2).
        r = setBlockMetadata(world, p, static_cast<uint8_t>((m + 4) & 15)); // next delay, same facing
        break;
    case block::kButton:
        // A pressed button still counts as handled, but its release is not postponed.
        if (m & 8) break;
        r = setBlockMetadata(world, p, m | 8);
        if (!r) break;
        playSound(world, "random.click", centreOf(p), 0.3f, 0.6f);
        r = notifyAttachedBlock(world, p, block::kButton, m);
        if (!r) break;
        r = scheduleBlockTick(world, p, block::kButton, kPressedTicks);
        break;
    case block::kLever: {
        const bool turningOn = (m & 8) == 0;
        r = setBlockMetadata(world, p, m ^ 8);
        if (!r) break;
        playSound(world, "random.click", centreOf(p), 0.3f, turningOn ? 0.6f : 0.5f);
        r = notifyAttachedBlock(world, p, block::kLever, m & 7);
        break;
    }
    default: return Activation{false};
    }
    if (!r) return std::unexpected(r.error());
    return Activation{true};
}

Result<void> runTimedBlockTick(World& world, BlockPos p, uint8_t id) {
    // The id is taken on trust from the caller: tickTorch and tickRepeater use it to tell lit from
    // unlit and do not read the block again.
    switch (id) {
    case block::kDispenser: dispense(world, p); return kOk;
    case block::kDetectorRail:
        // An unpowered rail ignores the tick, so ticks only keep a rail on or switch it off;
        // switching on takes a call to updateDetectorRail.
        if ((blockMetadataAt(world, p) & 8) == 0) return kOk;
        return updateDetectorRail(world, p, anyEntityOn(world, p, false));
    case block::kStonePlate:
    case block::kWoodPlate: return blockMetadataAt(world, p) != 0 ? updatePressurePlate(world, p) : kOk;
    case block::kGlowingRedstoneOre: return setBlockAndMetadata(world, p, block::kRedstoneOre, 0);
    case block::kRedstoneTorchOff:
    case block::kRedstoneTorchOn: return tickTorch(world, p, id);
    case block::kButton: return releaseButton(world, p);
    case block::kRepeaterOff:
    case block::kRepeaterOn: return tickRepeater(world, p, id);
    default: return kOk;
    }
}

} // namespace quarrow
