/*
 * Exercises boats and minecarts through whole ticks: how they move, break, drop items, push each
 * other and carry riders. A test spawns vehicles into the world's lists, sets motion, damage or
 * rider links by hand, runs the tick, and reads the vehicle back by index, because a tick can
 * remove entries and a spawn can move them. Riders are seated by a separate placing step that runs
 * after the vehicles have moved. Links between a rider and a vehicle are plain entity ids with 0
 * for none, so much of the checking is that neither side keeps the id of something that is gone.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/entity/boats.h"
#include "core/entity/combat.h"
#include "core/entity/minecarts.h"
#include "core/entity/mob_kinds.h"
#include "core/entity/riding.h"
#include "core/living_world.h"
#include "core/random.h"
#include "core/records/entity_store.h"
#include "core/records/player_entity.h"
#include "core/registry/item_ids.h"
#include "core/tick/mob_loop.h"

namespace quarrow {
namespace {

using testing::kFloorY;
using testing::LivingWorld;

// Counts item entities whose stack matches exactly, not items: three planks dropped one by one
// count as 3, while a single stack of three would count as 0.
size_t countDrops(const LivingWorld& w, ItemStack stack) {
    size_t n = 0;
    for (const ItemEntity& item : w.world.entities.items) n += item.stack == stack;
    return n;
}

// A boat in the air beside a wall along z at x = 2, scraping it: the move
// zeroes the blocked x, and what is left along z decides.
TEST(Boats, ScrapingAWallAbove015Breaks) {
    for (const double along : {0.16, 0.15}) {
        LivingWorld w;
        w.fill({2, kFloorY + 1, -8}, {2, kFloorY + 6, 8}, block::kStone);
        BoatEntity& boat = spawnBoat(w.world.entities, {1.2, kFloorY + 3, 0.5});
        // Taken with the blocked 0.3, both speeds would be over the limit, as even 0.15 gives
        // about 0.335. The 0.15 boat survives only because x is zeroed before the speed is judged.
        boat.base.motion = {0.3, 0, along};
        ASSERT_TRUE(tickBoats(w.world));
        // The comparison is strict, so a boat at exactly the limit holds.
        const bool broke = along > kBoatBreakSpeed;
        EXPECT_EQ(w.world.entities.boats.empty(), broke) << along;
        EXPECT_EQ(countDrops(w, ItemStack::of(block::kPlanks, 1)), broke ? 3u : 0u);
        EXPECT_EQ(countDrops(w, ItemStack::of(item::kStick, 1)), broke ? 2u : 0u);
    }
}

TEST(Boats, ADriveHeadOnIntoAWallStopsWithoutBreaking) {
    LivingWorld w;
    w.fill({2, kFloorY + 1, -8}, {2, kFloorY + 6, 8}, block::kStone);
    BoatEntity& boat = spawnBoat(w.world.entities, {1.2, kFloorY + 3, 0.5});
    boat.base.motion = {0.4, 0, 0};
    ASSERT_TRUE(tickBoats(w.world));
    ASSERT_EQ(w.world.entities.boats.size(), 1u);
    // The blocked x was all of its horizontal speed, so nothing is left to exceed the limit,
    // although 0.4 is far above it.
    EXPECT_EQ(w.world.entities.boats[0].base.motion.x, 0);
}

TEST(Boats, SplashesGrowWithSpeed) {
    // Exactly 0.15 still gives no splash. Both boats are in mid-air, so speed alone decides and no
    // water is needed.
    for (const auto& [speed, drops] : {std::pair{0.2, 13u}, std::pair{0.15, 0u}}) {
        LivingWorld w;
        BoatEntity& boat = spawnBoat(w.world.entities, {0.5, kFloorY + 10, 0.5});
        boat.base.motion = {speed, 0, 0};
        ASSERT_TRUE(tickBoats(w.world));
        EXPECT_EQ(w.world.entities.particles.size(), drops) << speed;
        for (const Particle& p : w.world.entities.particles) EXPECT_EQ(p.kind, ParticleKind::Splash);
    }
}

TEST(Boats, FloatSinkAndObeyTheSpeedLimit) {
    LivingWorld w;
    // Four layers of water, from x -8 to 8: the first boat lies inside them and the second, at x
    // 20.5, is well clear.
    w.fill({-8, kFloorY - 3, -8}, {8, kFloorY, 8}, block::kStillWater);
    spawnBoat(w.world.entities, {0.5, kFloorY - 2, 0.5}).base.motion = {0, -0.1, 0};
    spawnBoat(w.world.entities, {20.5, kFloorY + 10, 0.5});
    ASSERT_TRUE(tickBoats(w.world));
    // The fall of 0.1 is halved to 0.05, the water lifts by 0.007, and drag keeps 95 percent:
    // -0.04085.
    EXPECT_DOUBLE_EQ(w.world.entities.boats[0].base.motion.y, (-0.05 + 0.007) * 0.95) << "fully in water";
    EXPECT_DOUBLE_EQ(w.world.entities.boats[1].base.motion.y, -0.04 * 0.95) << "no water under it";
}

TEST(Boats, EveryBoatIsSteeredByItsOwnRider) {
    LivingWorld w;
    // Ids are kept instead of references, since the second spawn may move the first boat in
    // memory.
    const EntityId a = spawnBoat(w.world.entities, {0.5, kFloorY + 10, 0.5}).base.entityId;
    const EntityId b = spawnBoat(w.world.entities, {10.5, kFloorY + 10, 0.5}).base.entityId;
    auto one = w.addPlayerAt({0.5, kFloorY + 1, 0.5});
    auto two = w.addPlayerAt({10.5, kFloorY + 1, 0.5});
    one->ridingEntityId = a;
    one->steering = {2.5, 0, 0}; // held back to 0.4 a tick
    two->ridingEntityId = b;
    two->steering = {0, 0, -0.5};
    ASSERT_TRUE(tickBoats(w.world));
    // Has to follow the tick, because a rider is placed relative to where its boat has ended up.
    placeBoatRiders(w.world);
    const auto& boats = w.world.entities.boats;
    EXPECT_NEAR(boats[0].base.pos.x - boats[0].base.prevPos.x, 0.4, 1e-12);
    // Steering of -0.5 moves the boat by -0.1. At that rate 2.5 would move the other boat by 0.5,
    // which is where the cap of 0.4 takes hold.
    EXPECT_NEAR(boats[1].base.pos.z - boats[1].base.prevPos.z, -0.1, 1e-12);
    EXPECT_NEAR(one->base.pos.x, boats[0].base.pos.x + 0.4 * std::cos(boats[0].yaw * M_PI / 180), 1e-9);
    EXPECT_NEAR(one->base.pos.y, boats[0].base.pos.y - 0.5, 1e-9);
    EXPECT_EQ(one->base.motion, (Vec3{}));
}

TEST(Boats, ARiderSitsAheadOfTheMiddleAlongTheYaw) {
    // The seat is 0.4 from the middle, split by cosine on x and sine on z: yaw 0 puts it all on x,
    // yaw 90 all on z.
    for (const auto& [yaw, dx, dz] : {std::tuple{0.0f, 0.4, 0.0}, std::tuple{90.0f, 0.0, 0.4}}) {
        LivingWorld w;
        BoatEntity& boat = spawnBoat(w.world.entities, {0.5, kFloorY + 1, 0.5});
        boat.yaw = yaw;
        // Starts far from the boat, so the position checked can only come from the placing step.
        auto rider = w.addPlayerAt({9, kFloorY + 1, 9});
        rider->ridingEntityId = boat.base.entityId;
        placeBoatRiders(w.world);
        EXPECT_NEAR(rider->base.pos.x, 0.5 + dx, 1e-9) << yaw;
        EXPECT_NEAR(rider->base.pos.z, 0.5 + dz, 1e-9) << yaw;
    }
}

TEST(Boats, CactusBreaksABoatPast30AndABrokenBoatLetsItsRiderGo) {
    for (const int32_t damage : {32, 31}) {
        LivingWorld w;
        w.put({0, kFloorY + 1, 0}, block::kCactus);
        BoatEntity& boat = spawnBoat(w.world.entities, {0.5, kFloorY + 1, 0.5});
        boat.damage = damage; // 31 or 30 after the tick's decay
        // Copied because a broken boat is erased and its reference with it.
        const EntityId id = boat.base.entityId;
        auto rider = w.addPlayerAt({0.5, kFloorY + 1, 0.5});
        rider->ridingEntityId = id;
        ASSERT_TRUE(tickBoats(w.world));
        // The cactus adds 10 after the decay. From 32 that is 31 + 10 = 41, past the limit of 40,
        // and the boat breaks. From 31 it is 30 + 10 = 40, which still holds.
        const bool broke = damage - 1 > 30;
        ASSERT_EQ(w.world.entities.boats.empty(), broke) << damage;
        if (!broke) {
            EXPECT_EQ(w.world.entities.boats[0].damage, 40);
        }
        EXPECT_EQ(countDrops(w, ItemStack::of(block::kPlanks, 1)), broke ? 3u : 0u);
        EXPECT_EQ(rider->ridingEntityId, broke ? 0u : id);
    }
}

// A hit to just past 40 wrecks the boat; the wreck drops even though the
// damage decays back to 40 before the boat step looks at it.
TEST(Boats, AHitThatWrecksABoatDropsItsWreck) {
    LivingWorld w;
    BoatEntity& boat = spawnBoat(w.world.entities, {0.5, kFloorY + 1, 0.5});
    boat.damage = 31;
    // A hit of 1 adds 10 to the damage, so 31 becomes 41.
    ASSERT_TRUE(attackEntity(w.world, {boat.base.entityId, TargetKind::Boat}, 1, {}, w.random));
    // The attack only marks the boat. It stays in the list until the boat tick removes it and
    // drops the wreck, which therefore has to go by this flag and not by the damage.
    ASSERT_TRUE(w.world.entities.boats[0].dead);
    ASSERT_TRUE(tickBoats(w.world));
    EXPECT_TRUE(w.world.entities.boats.empty());
    EXPECT_EQ(countDrops(w, ItemStack::of(block::kPlanks, 1)), 3u);
}

TEST(Boats, BoatsPushApartButNotFromTheSameSpot) {
    LivingWorld w;
    // Two boats on one spot have no direction to be pushed in, so both must stay at rest. The
    // second pair is 20 blocks away, too far to disturb the first.
    spawnBoat(w.world.entities, {0.5, kFloorY + 10, 0.5});
    spawnBoat(w.world.entities, {0.5, kFloorY + 10, 0.5});
    spawnBoat(w.world.entities, {20.5, kFloorY + 10, 0.5});
    spawnBoat(w.world.entities, {21.5, kFloorY + 10, 0.5});
    ASSERT_TRUE(tickBoats(w.world));
    const auto& boats = w.world.entities.boats;
    EXPECT_EQ(boats[0].base.motion.x, 0);
    EXPECT_EQ(boats[1].base.motion.x, 0);
    EXPECT_LT(boats[2].base.motion.x, 0);
    EXPECT_GT(boats[3].base.motion.x, 0);
}

// Rails along x at y 64 on the floor; a cart on one sits at the rail's foot.
struct Track {
    LivingWorld w;
    // The rail's metadata is its shape: 1 lies flat along x and 2 rises toward +x. Both ends, from
    // and to, get a rail.
    explicit Track(uint8_t shape = 1, int from = -10, int to = 10) {
        for (int x = from; x <= to; ++x) w.put({x, kFloorY + 1, 0}, block::kRail, shape);
    }
    // The reference is good only until the next cart is spawned or a tick removes one.
    MinecartEntity& cart(double x, MinecartKind kind = MinecartKind::Plain) {
        return spawnMinecart(w.world.entities, {x, kFloorY + 1, 0.5}, kind);
    }
};

TEST(Minecarts, ARiderlessCartOnFlatRailLosesFourPercentAndARiddenOneLittle) {
    for (const bool ridden : {false, true}) {
        Track t;
        MinecartEntity& cart = t.cart(0.5);
        cart.base.motion = {0.2, 0, 0};
        // No entity has to exist with this id. A rider id other than 0 is enough for the cart to
        // count as ridden.
        if (ridden) cart.riderId = 999;
        ASSERT_TRUE(tickMinecarts(t.w.world));
        const MinecartEntity& c = t.w.world.entities.minecarts[0];
        EXPECT_NEAR(c.base.motion.x, ridden ? 0.2 * 0.997 : 0.2 * 0.96, 1e-12);
        // The step uses the speed from before the friction, so a riderless cart still covers the
        // full 0.2 while its motion drops to 0.192.
        EXPECT_NEAR(c.base.pos.x - c.base.prevPos.x, ridden ? 0.2 * kRiddenStep : 0.2, 1e-12);
        EXPECT_DOUBLE_EQ(c.base.pos.y, kFloorY + 1.5 - kCartRailLift) << "on the rail";
    }
}

TEST(Minecarts, ARiddenCartMovesThreeQuartersOfItsSpeedAndKeepsTheRest) {
    Track t;
    MinecartEntity& cart = t.cart(0.5);
    cart.base.motion = {0.5, 0, 0};
    cart.riderId = 999;
    ASSERT_TRUE(tickMinecarts(t.w.world));
    const MinecartEntity& c = t.w.world.entities.minecarts[0];
    // A ridden cart covers 0.5 * 0.75 = 0.375, but the shorter step does not slow it: only the
    // 0.997 friction touches its motion.
    EXPECT_NEAR(c.base.pos.x - c.base.prevPos.x, 0.375, 1e-12);
    EXPECT_NEAR(c.base.motion.x, 0.5 * 0.997, 1e-12);
}

TEST(Minecarts, AlignToTheTrackAndCentreOnIt) {
    Track t;
    MinecartEntity& cart = t.cart(0.5);
    cart.base.pos.z = 0.7;
    cart.base.motion = {0.3, 0, 0.1};
    ASSERT_TRUE(tickMinecarts(t.w.world));
    const MinecartEntity& c = t.w.world.entities.minecarts[0];
    EXPECT_DOUBLE_EQ(c.base.pos.z, 0.5);
    // The sideways part is turned along the rail and not lost, so the cart covers the full length
    // of its motion, about 0.316, and not just 0.3.
    EXPECT_NEAR(c.base.pos.x - c.base.prevPos.x, std::hypot(0.3, 0.1), 1e-12);
    EXPECT_EQ(c.base.motion.z, 0);
}

// A cart at rest on a rail rising toward +x: pushed 1/128 toward the low
// end, then the riderless friction and the height it lost along the rail.
TEST(Minecarts, ARisingRailPushesTowardItsLowEnd) {
    Track t(2, 0, 0);
    MinecartEntity& cart = t.cart(0.5);
    ASSERT_TRUE(tickMinecarts(t.w.world));
    const MinecartEntity& c = t.w.world.entities.minecarts[0];
    EXPECT_NEAR(c.base.pos.x - c.base.prevPos.x, -kSlopePush, 1e-12);
    // The rail climbs one block per block, so the height lost equals the distance moved. A push of
    // 1/128 becomes 0.96/128 after friction plus 0.05/128 for the drop, 1.01/128 in all.
    EXPECT_NEAR(c.base.motion.x, -(kSlopePush * 0.96 + kSlopePush * 0.05), 1e-12);
    // Halfway along, the slope stands 0.5 above the rail's foot, and the cart has slid down from
    // there by the push.
    EXPECT_NEAR(c.base.pos.y, kFloorY + 1 + 0.5 - kSlopePush + 0.5 - kCartRailLift, 1e-12);
    (void)cart;
}

TEST(Minecarts, PoweredRailsBrakeBoostAndStartFromAWall) {
    struct Case {
        uint8_t metadata;
        double start;
        double expected; // motion x after the tick
    };
    // Bit 8 of the metadata means powered and the low bits are the shape. Friction comes before
    // the boost: 0.2 * 0.96 + 0.06 = 0.252.
    const Case cases[] = {
        {1, 0.02, 0},         // unpowered, slow: stops
        {1, 0.2, 0.1 * 0.96}, // unpowered: halved
        {1 | 8, 0.2, 0.2 * 0.96 + 0.06},
    };
    for (const Case& c : cases) {
        Track t;
        t.w.put({0, kFloorY + 1, 0}, block::kPoweredRail, c.metadata);
        MinecartEntity& cart = t.cart(0.5);
        cart.base.motion = {c.start, 0, 0};
        ASSERT_TRUE(tickMinecarts(t.w.world));
        EXPECT_NEAR(t.w.world.entities.minecarts[0].base.motion.x, c.expected, 1e-12)
            << int{c.metadata} << " " << c.start;
    }
    Track t(1, 0, 0);
    t.w.put({0, kFloorY + 1, 0}, block::kPoweredRail, 1 | 8);
    // A resting cart has no heading to boost, so the solid block at the rail's end supplies one
    // and the cart starts toward +x.
    t.w.put({-1, kFloorY + 1, 0}, block::kStone);
    t.cart(0.5);
    ASSERT_TRUE(tickMinecarts(t.w.world));
    EXPECT_DOUBLE_EQ(t.w.world.entities.minecarts[0].base.motion.x, 0.02) << "away from the wall";
}

// A cart placed on a rail at either height an item places it at sits on
// the rail after its first tick.
TEST(Minecarts, EitherPlacementHeightSettlesOnTheRail) {
    // The two heights are 0.15 and 0.5 above the rail's foot. The cart is spawned directly because
    // Track's own helper places it at the foot.
    for (const double lift : {0.5 - 0.35, 0.5}) {
        Track t;
        spawnMinecart(t.w.world.entities, {0.5, kFloorY + 1 + lift, 0.5}, MinecartKind::Plain);
        ASSERT_TRUE(tickMinecarts(t.w.world));
        EXPECT_DOUBLE_EQ(t.w.world.entities.minecarts[0].base.pos.y, kFloorY + 1.5 - kCartRailLift) << lift;
    }
}

TEST(Minecarts, ARailWithoutAShapeHoldsTheCart) {
    Track t(1, 0, 0);
    t.w.put({0, kFloorY + 1, 0}, block::kRail, 12);
    MinecartEntity& cart = t.cart(0.5);
    cart.base.motion = {0.3, 0, 0};
    ASSERT_TRUE(tickMinecarts(t.w.world));
    // Compared exactly: in spite of its 0.3 of speed the cart must neither roll nor fall.
    EXPECT_EQ(t.w.world.entities.minecarts[0].base.pos, t.w.world.entities.minecarts[0].base.prevPos);
}

TEST(Minecarts, ABrokenChestCartDropsItsPartsAndContents) {
    Track t;
    MinecartEntity& cart = t.cart(0.5, MinecartKind::Chest);
    cart.slots[0] = ItemStack::of(block::kDirt, 12);
    cart.slots[4] = ItemStack::of(item::kArrow, 3);
    cart.slots[26] = ItemStack::of(block::kCobblestone, 64);
    // Set by hand in place of a hit, since the tick is what drops the parts and removes the cart.
    cart.dead = true;
    ASSERT_TRUE(tickMinecarts(t.w.world));
    EXPECT_TRUE(t.w.world.entities.minecarts.empty());
    const auto& items = t.w.world.entities.items;
    // The order is fixed: the cart item, then the contents from the lowest slot up, then the
    // chest. Empty slots drop nothing, and the full 64 stay one stack.
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(items[0].stack, ItemStack::of(item::kMinecart, 1));
    EXPECT_EQ(items[1].stack, ItemStack::of(block::kDirt, 12));
    EXPECT_EQ(items[2].stack, ItemStack::of(item::kArrow, 3));
    EXPECT_EQ(items[3].stack, ItemStack::of(block::kCobblestone, 64));
    EXPECT_EQ(items[4].stack, ItemStack::of(block::kChest, 1));
}

TEST(Minecarts, AFastPlainCartPicksUpAZombieButOnlyPushesAPlayer) {
    Track t;
    MobBase& zombie = t.w.addMob(MobKind::Zombie, {1.2, kFloorY + 1, 0.5});
    auto player = t.w.addPlayerAt({-0.4, kFloorY + 1, 0.5});
    MinecartEntity& cart = t.cart(0.5);
    cart.base.motion = {0.2, 0, 0};
    ASSERT_TRUE(tickMinecarts(t.w.world));
    placeMinecartRiders(t.w.world);
    const MinecartEntity& c = t.w.world.entities.minecarts[0];
    EXPECT_EQ(c.riderId, zombie.base.entityId);
    // Both sides of the link must be set, as the cart looks up its rider and the rider its cart.
    EXPECT_EQ(zombie.rideLinkId, c.base.entityId);
    // The stored cart height is kCartRailLift below the rail position, so adding it back and
    // taking off 0.3 seats the zombie at kFloorY + 1.2 on flat rail.
    EXPECT_DOUBLE_EQ(zombie.base.pos.y, c.base.pos.y + kCartRailLift - 0.3);
    EXPECT_EQ(player->ridingEntityId, 0u);
    EXPECT_LT(player->base.motion.x, 0) << "pushed away";
}

TEST(Minecarts, RidersAndCartsLetGoOfEachOtherWhenEitherIsGone) {
    {
        Track t;
        MinecartEntity& cart = t.cart(0.5);
        MobBase& zombie = t.w.addMob(MobKind::Zombie, {0.5, kFloorY + 1, 0.5});
        cart.riderId = zombie.base.entityId;
        zombie.rideLinkId = cart.base.entityId;
        zombie.health = 0;
        zombie.dead = true;
        ASSERT_TRUE(updateMobs(t.w.world));
        EXPECT_TRUE(t.w.world.entities.mobs.empty());
        // The zombie was destroyed with its list entry, so only the cart may be looked at here.
        EXPECT_EQ(t.w.world.entities.minecarts[0].riderId, 0u) << "the dead mob's seat is free";
    }
    {
        Track t;
        t.cart(0.5);
        t.cart(5.5);
        // Taken only after both carts exist, because the second spawn could invalidate a reference
        // to the first.
        MinecartEntity& cart = t.w.world.entities.minecarts[0];
        MinecartEntity& other = t.w.world.entities.minecarts[1];
        MobBase& zombie = t.w.addMob(MobKind::Zombie, {0.5, kFloorY + 1, 0.5});
        auto player = t.w.addPlayerAt({0.5, kFloorY + 1, 0.5});
        cart.riderId = zombie.base.entityId;
        zombie.rideLinkId = cart.base.entityId;
        player->ridingEntityId = other.base.entityId;
        other.riderId = player->base.entityId;
        cart.dead = true;
        other.dead = true;
        ASSERT_TRUE(tickMinecarts(t.w.world));
        EXPECT_EQ(zombie.rideLinkId, 0u);
        // The height of a cart resting on the rail plus kCartHeight, so the zombie stands on top
        // of where the cart was and not inside it.
        EXPECT_DOUBLE_EQ(zombie.base.pos.y, kFloorY + 1.5 - kCartRailLift + kCartHeight) << "set down on top";
        EXPECT_EQ(player->ridingEntityId, 0u);
    }
    {
        Track t;
        MinecartEntity& cart = t.cart(0.5);
        auto player = t.w.addPlayerAt({0.5, kFloorY + 1, 0.5});
        player->ridingEntityId = cart.base.entityId;
        // Only the player's side of the link was set. Placing the riders fills in the cart's side
        // from it.
        placeMinecartRiders(t.w.world);
        EXPECT_EQ(t.w.world.entities.minecarts[0].riderId, player->base.entityId);
        ASSERT_TRUE(removePlayer(t.w.world, player->base.entityId));
        EXPECT_EQ(t.w.world.entities.minecarts[0].riderId, 0u);
    }
}

// The pair gate: a cart shoves the cart it meets along its heading; carts
// side by side on parallel tracks pass each other.
TEST(Minecarts, CartsPushOnlyAlongTheWayOfTheMovingCart) {
    {
        Track t;
        MinecartEntity& moving = t.cart(0.5);
        moving.base.motion = {0.3, 0, 0};
        t.cart(1.7);
        ASSERT_TRUE(tickMinecarts(t.w.world));
        EXPECT_GT(t.w.world.entities.minecarts[1].base.motion.x, 0) << "the resting cart is shoved on";
        // Friction alone would leave 0.288. Anything lower shows that the moving cart gave up
        // speed in the shove.
        EXPECT_LT(t.w.world.entities.minecarts[0].base.motion.x, 0.3 * 0.96);
    }
    {
        Track t;
        // A second flat track one block over in z, close enough for the two carts to meet.
        for (int x = -10; x <= 10; ++x) t.w.put({x, kFloorY + 1, 1}, block::kRail, 1);
        MinecartEntity& a = t.cart(0.5);
        a.base.motion = {0.3, 0, 0};
        MinecartEntity& b = spawnMinecart(t.w.world.entities, {0.7, kFloorY + 1, 1.5}, MinecartKind::Plain);
        b.base.motion = {-0.3, 0, 0};
        ASSERT_TRUE(tickMinecarts(t.w.world));
        // Exactly the friction loss and nothing more, so neither cart felt the other.
        EXPECT_NEAR(t.w.world.entities.minecarts[0].base.motion.x, 0.3 * 0.96, 1e-12);
        EXPECT_NEAR(t.w.world.entities.minecarts[1].base.motion.x, -0.3 * 0.96, 1e-12);
        EXPECT_EQ(t.w.world.entities.minecarts[1].base.motion.z, 0);
    }
    MinecartEntity cart; // heading along x
    EXPECT_TRUE(cartsCollide(-1, 0, 1, cart)) << "ahead or behind";
    EXPECT_FALSE(cartsCollide(0, 1, 1, cart)) << "side by side";
    // Within 45 degrees is still too far off the heading. The sign does not matter, as the offset
    // of -1 above counts just like one ahead.
    EXPECT_FALSE(cartsCollide(0.7, 0.7, 1, cart)) << "askew, 45 degrees";
    cart.yaw = 90; // along z
    EXPECT_TRUE(cartsCollide(0, -1, 1, cart));
}

TEST(Minecarts, AFurnaceCartPushesAndBurnsItsFuel) {
    Track t(1, -15, 30);
    MinecartEntity& cart = t.cart(0.5, MinecartKind::Furnace);
    cart.push = {1, 0, 0};
    // With no fuel in store, the first burn takes it to -1 and clears the push, which is what ends
    // the loop below.
    cart.fuel = 0;
    int ticks = 0;
    // The limit of 200 turns a push that never ends into a failed check instead of a hang.
    while (t.w.world.entities.minecarts[0].push.x != 0 && ticks < 200) {
        ASSERT_TRUE(tickMinecarts(t.w.world));
        ++ticks;
    }
    const MinecartEntity& c = t.w.world.entities.minecarts[0];
    EXPECT_LT(ticks, 200);
    EXPECT_EQ(c.fuel, -1) << "the first burn of an empty cart stops its push";
    EXPECT_GT(c.base.motion.x, 0) << "it drove itself while it had a push";
    // Smoke comes with a burn and not with each tick, and the loop stopped at the first one.
    EXPECT_EQ(t.w.world.entities.particles.size(), 1u);
}

TEST(Minecarts, RailPositionOnFlatAndRisingRails) {
    Track t(1, 0, 0);
    t.w.put({1, kFloorY + 1, 0}, block::kRail, 2);
    auto flat = minecartRailPosition(t.w.world, 0.3, kFloorY + 1.35, 0.9);
    ASSERT_TRUE(flat);
    // x is kept, z is drawn from 0.9 to the middle of the rail, and the height is half a block
    // above the rail's foot whatever y was passed in.
    EXPECT_EQ(*flat, (Vec3{0.3, kFloorY + 1.5, 0.5}));
    auto rising = minecartRailPosition(t.w.world, 1.25, kFloorY + 1.35, 0.5);
    ASSERT_TRUE(rising);
    // x 1.25 is a quarter of the way along the rising rail, so 0.25 is added to the flat height,
    // giving kFloorY + 1.75.
    EXPECT_DOUBLE_EQ(rising->y, kFloorY + 1 + 0.25 + 0.5);
    // With no rail at the spot the result is empty, so callers must test it before reading a
    // position.
    EXPECT_FALSE(minecartRailPosition(t.w.world, 5.5, kFloorY + 1.35, 0.5));
    auto ahead = minecartRailOffset(t.w.world, 0.5, kFloorY + 1.35, 0.5, 0.25);
    ASSERT_TRUE(ahead);
    EXPECT_DOUBLE_EQ(ahead->x, 0.75);
}

} // namespace
} // namespace quarrow
