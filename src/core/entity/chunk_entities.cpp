/*
 * Turns the entities of a store into tag compounds saved with their chunk, and turns such
 * compounds back into records. For items, arrows, paintings and minecarts one walk template names
 * the keys, and it runs with a CompoundWriter to save or a CompoundReader to load, so the two
 * directions cannot drift apart. An entity belongs to the chunk its current position falls in. A
 * single chunk can be written by scanning the whole store, while a run of saves first builds an
 * index of references by chunk. The entity lists must keep their lengths from the start of such a
 * run to its end. The world reaches all of this through the callbacks of its entity store hook.
 */
#include "core/entity/chunk_entities.h"

#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string_view>

#include "core/entity/entity_tags.h"
#include "core/entity/minecarts.h"
#include "core/entity/mob_kinds.h"
#include "core/entity/paintings.h"
#include "core/entity/projectile_aim.h"
#include "core/log.h"
#include "core/records/entity_store.h"
#include "core/registry/item_table.h"
#include "core/saturate.h"
#include "core/world/stored_slot.h"
#include "core/world/tag.h"
#include "core/world/tag_fields.h"
#include "core/world/world.h"

namespace quarrow {

namespace {

// Given to each loaded item, since the walk stores no delay of its own.
constexpr int32_t kItemPickupDelay = 10;
constexpr double kItemSize = 0.25;
constexpr int16_t kFullAirShort = 300;

// ---- Stored records ----
//
// Each kind's compound is the common keys (entity_tags.h) and then the
// kind's walk; a painting keeps only its own keys.

int16_t toShort(int32_t v) { return saturatingCast<int16_t>(v); }

// A stack as stored: a known block or item and a count of a real stack.
std::optional<ItemStack> storedStack(uint16_t id, int32_t count, uint16_t damage) {
    // The range is checked on the full 32-bit count before it is narrowed: a count of 257 cast
    // first would pass as 1.
    if (!isKnownItemId(id) || count < 1 || count > kMaxStoredStackCount) return std::nullopt;
    return ItemStack::of(id, static_cast<uint8_t>(count), damage);
}

// Stacks of the registries as they stand carry no "Key": every named id is
// one of the built-in ids, which keep their numbers in every save.
SavedSlot savedStackOf(const ItemStack& s) {
    SavedSlot e;
    // An item keeps its whole id, while a block id is cut to its low byte.
    e.itemId = static_cast<uint16_t>(s.isItem ? s.id : s.id & 0xFF);
    e.itemCount = s.count;
    e.itemDamage = s.damage;
    return e;
}

constexpr auto walkStoredStack = [](auto& v, auto& stack) { walkStack(v, stack, Need::Optional); };

// An age below 0 reads as 0.
constexpr StoredAs<int16_t, int32_t> kItemAge{
    kAsClampedShort.store, [](int16_t age) -> std::optional<int32_t> { return std::max<int32_t>(age, 0); }};

// The stack is walked beside the record: it is stored as a slot entry
// without its number, and checked against the registries once read.
template <typename V> void walkItem(V& v, RecordOf<ItemEntity> auto& e, RecordOf<SavedSlot> auto& stack) {
    v("Health", e.health, kAsClampedShort);
    v("Age", e.age, kItemAge);
    // The one key marked Required here: loadItem gives up on the record when the reader reports it
    // missing.
    v.compound("Item", stack, walkStoredStack, Need::Required);
}

// Masked both ways, so only 0..15 gets through: 0x1F is written as 15, and a stored -1 also reads
// as 15.
constexpr StoredAs<int8_t, uint8_t> kLowNibble{
    [](uint8_t data) { return static_cast<int8_t>(data & 15); },
    [](int8_t stored) -> std::optional<uint8_t> { return static_cast<uint8_t>(stored & 15); }};
// Kept as its low byte, so it reads back as 0..255.
constexpr StoredAs<int8_t, int32_t> kArrowShake{
    [](int32_t shake) { return static_cast<int8_t>(static_cast<uint8_t>(std::max(shake, 0))); },
    [](int8_t stored) -> std::optional<int32_t> { return static_cast<uint8_t>(stored); }};
// Only a stored 1 is in the ground.
constexpr StoredAs<int8_t, bool> kExactlyOne{[](bool set) { return static_cast<int8_t>(set ? 1 : 0); },
                                             [](int8_t stored) -> std::optional<bool> { return stored == 1; }};

// Saving passes a const arrow and loading a mutable one; RecordOf lets the same body take both. A
// key added here is therefore both written and read.
template <typename V> void walkArrow(V& v, RecordOf<ArrowEntity> auto& a) {
    v("xTile", a.tile.x, kAsClampedShort);
    v("yTile", a.tile.y, kAsClampedShort);
    v("zTile", a.tile.z, kAsClampedShort);
    v("inTile", a.inTile, kAsByte);
    v("inData", a.inData, kLowNibble);
    // A shake of 200 is written as the byte -56 and comes back as 200; a negative shake is written
    // as 0.
    v("shake", a.shake, kArrowShake);
    v("inGround", a.inGround, kExactlyOne);
    v("player", a.fromPlayer);
}

// Paintings keep no position of their own: the wall block, side and art
// rebuild it.
struct StoredPainting {
    uint8_t direction = 0;
    // Borrowed characters, not a copy: when saving they belong to the paintingArts table. The
    // struct must not outlive the text it points at.
    std::string_view motive; // an art's name
    BlockPos tile;
};

// Reading keeps the low two bits, so paintingSetFacing gets a side of 0..3 whatever was stored: 5
// becomes 1 and -1 becomes 3.
constexpr StoredAs<int8_t, uint8_t> kPaintingSide{
    [](uint8_t side) { return static_cast<int8_t>(side); },
    [](int8_t stored) -> std::optional<uint8_t> { return static_cast<uint8_t>(stored & 3); }};

template <typename V> void walkPainting(V& v, RecordOf<StoredPainting> auto& p) {
    // The other non-mob kinds get their id through writeEntityBase, which a painting skips, so its
    // walk has to supply the id itself.
    v.constant("id", std::string_view("Painting"));
    v("Dir", p.direction, kPaintingSide);
    v("Motive", p.motive);
    v("TileX", p.tile.x);
    v("TileY", p.tile.y);
    v("TileZ", p.tile.z);
}

// A type past the known kinds reads as a plain cart.
constexpr StoredAs<int32_t, MinecartKind> kCartKind{[](MinecartKind kind) { return static_cast<int32_t>(kind); },
                                                    [](int32_t type) -> std::optional<MinecartKind> {
                                                        // The range is tested before the cast, so no value
                                                        // outside the enum gets into a record: 3 and -1 both
                                                        // give Plain.
                                                        return type >= 0 && type <= 2 ? static_cast<MinecartKind>(type)
                                                                                      : MinecartKind::Plain;
                                                    }};

// A chest cart's slots and a furnace cart's fuel and push are written for
// their kind only, and read whatever the kind.
template <typename V> void walkMinecart(V& v, RecordOf<MinecartEntity> auto& m) {
    v("Type", m.kind, kCartKind);
    v.writtenIf(m.kind == MinecartKind::Chest, [&](auto& chest) { walkItemList(chest, m.slots); });
    v.writtenIf(m.kind == MinecartKind::Furnace, [&](auto& furnace) {
        furnace("Fuel", m.fuel);
        furnace("PushX", m.push.x);
        furnace("PushZ", m.push.z);
    });
}

// ---- Loading ----

EntityBase loadedBase(const EntityBaseTag& t, double width, double height) {
    EntityBase b = newEntityBase(t.pos, width, height);
    b.motion = t.motion;
    b.onGround = t.onGround;
    return b;
}

// A record of a kind that keeps its facing: the head and the rotation, now and before.
template <typename Record> Record facingRecord(const EntityBaseTag& t, double width, double height) {
    Record r;
    r.base = loadedBase(t, width, height);
    // Before and now start out equal, so a freshly loaded record shows no turn that never
    // happened.
    r.yaw = r.prevYaw = t.yaw;
    r.pitch = r.prevPitch = t.pitch;
    return r;
}

// Every check comes before the push_back, so a skipped item leaves the store as it was. Items and
// arrows take no entity id here, unlike the other kinds.
EntityLoad loadItem(EntityStore& store, const Compound& tag) {
    const EntityBaseTag t = readEntityBase(tag);
    if (!t.present) return EntityLoad::Skipped;
    ItemEntity e;
    SavedSlot stored;
    CompoundReader r(tag);
    walkItem(r, e, stored);
    if (r.missing) return EntityLoad::Skipped;
    // The stored number and key are first resolved to an id of the current registries; only that
    // id, not the stored number, goes on to storedStack.
    const auto id = resolveStoredItemId(stored.itemId, stored.registryKey);
    if (!id) return EntityLoad::Skipped;
    const auto stack = storedStack(*id, stored.itemCount, stored.itemDamage);
    if (!stack) return EntityLoad::Skipped;
    e.base = loadedBase(t, kItemSize, kItemSize);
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
    CompoundReader r(tag);
    // The reader's missing flag is not consulted, so for an arrow only the common keys decide
    // whether it loads.
    walkArrow(r, a);
    store.arrows.push_back(a);
    return EntityLoad::Loaded;
}

bool usableTile(BlockPos p) {
    // Widened to double before the absolute value, because the lowest int32_t has no positive
    // counterpart in its own type.
    auto within = [](int32_t v) { return std::fabs(static_cast<double>(v)) <= kMaxEntityCoordinate; };
    return within(p.x) && within(p.z) && inHeightRange(p.y);
}

EntityLoad loadPainting(EntityStore& store, const Compound& tag) {
    StoredPainting stored;
    CompoundReader r(tag);
    walkPainting(r, stored);
    const auto art = findPaintingArt(stored.motive);
    if (!art || !usableTile(stored.tile)) return EntityLoad::Skipped;
    PaintingEntity p;
    // Rebuilds the placement from tile, side and art, which is why the art and the tile have to
    // pass their checks first.
    paintingSetFacing(p, stored.tile, stored.direction, *art);
    p.entityId = store.takeEntityId();
    store.paintings.push_back(p);
    return EntityLoad::Loaded;
}

// Only the common keys are stored for a boat, so its damage and hit timer start again from the
// record's defaults.
EntityLoad loadBoat(EntityStore& store, const Compound& tag) {
    const EntityBaseTag t = readEntityBase(tag);
    if (!t.present) return EntityLoad::Skipped;
    auto b = facingRecord<BoatEntity>(t, kBoatWidth, kBoatHeight);
    b.base.entityId = store.takeEntityId();
    store.boats.push_back(b);
    return EntityLoad::Loaded;
}

// Slots naming nothing the registries hold, or holding more than a stack, read as empty.
void dropUnknownStacks(std::array<ItemStack, 27>& slots) {
    for (ItemStack& s : slots) {
        // Only the bad slot is emptied, so one unknown id or a count of 0 does not cost the cart
        // its other stacks.
        if (s.present && !storedStack(s.id, s.count, s.damage)) s = kEmptyStack;
    }
}

EntityLoad loadMinecart(EntityStore& store, const Compound& tag) {
    const EntityBaseTag t = readEntityBase(tag);
    if (!t.present) return EntityLoad::Skipped;
    auto m = facingRecord<MinecartEntity>(t, kMinecartWidth, kMinecartHeight);
    CompoundReader r(tag);
    walkMinecart(r, m);
    // NaN or infinity would spread through every later sum with the push, so such a cart is
    // refused whole. The test covers all kinds, because the push is read for all of them.
    if (!std::isfinite(m.push.x) || !std::isfinite(m.push.z)) return EntityLoad::Skipped;
    dropUnknownStacks(m.slots);
    // Taken after the last check, so a skipped cart uses up no id, and before the move, after
    // which m is no longer to be relied on.
    m.base.entityId = store.takeEntityId();
    store.minecarts.push_back(std::move(m));
    return EntityLoad::Loaded;
}

// ---- Writing ----

// The common values of a non-mob record; y as given (with the step offset for items and arrows).
EntityBaseTag baseTag(const EntityBase& b, double y, float yaw, float pitch, int32_t fire) {
    EntityBaseTag t;
    t.pos = {b.pos.x, y, b.pos.z};
    t.motion = b.motion;
    t.yaw = yaw;
    t.pitch = pitch;
    // The fire counter is wider than its stored form and saturates: 40000 is written as 32767
    // instead of wrapping to a negative.
    t.fire = toShort(fire);
    // These records pass in no air value, so each is written with the same full amount.
    t.air = kFullAirShort;
    t.onGround = b.onGround;
    t.present = true;
    return t;
}

Compound itemTag(const ItemEntity& e) {
    Compound c;
    writeEntityBase(c, "Item", baseTag(e.base, e.base.pos.y + e.base.stepOffset, 0, 0, e.fireTicks));
    CompoundWriter w(c);
    const SavedSlot stack = savedStackOf(e.stack);
    walkItem(w, e, stack);
    return c;
}

Compound arrowTag(const ArrowEntity& a) {
    Compound c;
    writeEntityBase(c, "Arrow", baseTag(a.base, a.base.pos.y + a.base.stepOffset, a.yaw, a.pitch, 0));
    CompoundWriter w(c);
    walkArrow(w, a);
    return c;
}

Compound paintingTag(const PaintingEntity& p) {
    Compound c;
    CompoundWriter w(c);
    // The remainder keeps the lookup inside the table: an art number equal to the count names the
    // first art.
    const StoredPainting stored{p.direction, paintingArts[p.art % kPaintingArtCount].name, p.tile};
    walkPainting(w, stored);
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
    CompoundWriter w(c);
    walkMinecart(w, m);
    return c;
}

// Flooring before the shift keeps negative positions right: x = -0.5 floors to -1 and lands in
// chunk -1, where truncation would give 0 and chunk 0. x = 31.9 gives 31 and chunk 1.
ChunkKey chunkOf(Vec3 pos) { return chunkKey(floorToInt(pos.x) >> 4, floorToInt(pos.z) >> 4); }

using List = EntityChunkIndex::List;
using Ref = EntityChunkIndex::Ref;

// Every stored entity in write order, with the chunk it belongs to.
template <typename Visit> void forEachStored(const EntityStore& s, Visit&& visit) {
    auto walk = [&](List list, const auto& records, auto pos, auto stored) {
        for (size_t i = 0; i < records.size(); ++i) {
            // The index counts skipped records too, so a Ref points straight into the full list.
            // With a dead arrow at 0, the first one visited has index 1.
            if (stored(records[i])) visit(chunkOf(pos(records[i])), Ref{list, static_cast<uint32_t>(i)});
        }
    };
    auto always = [](const auto&) { return true; };
    // Dead arrows, boats and minecarts may still sit in their lists until a tick removes them;
    // this filter keeps them out of the save.
    auto alive = [](const auto& r) { return !r.dead; };
    auto head = [](const auto& r) { return r.base.pos; };
    walk(
        List::Mobs, s.mobs, [](const MobEntry& m) { return m.mob->base.pos; }, always);
    walk(List::Items, s.items, head, always);
    walk(List::Arrows, s.arrows, head, alive);
    walk(
        List::Paintings, s.paintings, [](const PaintingEntity& p) { return p.pos; }, always);
    walk(List::Boats, s.boats, head, alive);
    walk(List::Minecarts, s.minecarts, head, alive);
}

// Looks the record up by position in its list, so a Ref holds only while nothing is inserted into
// or erased from that list.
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
    // Each list returns above, so only a value outside the enum gets here. Stopping is preferred
    // to saving a made-up compound.
    logError("an entity reference names no list");
    std::abort();
}

// Both the snapshot and the later comparison come from here, so a new list needs an entry here as
// well as in forEachStored and compoundOf.
std::array<size_t, 6> listLengths(const EntityStore& s) {
    return {s.mobs.size(), s.items.size(), s.arrows.size(), s.paintings.size(), s.boats.size(), s.minecarts.size()};
}

} // namespace

