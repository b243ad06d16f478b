#include "core/entity/chunk_entities.h"

#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string_view>

#include "core/blocks/tile_entity.h"
#include "core/entity/entity_tags.h"
#include "core/entity/mob_kinds.h"
#include "core/entity/paintings.h"
#include "core/log.h"
#include "core/records/entity_store.h"
#include "core/registry/item_table.h"
#include "core/saturate.h"
#include "core/world/tag.h"
#include "core/world/world.h"

namespace quarrow {

namespace {

constexpr int32_t kItemPickupDelay = 10;
constexpr double kItemSize = 0.25;
constexpr double kArrowSize = 0.5;
constexpr int16_t kFullAirShort = 300;

// ---- Loading ----

// A stack as stored: a known block or item and a count of a real stack.
std::optional<ItemStack> storedStack(uint16_t id, int32_t count, uint16_t damage) {
    if (!isKnownItemId(id) || count < 1 || count > kMaxStoredStackCount) return std::nullopt;
    return ItemStack::of(id, static_cast<uint8_t>(count), damage);
}

EntityBase loadedBase(const EntityBaseTag& t, double width, double height) {
    EntityBase b = newEntityBase(t.pos, width, height);
    b.motion = t.motion;
    b.onGround = t.onGround;
    return b;
}

// A record of a kind that keeps its facing: the head and the rotation, now and before.
template <typename Record>
Record facingRecord(const EntityBaseTag& t, double width, double height) {
    Record r;
    r.base = loadedBase(t, width, height);
    r.yaw = r.prevYaw = t.yaw;
    r.pitch = r.prevPitch = t.pitch;
    return r;
}

EntityLoad loadItem(EntityStore& store, const Compound& tag) {
    const EntityBaseTag t = readEntityBase(tag);
    const Compound* item = tag.getCompound("Item");
    if (!t.present || item == nullptr) return EntityLoad::Skipped;
    const auto stored = static_cast<uint16_t>(item->getShort("id").value_or(0));
    const auto id = resolveStoredItemId(stored, item->getString("Key").value_or(""));
    if (!id) return EntityLoad::Skipped;
    const auto stack = storedStack(*id, item->getByte("Count").value_or(0),
                                   static_cast<uint16_t>(item->getShort("Damage").value_or(0)));
    if (!stack) return EntityLoad::Skipped;
    ItemEntity e;
    e.base = loadedBase(t, kItemSize, kItemSize);
    e.age = std::max<int32_t>(tag.getShort("Age").value_or(0), 0);
    e.health = tag.getShort("Health").value_or(kItemStartHealth);
    e.fireTicks = t.fire;
    e.stack = *stack;
    e.pickupDelay = kItemPickupDelay;
    store.items.push_back(e);
    return EntityLoad::Loaded;
}

EntityLoad loadArrow(EntityStore& store, const Compound& tag) {
    const EntityBaseTag t = readEntityBase(tag);
    if (!t.present) return EntityLoad::Skipped;
    auto a = facingRecord<ArrowEntity>(t, kArrowSize, kArrowSize);
    a.tile = {tag.getShort("xTile").value_or(-1), tag.getShort("yTile").value_or(-1),
              tag.getShort("zTile").value_or(-1)};
    a.inTile = static_cast<uint8_t>(tag.getByte("inTile").value_or(0));
    a.inData = static_cast<uint8_t>(tag.getByte("inData").value_or(0) & 15);
    a.shake = static_cast<uint8_t>(tag.getByte("shake").value_or(0));
    a.inGround = tag.getByte("inGround").value_or(0) == 1;
    a.fromPlayer = tag.getByte("player").value_or(0) != 0;
    store.arrows.push_back(a);
    return EntityLoad::Loaded;
}

bool usableTile(BlockPos p) {
    auto within = [](int32_t v) { return std::fabs(static_cast<double>(v)) <= kMaxEntityCoordinate; };
    return within(p.x) && within(p.z) && inHeightRange(p.y);
}

// Paintings keep no position of their own: the wall block, side and art
// rebuild it.
EntityLoad loadPainting(EntityStore& store, const Compound& tag) {
    const auto art = findPaintingArt(tag.getString("Motive").value_or(""));
    const BlockPos tile{tag.getInt("TileX").value_or(0), tag.getInt("TileY").value_or(0),
                        tag.getInt("TileZ").value_or(0)};
    if (!art || !usableTile(tile)) return EntityLoad::Skipped;
    PaintingEntity p;
    paintingSetFacing(p, tile, static_cast<uint8_t>(tag.getByte("Dir").value_or(0) & 3), *art);
    p.entityId = store.takeEntityId();
    store.paintings.push_back(p);
    return EntityLoad::Loaded;
}

EntityLoad loadBoat(EntityStore& store, const Compound& tag) {
    const EntityBaseTag t = readEntityBase(tag);
    if (!t.present) return EntityLoad::Skipped;
    auto b = facingRecord<BoatEntity>(t, kBoatWidth, kBoatHeight);
    b.base.entityId = store.takeEntityId();
    store.boats.push_back(b);
    return EntityLoad::Loaded;
}

// Slots naming nothing the registries hold, or holding more than a stack, read as empty.
void readCartSlots(const Compound& tag, std::array<ItemStack, 27>& slots) {
    readItemList(tag, slots);
    for (ItemStack& s : slots) {
        if (s.present && !storedStack(s.id, s.count, s.damage)) s = kEmptyStack;
    }
}

EntityLoad loadMinecart(EntityStore& store, const Compound& tag) {
    const EntityBaseTag t = readEntityBase(tag);
    const double pushX = tag.getDouble("PushX").value_or(0), pushZ = tag.getDouble("PushZ").value_or(0);
    if (!t.present || !std::isfinite(pushX) || !std::isfinite(pushZ)) return EntityLoad::Skipped;
    auto m = facingRecord<MinecartEntity>(t, kMinecartWidth, kMinecartHeight);
    const int32_t type = tag.getInt("Type").value_or(0);
    m.kind = type >= 0 && type <= 2 ? static_cast<MinecartKind>(type) : MinecartKind::Plain;
    m.fuel = tag.getInt("Fuel").value_or(0);
    m.push = {pushX, 0, pushZ};
    readCartSlots(tag, m.slots);
    m.base.entityId = store.takeEntityId();
    store.minecarts.push_back(std::move(m));
    return EntityLoad::Loaded;
}

// ---- Writing ----

int16_t toShort(int32_t v) { return saturatingCast<int16_t>(v); }

// The common values of a non-mob record; y as given (with the step offset for items and arrows).
EntityBaseTag baseTag(const EntityBase& b, double y, float yaw, float pitch, int32_t fire) {
    EntityBaseTag t;
    t.pos = {b.pos.x, y, b.pos.z};
    t.motion = b.motion;
    t.yaw = yaw;
    t.pitch = pitch;
    t.fire = toShort(fire);
    t.air = kFullAirShort;
    t.onGround = b.onGround;
    t.present = true;
    return t;
}

// Stacks of the registries as they stand carry no "Key": every named id is
// one of the built-in ids, which keep their numbers in every save.
Compound stackTag(const ItemStack& s) {
    Compound c;
    c.putShort("id", static_cast<int16_t>(s.isItem ? s.id : s.id & 0xFF));
    c.putByte("Count", static_cast<int8_t>(s.count));
    c.putShort("Damage", static_cast<int16_t>(s.damage));
    return c;
}

Compound itemTag(const ItemEntity& e) {
    Compound c;
    writeEntityBase(c, "Item", baseTag(e.base, e.base.pos.y + e.base.stepOffset, 0, 0, e.fireTicks));
    c.putShort("Health", toShort(e.health));
    c.putShort("Age", toShort(e.age));
    c.put("Item", Tag::compound(stackTag(e.stack)));
    return c;
}

Compound arrowTag(const ArrowEntity& a) {
    Compound c;
    writeEntityBase(c, "Arrow", baseTag(a.base, a.base.pos.y + a.base.stepOffset, a.yaw, a.pitch, 0));
    c.putShort("xTile", toShort(a.tile.x));
    c.putShort("yTile", toShort(a.tile.y));
    c.putShort("zTile", toShort(a.tile.z));
    c.putByte("inTile", static_cast<int8_t>(a.inTile));
    c.putByte("inData", static_cast<int8_t>(a.inData & 15));
    c.putByte("shake", static_cast<int8_t>(static_cast<uint8_t>(std::max(a.shake, 0))));
    c.putByte("inGround", a.inGround ? 1 : 0);
    c.putByte("player", a.fromPlayer ? 1 : 0);
    return c;
}

Compound paintingTag(const PaintingEntity& p) {
    Compound c;
    c.putString("id", "Painting");
    c.putByte("Dir", static_cast<int8_t>(p.direction));
    c.putString("Motive", paintingArts[p.art % kPaintingArtCount].name);
    c.putInt("TileX", p.tile.x);
    c.putInt("TileY", p.tile.y);
    c.putInt("TileZ", p.tile.z);
    return c;
}

Compound boatTag(const BoatEntity& b) {
    Compound c;
    writeEntityBase(c, "Boat", baseTag(b.base, b.base.pos.y, b.yaw, b.pitch, 0));
    return c;
}

Compound minecartTag(const MinecartEntity& m) {
    Compound c;
    writeEntityBase(c, "Minecart", baseTag(m.base, m.base.pos.y, m.yaw, m.pitch, 0));
    c.putInt("Type", static_cast<int32_t>(m.kind));
    switch (m.kind) {
    case MinecartKind::Plain: break;
    case MinecartKind::Chest: writeItemList(c, m.slots); break;
    case MinecartKind::Furnace:
        c.putInt("Fuel", m.fuel);
        c.putDouble("PushX", m.push.x);
        c.putDouble("PushZ", m.push.z);
        break;
    }
    return c;
}

ChunkKey chunkOf(Vec3 pos) { return chunkKey(floorToInt(pos.x) >> 4, floorToInt(pos.z) >> 4); }

using List = EntityChunkIndex::List;
using Ref = EntityChunkIndex::Ref;

// Every stored entity in write order, with the chunk it belongs to.
template <typename Visit>
void forEachStored(const EntityStore& s, Visit&& visit) {
    auto walk = [&](List list, const auto& records, auto pos, auto stored) {
        for (size_t i = 0; i < records.size(); ++i) {
            if (stored(records[i])) visit(chunkOf(pos(records[i])), Ref{list, static_cast<uint32_t>(i)});
        }
    };
    auto always = [](const auto&) { return true; };
    auto alive = [](const auto& r) { return !r.dead; };
    auto head = [](const auto& r) { return r.base.pos; };
    walk(List::Mobs, s.mobs, [](const MobEntry& m) { return m.mob->base.pos; }, always);
    walk(List::Items, s.items, head, always);
    walk(List::Arrows, s.arrows, head, alive);
    walk(List::Paintings, s.paintings, [](const PaintingEntity& p) { return p.pos; }, always);
    walk(List::Boats, s.boats, head, alive);
    walk(List::Minecarts, s.minecarts, head, alive);
}

Compound compoundOf(const EntityStore& s, Ref ref) {
    switch (ref.list) {
    case List::Mobs: {
        const MobEntry& entry = s.mobs[ref.index];
        return mobKindInfo(entry.kind()).save(*entry.mob);
    }
    case List::Items: return itemTag(s.items[ref.index]);
    case List::Arrows: return arrowTag(s.arrows[ref.index]);
    case List::Paintings: return paintingTag(s.paintings[ref.index]);
    case List::Boats: return boatTag(s.boats[ref.index]);
    case List::Minecarts: return minecartTag(s.minecarts[ref.index]);
    }
    logError("an entity reference names no list");
    std::abort();
}

std::array<size_t, 6> listLengths(const EntityStore& s) {
    return {s.mobs.size(), s.items.size(), s.arrows.size(), s.paintings.size(), s.boats.size(), s.minecarts.size()};
}

} // namespace

Result<EntityLoad> entityFromTag(EntityStore& store, const Compound& tag) {
    if (std::optional<MobEntry> mob = loadMob(tag)) {
        mob->mob->base.entityId = store.takeEntityId();
        store.mobs.push_back(std::move(*mob));
        return EntityLoad::Loaded;
    }
    const std::string_view id = tag.getString("id").value_or("");
    if (id == "Item") return loadItem(store, tag);
    if (id == "Arrow") return loadArrow(store, tag);
    if (id == "Painting") return loadPainting(store, tag);
    if (id == "Boat") return loadBoat(store, tag);
    if (id == "Minecart") return loadMinecart(store, tag);
    return EntityLoad::Skipped;
}

Result<void> writeEntityListTag(const EntityStore& store, int32_t cx, int32_t cz, std::vector<Tag>& out) {
    const ChunkKey wanted = chunkKey(cx, cz);
    forEachStored(store, [&](ChunkKey key, Ref ref) {
        if (key == wanted) out.push_back(Tag::compound(compoundOf(store, ref)));
    });
    return kOk;
}

void EntityChunkIndex::build(const EntityStore& store) {
    clear();
    forEachStored(store, [&](ChunkKey key, Ref ref) { buckets_[key].push_back(ref); });
    lengths_ = listLengths(store);
    built_ = true;
}

void EntityChunkIndex::clear() {
    buckets_.clear();
    built_ = false;
}

Result<void> EntityChunkIndex::write(const EntityStore& store, int32_t cx, int32_t cz, std::vector<Tag>& out) const {
    if (listLengths(store) != lengths_) {
        logError("the entities changed while a run of chunk saves held their index");
        std::abort();
    }
    auto it = buckets_.find(chunkKey(cx, cz));
    if (it == buckets_.end()) return kOk;
    for (Ref ref : it->second) out.push_back(Tag::compound(compoundOf(store, ref)));
    return kOk;
}

void installEntityStoreHook(World& world) {
    EntityStore* store = &world.entities;
    auto index = std::make_shared<EntityChunkIndex>();
    EntityStoreHook& hook = world.entityStoreHook;
    hook.writeEntities = [store, index](int32_t cx, int32_t cz, std::vector<Tag>& out) {
        return index->built() ? index->write(*store, cx, cz, out) : writeEntityListTag(*store, cx, cz, out);
    };
    hook.loadEntity = [store](const Compound& entity) { return entityFromTag(*store, entity); };
    hook.beginSaveRun = [store, index] { index->build(*store); };
    hook.endSaveRun = [index] { index->clear(); };
}

} // namespace quarrow
