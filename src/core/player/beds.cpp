/*
 * Turns a right click on either half of a bed into one answer on the head half, whose metadata
 * carries the occupied bit. The checks run in a fixed order: nether, occupied bit, the player's
 * state, darkness, distance. Only after all of them is the player laid down and the bit set. The
 * two functions for respawning stand apart from the click: one finds a height where the player's
 * box fits, the other resets the player's record in place.
 */
#include "core/player/beds.h"

#include <cmath>
#include <vector>

#include "core/blocks/block_update.h"
#include "core/blocks/explosion.h"
#include "core/entity/world_effects.h"
#include "core/player/player_actions.h"
#include "core/records/player_entity.h"
#include "core/registry/block_ids.h"
#include "core/world/collision.h"
#include "core/world/world.h"

namespace quarrow {

namespace {

constexpr float kNetherBedPower = 5;
constexpr int32_t kNightDarkening = 4;

UseResult handledAfter(Result<void> r) {
    if (!r) return std::unexpected(r.error());
    return Handled::Yes;
}

// A bed in the nether blows up, both halves gone first.
UseResult explodeBed(World& world, BlockPos head, uint8_t metadata) {
    const BlockPos foot = bedFootFrom(head, metadata);
    if (auto r = setBlockAndMetadata(world, head, block::kAir, 0); !r) return std::unexpected(r.error());
    // The foot goes only if a bed is really there, so a lone head does not take an unrelated block
    // with it.
    if (blockIdAt(world, foot) == block::kBed) {
        if (auto r = setBlockAndMetadata(world, foot, block::kAir, 0); !r) return std::unexpected(r.error());
    }
    // The blast is centred on the foot, whichever half was clicked.
    if (auto r =
            explode(world, world.playerEntities, blockCentre(foot), kNetherBedPower, ExplosionFire::Yes, world.random);
        !r) {
        return std::unexpected(r.error());
    }
    return handledAfter(drainWorldEffects(world));
}

void say(PlayerActions& a, std::string_view message) {
    if (a.showMessage) a.showMessage(message);
}

} // namespace

UseResult useBed(PlayerActions& a, BlockPos clicked) {
    World& world = a.world;
    PlayerEntity& player = a.player;
    if (!inHeightRange(clicked.y)) return Handled::Yes;
    BlockPos head = clicked;
    uint8_t metadata = blockMetadataAt(world, clicked);
    // A click on the foot is moved to the head, and the metadata is read again there. A foot
    // without its head just swallows the click.
    if ((metadata & kBedHead) == 0) {
        if (blockIdAt(world, clicked) != block::kBed) return Handled::Yes;
        head = bedHeadFrom(clicked, metadata);
        if (blockIdAt(world, head) != block::kBed) return Handled::Yes;
        metadata = blockMetadataAt(world, head);
    }
    if (world.dimension == Dimension::Nether) return explodeBed(world, head, metadata);
    if ((metadata & kBedOccupied) != 0) {
        if (player.sleeping && player.bedPosition == head) {
            say(a, kBedOccupiedMessage);
            return Handled::Yes;
        }
        // The bit is set but this player is not asleep here, so it is stale and is cleared. It
        // stays cleared even if a later check refuses the sleep.
        metadata = static_cast<uint8_t>(metadata & ~kBedOccupied & 0xF);
        if (auto r = setBlockMetadata(world, head, metadata); !r) return std::unexpected(r.error());
    }
    if (player.sleeping || player.health <= 0) return Handled::Yes;
    if (world.skyDarkening < kNightDarkening) {
        say(a, kSleepOnlyAtNightMessage);
        return Handled::Yes;
    }
    const Vec3 pos = player.base.pos;
    // Distances run from the head block's corner, not its centre: with head.x at 10, a player from
    // x 7 to 13 is near enough.
    if (std::abs(pos.x - head.x) > 3 || std::abs(pos.y + kPlayerEyeHeight - head.y) > 2 ||
        std::abs(pos.z - head.z) > 3) {
        return Handled::Yes;
    }
    placeInBed(player, world, head);
    if (auto r = setBlockMetadata(world, head, static_cast<uint8_t>(metadata | kBedOccupied)); !r) {
        return std::unexpected(r.error());
    }
    return handledAfter(drainWorldEffects(world));
}

Vec3 liftUntilFree(World& world, BlockPos p) {
    const double cx = p.x + 0.5, cz = p.z + 0.5;
    const double halfWidth = kPlayerWidth / 2;
    double y = p.y + 1 - kPlayerEyeHeight;
    std::vector<Box> boxes;
    // The height only rises, so this can fail only at the start: a block below 0 gives an
    // unchecked position.
    while (y + kPlayerEyeHeight > 0) {
        const Box player{cx - halfWidth, y, cz - halfWidth, cx + halfWidth, y + kPlayerHeight, cz + halfWidth};
        boxes.clear();
        getCollidingBoxes(world, player, boxes);
        bool blocked = false;
        for (const Box& b : boxes) blocked = blocked || b.intersects(player);
        if (!blocked) break;
        y += 1.0;
    }
    return {cx, y, cz};
}

void resetPlayerForRespawn(PlayerEntity& player, Vec3 point) {
    // The whole base is replaced below, so the id is saved first and put back.
    const EntityId id = player.base.entityId;
    player.base = newEntityBase(point, kPlayerWidth, kPlayerHeight, kPlayerStepHeight, StepSounds::Yes);
    player.base.prevPos = point;
    player.base.entityId = id;
    player.health = player.prevHealth = kPlayerMaxHealth;
    player.air = kFullAir;
    player.fire = 0;
    player.fallDistance = 0;
    player.lastDamage = 0;
    player.hurtResistance = 0;
    player.hurtTime = player.maxHurtTime = 0;
    player.attackedAtYaw = 0;
    player.deathTime = 0;
    player.sleeping = false;
    player.wakeRequested = false;
    player.sleepTimer = 0;
    player.bedPosition.reset();
    player.lyingOffsetX = player.lyingOffsetZ = 0;
}

} // namespace quarrow
