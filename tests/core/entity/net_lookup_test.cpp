// Finding and removing entities of the store by id, as a world that
// mirrors another's does.
#include "core/entity/net_lookup.h"

#include <gtest/gtest.h>

#include "core/entity/mob_kinds.h"
#include "core/random.h"
#include "core/records/entity_store.h"

namespace quarrow {
namespace {

// The reference points into the vector and holds only until the same list grows again, so the
// tests that keep one add nothing more to that list before using it.
template <typename Record> Record& add(std::vector<Record>& list, EntityId id, bool mirrored) {
    Record& r = list.emplace_back();
    r.base.entityId = id;
    r.base.remote = mirrored;
    return r;
}

// A painting carries its id directly and not in a base, so the template above does not fit it.
void addPainting(EntityStore& s, EntityId id) {
    PaintingEntity& p = s.paintings.emplace_back();
    p.entityId = id;
}

MobBase& addMob(EntityStore& s, EntityId id, bool mirrored, MobKind kind = MobKind::Pig) {
    GameRandom random(1);
    s.mobs.push_back({mobKindInfo(kind).create({0, 0, 0}, random)});
    MobBase& m = *s.mobs.back().mob;
    m.base.entityId = id;
    m.base.remote = mirrored;
    return m;
}

TEST(NetLookup, FindsTheFirstMirroredRecordInListOrder) {
    EntityStore s;
    // The boat is added first but the arrow is found: the search goes through the lists in an
    // order of its own, whatever the order of adding.
    add(s.boats, 7, true);
    ArrowEntity& arrow = add(s.arrows, 7, true);
    add(s.items, 7, false); // a local record is passed over outside the mobs
    NetEntityRef r = findNetEntity(s, 7);
    ASSERT_TRUE(r);
    EXPECT_EQ(r.base, &arrow.base);
    EXPECT_EQ(r.kind, NetEntityKind::Arrow);
    EXPECT_EQ(r.yaw, &arrow.yaw);

    ItemEntity& item = add(s.items, 8, true);
    r = findNetEntity(s, 8);
    ASSERT_TRUE(r);
    EXPECT_EQ(r.base, &item.base);
    // The look pointers may be null even in a valid result, so callers have to test them before
    // writing.
    EXPECT_EQ(r.yaw, nullptr); // items have no look
    EXPECT_FALSE(findNetEntity(s, 9));
}

TEST(NetLookup, ALocalMobWithTheIdEndsTheSearch) {
    EntityStore s;
    addMob(s, 5, false);
    addMob(s, 5, true);
    add(s.boats, 5, true);
    // The first mob with the id is local, and that hides both the mirrored mob behind it and the
    // mirrored boat.
    EXPECT_FALSE(findNetEntity(s, 5));

    MobBase& mob = addMob(s, 6, true);
    const NetEntityRef r = findNetEntity(s, 6);
    ASSERT_TRUE(r);
    EXPECT_EQ(r.base, &mob.base);
    EXPECT_EQ(r.kind, NetEntityKind::Mob);
    EXPECT_EQ(r.pitch, &mob.pitch);
}

TEST(NetLookup, PaintingsAndBoltsAreNeverFound) {
    EntityStore s;
    addPainting(s, 3);
    // The bolt is marked as mirrored and has the right id, so it is missed because its list is not
    // searched.
    add(s.lightningBolts, 3, true);
    EXPECT_FALSE(findNetEntity(s, 3));
}

TEST(NetLookup, RemovesOneEntityKeepingTheOrderOfTheRest) {
    EntityStore s;
    addMob(s, 1, false);
    addMob(s, 2, false, MobKind::Wolf);
    addMob(s, 3, false);
    add(s.items, 2, false);
    addPainting(s, 4);
    add(s.lightningBolts, 5, true);

    EXPECT_TRUE(removeNetEntity(s, 2)); // the mob first, whether mirrored or not
    ASSERT_EQ(s.mobs.size(), 2u);
    EXPECT_EQ(s.mobs[0].mob->base.entityId, 1u);
    EXPECT_EQ(s.mobs[1].mob->base.entityId, 3u);
    // One call removes one entity. The item with the same id is left for the next call.
    EXPECT_EQ(s.items.size(), 1u);

    EXPECT_TRUE(removeNetEntity(s, 2));
    EXPECT_TRUE(s.items.empty());
    EXPECT_TRUE(removeNetEntity(s, 4));
    EXPECT_TRUE(s.paintings.empty());
    EXPECT_FALSE(removeNetEntity(s, 5)); // bolts go by themselves
    EXPECT_EQ(s.lightningBolts.size(), 1u);
}

} // namespace
} // namespace quarrow
