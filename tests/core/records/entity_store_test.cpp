/*
 * Checks that EntityStore::find searches the list of the requested type, returning null for an id
 * that only another list holds and for a minecart marked dead, while a dead mob is still found.
 */
#include <gtest/gtest.h>

#include "core/entity/mob_kinds.h"
#include "core/random.h"
#include "core/records/entity_store.h"

namespace quarrow {
namespace {

TEST(EntityStoreFind, LooksInTheKindsListAndPassesOverDeadRecords) {
    EntityStore store;
    MinecartEntity broken;
    broken.base.entityId = 5;
    broken.dead = true;
    MinecartEntity cart;
    cart.base.entityId = 6;
    store.minecarts = {broken, cart};
    PaintingEntity painting;
    painting.entityId = 9;
    store.paintings.push_back(painting);
    GameRandom random{1};
    MobHandle dying = createMob(MobKind::Zombie, {}, random);
    dying->base.entityId = 8;
    dying->health = 0;
    dying->dead = true;
    // The handle is moved into the store, so the mob must be fully set up before this line.
    store.mobs.push_back({std::move(dying)});

    EXPECT_EQ(store.find<MinecartEntity>(5), nullptr);
    // ASSERT ends the test on null, because the next line dereferences the result.
    ASSERT_NE(store.find<MinecartEntity>(6), nullptr);
    EXPECT_EQ(store.find<MinecartEntity>(6)->base.entityId, 6u);
    EXPECT_EQ(store.find<BoatEntity>(6), nullptr); // another kind's id
    const EntityStore& seen = store;
    ASSERT_NE(seen.find<MobEntry>(8), nullptr); // the mob loop drops it, not the lookup
    EXPECT_EQ(seen.find<MobEntry>(8)->kind(), MobKind::Zombie);
    ASSERT_NE(store.find<PaintingEntity>(9), nullptr);
    EXPECT_EQ(store.find<PaintingEntity>(8), nullptr);
    freeEntityStore(store);
}

} // namespace
} // namespace quarrow
