/*
 * Carries out a client's right clicks and entity clicks with the same shared actions single player
 * uses. A click in the air goes straight to the held item; a click on a block is first offered to
 * the block, and only if the block does not take it to the held stack, and a click that nothing
 * took has the true blocks and slot sent back. A click on an entity looks its id up in the world,
 * checks reach from the feet and sight from the eye, and then attacks or uses it. State lives in
 * the world and the player; the action object is built anew for a click and dropped after it.
 */
#include "server/server_interaction.h"

#include <cmath>

#include "core/entity/bed_rest.h"
#include "core/entity/combat.h"
#include "core/player/air_use.h"
#include "core/player/attack_dig.h"
#include "core/player/beds.h"
#include "core/player/block_activation.h"
#include "core/player/item_on_block.h"
#include "core/player/item_use.h"
#include "core/player/player.h"
#include "core/player/player_actions.h"
#include "core/player/stats.h"
#include "core/records/damage.h"
#include "core/registry/block_ids.h"
#include "core/registry/item_ids.h"
#include "core/world/ray_trace.h"
#include "core/world/world.h"
#include "server/block_changes.h"
#include "server/connection.h"
#include "server/container_windows.h"

namespace quarrow {

namespace {

// The single-player actions, run for this player with no screens of its own
// and no statistics counted; another player's wolf does not obey it.
struct SharedActions {
    // Declared before actions because members are built in declaration order and the constructor
    // hands client to actions. What an action asks of a screen is left here for the caller to read
    // afterwards.
    ClientActionState client;
    StatMap stats;
    PlayerActions actions;

