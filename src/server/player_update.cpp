/*
 * Runs one tick of upkeep for each playing connection and carries players between dimensions.
 * Movement packets set the position between ticks, so falls are measured by comparing the height
 * with the one kept on the connection from the last tick. The tick applies hazards first, then the
 * bed and held maps, and ends in a portal trip for the living or a single drop of belongings for
 * the dead. Whatever moves a player outside normal movement must also reset that kept height, or
 * the jump is counted as a fall.
 */
#include "server/player_update.h"

#include <cmath>

#include "core/blocks/random_ticks.h"
#include "core/entity/bed_rest.h"
#include "core/entity/item_drops.h"
#include "core/entity/movement.h"
#include "core/entity/riding.h"
#include "core/entity/survival.h"
#include "core/player/player.h"
#include "core/records/damage.h"
#include "core/registry/block_ids.h"
#include "core/registry/block_table.h"
#include "core/saturate.h"
#include "core/stream/portal.h"
#include "core/world/collision.h"
#include "core/world/world.h"
#include "server/connection.h"
#include "server/held_maps.h"
#include "server/server_tick.h"

namespace quarrow {

namespace {

// Below zero, fire is a count towards catching fire: each dry tick in contact adds one, so from
// -20 the twentieth such tick reaches 0 and sets the player alight. A tick out of contact starts
// the count again.
constexpr int32_t kPutOut = -20;
constexpr uint8_t kStillNight = 3; // sky darkening above this keeps a sleeper in bed

void damage(PlayerEntity& p, World& world, int32_t amount) { damagePlayer(p, world, amount, std::nullopt); }

void updateFall(PlayerEntity& p, World& world, double dy) {
    if (p.base.onGround) {
        if (p.fallDistance > 0) {
            // Rounded up, so any part of a block beyond the safe distance costs a whole point: 2.1
            // over costs 3. A result of zero or less does no harm.
            const auto hurt = static_cast<int32_t>(std::ceil(p.fallDistance - kSafeFall));
            if (hurt > 0) {
                damage(p, world, hurt);
                // Looks slightly under the feet to find the block landed on: with feet at 64.0 the
                // probe is at 63.8, which is block 63.
                const BlockPos below{floorToInt(p.base.pos.x), floorToInt(p.base.pos.y - 0.2),
                                     floorToInt(p.base.pos.z)};
                if (inHeightRange(below.y) && chunkAt(world, below) != nullptr) {
                    if (const uint8_t id = blockIdAt(world, below); id != block::kAir) {
                        const StepSound step = blockInfo(id).stepSound;
                        playSound(world, stepSoundOf(step).name, p.base.pos, 0.5f,
                                  step == StepSound::Metal ? 1.125f : 0.75f);
                    }
                }
            }
        }
        p.fallDistance = 0;
    } else if (dy < 0) {
        // dy is negative here, so subtracting it lengthens the fall. Rising neither adds to the
        // distance nor clears it.
        p.fallDistance -= static_cast<float>(dy);
    }
}

void updateFireAndWetness(PlayerEntity& p, World& world, const Box& box) {
    const bool touching = boxTouchesFireOrLava(world, box);
    const BlockPos at{floorToInt(p.base.pos.x), floorToInt(p.base.pos.y), floorToInt(p.base.pos.z)};
    const bool wet = p.base.inWater || isRainingAt(world, at);
    if (touching) {
        damage(p, world, 1);
        // A wet player does not move towards catching fire. For one already burning, this step
        // makes up for the tick taken off in updatePlayer, so the burn does not run down while
        // contact lasts.
        if (!wet && ++p.fire == 0) p.fire = kTouchFireTicks;
    } else if (p.fire <= 0) {
        p.fire = kPutOut;
    }
    if (wet && p.fire > 0) {
        p.fire = kPutOut;
        // Two named draws fix their order; inside a single expression C++ may evaluate either call
        // first, which could flip the sign of the difference.
        const float a = p.random.nextFloat(), b = p.random.nextFloat();
        playSound(world, "random.fizz", p.base.pos, 0.7f, 1.6f + (a - b) * 0.4f);
    }
}

// Every stack the player carried, the connection's grids and cursor last.
Result<void> dropEverything(Connection& c, World& world) {
    PlayerEntity& p = *c.player;
    const BlockPos at{floorToInt(p.base.pos.x), floorToInt(p.base.pos.y), floorToInt(p.base.pos.z)};
    const auto drop = [&](ItemStack& slot) -> Result<void> {
        const ItemStack stack = slot;
        // Emptied before the drop, so the same stack is not both on the ground and still in the
        // slot.
        slot = kEmptyStack;
        if (!stack.present) return kOk;
        return dropBlockItem(world.entities, at, stack, world.random);
    };
    for (ItemStack& s : p.inventory) TRY(drop(s));
    for (ItemStack& s : c.window.inventoryGrid) TRY(drop(s));
    for (ItemStack& s : c.window.tableGrid) TRY(drop(s));
    return drop(c.window.cursor);
}

// A sleeper gets up by daylight (the bed becomes its spawn) or at once when
// the bed is gone, and is told where it stands.
Result<void> updateBed(Connection& c, World& world) {
    PlayerEntity& p = *c.player;
    const bool sleeping = p.sleeping;
    updateSleepTimer(p);
    if (!sleeping) return kOk;
    const std::optional<BlockPos> bed = p.bedPosition;
    const bool bedThere =
        bed && inHeightRange(bed->y) && chunkAt(world, *bed) != nullptr && blockIdAt(world, *bed) == block::kBed;
    // A darkening of 4 keeps the sleeper in bed and 3 lets it up; a missing bed skips this test.
    if (bedThere && world.skyDarkening > kStillNight) return kOk;
    TRY(wakeUpPlayer(p, world, bedThere ? WakeImmediately::No : WakeImmediately::Yes,
                     bedThere ? SetSpawn::Yes : SetSpawn::No));
    // Any height change made by getting up is kept out of the next tick's fall.
    c.lastPlayerY = p.base.pos.y;
    return sendPacket(c, PlayerPositionLookPacket{p.base.pos.x, p.base.pos.y + kPlayerEyeHeight, p.base.pos.y,
                                                  p.base.pos.z, p.yaw, p.pitch, false});
}

Result<void> updatePlayer(ServerState& state, Connection& c) {
    PlayerEntity& p = *c.player;
    World& world = connectionWorld(state, c).world;
    const double dy = p.base.pos.y - c.lastPlayerY;
    c.lastPlayerY = p.base.pos.y;
    ++c.playerTicks;
    const Box box = p.base.box();
    // With difficulty 0 a wounded, living player regains one point every 20 ticks.
    if (world.difficulty == 0 && p.health > 0 && p.health < kPlayerMaxHealth && c.playerTicks % 20 == 0) {
        ++p.health;
        p.hurtResistance = 10;
    }
    // The box is trimmed by 0.4 at both ends, so with feet at 64.0 water reaching only to 64.3
    // does not count.
    p.base.inWater = isBoxInWater(world, {box.minX, box.minY + 0.4, box.minZ, box.maxX, box.maxY - 0.4, box.maxZ});
    if (p.base.inWater) {
        p.fire = 0;
    } else if (p.fire > 0) {
        // Tested before the count goes down: a fire of 40 hurts at 40 and at 20, two points in
        // all, and not at 0.
        if (p.fire % 20 == 0) damage(p, world, 1);
        --p.fire;
    }
    // Comes after the water and burning steps, so lava sets the full burn time whatever they left
    // in fire.
    if (boxTouchesLava(world, box)) {
        damage(p, world, kLavaDamage);
        p.fire = kLavaFireTicks;
    }
    if (p.base.pos.y < kVoidDepth) damage(p, world, kVoidDamage);
    const Vec3 eye = eyePoint(p);
    if (p.health > 0 && isPointInLiquid(world, Material::Water, eye.x, eye.y, eye.z)) {
        p.fire = 0;
        // The first hit comes when a full breath has run down to kDrownAt. Air then restarts from
        // 0, not from full, so later hits follow at the shorter distance from 0 to kDrownAt until
        // the eyes leave the water.
        if (--p.air == kDrownAt) {
            p.air = 0;
            damage(p, world, kDrownDamage);
        }
    } else {
        p.air = kFullAir;
    }
    updateFall(p, world, dy);
    if (countBlocksInBox(world, box, block::kCactus) > 0) damage(p, world, 1);
    updateFireAndWetness(p, world, box);
    if (p.hurtTime > 0) --p.hurtTime;
    if (p.hurtResistance > 0) --p.hurtResistance;
    TRY(updateBed(c, world));
    TRY(updateHeldMaps(c, connectionWorld(state, c)));
    if (p.health > 0) {
        // Being alive arms the death handling again, so a respawned player's next death drops its
        // belongings too.
        c.deathHandled = false;
        if (updatePortalTime(p)) {
            const Dimension target = c.dimension == Dimension::Overworld ? Dimension::Nether : Dimension::Overworld;
            // Only x and z are scaled; height is kept. Going to the nether, an x of 100 times
            // kNetherScale arrives at 100, and the way back multiplies again.
            const double scale = target == Dimension::Nether ? 1 / kNetherScale : kNetherScale;
            return moveToDimension(state, c, target, {p.base.pos.x * scale, p.base.pos.y, p.base.pos.z * scale}, true);
        }
        return kOk;
    }
    if (c.deathHandled) return kOk;
    // Set before dropping, so a dead player waiting to respawn goes through the drop once, not
    // every tick.
    c.deathHandled = true;
    return dropEverything(c, world);
}

} // namespace

Result<void> moveToDimension(ServerState& state, Connection& c, Dimension target, Vec3 at, bool throughPortal) {
    PlayerEntity& p = *c.player;
    // The client is told to remove the tracked entities before the lists are cleared, since the
    // ids are gone afterwards. Emptying the chunk set and stream centre leaves no record of the
    // old dimension's chunks as already sent.
    for (const auto& [id, e] : c.tracking.entities) TRY(sendPacket(c, DestroyEntityPacket{id}));
    c.tracking.entities.clear();
    c.loadedChunks.clear();
    c.streamCentre.reset();
    const EntityId id = p.base.entityId;
    ServerWorld& from = connectionWorld(state, c);
    ServerWorld& to = target == state.nether.dimension ? state.nether : state.overworld;
    std::shared_ptr<PlayerEntity> keep = c.player;
    // No ride goes along: the vehicle left behind forgets its rider.
    unlinkEntity(from.world, id);
    p.ridingEntityId = 0;
    unregisterPlayer(from.world, p);
    // Must precede the portal arrival, which gets its starting place from the player itself.
    p.base.pos = p.base.prevPos = at;
    // The arrival's search sees every chunk it covers, so an existing portal is found.
    if (throughPortal) TRY(arriveThroughPortal(to.world, p));
    p.fallDistance = 0;
    p.base.motion = {};
    registerPlayer(to.world, keep);
    // Put back after registering, together with the view just appended for this player, so that
    // both carry the id the client was given at login.
    p.base.entityId = id; // one id for the player's whole visit
    if (!to.world.playerViews.empty()) to.world.playerViews.back().entityId = id;
    c.dimension = to.dimension;
    // Read after the portal arrival, so the height it settled on is the base for the next tick's
    // fall.
    c.lastPlayerY = p.base.pos.y;
    c.window.target = {};
    c.window.windowId = 0;
    // Marks the furnace bars as not sent, so values from the old window are not taken as known to
    // the client.
    c.window.sentFurnaceProgress.fill(kFurnaceBarNotSent);
    TRY(sendPacket(c, RespawnPacket{dimensionCode(c.dimension)}));
    TRY(sendPacket(c, PlayerPositionLookPacket{p.base.pos.x, p.base.pos.y + kPlayerEyeHeight, p.base.pos.y,
                                               p.base.pos.z, p.yaw, p.pitch, false}));
    TRY(sendPacket(c, TimeUpdatePacket{to.world.time}));
    return sendWindowItems(c, to.world);
}

void updateServerPlayers(ServerState& state) {
    for (size_t i = 0; i < state.connections.size(); ++i) {
        Connection& c = *state.connections[i];
        if (c.loginState != LoginState::Play || !c.player) continue;
        (void)updatePlayer(state, c); // a failure ends this player's update for the tick
    }
}

} // namespace quarrow
