/*
 * Turns one right click into a change to the world, or into packets when a server owns it. The
 * pick decides the path: an entity in view takes the click whole, otherwise the block may answer
 * first and the held stack is used on it last. With a link, the same picks lead only to a send and
 * a few client-side notes, such as an early sign editor. No means nothing applied here and lets
 * useItemOnTarget go on from the block to the held item, while an error ends the click at once.
 */
#include "core/player/item_use.h"

#include <algorithm>

#include "core/blocks/tile_entity.h"
#include "core/entity/animal_interactions.h"
#include "core/entity/combat.h"
#include "core/entity/item_drops.h"
#include "core/player/block_activation.h"
#include "core/player/held_item.h"
#include "core/player/item_on_block.h"
#include "core/player/target_picking.h"
#include "core/random.h"
#include "core/records/entity_store.h"
#include "core/records/player_entity.h"
#include "core/registry/block_ids.h"
#include "core/registry/item_ids.h"
#include "core/world/particles.h"
#include "core/world/world.h"

namespace quarrow {

namespace {

constexpr int32_t kCoalFuel = 1200; // ticks a lump of coal drives a furnace cart
constexpr int kTamingParticles = 7;

// A packet that went out counts as a handled click. A failed send stays an error, so it is never
// mistaken for No.
UseResult fromResult(Result<void> r) {
    if (!r) return std::unexpected(r.error());
    return Handled::Yes;
}

// Worlds without a stats record pass null, and the use is then simply not counted.
void countUse(PlayerActions& a, uint16_t item) {
    if (a.stats != nullptr) countItemUse(*a.stats, {item, true});
}

// The held item as an animal sees it; a held block counts as nothing.
ItemRef heldItemRef(const PlayerEntity& player) {
    const ItemStack& held = player.heldStack();
    return held.present && held.isItem ? held.ref() : ItemRef{};
}

// The player takes the seat, leaving any other cart; a mob in it is put out.
void mountMinecart(PlayerActions& a, MinecartEntity& cart) {
    World& world = a.world;
    const EntityId self = a.player.base.entityId;
    // Another rider has to be found as a mob before anything changes. If the id belongs to no mob,
    // the function returns with the cart, its rider and the player's own seat as they were.
    if (cart.riderId != 0 && cart.riderId != self) {
        MobEntry* rider = world.entities.find<MobEntry>(cart.riderId);
        if (rider == nullptr) return;
        rider->mob->rideLinkId = 0;
    }
    // This sweep also clears the clicked cart when the player already sits in it, so it has to run
    // before the new rider id is written. Clicking one's own cart therefore ends with the player
    // still seated.
    for (MinecartEntity& other : world.entities.minecarts) {
        if (other.riderId == self) other.riderId = 0;
    }
    cart.riderId = self;
    a.player.ridingEntityId = cart.base.entityId;
}

// The click is spent for each kind of cart, even when a furnace cart gets no coal, so the held
// item is not tried on a block behind the cart.
UseResult useMinecart(PlayerActions& a, MinecartEntity& cart) {
    switch (cart.kind) {
    case MinecartKind::Chest: a.client.containers.openMinecartId = cart.base.entityId; return Handled::Yes;
    case MinecartKind::Furnace: {
        if (heldItemRef(a.player) == ItemRef{item::kCoal, true}) {
            consumeHeldItem(a.player);
            // Fuel adds up rather than restarting: two lumps given to an empty cart make 2400
            // ticks.
            cart.fuel += kCoalFuel;
        }
        // The push points from the player to the cart, flat and not scaled to a unit length. With
        // the player at x 10 and the cart at x 12 its x part is 2. It is set with or without coal,
        // so an empty hand can turn a cart round.
        cart.push = {cart.base.pos.x - a.player.base.pos.x, 0, cart.base.pos.z - a.player.base.pos.z};
        return Handled::Yes;
    }
    case MinecartKind::Plain: mountMinecart(a, cart); return Handled::Yes;
    }
    return Handled::Yes;
}

UseResult milkCow(PlayerActions& a) {
    if (heldItemRef(a.player) != ItemRef{item::kBucket, true}) return Handled::No;
    replaceHeldItem(a.player, ItemStack::of(item::kMilkBucket, 1));
    // The use is counted under the empty bucket's id, given as a constant because the hand holds
    // milk by now.
    countUse(a, item::kBucket);
    return Handled::Yes;
}

UseResult interactPig(PlayerActions& a, PigMob& pig) {
    // A saddled pig is ridden whatever is held, so a second saddle is never spent on it.
    if (pig.saddled) {
        a.player.ridingEntityId = pig.base.entityId;
        return Handled::Yes;
    }
    // The order of the two tests matters: saddlePig acts on the pig, so it may run only once the
    // saddle is known to be in the hand. If it refuses, the saddle is kept.
    if (heldItemRef(a.player) != ItemRef{item::kSaddle, true} || !saddlePig(pig)) return Handled::No;
    countUse(a, item::kSaddle);
    consumeHeldItem(a.player);
    return Handled::Yes;
}

// Shorn wool flies a little further than loot.
Result<void> dropShornWool(World& world, const SheepMob& sheep, const MobDrop& wool) {
    GameRandom& random = world.random;
    const Vec3 at{sheep.base.pos.x, sheep.base.pos.y + 1.0, sheep.base.pos.z};
    for (uint32_t i = 0; i < wool.quantity; ++i) {
        if (auto r = dropItemAt(world.entities, at, wool.stack, random); !r) return r;
        // The item just dropped is reached as the last in the list, so this must follow the
        // successful drop directly, before anything else can add an item.
        Vec3& motion = world.entities.items.back().base.motion;
        // Subtracting two draws centres the sideways nudge on zero. The upward one is a single
        // draw, so it only adds lift.
        motion.x += (random.nextFloat() - random.nextFloat()) * 0.1f;
        motion.y += random.nextFloat() * 0.05f;
        motion.z += (random.nextFloat() - random.nextFloat()) * 0.1f;
    }
    return kOk;
}

UseResult interactSheep(PlayerActions& a, SheepMob& sheep) {
    if (heldItemRef(a.player) != ItemRef{item::kShears, true}) return Handled::No;
    // An empty result means the sheep gave no wool. The click is then No and the shears take no
    // wear.
    const auto wool = shearSheep(sheep, a.world.random);
    if (!wool) return Handled::No;
    if (auto r = dropShornWool(a.world, sheep, *wool); !r) return std::unexpected(r.error());
    damageHeldItem(a.player, 1, a.stats);
    return Handled::Yes;
}

// Hearts over a wolf that took its new owner, smoke over one that did not.
void showTaming(World& world, const WolfMob& wolf, bool tamed) {
    GameRandom& random = world.random;
    const EntityBase& b = wolf.base;
    for (int i = 0; i < kTamingParticles; ++i) {
        // All six draws are made for hearts and smoke alike, although hearts use no gaussians.
        // Each is its own declarator, which fixes the order in which the random stream is read.
        const double g1 = random.nextGaussian(), g2 = random.nextGaussian(), g3 = random.nextGaussian();
        const float fx = random.nextFloat(), fy = random.nextFloat(), fz = random.nextFloat();
        // A draw of 0.5 lands on the wolf's centre and 0.75 lands half a width to the side. Height
        // starts half a block above its position.
        const Vec3 at{b.pos.x + (fx * 2.0f - 1.0f) * b.width, b.pos.y + 0.5 + fy * b.height,
                      b.pos.z + (fz * 2.0f - 1.0f) * b.width};
        appendParticle(world.entities, tamed ? initHeartParticle(at, random)
                                             : initSmokeParticle(at, {g1 * 0.02, g2 * 0.02, g3 * 0.02}, random));
    }
}

UseResult interactWolf(PlayerActions& a, WolfMob& wolf) {
    // Taken as a copy, because the stack may be used up before its id is counted.
    const ItemRef held = heldItemRef(a.player);
    if (wolf.tamed) {
        const bool pork = held == ItemRef{item::kRawPork, true} || held == ItemRef{item::kCookedPork, true};
        // Pork the wolf does not want is not eaten. The click then falls through to the sitting
        // test, as with any other item.
        if (pork && wolfWantsPork(wolf)) {
            feedWolfPork(wolf);
            consumeHeldItem(a.player);
            countUse(a, held.id);
        } else if (a.wolfSitting == WolfSitting::AnyPlayer || wolf.ownerName.view() == a.player.name.view()) {
            toggleWolfSitting(wolf);
        }
        // A tamed wolf takes the click even from a stranger for whom nothing changed.
        return Handled::Yes;
    }
    if (!canTameWithBone(wolf) || held != ItemRef{item::kBone, true}) return Handled::No;
    const bool tamed = tryTameWolf(wolf, a.player.base.entityId, a.player.name.view(), a.world.random);
    // The bone is spent whether or not the taming worked; the result only chooses between hearts
    // and smoke.
    consumeHeldItem(a.player);
    showTaming(a.world, wolf, tamed);
    countUse(a, item::kBone);
    return Handled::Yes;
}

// The casts rely on kind() naming the concrete type of the mob. A new kind that answers clicks
// needs its own case here, with the matching cast.
UseResult interactMob(PlayerActions& a, MobEntry& entry) {
    MobBase& mob = *entry.mob;
    switch (entry.kind()) {
    case MobKind::Pig: return interactPig(a, static_cast<PigMob&>(mob));
    case MobKind::Sheep: return interactSheep(a, static_cast<SheepMob&>(mob));
    case MobKind::Cow: return milkCow(a);
    case MobKind::Wolf: return interactWolf(a, static_cast<WolfMob&>(mob));
    case MobKind::Chicken:
    case MobKind::Slime:
    case MobKind::Ghast:
    case MobKind::Creeper:
    case MobKind::Skeleton:
    case MobKind::Spider:
    case MobKind::Zombie:
    case MobKind::PigZombie:
    case MobKind::Squid:
    case MobKind::Giant: return Handled::No;
    }
    return Handled::No;
}

UseResult tellServerOfEntity(ServerLink& link, EntityTarget target) {
    if (target.kind == TargetKind::Minecart) link.setLastClickedMinecart(target.entityId);
    // Before play has begun nothing is sent, yet the click is handled, so it does not turn into a
    // local use.
    if (!link.playing()) return Handled::Yes;
    return fromResult(link.sendUseEntity(target.entityId));
}

// The sign editor opens at once, before the server has placed the sign.
Result<void> openSignEditorEarly(PlayerActions& a, const BlockHit& hit) {
    const ItemStack& held = a.player.heldStack();
    // Face 0 takes no sign, so no editor may open for it.
    if (!held.present || !held.isItem || held.id != item::kSign || hit.face == 0) return kOk;
    // A snow layer gives way to the sign, which then stands in the clicked cell itself. Any other
    // block puts it in the cell next to the clicked face.
    const BlockPos sign = blockIdAt(a.world, hit.pos) == block::kSnowLayer ? hit.pos : faceNeighbor(hit.pos, hit.face);
    // Clicking the top of a block in the highest layer would put the sign above the world.
    if (sign.y > kWorldHeight - 1) return kOk;
    signAt(a.world, sign);
    a.client.signEditor = SignEditor{sign, 0, 0};
    return kOk;
}

UseResult tellServerOfBlock(PlayerActions& a, ServerLink& link) {
    const BlockHit hit = pickBlock(a.world, a.player);
    const ItemStack held = a.player.heldStack();
    // With no block in view the packet carries a fixed position and face that stand for a use in
    // the air.
    if (!hit.present) {
        if (!link.playing()) return Handled::Yes;
        return fromResult(link.sendPlaceBlock(kUseInAirPos, kUseInAirFace, held));
    }
    if (link.playing()) {
        link.setLastPlacementTarget(hit.pos);
        // Zero clears the cart remembered from an earlier click, since this one went to a block.
        link.setLastClickedMinecart(0);
        if (auto r = link.sendPlaceBlock(hit.pos, hit.face, held); !r) return std::unexpected(r.error());
    }
    // The editor comes after the packet, so a failed send opens none.
    return fromResult(openSignEditorEarly(a, hit));
}

} // namespace

// The target is only an id, so the entity is looked up again. One that has gone in the meantime
// gives No.
UseResult useOnEntity(PlayerActions& a, EntityTarget target) {
    World& world = a.world;
    switch (target.kind) {
    case TargetKind::Boat: {
        BoatEntity* boat = world.entities.find<BoatEntity>(target.entityId);
        if (boat == nullptr) return Handled::No;
        // Only the player's side of the link is written here; a cart also keeps its rider's id.
        a.player.ridingEntityId = boat->base.entityId;
        return Handled::Yes;
    }
    case TargetKind::Minecart: {
        MinecartEntity* cart = world.entities.find<MinecartEntity>(target.entityId);
        return cart == nullptr ? Handled::No : useMinecart(a, *cart);
    }
    case TargetKind::Mob: {
        MobEntry* mob = world.entities.find<MobEntry>(target.entityId);
        return mob == nullptr ? Handled::No : interactMob(a, *mob);
    }
    case TargetKind::Painting:
    case TargetKind::Player: return Handled::No;
    }
    return Handled::No;
}

UseResult useItemOnTarget(PlayerActions& a) {
    const auto target = pickTarget(a.world, a.player, a.otherPlayers);
    // An entity ends the click even when it answers No: the block behind it is not tried.
    if (target) return a.link != nullptr ? tellServerOfEntity(*a.link, *target) : useOnEntity(a, *target);
    if (a.link != nullptr) return tellServerOfBlock(a, *a.link);
    const BlockHit hit = pickBlock(a.world, a.player);
    // A block in a chunk that is not loaded cannot answer, but the held item still gets its turn
    // below.
    if (hit.present && chunkAt(a.world, hit.pos) != nullptr) {
        auto activated = activateClickedBlock(a, hit.pos);
        // The error test comes first because reading the value of a failed result is undefined.
        // Only a plain No goes on to the held item.
        if (!activated || *activated == Handled::Yes) return activated;
    }
    // This is also reached with no block in view, since buckets and boats trace a longer ray of
    // their own.
    return useHeldItem(a, hit);
}

} // namespace quarrow
