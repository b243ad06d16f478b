/*
 * Applies the server's entity packets to the world and the list of other players.
 * handleEntityPacket picks a handler by packet type and returns an empty optional for what it
 * leaves to the caller. Most spawns pass through startMirror, which marks the entity remote and
 * stores its exact position in 1/32 blocks. Later moves find the entity with lookupNetEntity,
 * update that position and set a target; some kinds then slide there over several ticks, the
 * others jump at once. Unknown entity ids and full lists are passed over without an error.
 */
#include "client/app/net_entities.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <variant>

#include "core/entity/mob_kinds.h"
#include "core/entity/paintings.h"
#include "core/records/entity_store.h"
#include "core/registry/block_ids.h"
#include "core/registry/item_table.h"

namespace quarrow {

namespace {

constexpr int32_t kHurtTicks = 10;
constexpr float kHurtLimbSwing = 1.5f;
constexpr uint16_t kSpawnedItemPickupDelay = 10;
constexpr int16_t kLastEquipmentSlot = 4;
constexpr int8_t kWolfShakes = 8;

// How a kind takes a new server position: over some ticks or at once, and whether a teleport sets
// it slightly higher.
struct KindMotion {
    int32_t steps = 0;  // of sliding toward a new target
    bool snaps = false; // put on the target at once
    bool liftedOnTeleport = false;
};

KindMotion motionOf(NetEntityKind kind) {
    switch (kind) {
    case NetEntityKind::Player:
    case NetEntityKind::Mob: return {3, false, true};
    case NetEntityKind::Boat: return {7, false, true};
    case NetEntityKind::Minecart: return {5, false, true};
    // The kinds not named jump to each new position, with no steps left for a later tick.
    default: return {0, true, false};
    }
}

// A kind without a look has null here and reads as 0; snapToTarget tests for the same null before
// it writes.
float yawOf(NetEntityRef r) { return r.yaw != nullptr ? *r.yaw : 0.0f; }
float pitchOf(NetEntityRef r) { return r.pitch != nullptr ? *r.pitch : 0.0f; }

// Going through unsigned makes a negative id well defined: -1 becomes 4294967295. Each search must
// convert in the same way to find it.
EntityId idFromServer(int32_t id) { return EntityId(uint32_t(id)); }

// Positions arrive as whole 1/32 blocks: 80 is 2.5.
Vec3 blocksOf(int32_t x, int32_t y, int32_t z) { return {x / 32.0, y / 32.0, z / 32.0}; }

// What every entity made from a packet starts with.
void startMirror(EntityBase& b, int32_t entityId, int32_t x, int32_t y, int32_t z) {
    // The current, previous and target positions start equal, so the entity does not appear to fly
    // in from elsewhere. serverPos keeps the integers that relative moves are added to.
    b.pos = b.prevPos = b.serverTargetPos = blocksOf(x, y, z);
    b.serverPos = {x, y, z};
    b.interpolationSteps = 0;
    // slide moves only remote entities, and lookupNetEntity returns a player only with this set.
    b.remote = true;
    b.entityId = idFromServer(entityId);
}

MobEntry* findMob(World& world, int32_t entityId) {
    for (MobEntry& m : world.entities.mobs) {
        if (m.mob->base.entityId == idFromServer(entityId)) return &m;
    }
    return nullptr;
}

// An item id no row knows reads as nothing, as a chunk's stack does.
ItemStack stackFromServer(int16_t itemId, int16_t damage, uint8_t count) {
    const auto id = uint16_t(itemId);
    // The sign is tested as well because the cast would turn -1 into 65535.
    if (itemId < 0 || !isKnownItemId(id)) return kEmptyStack;
    // Ids from 256 up are marked as items, lower ones as blocks. The damage is taken as unsigned
    // too, so -1 is stored as 65535.
    return {id, id >= 256, uint16_t(damage), count, true};
}

void takeBurning(MobBase& mob, std::span<const MetadataEntry> entries) {
    for (const MetadataEntry& e : entries) {
        // Only the first entry with index 0 counts. Its lowest bit says whether the mob burns,
        // kept as 1 or 0 fire ticks; without such an entry, or with a value of another type, the
        // mob stays as it is.
        if (e.index != 0) continue;
        if (const auto* flags = std::get_if<int8_t>(&e.value)) mob.fireTicks = (*flags & 1) != 0 ? 1 : 0;
        return;
    }
}

Result<void> spawnPlayer(RemoteGameState& remote, const SpawnPlayerPacket& p) {
    auto& list = remote.remotePlayers;
    // A second spawn of the same id replaces the first. It is erased before the size test, so a
    // replacement finds room even in a full list. The pointer's distance from the start of the
    // array gives the index to erase.
    if (RemotePlayer* old = findRemotePlayer(list, p.entityId)) list.erase(list.begin() + (old - list.data()));
    if (list.size() >= kMaxRemotePlayers) return kOk;
    RemotePlayer added;
    PlayerEntity& player = added.player;
    player.name.assign(p.name);
    startMirror(player.base, p.entityId, p.x, p.y, p.z);
    // The previous and body angles get the same value, or the model would turn from 0 in its first
    // tick.
    player.yaw = player.prevYaw = player.bodyYaw = player.prevBodyYaw = angleFromByte(p.yaw);
    player.pitch = player.prevPitch = angleFromByte(p.pitch);
    added.entityId = p.entityId;
    list.push_back(std::move(added));
    return kOk;
}

void spawnItem(World& world, const SpawnItemPacket& p) {
    EntityStore& store = world.entities;
    // The old entity of this id goes first, even if the new item is then refused for its id or for
    // lack of room.
    removeNetEntity(store, idFromServer(p.entityId));
    // The count byte is read as signed and a negative one becomes 0: 200 reads as -56 and so gives
    // 0.
    const auto count = int8_t(p.count);
    const ItemStack stack = stackFromServer(p.itemId, p.damage, count > 0 ? uint8_t(count) : 0);
    if (!stack.present || store.items.size() >= kMaxServerItems) return;
    const Vec3 motion{p.motionX / 128.0, p.motionY / 128.0, p.motionZ / 128.0};
    ItemEntity item = newItemEntity(blocksOf(p.x, p.y, p.z), stack, motion, 0, kSpawnedItemPickupDelay);
    // Comes after newItemEntity so that the server's id and the exact position hold in the
    // finished record.
    startMirror(item.base, p.entityId, p.x, p.y, p.z);
    store.items.push_back(item);
}

void collectItem(World& world, const CollectItemPacket& p) {
    auto& items = world.entities.items;
    const auto it = std::ranges::find_if(
        items, [&](const ItemEntity& item) { return item.base.entityId == idFromServer(p.itemEntityId); });
    if (it == items.end()) return;
    // The item is copied to the effects, and its position taken, before the erase makes the
    // iterator invalid.
    world.entities.pickupEffects.push_back({*it, 0});
    const Vec3 at = it->base.pos;
    items.erase(it);
    // Separate draws fix their order, which one expression would not. The pitch lies between 0.6
    // and 3.4: the difference is within 1 either way, times 0.7, plus 1, doubled.
    const float f1 = world.random.nextFloat(), f2 = world.random.nextFloat();
    playSound(world, "random.pop", at, 0.2f, ((f1 - f2) * 0.7f + 1.0f) * 2.0f);
}

template <typename Record>
void addObject(std::vector<Record>& list, Record record, const SpawnObjectPacket& p, double width, double height) {
    // This replaces the whole base, so callers may set a record's other fields beforehand but must
    // set anything in the base, such as the motion, afterwards.
    record.base = newEntityBase(blocksOf(p.x, p.y, p.z), width, height);
    startMirror(record.base, p.entityId, p.x, p.y, p.z);
    list.push_back(std::move(record));
}

void spawnObject(World& world, const SpawnObjectPacket& p) {
    EntityStore& s = world.entities;
    // Done before the type and the room are looked at, so a refused object still removes the old
    // holder of its id.
    removeNetEntity(s, idFromServer(p.entityId));
    const EntityId owner = idFromServer(p.ownerId);
    const auto full = [](const auto& list) { return list.size() >= kMaxServerObjects; };
    switch (p.type) {
    case ObjectKind::Boat:
        if (!full(s.boats)) addObject(s.boats, BoatEntity{}, p, kBoatWidth, kBoatHeight);
        return;
    case ObjectKind::Minecart:
    case ObjectKind::ChestMinecart:
    case ObjectKind::FurnaceMinecart: {
        if (full(s.minecarts)) return;
        MinecartEntity cart;
        // The distance from the plain minecart's type gives the kind, 0 for the plain one. The
        // three cart types must therefore keep the order of MinecartKind.
        cart.kind = MinecartKind(uint8_t(p.type) - uint8_t(ObjectKind::Minecart));
        addObject(s.minecarts, cart, p, kMinecartWidth, kMinecartHeight);
        return;
    }
    case ObjectKind::PrimedTnt: {
        if (full(s.primedTnt)) return;
        addObject(s.primedTnt, PrimedTnt{}, p, 0.98, 0.98);
        // The draw times 2 pi is taken as degrees again: a small push, nearly fixed in direction.
        constexpr double pi = std::numbers::pi;
        const double a = double(world.random.nextFloat()) * pi * 2 * pi / 180;
        // Set after addObject, which would overwrite it. The angle stays below about 0.11 radians,
        // so x lies between about -0.0022 and 0 while z stays close to -0.02.
        s.primedTnt.back().base.motion = {-std::sin(a) * 0.02, 0.2, -std::cos(a) * 0.02};
        return;
    }
    case ObjectKind::Arrow: {
        if (full(s.arrows)) return;
        ArrowEntity arrow;
        arrow.shooterId = owner;
        addObject(s.arrows, arrow, p, 0.5, 0.5);
        return;
    }
    case ObjectKind::Snowball:
    case ObjectKind::Egg: {
        if (full(s.throwables)) return;
        ThrowableEntity thrown;
        thrown.shooterId = owner;
        // Snowballs and eggs share one record and one list; this flag alone tells them apart.
        thrown.isSnowball = p.type == ObjectKind::Snowball;
        addObject(s.throwables, thrown, p, 0.25, 0.25);
        return;
    }
    case ObjectKind::Fireball: {
        if (full(s.fireballs)) return;
        FireballEntity fireball;
        // For a fireball the packet's velocity fields hold its acceleration, in units of 1/8000:
        // 800 is 0.1.
        fireball.acceleration = {p.velocityX / 8000.0, p.velocityY / 8000.0, p.velocityZ / 8000.0};
        fireball.shooterId = owner;
        addObject(s.fireballs, fireball, p, 1.0, 1.0);
        return;
    }
    case ObjectKind::FallingSand:
    case ObjectKind::FallingGravel: {
        if (full(s.fallingBlocks)) return;
        FallingBlock falling;
        falling.blockId = p.type == ObjectKind::FallingSand ? block::kSand : block::kGravel;
        addObject(s.fallingBlocks, falling, p, 0.98, 0.98);
        return;
    }
    case ObjectKind::FishingHook: {
        if (full(s.fishingHooks)) return;
        FishingHookEntity hook;
        hook.ownerId = owner;
        addObject(s.fishingHooks, hook, p, 0.25, 0.25);
        return;
    }
    }
}

// The index in the table is returned as the kind, so the rows of mobKinds must stand in the order
// of MobKind.
std::optional<MobKind> mobKindOfType(uint8_t type) {
    for (size_t i = 0; i < kMobKindCount; ++i) {
        if (mobTypeId(mobKinds[i].typeWord) == type) return MobKind(i);
    }
    return std::nullopt;
}

Result<void> spawnMob(World& world, const SpawnMobPacket& p) {
    const auto kind = mobKindOfType(p.type);
    // A type no row knows is skipped without an error, so the connection goes on; a mob already
    // holding the id stays.
    if (!kind) return kOk;
    auto& mobs = world.entities.mobs;
    const auto old =
        std::ranges::find_if(mobs, [&](const MobEntry& m) { return m.mob->base.entityId == idFromServer(p.entityId); });
    // Erased before the room is tested, as for players, so a respawn does not fail on its own old
    // entry.
    if (old != mobs.end()) mobs.erase(old);
    if (mobs.size() >= kMaxServerMobs) return kOk;
    const MobKindInfo& info = mobKindInfo(*kind);
    // Made at the origin; startMirror puts it in its real place before it joins the list.
    MobHandle mob = info.create({0, 0, 0}, world.random);
    if (!mob) return std::unexpected(Error::OutOfMemory);
    takeBurning(*mob, p.metadata);
    info.readMetadata(*mob, p.metadata);
    startMirror(mob->base, p.entityId, p.x, p.y, p.z);
    mob->base.serverTargetYaw = mob->base.serverTargetPitch = 0;
    // startMirror sets positions only, so the look is set here, with the previous and body angles
    // equal to avoid a turn at the start.
    mob->yaw = mob->prevYaw = mob->bodyYaw = mob->prevBodyYaw = angleFromByte(p.yaw);
    mob->pitch = mob->prevPitch = angleFromByte(p.pitch);
    mobs.push_back({std::move(mob)});
    return kOk;
}

void spawnPainting(World& world, const SpawnPaintingPacket& p) {
    EntityStore& s = world.entities;
    removeNetEntity(s, idFromServer(p.entityId));
    const auto art = findPaintingArt(p.title);
    // An unknown title leaves no painting, and the old one of this id is already gone.
    if (!art || s.paintings.size() >= kMaxServerPaintings) return;
    PaintingEntity painting;
    // Only the side of the wall counts, as in a chunk's saved painting.
    paintingSetFacing(painting, {p.x, p.y, p.z}, uint8_t(p.direction & 3), *art);
    // The id goes straight on the painting and startMirror is not used: a painting gets no target
    // to slide to.
    painting.entityId = idFromServer(p.entityId);
    s.paintings.push_back(painting);
}

void thunderbolt(World& world, const ThunderboltPacket& p) {
    EntityStore& s = world.entities;
    // Other kinds of bolt are ignored, and so is a bolt beyond the limit.
    if (p.type != ThunderboltKind::Lightning || s.lightningBolts.size() >= kMaxServerBolts) return;
    LightningBolt bolt;
    bolt.base = newEntityBase(blocksOf(p.x, p.y, p.z), 0, 0);
    startMirror(bolt.base, p.entityId, p.x, p.y, p.z);
    bolt.boltSeed = world.random.nextLong();
    // Gives 1 to 3 flashes.
    bolt.flashesLeft = world.random.nextInt(3) + 1;
    s.lightningBolts.push_back(bolt);
}

void entityEquipment(RemoteGameState& remote, const EntityEquipmentPacket& p) {
    RemotePlayer* rp = findRemotePlayer(remote.remotePlayers, p.entityId);
    // Only other players take equipment from here; a slot outside 0 to 4 is dropped before it can
    // become an index.
    if (rp == nullptr || p.slot < 0 || p.slot > kLastEquipmentSlot) return;
    PlayerEntity& player = rp->player;
    const ItemStack stack = stackFromServer(p.itemId, p.damage, 1);
    // Slot 0 is the held item and goes to the selected hotbar slot, the mask keeping that index at
    // 15 or less. Slots 1 to 4 go to the four places right after the main inventory.
    const size_t slot = p.slot == 0 ? size_t(player.selectedSlot & 15) : size_t(kInventorySlots + p.slot - 1);
    player.inventory[slot] = stack;
}

void swingArm(RemoteGameState& remote, const AnimationPacket& p) {
    if (RemotePlayer* rp = findRemotePlayer(remote.remotePlayers, p.entityId)) {
        // The tick adds one before it computes the fraction, so -1 makes the first shown stage 0.
        // A swing already under way starts again.
        rp->player.swingProgress = -1;
        rp->player.swinging = true;
    }
}

void destroyEntity(RemoteGameState& remote, World& world, const DestroyEntityPacket& p) {
    auto& list = remote.remotePlayers;
    // The id is looked for among the players and in the world's lists as well, since the packet
    // does not say which kind it names.
    if (RemotePlayer* rp = findRemotePlayer(list, p.entityId)) list.erase(list.begin() + (rp - list.data()));
    removeNetEntity(world.entities, idFromServer(p.entityId));
}

// The hurt and death of a player: its own random draws the pitch.
void playerStatus(World& world, PlayerEntity& player, EntityStatus status) {
    // A player shows only these two; any other status passes without a sound or a random draw.
    if (status != EntityStatus::Hurt && status != EntityStatus::Dead) return;
    // The camera's tilt divides by the full time, so both are set.
    player.hurtTime = player.maxHurtTime = kHurtTicks;
    player.limbSwingAmount = kHurtLimbSwing;
    const float f1 = player.random.nextFloat(), f2 = player.random.nextFloat();
    // The pitch lies within 0.2 of 1. It is drawn from the player's own generator and leaves the
    // world's sequence alone.
    playSound(world, "random.hurt", player.base.pos, 1.0f, (f1 - f2) * 0.2f + 1.0f);
    if (status == EntityStatus::Dead) {
        // Death has the hurt effects too; besides them the health drops to 0 and the death count
        // starts at 1.
        player.health = 0;
        player.deathTime = 1;
    }
}

void mobStatus(World& world, MobEntry& entry, EntityStatus status) {
    MobBase& mob = *entry.mob;
    if (status == EntityStatus::Hurt || status == EntityStatus::Dead) {
        const bool dead = status == EntityStatus::Dead;
        mob.hurtTime = kHurtTicks;
        mob.limbSwingAmount = kHurtLimbSwing;
        // Drawn before the test for a sound, so a mob without one advances the world's random
        // sequence by the same two steps.
        const float f1 = world.random.nextFloat(), f2 = world.random.nextFloat();
        const std::string_view sound = dead ? mob.deathSound : mob.hurtSound;
        if (!sound.empty()) playSound(world, sound, mob.base.pos, mob.soundVolume, (f1 - f2) * 0.2f + 1.0f);
        if (dead) {
            mob.health = 0;
            mob.deathTime = 1;
        }
        return;
    }
    // The kind is tested before the cast below, which does no check of its own: the same status
    // for another mob is ignored.
    if (int8_t(status) != kWolfShakes || entry.kind() != MobKind::Wolf) return;
    auto& wolf = static_cast<WolfMob&>(mob);
    wolf.shaking = true;
    wolf.wet = false;
    // Starting from 0 plays the shake from its beginning even if one was running.
    wolf.shakeTime = 0;
}

void entityStatus(RemoteGameState& remote, World& world, PlayerEntity* local, const EntityStatusPacket& p) {
    PlayerEntity* player = nullptr;
    // The own player is not in the remote list, so its id is compared first. If there is no local
    // player, the search goes on to the mobs.
    if (p.entityId == remote.ownEntityId) {
        player = local;
    } else if (RemotePlayer* rp = findRemotePlayer(remote.remotePlayers, p.entityId)) {
        player = &rp->player;
    }
    if (player != nullptr) {
        playerStatus(world, *player, p.status);
    } else if (MobEntry* mob = findMob(world, p.entityId)) {
        mobStatus(world, *mob, p.status);
    }
}

void attachEntity(RemoteGameState& remote, PlayerEntity* local, const AttachEntityPacket& p) {
    // Only players are made riders here; for any other id the packet has no effect.
    PlayerEntity* rider = nullptr;
    if (p.entityId == remote.ownEntityId) {
        rider = local;
    } else if (RemotePlayer* rp = findRemotePlayer(remote.remotePlayers, p.entityId)) {
        rider = &rp->player;
    }
    // Getting off is sent as -1; here 0 names no vehicle.
    if (rider != nullptr) rider->ridingEntityId = p.vehicleId == kNoVehicle ? 0 : idFromServer(p.vehicleId);
}

void entityMetadata(World& world, const EntityMetadataPacket& p) {
    for (MobEntry& m : world.entities.mobs) {
        // Only mobs take metadata. The burning flag is read the same way for all of them, then the
        // kind's own reader gets the full list.
        if (m.mob->base.entityId != idFromServer(p.entityId)) continue;
        takeBurning(*m.mob, p.metadata);
        mobKindInfo(m.kind()).readMetadata(*m.mob, p.metadata);
        return;
    }
}

} // namespace

// A full turn is 256 steps: 64 is 90 degrees and -128 is -180. The product is taken in int, so it
// does not overflow the byte.
float angleFromByte(int8_t angle) { return float(angle * 360) / 256.0f; }

RemotePlayer* findRemotePlayer(std::vector<RemotePlayer>& players, int32_t entityId) {
    for (RemotePlayer& p : players) {
        if (p.entityId == entityId) return &p;
    }
    return nullptr;
}

NetEntityRef lookupNetEntity(std::vector<RemotePlayer>& players, World& world, int32_t entityId) {
    if (RemotePlayer* p = findRemotePlayer(players, entityId)) {
        // A listed player that is not remote gives an empty reference, and the world's lists are
        // not searched for the id.
        return p->player.base.remote ? netEntityRef(p->player) : NetEntityRef{};
    }
    return findNetEntity(world.entities, idFromServer(entityId));
}

PlayerEntity* findNetPlayer(RemoteGameState& remote, PlayerEntity* local, int32_t entityId) {
    // Without a local player, even the own id is looked for in the remote list; null means that
    // neither has it.
    if (entityId == remote.ownEntityId && local != nullptr) return local;
    RemotePlayer* p = findRemotePlayer(remote.remotePlayers, entityId);
    return p != nullptr ? &p->player : nullptr;
}

// With relative false the steps are ignored and the last position target stays, while the look
// target and step count are still renewed. The reference must not be empty, as its base is used
// untested.
void applyEntityMove(NetEntityRef ref, bool relative, int8_t dx, int8_t dy, int8_t dz, float yaw, float pitch) {
    EntityBase& b = *ref.base;
    if (relative) {
        // The exact 1/32 position takes the step, so many small moves do not drift.
        // Wrapping, as a hostile server may step past the ends of the range.
        const auto step = [](int32_t v, int8_t d) { return int32_t(uint32_t(v) + uint32_t(int32_t(d))); };
        b.serverPos = {step(b.serverPos[0], dx), step(b.serverPos[1], dy), step(b.serverPos[2], dz)};
        // The target comes from the whole number, not from where the slide has got to: 80 plus a
        // step of 3 is 83, or 2.59375 blocks.
        b.serverTargetPos = blocksOf(b.serverPos[0], b.serverPos[1], b.serverPos[2]);
    }
    b.serverTargetYaw = yaw;
    b.serverTargetPitch = pitch;
    const KindMotion m = motionOf(ref.kind);
    // A new packet restarts the count, so an unfinished slide continues from its present place to
    // the new target.
    b.interpolationSteps = m.steps;
    if (m.snaps) snapToTarget(ref);
}

void applyEntityTeleport(NetEntityRef ref, int32_t x, int32_t y, int32_t z, float yaw, float pitch) {
    EntityBase& b = *ref.base;
    const KindMotion m = motionOf(ref.kind);
    b.serverPos = {x, y, z};
    b.serverTargetPos = blocksOf(x, y, z);
    // Only the target is lifted. serverPos keeps the sent value, so the next relative move counts
    // from that and its target has no lift.
    if (m.liftedOnTeleport) b.serverTargetPos.y += 1.0 / 64;
    b.serverTargetYaw = yaw;
    b.serverTargetPitch = pitch;
    b.interpolationSteps = m.steps;
    if (m.snaps) snapToTarget(ref);
}

// Moves the entity at once and clears the steps, so no slide follows. prevPos is left alone.
void snapToTarget(NetEntityRef ref) {
    EntityBase& b = *ref.base;
    b.interpolationSteps = 0;
    b.pos = b.serverTargetPos;
    // Testing yaw covers pitch as well: a reference must carry both pointers or neither.
    if (ref.yaw != nullptr) {
        *ref.yaw = float(b.serverTargetYaw);
        *ref.pitch = float(b.serverTargetPitch);
    }
}

std::optional<Result<void>> handleEntityPacket(RemoteGameState& remote, World& world, PlayerEntity* player,
                                               const PacketRecord& packet) {
    auto& players = remote.remotePlayers;
    // An empty optional means that the packet is not for entities and the caller must deal with
    // it; kOk also covers packets that named an unknown entity.
    return std::visit(
        [&]<typename P>(const P& p) -> std::optional<Result<void>> {
            if constexpr (std::is_same_v<P, SpawnPlayerPacket>) {
                return spawnPlayer(remote, p);
            } else if constexpr (std::is_same_v<P, SpawnItemPacket>) {
                spawnItem(world, p);
            } else if constexpr (std::is_same_v<P, CollectItemPacket>) {
                collectItem(world, p);
            } else if constexpr (std::is_same_v<P, SpawnObjectPacket>) {
                spawnObject(world, p);
            } else if constexpr (std::is_same_v<P, SpawnMobPacket>) {
                return spawnMob(world, p);
            } else if constexpr (std::is_same_v<P, SpawnPaintingPacket>) {
                spawnPainting(world, p);
            } else if constexpr (std::is_same_v<P, ThunderboltPacket>) {
                thunderbolt(world, p);
            } else if constexpr (std::is_same_v<P, EntityEquipmentPacket>) {
                entityEquipment(remote, p);
            } else if constexpr (std::is_same_v<P, AnimationPacket>) {
                // Animations other than the arm swing are handed back as not handled.
                if (p.kind != AnimationKind::Swing) return std::nullopt;
                swingArm(remote, p);
            } else if constexpr (std::is_same_v<P, EntityVelocityPacket>) {
                if (NetEntityRef r = lookupNetEntity(players, world, p.entityId)) {
                    // Velocity comes in 1/8000 block a tick: 4000 is 0.5. It replaces the motion
                    // and does not add to it.
                    r.base->motion = {p.velocityX / 8000.0, p.velocityY / 8000.0, p.velocityZ / 8000.0};
                }
            } else if constexpr (std::is_same_v<P, DestroyEntityPacket>) {
                destroyEntity(remote, world, p);
            } else if constexpr (std::is_same_v<P, EntityMovePacket>) {
                if (NetEntityRef r = lookupNetEntity(players, world, p.entityId)) {
                    // The packet has no look, so the present one becomes the target, which also
                    // stops a turn still in progress.
                    applyEntityMove(r, true, p.dx, p.dy, p.dz, yawOf(r), pitchOf(r));
                }
            } else if constexpr (std::is_same_v<P, EntityLookPacket>) {
                if (NetEntityRef r = lookupNetEntity(players, world, p.entityId)) {
                    applyEntityMove(r, false, 0, 0, 0, angleFromByte(p.yaw), angleFromByte(p.pitch));
                }
            } else if constexpr (std::is_same_v<P, EntityMoveLookPacket>) {
                if (NetEntityRef r = lookupNetEntity(players, world, p.entityId)) {
                    applyEntityMove(r, true, p.dx, p.dy, p.dz, angleFromByte(p.yaw), angleFromByte(p.pitch));
                }
            } else if constexpr (std::is_same_v<P, EntityTeleportPacket>) {
                if (NetEntityRef r = lookupNetEntity(players, world, p.entityId)) {
                    applyEntityTeleport(r, p.x, p.y, p.z, angleFromByte(p.yaw), angleFromByte(p.pitch));
                }
            } else if constexpr (std::is_same_v<P, EntityStatusPacket>) {
                entityStatus(remote, world, player, p);
            } else if constexpr (std::is_same_v<P, AttachEntityPacket>) {
                attachEntity(remote, player, p);
            } else if constexpr (std::is_same_v<P, EntityMetadataPacket>) {
                entityMetadata(world, p);
            } else {
                // A packet type not named above is left to the caller, so a new entity packet
                // needs its own branch here.
                return std::nullopt;
            }
            return kOk;
        },
        packet);
}

} // namespace quarrow
