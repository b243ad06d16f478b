/*
 * Tells each playing client about the entities of its dimension: it spawns those that come into
 * range, sends what changed on those already known and destroys those no longer seen.
 * trackEntities builds one shared snapshot in wire units, then compares it for each connection
 * with the entries that remember what that client was last sent. Pickups go out before this
 * comparison, explosions and lightning after it. The snapshot points into the entity store and the
 * connections' players, so neither may gain or lose records while it is in use. updatePlayerStates
 * covers what belongs to the players themselves, from beds and health to window slots, and flushes
 * each connection last.
 */
#include "server/entity_tracking.h"

#include <cmath>
#include <limits>
#include <new>
#include <span>
#include <variant>
#include <vector>

#include "core/entity/mob_kinds.h"
#include "core/entity/paintings.h"
#include "core/records/entity_store.h"
#include "core/registry/block_ids.h"
#include "core/saturate.h"
#include "core/tick/world_tick.h"
#include "net/packet_codec.h"
#include "server/connection.h"
#include "server/container_windows.h"

namespace quarrow {

namespace {

// The values index kRules, so a new kind needs its row at the same position there.
enum class TrackKind : uint8_t {
    Player,
    Mob,
    Item,
    Arrow,
    Fireball,
    Throwable,
    FallingBlock,
    PrimedTnt,
    Boat,
    Minecart,
    FishingHook,
    Painting,
};

// The range is in blocks, applied to x and z separately; the interval is the number of passes from
// one movement update to the next.
struct KindRule {
    double range;
    uint32_t interval;
};

// One row for each TrackKind, in the order of the enum. The third row, for example, is Item: 64
// blocks, with movement looked at on every 20th pass.
constexpr KindRule kRules[] = {
    {512, 2},  {160, 3},  {64, 20}, {64, 20}, {64, 10}, {64, 10},
    {160, 20}, {160, 10}, {160, 5}, {160, 5}, {64, 5},  {160, kNeverUpdated},
};

const KindRule& ruleOf(TrackKind k) { return kRules[static_cast<size_t>(k)]; }

using TrackRecord =
    std::variant<const PlayerEntity*, const MobEntry*, const ItemEntity*, const ArrowEntity*, const FireballEntity*,
                 const ThrowableEntity*, const FallingBlock*, const PrimedTnt*, const BoatEntity*,
                 const MinecartEntity*, const FishingHookEntity*, const PaintingEntity*>;

// One entity as this tick's pass sees it.
struct TrackRef {
    // Borrowed, not owned. Its alternative must agree with the kind, because sendSpawn switches on
    // the kind and then calls std::get, which throws on a mismatch.
    TrackRecord record;
    TrackKind kind;
    int32_t id;
    Vec3 pos;
    Vec3 motion;
    float yaw = 0, pitch = 0;
    int32_t hurtTime = 0;
    std::optional<int32_t> health; // players and mobs
    int32_t mount = 0;             // mobs only
    // False for players, arrows, fireballs, paintings and all mobs but squids; their motion is
    // then not sent by updateEntry.
    bool sendsVelocity = false;
    // Mobs: where this tick's entityMetadata packet lies in the pass; none
    // (0 bytes) when it cannot be encoded or does not fit the snapshot.
    uint32_t metadataAt = 0;
    uint32_t metadataLength = 0;
    // The position and angles in the wire's units, for every client alike.
    int32_t wireX = 0, wireY = 0, wireZ = 0;
    int8_t yawByte = 0, pitchByte = 0;
};

// A dimension's entities for this tick, with every mob's metadata packet
// encoded once for all the clients that compare it with what they were sent.
struct TrackPass {
    std::vector<TrackRef> refs;
    // The packets of all mobs back to back. Each TrackRef keeps an offset and not a span, because
    // the buffer may move while it grows.
    std::vector<uint8_t> metadata;
    std::vector<MetadataEntry> list; // reused for each mob