    SharedActions(World& world, PlayerEntity& player) : actions{world, player, client, nullptr, nullptr, {}} {
        actions.grassWalkStop = GrassWalkStop::SolidCube;
        actions.wolfSitting = WolfSitting::OwnerOnly;
    }
};

// Compares squares, so no root is taken, and the limit itself still counts. An offset of 4, 2 and
// 4 gives 16 + 4 + 16 = 36 and is in reach; 4, 3 and 4 gives 41 and is not.
bool withinReach(const PlayerEntity& p, Vec3 target) {
    return squaredDistance(p.base.pos, target) <= kBlockReachSquared;
}

// Nothing solid between the player's eye and the point.
bool inSight(World& world, const PlayerEntity& p, Vec3 target) {
    return lineOfSight(world, eyePoint(p), target, RayBlocks::Collidable);
}

// An empty hand or a held block does nothing in the air. The fishing rod has its own call because
// it needs the server's scatter choice; the counts either call makes go into a map that is thrown
// away.
Result<void> useHeldItemInAir(Connection& c, World& world) {
    PlayerEntity& p = *c.player;
    const ItemStack& held = p.heldStack();
    if (!held.present || !held.isItem) return kOk;
    StatMap uncounted;
    if (held.id == item::kFishingRod) return useFishingRod(world, p, uncounted, CatchScatter::Skipped);
    return useItemInAir(world, p, uncounted);
}

// The shared bed, with its messages as chat lines; a bed another player
// sleeps in is taken.
UseResult activateBed(Connection& c, World& world, BlockPos pos) {
    PlayerEntity& p = *c.player;
    const uint8_t m = blockMetadataAt(world, pos);
    // A bed covers two blocks and either can be clicked. The occupied bit and a sleeper's
    // bedPosition are both looked up at the head, so a click on the foot is first turned into the
    // head's position.
    const BlockPos head = (m & kBedHead) != 0 ? pos : bedHeadFrom(pos, m);
    if (world.dimension != Dimension::Nether && blockIdAt(world, head) == block::kBed &&
        (blockMetadataAt(world, head) & kBedOccupied) != 0) {
        // The occupied bit alone does not refuse the click: another player must really be asleep
        // in this bed. If none is found, the click goes on to the shared bed code below.
        for (const PlayerEntity* other : world.playerEntities) {
            if (other == &p || !other->sleeping || other->bedPosition != head) continue;
            if (auto r = sendPacket(c, ChatPacket{std::string(kBedOccupiedMessage)}); !r)
                return std::unexpected(r.error());
            return Handled::Yes;
        }
    }
    SharedActions shared(world, p);
    // The callback holds c by reference, which is sound because shared ends with this call.
    shared.actions.showMessage = [&](std::string_view message) {
        (void)sendPacket(c, ChatPacket{std::string(message)});
    };
    return useBed(shared.actions, pos);
}

// The answer of the clicked block; Yes ends the click there.
UseResult activateBlock(Connection& c, World& world, BlockPos pos) {
    const uint8_t id = blockIdAt(world, pos);
    // Blocks with a window are taken out before the shared activation, since the server opens
    // windows through the connection. The click then counts as answered, so a held block is not
    // also placed against the container.
    if (opensWindow(id)) {
        if (auto r = openBlockWindow(c, world, pos); !r) return std::unexpected(r.error());
        return Handled::Yes;
    }
    if (id == block::kBed) return activateBed(c, world, pos);
    return activateSharedBlock(world, *c.player, pos);
}

// Whether the held stack did anything on the block.
Result<bool> useOnBlock(Connection& c, World& world, BlockPos pos, uint8_t face) {
    PlayerEntity& p = *c.player;
    if (!p.heldStack().present) return false;
    SharedActions shared(world, p);
    // The shared action does not hand back the cart it made, so the count before the use is kept
    // and compared with the count after it. Exactly one more means the last entry is the new cart.
    const size_t carts = world.entities.minecarts.size();
    const bool cartHeld =
        p.heldStack().isItem && (p.heldStack().id == item::kMinecart || p.heldStack().id == item::kChestMinecart ||
                                 p.heldStack().id == item::kFurnaceMinecart);
    const BlockHit hit{0, pos, face, true};
    auto used = useHeldItem(shared.actions, hit);
    if (!used) return std::unexpected(used.error());
    // A cart from the server's hand stands half a block up; its first tick settles it on the rail.
    if (cartHeld && world.entities.minecarts.size() == carts + 1) {
        MinecartEntity& cart = world.entities.minecarts.back();
        // Both the current and the previous height are set, so the lift does not look like
        // movement within the tick. A click on a block at y 64 puts the cart at 64.5.
        cart.base.pos.y = cart.base.prevPos.y = pos.y + 0.5;
    }
    return *used == Handled::Yes;
}

// The client may already show what it guessed the click would do; a
// refused click puts back the clicked block, the one a placement would
// have filled and the held slot as the server has them.
Result<void> resendTrueState(Connection& c, World& world, BlockPos pos, uint8_t face) {
    TRY(resendBlock(c, world, pos));
    TRY(resendBlock(c, world, faceNeighbor(pos, face)));
    return resendHeldSlot(c);
}

// A falling attacker, one whose vertical motion is below zero, deals one point more: a stack worth
// 4 deals 5.
int32_t attackDamage(const PlayerEntity& p) { return meleeDamage(p.heldStack()) + (p.base.motion.y < 0 ? 1 : 0); }

Result<void> attackTarget(Connection& c, World& world, EntityId id, bool pvp) {
    PlayerEntity& attacker = *c.player;
    const DamageSource source{attacker.base.pos, attacker.base.entityId, 0, std::nullopt, true};
    // Players are looked up apart from the entity store, and their branch ends here whatever the
    // outcome. A click on oneself is ignored.
    if (PlayerEntity* target = findPlayer(world, id)) {
        if (target == &attacker || !withinReach(attacker, target->base.pos)) return kOk;
        if (!inSight(world, attacker,
                     {target->base.pos.x, target->base.pos.y + kPlayerEyeHeight, target->base.pos.z})) {
            return kOk;
        }
        if (!pvp) return kOk; // no hit, nothing dealt
        const int32_t amount = attackDamage(attacker);
        // Comes after the pvp test, so a blow that is not allowed does not rouse wolves either.
        alertWolves(world.entities, attacker.base.pos, attacker.base.entityId, {id, std::nullopt}, true,
                    SittingWolves::StayPut);
        damagePlayer(*target, world, amount, attacker.base.pos);
        return sendStatistic(c, StatKey::general(GeneralStat::DamageDealt), amount);
    }
    std::optional<EntityTarget> target;
    Vec3 at;
    double aim = 0;
    EntityStore& store = world.entities;
    if (MobEntry* mob = store.find<MobEntry>(id)) {
        target = EntityTarget{id, TargetKind::Mob};
        at = mob->mob->base.pos;
        aim = mob->mob->base.height * mob->mob->eyeHeightFactor;
    } else if (PaintingEntity* painting = store.find<PaintingEntity>(id)) {
        target = EntityTarget{id, TargetKind::Painting};
        at = painting->pos;
    } else if (BoatEntity* boat = store.find<BoatEntity>(id)) {
        target = EntityTarget{id, TargetKind::Boat};
        at = boat->base.pos;
    } else if (MinecartEntity* cart = store.find<MinecartEntity>(id)) {
        target = EntityTarget{id, TargetKind::Minecart};
        at = cart->base.pos;
    }
    // Reach is measured to the entity's position, sight to a point aim higher. For a mob that is
    // its eye level; for the other kinds aim stays 0. An id that matched nothing ends here too.
    if (!target || !withinReach(attacker, at) || !inSight(world, attacker, {at.x, at.y + aim, at.z})) return kOk;
    const int32_t amount = attackDamage(attacker);
    // The statistic is sent only when the attack took effect.
    if (!attackEntity(world, *target, amount, source, world.random)) return kOk;
    return sendStatistic(c, StatKey::general(GeneralStat::DamageDealt), amount);
}

// Paintings are not looked up here, so using one does nothing, though attackTarget can hit one.
Result<void> interactWithTarget(Connection& c, World& world, EntityId id) {
    PlayerEntity& p = *c.player;
    std::optional<EntityTarget> target;
    Vec3 aimPoint;
    EntityStore& store = world.entities;
    if (MobEntry* mob = store.find<MobEntry>(id)) {
        target = EntityTarget{id, TargetKind::Mob};
        aimPoint = mob->mob->base.pos;
        aimPoint.y += mob->mob->base.height * mob->mob->eyeHeightFactor;
    } else if (BoatEntity* boat = store.find<BoatEntity>(id)) {
        target = EntityTarget{id, TargetKind::Boat};
        aimPoint = boat->base.pos;
    } else if (MinecartEntity* cart = store.find<MinecartEntity>(id)) {
        target = EntityTarget{id, TargetKind::Minecart};
        aimPoint = cart->base.pos;
    }
    if (!target) return kOk;
    // Takes the eye height off again so that reach is judged as for an attack. A mob at y 64 whose
    // eyes are 1.7 up is sighted at 65.7 but measured from 64.
    const Vec3 feetLevel{aimPoint.x,
                         target->kind == TargetKind::Mob ? store.find<MobEntry>(id)->mob->base.pos.y : aimPoint.y,
                         aimPoint.z};
    if (!withinReach(p, feetLevel) || !inSight(world, p, aimPoint)) return kOk;
    // A cart with another player in it keeps its rider.
    if (target->kind == TargetKind::Minecart) {
        const MinecartEntity& cart = *store.find<MinecartEntity>(id);
        // Rider id 0 means an empty cart. The player's own cart and one whose rider is not a
        // player pass on to the shared action.
        if (cart.riderId != 0 && cart.riderId != p.base.entityId && findPlayer(world, cart.riderId) != nullptr) {
            return kOk;
        }
    }
    SharedActions shared(world, p);
    auto used = useOnEntity(shared.actions, *target);
    if (!used) return std::unexpected(used.error());
    // The shared action only notes which cart it wants opened; the window itself is opened here,
    // on the connection.
    if (shared.client.containers.openMinecartId != 0) {
        return openStorageMinecartWindow(c, world, shared.client.containers.openMinecartId);
    }
    return kOk;
}

} // namespace

Result<void> handlePlaceBlock(ServerState&, Connection& c, ServerWorld& w, const PlaceBlockPacket& packet) {
    World& world = w.world;
    // Tested before the face range, since this value marks a click without a block and is not one
    // of the six faces.
    if (packet.face == kUseInAirFace) return useHeldItemInAir(c, world);
    if (packet.face > 5) return kOk;
    const BlockPos pos{packet.x, packet.y, packet.z};
    if (!withinReach(*c.player, blockCentre(pos))) return resendTrueState(c, world, pos, packet.face);
    // Without a loaded chunk or a valid height there is no block to ask, so the click passes on to
    // the held stack.
    if (inHeightRange(pos.y) && chunkAt(world, pos) != nullptr) {
        auto answered = activateBlock(c, world, pos);
        if (!answered) return std::unexpected(answered.error());
        if (*answered == Handled::Yes) return kOk;
    }
    auto used = useOnBlock(c, world, pos, packet.face);
    if (!used) return std::unexpected(used.error());
    return *used ? kOk : resendTrueState(c, world, pos, packet.face);
}

// The pvp option matters only to attacks, and an action that is neither attack nor use is ignored.
Result<void> handleUseEntity(ServerState& state, Connection& c, ServerWorld& w, const UseEntityPacket& packet) {
    const auto id = static_cast<EntityId>(packet.targetId);
    if (packet.attack == UseEntityAction::Attack) return attackTarget(c, w.world, id, state.options.pvp);
    if (packet.attack == UseEntityAction::Use) return interactWithTarget(c, w.world, id);
    return kOk;
}

} // namespace quarrow