Result<EntityLoad> entityFromTag(EntityStore& store, const Compound& tag) {
    // Mobs are tried first; only a tag that loadMob turns down is matched against the fixed names
    // below. A name matching none of them is Skipped, not reported as an error.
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

// Visits the whole store for one chunk, which suits a lone save. Compounds are appended, so what
// out already holds stays.
Result<void> writeEntityListTag(const EntityStore& store, int32_t cx, int32_t cz, std::vector<Tag>& out) {
    const ChunkKey wanted = chunkKey(cx, cz);
    forEachStored(store, [&](ChunkKey key, Ref ref) {
        if (key == wanted) out.push_back(Tag::compound(compoundOf(store, ref)));
    });
    return kOk;
}

void EntityChunkIndex::build(const EntityStore& store) {
    // Without this a second build would add every reference again and each entity would be written
    // twice.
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
    // Checked before any reference is followed: after an erase an old index could name another
    // entity or run past the end of its list.
    if (listLengths(store) != lengths_) {
        logError("the entities changed while a run of chunk saves held their index");
        std::abort();
    }
    auto it = buckets_.find(chunkKey(cx, cz));
    // A chunk with no bucket holds no entities, so out is left untouched and the call succeeds.
    if (it == buckets_.end()) return kOk;
    for (Ref ref : it->second) out.push_back(Tag::compound(compoundOf(store, ref)));
    return kOk;
}

// Uses the same chunkOf as the writing side, so both agree on what belongs to a chunk, but dead
// records go too. Nothing is saved here; a caller that wants the entities kept must write them
// first.
void removeStoredEntities(EntityStore& store, int32_t cx, int32_t cz) {
    const ChunkKey key = chunkKey(cx, cz);
    auto here = [key](Vec3 pos) { return chunkOf(pos) == key; };
    // An entry without a mob has no position to test, so it stays in the list.
    std::erase_if(store.mobs, [&](const MobEntry& m) { return m.mob && here(m.mob->base.pos); });
    std::erase_if(store.items, [&](const ItemEntity& e) { return here(e.base.pos); });
    std::erase_if(store.arrows, [&](const ArrowEntity& e) { return here(e.base.pos); });
    std::erase_if(store.paintings, [&](const PaintingEntity& p) { return here(p.pos); });
    std::erase_if(store.boats, [&](const BoatEntity& e) { return here(e.base.pos); });
    std::erase_if(store.minecarts, [&](const MinecartEntity& e) { return here(e.base.pos); });
}

int storedEntityRank(const Compound& entity) {
    const std::string_view id = entity.getString("id").value_or("");
    if (id == "Painting" || id == "Boat" || id == "Minecart") return 0;
    if (id == "Item") return 2;
    if (id == "Arrow") return 3;
    // Either mark is enough: a mob with Saddle 1 and no Owner ranks 0, and one with neither ranks
    // 1. Ids not named above are judged the same way.
    const bool owned = !entity.getString("Owner").value_or("").empty() || entity.getByte("Saddle").value_or(0) != 0;
    return owned ? 0 : 1;
}

void installEntityStoreHook(World& world) {
    // The callbacks keep this plain pointer, so the world must stay at its address for as long as
    // they can be called.
    EntityStore* store = &world.entities;
    // Shared by the write, begin and end callbacks, which keep it alive after this function
    // returns and all see the same built state.
    auto index = std::make_shared<EntityChunkIndex>();
    EntityStoreHook& hook = world.entityStoreHook;
    hook.writeEntities = [store, index](int32_t cx, int32_t cz, std::vector<Tag>& out) {
        return index->built() ? index->write(*store, cx, cz, out) : writeEntityListTag(*store, cx, cz, out);
    };
    hook.loadEntity = [store](const Compound& entity) { return entityFromTag(*store, entity); };
    hook.beginSaveRun = [store, index] { index->build(*store); };
    hook.endSaveRun = [index] { index->clear(); };
    // Removing entities between beginSaveRun and endSaveRun shortens a list, and the next indexed
    // write then aborts; releases belong outside a run.
    hook.releaseEntities = [store](int32_t cx, int32_t cz) { removeStoredEntities(*store, cx, cz); };
    hook.keepRank = storedEntityRank;
}

void resetWorldForPlay(World& world) {
    resetWorld(world);
    // Installed after the reset, so the world ends up with a working hook whatever the reset did
    // to the old one.
    installEntityStoreHook(world);
}

} // namespace quarrow