    // An empty span means there is nothing to compare for this entity, which is also the case for
    // everything that is not a mob.
    std::span<const uint8_t> metadataOf(const TrackRef& r) const {
        return std::span(metadata).subspan(r.metadataAt, r.metadataLength);
    }
};

// For records with a common base that have neither health nor a mount; hurt time and mount stay 0
// and health stays empty.
template <typename R> TrackRef moving(const R& r, TrackKind kind, float yaw, float pitch, bool velocity) {
    return {&r, kind, static_cast<int32_t>(r.base.entityId), r.base.pos, r.base.motion, yaw, pitch, 0, {}, 0, velocity};
}

// Also the guarantee that c.player is set, which connectionPass and the event senders rely on when
// they dereference it.
bool playingIn(const Connection& c, const ServerWorld& w) {
    return c.loginState == LoginState::Play && c.player && c.dimension == w.dimension;
}

// Entry 0 is 1 while the mob burns and 0 otherwise; the mob's kind appends its own entries after
// it.
void fillMobMetadata(const MobEntry& m, std::vector<MetadataEntry>& list) {
    list.clear();
    list.push_back({0, static_cast<int8_t>(m.mob->fireTicks > 0 ? 1 : 0)});
    mobKindInfo(m.kind()).writeMetadata(*m.mob, list);
}

// Builds a list of its own for the spawn packet, which carries the entries themselves and not the
// encoded bytes of the pass.
std::vector<MetadataEntry> mobMetadata(const MobEntry& m) {
    std::vector<MetadataEntry> list;
    fillMobMetadata(m, list);
    return list;
}

void encodeMetadata(TrackPass& pass, TrackRef& r, const MobEntry& m) {
    fillMobMetadata(m, pass.list);
    // The list is moved into the packet and taken back after encoding, so that its storage serves
    // the next mob. Taking it back must come before the early return below.
    PacketRecord packet = EntityMetadataPacket{r.id, std::move(pass.list)};
    const size_t at = pass.metadata.size();
    ByteWriter out(pass.metadata);
    const bool encoded = encodePacket(out, packet).has_value();
    pass.list = std::move(std::get<EntityMetadataPacket>(packet).metadata);
    if (!encoded || pass.metadata.size() - at > kMetadataSnapshotBytes) {
        // Cuts off whatever was written, so the next mob's packet starts at a clean offset. The
        // length of this one stays 0, and updateEntry then skips its metadata.
        pass.metadata.resize(at);
        return;
    }
    r.metadataAt = static_cast<uint32_t>(at);
    r.metadataLength = static_cast<uint32_t>(pass.metadata.size() - at);
}

// Players come from the connections, everything else from the entity store. The order of the
// references is the order in which a client hears of them.
void buildReferences(ServerState& state, ServerWorld& w, TrackPass& pass) {
    std::vector<TrackRef>& refs = pass.refs;
    refs.clear();
    pass.metadata.clear();
    for (auto& c : state.connections) {
        if (!playingIn(*c, w)) continue;
        const PlayerEntity& p = *c->player;
        refs.push_back({&p, TrackKind::Player, static_cast<int32_t>(p.base.entityId), p.base.pos, p.base.motion, p.yaw,
                        p.pitch, p.hurtTime, p.health, 0, false});
    }
    EntityStore& s = w.world.entities;
    for (const MobEntry& m : s.mobs) {
        const MobBase& b = *m.mob;
        // A mob that is not tracked gets no reference, so no client is ever told of it by the
        // pass.
        if (!isTrackedLiving(mobKindInfo(m.kind()).typeWord)) continue;
        refs.push_back({&m, TrackKind::Mob, static_cast<int32_t>(b.base.entityId), b.base.pos, b.base.motion, b.yaw,
                        b.pitch, b.hurtTime, b.health, static_cast<int32_t>(b.rideLinkId), m.kind() == MobKind::Squid});
        encodeMetadata(pass, refs.back(), m);
    }
    for (const auto& r : s.items) refs.push_back(moving(r, TrackKind::Item, 0, 0, true));
    for (const auto& r : s.arrows) refs.push_back(moving(r, TrackKind::Arrow, r.yaw, r.pitch, false));
    for (const auto& r : s.fireballs) refs.push_back(moving(r, TrackKind::Fireball, r.yaw, r.pitch, false));
    for (const auto& r : s.throwables) refs.push_back(moving(r, TrackKind::Throwable, r.yaw, r.pitch, true));
    for (const auto& r : s.fallingBlocks) refs.push_back(moving(r, TrackKind::FallingBlock, 0, 0, true));
    for (const auto& r : s.primedTnt) refs.push_back(moving(r, TrackKind::PrimedTnt, 0, 0, true));
    for (const auto& r : s.boats) refs.push_back(moving(r, TrackKind::Boat, r.yaw, r.pitch, true));
    for (const auto& r : s.minecarts) refs.push_back(moving(r, TrackKind::Minecart, r.yaw, r.pitch, true));
    for (const auto& r : s.fishingHooks) refs.push_back(moving(r, TrackKind::FishingHook, r.yaw, r.pitch, true));
    for (const auto& r : s.paintings) {
        refs.push_back({&r, TrackKind::Painting, static_cast<int32_t>(r.entityId), r.pos, {}, 0, 0, 0, {}, 0, false});
    }
    // Done once here and not for each client. newEntry, sendSpawn and updateEntry all use these
    // same rounded values, so differences are exact in wire units.
    for (TrackRef& r : refs) {
        r.wireX = wirePosition(r.pos.x);
        r.wireY = wirePosition(r.pos.y);
        r.wireZ = wirePosition(r.pos.z);
        r.yawByte = angleByte(r.yaw);
        r.pitchByte = angleByte(r.pitch);
    }
}

// Items keep their whole id, blocks are cut to the low byte: a block id of 0x101 goes out as 1.
int16_t wireItemId(const ItemStack& s) { return static_cast<int16_t>(s.isItem ? s.id : (s.id & 0xFF)); }

ObjectKind minecartObject(MinecartKind kind) {
    switch (kind) {
    case MinecartKind::Plain: return ObjectKind::Minecart;
    case MinecartKind::Chest: return ObjectKind::ChestMinecart;
    case MinecartKind::Furnace: return ObjectKind::FurnaceMinecart;
    }
    return ObjectKind::Minecart;
}

// In steps of 1/128, cut toward zero: 0.5 becomes 64, while 1.0 would be 128 and is held at 127.
int8_t byteMotion(double v) { return saturatingCast<int8_t>(std::trunc(v * 128)); }

// The velocity is zero unless given; of the callers here, the fireball alone gives one.
Result<void> sendObject(Connection& c, const TrackRef& r, ObjectKind type, int32_t owner, Vec3 velocity = {}) {
    return sendPacket(c, SpawnObjectPacket{r.id, type, r.wireX, r.wireY, r.wireZ, owner, wireVelocity(velocity.x),
                                           wireVelocity(velocity.y), wireVelocity(velocity.z)});
}

// Sends the full state of an entity new to this client. Its position and angles equal those
// newEntry has stored, so later differences start from what the client really got.
Result<void> sendSpawn(Connection& c, const TrackPass& pass, const TrackRef& r, TrackedEntity& e) {
    const int32_t x = r.wireX, y = r.wireY, z = r.wireZ;
    const int8_t yaw = r.yawByte, pitch = r.pitchByte;
    switch (r.kind) {
    case TrackKind::Player: {
        const PlayerEntity& p = *std::get<const PlayerEntity*>(r.record);
        const ItemStack& held = p.heldStack();
        // An empty hand is 0 in the spawn packet, whereas sendEquipment marks it with
        // kEmptyEquipment.
        const int16_t heldId = held.present ? wireItemId(held) : 0;
        TRY(sendPacket(c, SpawnPlayerPacket{r.id, std::string(p.name.view()), x, y, z, yaw, pitch, heldId}));
        TRY(sendEquipment(c, r.id, 0, held));
        // Equipment slot 0 is the held stack. Armor follows from slot 1 and lies in the inventory
        // directly after its kInventorySlots ordinary slots.
        for (int16_t i = 0; i < kArmorSlots; ++i) TRY(sendEquipment(c, r.id, i + 1, p.inventory[kInventorySlots + i]));
        return kOk;
    }
    case TrackKind::Mob: {
        const MobEntry& m = *std::get<const MobEntry*>(r.record);
        // The spawn carries the complete list even when it is too long for the snapshot.
        TRY(sendPacket(
            c, SpawnMobPacket{r.id, mobTypeId(mobKindInfo(m.kind()).typeWord), x, y, z, yaw, pitch, mobMetadata(m)}));
        const auto bytes = pass.metadataOf(r);
        // Remembered as sent, so that updateEntry stays silent until the bytes differ.
        if (!bytes.empty() && !e.metadata.store(bytes)) return std::unexpected(Error::OutOfMemory);
        return kOk;
    }
    case TrackKind::Item: {
        const ItemStack& s = std::get<const ItemEntity*>(r.record)->stack;
        return sendPacket(c, SpawnItemPacket{r.id, wireItemId(s), s.count, static_cast<int16_t>(s.damage), x, y, z,
                                             byteMotion(r.motion.x), byteMotion(r.motion.y), byteMotion(r.motion.z)});
    }
    case TrackKind::Arrow: {
        const ArrowEntity& a = *std::get<const ArrowEntity*>(r.record);
        // An arrow without a shooter names itself as its owner.
        return sendObject(c, r, ObjectKind::Arrow, a.shooterId != 0 ? static_cast<int32_t>(a.shooterId) : r.id);
    }
    case TrackKind::Fireball: {
        const FireballEntity& f = *std::get<const FireballEntity*>(r.record);
        // The fireball's acceleration travels in the fields that hold a velocity.
        return sendObject(c, r, ObjectKind::Fireball, static_cast<int32_t>(f.shooterId), f.acceleration);
    }
    case TrackKind::Throwable:
        return sendObject(
            c, r, std::get<const ThrowableEntity*>(r.record)->isSnowball ? ObjectKind::Snowball : ObjectKind::Egg, 0);
    case TrackKind::FallingBlock:
        return sendObject(c, r,
                          std::get<const FallingBlock*>(r.record)->blockId == block::kGravel ? ObjectKind::FallingGravel
                                                                                             : ObjectKind::FallingSand,
                          0);
    case TrackKind::PrimedTnt: return sendObject(c, r, ObjectKind::PrimedTnt, 0);
    case TrackKind::Boat: return sendObject(c, r, ObjectKind::Boat, 0);
    case TrackKind::Minecart:
        return sendObject(c, r, minecartObject(std::get<const MinecartEntity*>(r.record)->kind), 0);
    case TrackKind::FishingHook: return sendObject(c, r, ObjectKind::FishingHook, 0);
    case TrackKind::Painting: {
        const PaintingEntity& p = *std::get<const PaintingEntity*>(r.record);
        // The remainder brings an index at or past the end of the table back into it.
        const std::string_view title = paintingArts[p.art % kPaintingArtCount].name;
        return sendPacket(c, SpawnPaintingPacket{r.id, std::string(title), p.tile.x, p.tile.y, p.tile.z, p.direction});
    }
    }
    return kOk;
}

// The entry starts out as if all of this had been sent, since the spawn follows at once. An entity
// without health counts as alive. The mount is not filled in: the spawn does not tell it, so
// updateEntry has to.
TrackedEntity newEntry(const TrackRef& r) {
    TrackedEntity e;
    e.sentX = r.wireX;
    e.sentY = r.wireY;
    e.sentZ = r.wireZ;
    e.sentYaw = r.yawByte;
    e.sentPitch = r.pitchByte;
    e.sentHurtTime = r.hurtTime;
    e.alive = r.health.value_or(1) > 0;
    e.sentMotion = r.kind == TrackKind::Painting ? Vec3{} : r.motion;
    return e;
}

// Metadata, hurt, death and mount are compared on every pass, so they reach the client without
// delay. Velocity, position and angles wait for the interval of the kind.
Result<void> updateEntry(Connection& c, const TrackPass& pass, const TrackRef& r, TrackedEntity& e) {
    // A list too long for the snapshot never goes out again.
    if (const auto bytes = pass.metadataOf(r); !bytes.empty() && !e.metadata.holds(bytes)) {
        if (!e.metadata.store(bytes)) return std::unexpected(Error::OutOfMemory);
        // Sends the bytes encoded once for the pass instead of encoding them again for each
        // client.
        sendEncoded(c, bytes);
    }
    // A rise means a new hit: from 4 to 10 sends Hurt, while the count running down from 10 to 9
    // sends nothing.
    if (r.hurtTime > e.sentHurtTime) TRY(sendPacket(c, EntityStatusPacket{r.id, EntityStatus::Hurt}));
    e.sentHurtTime = r.hurtTime;
    if (r.health) {
        // Dead goes out once, at the step from alive to no health. Health above 0 sets the flag
        // again, so that a later death is told too.
        if (e.alive && *r.health <= 0) {
            TRY(sendPacket(c, EntityStatusPacket{r.id, EntityStatus::Dead}));
            e.alive = false;
        } else {
            e.alive = *r.health > 0;
        }
    }
    if (r.mount != e.sentMount) {
        e.sentMount = r.mount;
        TRY(sendPacket(c, AttachEntityPacket{r.id, r.mount != 0 ? r.mount : kNoVehicle}));
    }
    const uint32_t interval = ruleOf(r.kind).interval;
    // Paintings end here, as their row has no interval.
    if (interval == kNeverUpdated) return kOk;
    // Counts every pass, although it is looked at on interval passes alone.
    ++e.ticksSinceTeleport;
    if (++e.ticksSinceUpdate < interval) return kOk;
    e.ticksSinceUpdate = 0;
    if (r.sendsVelocity) {
        const Vec3 d{r.motion.x - e.sentMotion.x, r.motion.y - e.sentMotion.y, r.motion.z - e.sentMotion.z};
        const double d2 = d.x * d.x + d.y * d.y + d.z * d.z;
        const bool still = r.motion.x == 0 && r.motion.y == 0 && r.motion.z == 0;
        // 0.0004 is 0.02 squared. A change from 0.30 to 0.31 gives 0.0001 and is held back; at
        // 0.33 the sum is 0.0009 and goes out, because sentMotion moves on with a send and not
        // before. A full stop is sent however small the change, or the client would let the entity
        // drift on.
        if (d2 > 0.0004 || (d2 > 0 && still)) {
            e.sentMotion = r.motion;
            TRY(sendPacket(c, EntityVelocityPacket{r.id, wireVelocity(r.motion.x), wireVelocity(r.motion.y),
                                                   wireVelocity(r.motion.z)}));
        }
    }
    const int32_t x = r.wireX, y = r.wireY, z = r.wireZ;
    // Widened first, because the difference of two 32-bit positions may not fit in 32 bits.
    const int64_t dx = int64_t{x} - e.sentX, dy = int64_t{y} - e.sentY, dz = int64_t{z} - e.sentZ;
    const int8_t yaw = r.yawByte, pitch = r.pitchByte;
    const int64_t most = std::max({std::llabs(dx), std::llabs(dy), std::llabs(dz)});
    // 8 units are a quarter of a block. Slower movement is not lost: the difference grows against
    // the last sent position until it gets there.
    const bool moved = most >= 8;
    // 8 of the 256 steps of a turn, which is 11.25 degrees.
    const bool looked = std::abs(yaw - e.sentYaw) >= 8 || std::abs(pitch - e.sentPitch) >= 8;
    // Position and angles are stored apart, each only with a packet that carries it. Storing a
    // part that was not sent would leave the client off by that much.
    const auto storePos = [&] { e.sentX = x, e.sentY = y, e.sentZ = z; };
    const auto storeLook = [&] { e.sentYaw = yaw, e.sentPitch = pitch; };
    // From 128 units, 4 blocks, a difference may not fit the signed byte of a move packet, so the
    // absolute position goes out. It also does after 401 passes to correct any drift; with an
    // interval of 20 that falls on pass 420 after the last teleport.
    if (most >= 128 || e.ticksSinceTeleport >= 401) {
        storePos();
        storeLook();
        e.ticksSinceTeleport = 0;
        return sendPacket(c, EntityTeleportPacket{r.id, x, y, z, yaw, pitch});
    }
    // Loses nothing, since every difference is below 128 either way once the teleport case has
    // returned.
    const auto i8 = [](int64_t v) { return static_cast<int8_t>(v); };
    if (moved && looked) {
        storePos();
        storeLook();
        return sendPacket(c, EntityMoveLookPacket{r.id, i8(dx), i8(dy), i8(dz), yaw, pitch});
    }
    if (moved) {
        storePos();
        return sendPacket(c, EntityMovePacket{r.id, i8(dx), i8(dy), i8(dz)});
    }
    if (looked) {
        storeLook();
        return sendPacket(c, EntityLookPacket{r.id, yaw, pitch});
    }
    return kOk;
}

// The pass of one connection; an encoding failure ends it for this tick.
Result<void> connectionPass(Connection& c, const TrackPass& pass) {
    const PlayerEntity& p = *c.player;
    TrackingState& t = c.tracking;
    const int32_t ownId = static_cast<int32_t>(p.base.entityId);
    // A player is skipped in the list below, so its own hurt and death are told here, by the same
    // rules as in updateEntry.
    if (p.hurtTime > t.sentHurtTime) TRY(sendPacket(c, EntityStatusPacket{ownId, EntityStatus::Hurt}));
    t.sentHurtTime = p.hurtTime;
    if (t.wasAlive && p.health <= 0) TRY(sendPacket(c, EntityStatusPacket{ownId, EntityStatus::Dead}));
    t.wasAlive = p.health > 0;
    // Opens the round that dropUnseen closes. If an error returns in between, nothing is destroyed
    // in this pass.
    t.entities.startPass();
    for (const TrackRef& r : pass.refs) {
        if (r.id == ownId) continue;
        const double range = ruleOf(r.kind).range;
        // A square in x and z with no limit in height. With a range of 64 an item exactly 64
        // blocks off is still in; beyond that it is passed over and falls to dropUnseen.
        if (std::fabs(p.base.pos.x - r.pos.x) > range || std::fabs(p.base.pos.z - r.pos.z) > range) continue;
        if (TrackedEntity* e = t.entities.see(r.id)) {
            TRY(updateEntry(c, pass, r, *e));
            continue;
        }
        TrackedEntity* e = nullptr;
        try {
            e = &t.entities.add(r.id, newEntry(r));
        } catch (const std::bad_alloc&) {
            return std::unexpected(Error::OutOfMemory);
        }
        TRY(sendSpawn(c, pass, r, *e));
    }
    // Whatever this round did not meet is destroyed at the client, whether it left the range,
    // changed dimension or ceased to exist.
    return t.entities.dropUnseen([&](int32_t id) { return sendPacket(c, DestroyEntityPacket{id}); });
}

double distance(Vec3 a, Vec3 b) { return std::sqrt(squaredDistance(a, b)); }

// Each event goes once to the players near it and is then forgotten, even if nobody was near. A
// failed send to one client does not keep it from the others.
void sendWorldEvents(ServerState& state, ServerWorld& w) {
    EntityStore& s = w.world.entities;
    for (const ExplosionEvent& ex : s.explosionEvents) {
        ExplosionPacket packet{ex.centre.x, ex.centre.y, ex.centre.z, ex.power, {}};
        // All explosions share one list of offsets, and each event names its slice. The second
        // test stops at the end of that list: first 10, count 5 and size 12 give two records.
        for (uint64_t i = 0; i < ex.offsetCount && ex.firstOffset + i < s.explodedBlockOffsets.size(); ++i) {
            const ExplodedBlockOffset& o = s.explodedBlockOffsets[ex.firstOffset + i];
            packet.records.push_back({o.dx, o.dy, o.dz});
        }
        for (auto& c : state.connections) {
            if (playingIn(*c, w) && distance(c->player->base.pos, ex.centre) <= 64.00000381469727) {
                (void)sendPacket(*c, packet);
            }
        }
    }
    // Cleared together, because the events hold indices into the offsets.
    s.explosionEvents.clear();
    s.explodedBlockOffsets.clear();
    for (const LightningEvent& l : s.lightningEvents) {
        const ThunderboltPacket packet{static_cast<int32_t>(l.entityId), ThunderboltKind::Lightning,
                                       wirePosition(l.pos.x), wirePosition(l.pos.y), wirePosition(l.pos.z)};
        for (auto& c : state.connections) {
            if (playingIn(*c, w) && distance(c->player->base.pos, l.pos) <= 512.0000305175781)
                (void)sendPacket(*c, packet);
        }
    }
    s.lightningEvents.clear();
}

// Told before the pass, which forgets the picked item: only a client that
// knew the item sees it fly.
void sendPickups(ServerState& state, ServerWorld& w) {
    EntityStore& s = w.world.entities;
    for (const PickupEvent& e : s.pickupEvents) {
        const auto item = static_cast<int32_t>(e.collectedId);
        for (auto& c : state.connections) {
            if (playingIn(*c, w) && c->tracking.entities.contains(item)) {
                (void)sendPacket(*c, CollectItemPacket{item, static_cast<int32_t>(e.collectorId)});
            }
        }
    }
    s.pickupEvents.clear();
}

// Two empty stacks are equal whatever their other fields hold; an empty and a filled one differ.
bool sameStack(const ItemStack& a, const ItemStack& b) {
    if (!a.present || !b.present) return a.present == b.present;
    return a.id == b.id && a.isItem == b.isItem && a.count == b.count && a.damage == b.damage;
}

bool tracks(const Connection& d, int32_t id) { return d.tracking.entities.contains(id); }

void updateBed(ServerState& state, Connection& c) {
    const PlayerEntity& p = *c.player;
    // A sleeper without a bed position counts as out of bed.
    const std::optional<BlockPos> bed = p.sleeping ? p.bedPosition : std::nullopt;
    const int32_t id = static_cast<int32_t>(p.base.entityId);
    const auto toWatchers = [&](const PacketRecord& packet) {
        for (auto& d : state.connections) {
            if (d->loginState != LoginState::Play || !d->player || d->dimension != c.dimension) continue;
            // The player is asked for by itself, because its own tracking never holds it.
            if (d.get() == &c || tracks(*d, id)) (void)sendPacket(*d, packet);
        }
    };
    // Also true when the bed changes without a waking in between; the new one is then announced
    // directly.
    if (bed && bed != c.tracking.sentBed) {
        c.tracking.sentBed = bed;
        toWatchers(UseBedPacket{id, BedState::GoesToBed, bed->x, static_cast<uint8_t>(bed->y), bed->z});
    } else if (!bed && c.tracking.sentBed) {
        c.tracking.sentBed.reset();
        toWatchers(AnimationPacket{id, AnimationKind::LeaveBed});
        // The player alone also gets its place again after leaving the bed, with the height of the
        // eyes sent before that of the feet.
        const Vec3 at = p.base.pos;
        (void)sendPacket(c, PlayerPositionLookPacket{at.x, at.y + kPlayerEyeHeight, at.y, at.z, p.yaw, p.pitch, false});
    }
}

// Keeps one record of what was last sent for all clients together. A client that meets the player
// later gets the equipment from sendSpawn.
void updateEquipment(ServerState& state, Connection& c) {
    const PlayerEntity& p = *c.player;
    // Held stack in 0, armor from 1, the same numbering as in sendSpawn.
    std::array<ItemStack, kEquipmentSlots> now{p.heldStack()};
    for (size_t i = 0; i < kArmorSlots; ++i) now[i + 1] = p.inventory[kInventorySlots + i];
    for (size_t slot = 0; slot < kEquipmentSlots; ++slot) {
        // Compares contents, so changing to a hotbar slot with an equal stack sends nothing.
        if (sameStack(now[slot], c.tracking.sentEquipment[slot])) continue;
        c.tracking.sentEquipment[slot] = now[slot];
        for (auto& d : state.connections) {
            if (d.get() == &c || d->loginState != LoginState::Play || d->dimension != c.dimension) continue;
            (void)sendEquipment(*d, static_cast<int32_t>(p.base.entityId), static_cast<int16_t>(slot), now[slot]);
        }
    }
}

} // namespace

int8_t angleByte(float degrees) {
    // 256 steps make a full turn, and the mask folds in any further turns: 90 gives 64, 270 and
    // -90 both give -64, and 370 gives 7.
    return static_cast<int8_t>(static_cast<uint8_t>(floorToInt<int64_t>(degrees * 256.0f / 360.0f) & 0xFF));
}

// 32 units to a block, rounded down and not toward zero: 1.5 gives 48 and -0.01 gives -1, so steps
// stay even across the origin.
int32_t wirePosition(double coordinate) { return floorToInt<int32_t>(coordinate * 32); }

// In steps of 1/8000, cut toward zero and held at the limits: 0.5 gives 4000, and 5 would be 40000
// but becomes 32767.
int16_t wireVelocity(double motion) { return saturatingCast<int16_t>(std::trunc(motion * 8000)); }

Result<void> sendEquipment(Connection& c, int32_t entityId, int16_t slot, const ItemStack& stack) {
    if (!stack.present) return sendPacket(c, EntityEquipmentPacket{entityId, slot, kEmptyEquipment, 0});
    return sendPacket(c, EntityEquipmentPacket{entityId, slot, wireItemId(stack), static_cast<int16_t>(stack.damage)});
}

Result<void> trackEntities(ServerState& state, ServerWorld& w) {
    // What was made after the world tick (death drops, say) takes its id now.
    assignEntityIds(w.world);
    sendPickups(state, w);
    TrackPass pass;
    try {
        buildReferences(state, w, pass);
    } catch (const std::bad_alloc&) {
        // Returning here leaves the explosions and lightning in the store, so a later call can
        // still send them.
        return std::unexpected(Error::OutOfMemory);
    }
    for (auto& c : state.connections) {
        // The result is dropped so that one connection's failure does not cost the others their
        // pass.
        if (playingIn(*c, w)) (void)connectionPass(*c, pass);
    }
    sendWorldEvents(state, w);
    return kOk;
}

// Sends health when it differs from the last value sent, and derives the statistics from the same
// difference.
Result<void> sendHealth(Connection& c) {
    if (c.loginState != LoginState::Play || !c.player) return kOk;
    // Health below zero is shown as 0, so further damage to a dead player changes nothing here.
    const int32_t h = std::clamp(c.player->health, 0, 32767);
    if (h == c.sentHealth) return kOk;
    const int32_t previous = c.sentHealth;
    c.sentHealth = h;
    TRY(sendPacket(c, HealthUpdatePacket{static_cast<int16_t>(h)}));
    // No statistics when the last value was 0, as on the way back from a death, or lay outside the
    // range of ordinary health.
    if (previous < 1 || previous > 32766) return kOk;
    // From 20 to 13 adds 7 damage; from 13 to 0 adds 13 and then one death. Healing gives a
    // negative difference and adds nothing.
    if (previous - h > 0) TRY(sendStatistic(c, StatKey::general(GeneralStat::DamageTaken), previous - h));
    if (h == 0) TRY(sendStatistic(c, StatKey::general(GeneralStat::NumberOfDeaths), 1));
    return kOk;
}

void updatePlayerStates(ServerState& state) {
    // Beds get a loop of their own, so that every client has its bed packets before the loop below
    // flushes it.
    for (auto& c : state.connections) {
        if (c->player) updateBed(state, *c);
    }
    for (auto& c : state.connections) {
        const bool playing = c->loginState == LoginState::Play;
        World& world = connectionWorld(state, *c).world;
        // Compared with the world the connection is in now, so a move to a dimension with other
        // weather is noticed as well.
        if (playing && world.raining != c->tracking.sentRaining) {
            c->tracking.sentRaining = world.raining;
            (void)sendPacket(
                *c, StateChangePacket{world.raining ? StateChangeReason::RainStarts : StateChangeReason::RainStops});
        }
        (void)sendHealth(*c);
        if (c->player) updateEquipment(state, *c);
        if (playing && c->player) {
            const auto vehicle = static_cast<int32_t>(c->player->ridingEntityId);
            if (vehicle != c->tracking.sentVehicle) {
                c->tracking.sentVehicle = vehicle;
                (void)sendPacket(*c, AttachEntityPacket{static_cast<int32_t>(c->player->base.entityId),
                                                        vehicle != 0 ? vehicle : kNoVehicle});
            }
        }
        (void)syncInventorySlots(*c, world);
        if (playing) {
            // Compares before it counts: with a period of 4, the counts 0, 1 and 2 pass and the
            // packet goes out at 3, on every fourth playing tick.
            if (c->tracking.keepAliveTicks++ >= kKeepAliveEvery - 1) {
                c->tracking.keepAliveTicks = 0;
                (void)sendPacket(*c, NoopPacket{});
            }
        }
        // Comes last so that everything queued for this connection above leaves with it.
        flushConnectionWriter(*c);
    }
}

} // namespace quarrow
