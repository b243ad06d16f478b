/*
 * Each test stands the player in a small world through a `UseHand`, puts a mob, vehicle or block
 * in the line of sight, sets the held stack and makes a use click. The click returns a result that
 * must hold a value before `Handled` can be read from it, which is why an `ASSERT_TRUE` precedes
 * the first dereference. The offline tests then look for the effect in the world, the held stack
 * and the use counters. The connected tests attach a `RecordingLink` through `ConnectedHand` and
 * expect a message instead, with the world mostly left for the server to change.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/entity/mob_kinds.h"
#include "core/player/player.h"
#include "core/player/recording_link.h"
#include "core/player/use_fixture.h"
#include "core/registry/item_ids.h"
#include "core/world/tag.h"

namespace quarrow {
namespace {

using testing::RecordingLink;
using testing::UseHand;

constexpr Vec3 kInFront{0.5, 64, 2.0}; // where a mob or vehicle stands before the player

// Aims at half the mob's height, so the line of sight meets the body whether the mob is short or
// tall. The reference is to the mob in the world, so a test sees what the click did to it.
template <typename Record> Record& mobInFront(UseHand& h, MobKind kind) {
    Record& mob = h.w.addMob<Record>(kind, kInFront);
    h.aimAt({kInFront.x, kInFront.y + mob.base.height / 2, kInFront.z});
    return mob;
}

TEST(Animals, CowsGiveMilkForAnEmptyBucket) {
    struct Case {
        ItemStack held;
        Handled handled;
        ItemStack after;
    };
    // One bucket is enough to turn the whole stack: three buckets become a single milk bucket. A
    // water bucket and an empty hand are refused and must come back unchanged.
    for (Case c : {Case{ItemStack::of(item::kBucket, 3), Handled::Yes, ItemStack::of(item::kMilkBucket, 1)},
                   Case{ItemStack::of(item::kWaterBucket, 1), Handled::No, ItemStack::of(item::kWaterBucket, 1)},
                   Case{kEmptyStack, Handled::No, kEmptyStack}}) {
        UseHand h;
        mobInFront<CowMob>(h, MobKind::Cow);
        h.player->inventory[0] = c.held;
        auto r = h.click();
        ASSERT_TRUE(r);
        EXPECT_EQ(*r, c.handled) << c.held.id;
        EXPECT_EQ(h.held(), c.after) << c.held.id;
        // The use is counted once under the empty bucket's id, not under the milk bucket that
        // replaces it, and a refused click counts nothing.
        EXPECT_EQ(h.used(item::kBucket), c.handled == Handled::Yes ? 1 : 0);
    }
}

TEST(Animals, PigsTakeASaddleAndThenARider) {
    UseHand h;
    PigMob& pig = mobInFront<PigMob>(h, MobKind::Pig);
    // Dirt shows that holding something other than a saddle neither saddles nor mounts the pig.
    h.hold(block::kDirt);
    auto bare = h.click();
    ASSERT_TRUE(bare);
    EXPECT_EQ(*bare, Handled::No) << "an unsaddled pig ignores anything but a saddle";
    h.hold(item::kSaddle);
    auto saddle = h.click();
    ASSERT_TRUE(saddle);
    EXPECT_EQ(*saddle, Handled::Yes);
    EXPECT_TRUE(pig.saddled);
    EXPECT_FALSE(h.held().present);
    EXPECT_EQ(h.used(item::kSaddle), 1);
    // The click that saddles the pig must not also seat the player; riding takes a click of its
    // own.
    EXPECT_EQ(h.player->ridingEntityId, 0u);
    // The saddle was used up, so this click is made with an empty hand on a pig that is now
    // saddled.
    auto ride = h.click();
    ASSERT_TRUE(ride);
    EXPECT_EQ(*ride, Handled::Yes);
    EXPECT_EQ(h.player->ridingEntityId, pig.base.entityId);
}

TEST(Animals, ShearsTakeASheepsWoolOnce) {
    UseHand h;
    SheepMob& sheep = mobInFront<SheepMob>(h, MobKind::Sheep);
    // A colour other than 0 makes the test notice if the wool's damage value is not taken from the
    // fleece.
    sheep.fleeceColor = 14;
    h.hold(item::kShears);
    auto first = h.click();
    ASSERT_TRUE(first);
    EXPECT_EQ(*first, Handled::Yes);
    EXPECT_TRUE(sheep.sheared);
    const auto& items = h.w.world.entities.items;
    // The number of drops varies from two to four, so only the range is checked. Each drop is an
    // entity of its own with one wool in it, one block above the sheep's feet.
    ASSERT_GE(items.size(), 2u);
    ASSERT_LE(items.size(), 4u);
    for (const ItemEntity& i : items) {
        EXPECT_EQ(i.stack, ItemStack::of(block::kWool, 1, 14));
        EXPECT_EQ(i.base.pos, (Vec3{kInFront.x, kInFront.y + 1, kInFront.z}));
        EXPECT_EQ(i.pickupDelay, 10);
    }
    // Shearing costs one point of damage. The second click finds a sheared sheep and is refused,
    // so the shears must still show 1 afterwards.
    EXPECT_EQ(h.held().damage, 1);
    auto again = h.click();
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, Handled::No);
    EXPECT_EQ(h.held().damage, 1);
}

TEST(Animals, ABoneTamesAWildWolfOneTimeInThreeAndTheOwnerSurvivesASave) {
    UseHand h;
    h.player->name.assign(kSinglePlayerName);
    WolfMob& wolf = mobInFront<WolfMob>(h, MobKind::Wolf);
    // A full stack of 64 outlasts the 40 tries the loop allows, so the hand cannot run empty
    // before the wolf is tamed.
    h.hold(item::kBone, 64);
    int bones = 0;
    // The limit ends the loop if taming never succeeds. At one chance in three, 40 failures in a
    // row have a probability of about 0.00000009, so reaching the limit points to broken code and
    // not to bad luck.
    while (!wolf.tamed && bones < 40) {
        // The particles of earlier tries are still in the list, so each try is measured against
        // the size just before its click.
        const size_t before = h.w.world.entities.particles.size();
        auto r = h.click();
        ASSERT_TRUE(r);
        EXPECT_EQ(*r, Handled::Yes);
        ++bones;
        // Each try adds seven particles whether it works or not; only their kind tells the two
        // apart. Stopping here on a mismatch also keeps `back()` from reading a particle of an
        // earlier try.
        ASSERT_EQ(h.w.world.entities.particles.size(), before + 7);
        const ParticleKind shown = wolf.tamed ? ParticleKind::Heart : ParticleKind::Smoke;
        EXPECT_EQ(h.w.world.entities.particles.back().kind, shown);
    }
    ASSERT_TRUE(wolf.tamed);
    // A bone is spent on failed tries too: if the third one tames the wolf, 61 are left and the
    // counter shows 3.
    EXPECT_EQ(h.held().count, 64 - bones);
    EXPECT_EQ(h.used(item::kBone), bones);
    // The owner is kept both as a name and as an entity id. The name is what the reload below
    // checks.
    EXPECT_EQ(wolf.ownerName.view(), "Player");
    EXPECT_EQ(wolf.ownerId, h.player->base.entityId);
    EXPECT_TRUE(wolf.sitting);
    EXPECT_EQ(wolf.health, 20);
    EXPECT_EQ(wolf.maxHealth, 20);
    EXPECT_FALSE(wolf.canDespawn);

    // Saves the wolf through its kind's own function and loads it as a new mob. The cast below
    // relies on the saved kind being `Wolf`.
    auto reloaded = loadMob(mobKindInfo(MobKind::Wolf).save(wolf));
    ASSERT_TRUE(reloaded);
    const auto& back = static_cast<const WolfMob&>(*reloaded->mob);
    EXPECT_TRUE(back.tamed);
    EXPECT_EQ(back.ownerName.view(), "Player");
}

TEST(Animals, ATamedWolfEatsPorkWhenHurtAndOtherwiseSitsOrStands) {
    struct Case {
        std::string name;
        uint16_t held; // 0: empty hand
        int32_t health;
        int32_t healthAfter;
        bool sittingAfter;
        uint8_t countAfter;
        std::string owner = {};
    };
    // Raw pork heals 3, from 10 to 13. Cooked pork at 19 stops at the maximum of 20. A wolf at
    // full health leaves both pieces in the hand, and the click falls through to the sitting
    // toggle, as it does with a bare hand.
    const std::vector<Case> cases = {
        {"hurt, raw pork", item::kRawPork, 10, 13, false, 1},
        {"nearly full, cooked pork", item::kCookedPork, 19, 20, false, 1},
        {"full, pork", item::kRawPork, 20, 20, true, 2},
        {"bare hand", 0, 10, 10, true, 0},
        {"another's wolf: single player does not ask whose", 0, 10, 10, true, 0, "someone else"},
    };
    for (const Case& c : cases) {
        UseHand h;
        WolfMob& wolf = mobInFront<WolfMob>(h, MobKind::Wolf);
        // Setting the flag directly skips the taming code, so the owner name and the maximum
        // health that taming would give must be set by hand as well.
        wolf.tamed = true;
        wolf.ownerName.assign(c.owner);
        wolf.maxHealth = 20;
        wolf.health = c.health;
        // Two pieces are held so that a count of 1 means one was eaten and 2 means none was.
        if (c.held != 0) h.hold(c.held, 2);
        auto r = h.click();
        ASSERT_TRUE(r) << c.name;
        EXPECT_EQ(*r, Handled::Yes) << c.name;
        EXPECT_EQ(wolf.health, c.healthAfter) << c.name;
        EXPECT_EQ(wolf.sitting, c.sittingAfter) << c.name;
        EXPECT_EQ(h.held().count, c.countAfter) << c.name;
    }
}

TEST(Animals, AnAngryWolfAndAZombieIgnoreTheClick) {
    UseHand h;
    WolfMob& wolf = mobInFront<WolfMob>(h, MobKind::Wolf);
    wolf.angry = true;
    h.hold(item::kBone);
    auto angry = h.click();
    ASSERT_TRUE(angry);
    EXPECT_EQ(*angry, Handled::No);
    // The bone that would be spent on a calm wild wolf must not be lost on an angry one.
    EXPECT_EQ(h.held().count, 1);

    UseHand z;
    mobInFront<ZombieMob>(z, MobKind::Zombie);
    z.hold(item::kBread);
    auto zombie = z.click();
    ASSERT_TRUE(zombie);
    EXPECT_EQ(*zombie, Handled::No) << "the bread is left for eating";
}

// Adds minecarts of a chosen kind to the fixture. `cart` takes the id from the world's own
// counter, so it cannot clash with those of the mobs and boats there, and aims a little above the
// cart's base.
struct VehicleHand : UseHand {
    MinecartEntity& cart(MinecartKind kind) {
        MinecartEntity m;
        m.base = newEntityBase(kInFront, kMinecartWidth, kMinecartHeight);
        m.base.entityId = w.world.entities.takeEntityId();
        m.kind = kind;
        w.world.entities.minecarts.push_back(m);
        aimAt({kInFront.x, kInFront.y + 0.35, kInFront.z});
        // Returns the stored cart, not the local `m`, which was only copied in. A change made by
        // the click shows through this reference.
        return w.world.entities.minecarts.back();
    }
};

TEST(Vehicles, BoatsAndPlainMinecartsTakeThePlayerIn) {
    VehicleHand h;
    BoatEntity boat;
    boat.base = newEntityBase(kInFront, kBoatWidth, kBoatHeight);
    boat.base.entityId = h.w.world.entities.takeEntityId();
    // The list gets a copy of `boat`. The local one still serves for the comparison below, since
    // its id was set before the copy.
    h.w.world.entities.boats.push_back(boat);
    h.aimAt({kInFront.x, kInFront.y + 0.3, kInFront.z});
    auto r = h.click();
    ASSERT_TRUE(r);
    EXPECT_EQ(*r, Handled::Yes);
    EXPECT_EQ(h.player->ridingEntityId, boat.base.entityId);

    VehicleHand c;
    // Sets up two rides that the click must undo: the player is the rider of this first cart, and
    // a pig sits in the second one, which is the cart being clicked.
    MinecartEntity& other = c.w.world.entities.minecarts.emplace_back();
    other.base = newEntityBase({10, 64, 10}, kMinecartWidth, kMinecartHeight);
    other.base.entityId = c.w.world.entities.takeEntityId();
    other.riderId = c.player->base.entityId;
    MobBase& rider = c.w.addMob(MobKind::Pig, {20, 64, 20});
    MinecartEntity& cart = c.cart(MinecartKind::Plain);
    cart.riderId = rider.base.entityId;
    // The pig's seat is recorded on both sides, in the cart's `riderId` and the pig's
    // `rideLinkId`. Both have to change when the player takes the place.
    rider.rideLinkId = cart.base.entityId;
    const EntityId cartId = cart.base.entityId;
    for (int click = 0; click < 2; ++click) { // the second click keeps the player in
        auto rr = c.click();
        ASSERT_TRUE(rr);
        EXPECT_EQ(*rr, Handled::Yes);
        // Index 1 is the clicked cart and index 0 the one the player left, in the order they were
        // added.
        EXPECT_EQ(c.w.world.entities.minecarts[1].riderId, c.player->base.entityId);
        EXPECT_EQ(c.player->ridingEntityId, cartId);
        EXPECT_EQ(c.w.world.entities.minecarts[0].riderId, 0u) << "the player left the other cart";
        EXPECT_EQ(rider.rideLinkId, 0u) << "the pig was put out";
    }
}

TEST(Vehicles, FurnaceCartsBurnCoalAndArePushedAway) {
    // With coal or with an empty hand the click is handled and the cart is pushed; only the fuel
    // and the held count differ.
    for (bool coal : {true, false}) {
        VehicleHand h;
        MinecartEntity& cart = h.cart(MinecartKind::Furnace);
        if (coal) h.hold(item::kCoal, 2, 1); // charcoal counts too
        auto r = h.click();
        ASSERT_TRUE(r);
        EXPECT_EQ(*r, Handled::Yes);
        // One coal of the two is burnt and gives 1200 fuel; without coal the fuel stays at 0.
        EXPECT_EQ(cart.fuel, coal ? 1200 : 0);
        // The push is the cart's position minus the player's, so it points away from the player:
        // 0.5 - 0.5 = 0 along x and 2.0 - 0.5 = 1.5 along z.
        EXPECT_EQ(cart.push, (Vec3{0, 0, kInFront.z - 0.5}));
        EXPECT_EQ(h.held().count, coal ? 1 : 0);
    }
}

TEST(Vehicles, AChestCartOpensItsScreen) {
    VehicleHand h;
    MinecartEntity& cart = h.cart(MinecartKind::Chest);
    auto r = h.click();
    ASSERT_TRUE(r);
    EXPECT_EQ(*r, Handled::Yes);
    // The open screen is tied to the cart by its entity id.
    EXPECT_EQ(h.client.containers.openMinecartId, cart.base.entityId);
}

TEST(Dispatch, NothingInHandAndNothingToAnswerIsNotHandled) {
    UseHand h;
    // Face 1 is the top of the block. An empty hand has nothing to do with plain floor.
    auto floor = h.clickFace({0, 63, 2}, 1);
    ASSERT_TRUE(floor);
    EXPECT_EQ(*floor, Handled::No);
    // Aiming high above the floor leaves no block or entity in reach, and a sign needs a block to
    // stand on.
    h.aimAt({0.5, 80, 0.5});
    h.hold(item::kSign);
    auto sky = h.click();
    ASSERT_TRUE(sky);
    EXPECT_EQ(*sky, Handled::No);
    h.hold(item::kReed);
    auto reed = h.clickFace({0, 63, 2}, 1);
    ASSERT_TRUE(reed);
    EXPECT_EQ(*reed, Handled::No) << "sugar canes have no use";
}

// Connects the player's actions to a recording link. The pointer leads to a member of this same
// object, so the fixture has to stay where it is while clicks are made.
struct ConnectedHand : UseHand {
    RecordingLink link;
    ConnectedHand() { actions.link = &link; }
};

TEST(Connected, TheServerIsToldWhatWasClicked) {
    ConnectedHand h;
    // Copies the id at once, because the mob list is cleared before the expected message is put
    // together.
    const EntityId cow = mobInFront<CowMob>(h, MobKind::Cow).base.entityId;
    h.hold(item::kBucket);
    auto r = h.click();
    ASSERT_TRUE(r);
    EXPECT_EQ(*r, Handled::Yes);
    EXPECT_EQ(h.held(), ItemStack::of(item::kBucket, 1)) << "the server milks the cow";

    h.hold(block::kDirt, 4);
    // The cow stands on the very block that is clicked next and could take the click in its place.
    h.w.world.entities.mobs.clear();
    auto place = h.clickFace({0, 63, 2}, 1);
    ASSERT_TRUE(place);
    EXPECT_EQ(*place, Handled::Yes);
    EXPECT_EQ(h.id({0, 64, 2}), block::kAir) << "the server places the block";
    EXPECT_EQ(h.link.lastTarget, (BlockPos{0, 63, 2}));

    h.aimAt({0.5, 80, 0.5});
    auto air = h.click();
    ASSERT_TRUE(air);
    EXPECT_EQ(*air, Handled::Yes);
    // A click into the air is still sent, as a placement at -1,255,-1 with face 255. The item part
    // reads 3x4, id 3 and count 4, in both placements, so the client did not take a block off its
    // own stack.
    EXPECT_EQ(h.link.sent, (std::vector<std::string>{"use " + std::to_string(cow), "place 0,63,2 face 1 item 3x4",
                                                     "place -1,255,-1 face 255 item 3x4"}));
}

TEST(Connected, AMinecartIsRememberedAndASignOpensItsEditorAtOnce) {
    ConnectedHand h;
    MinecartEntity& cart = h.w.world.entities.minecarts.emplace_back();
    cart.base = newEntityBase(kInFront, kMinecartWidth, kMinecartHeight);
    cart.base.entityId = h.w.world.entities.takeEntityId();
    h.aimAt({kInFront.x, kInFront.y + 0.35, kInFront.z});
    ASSERT_TRUE(h.click());
    EXPECT_EQ(h.link.lastMinecart, cart.base.entityId);
    // Clears the cart from the line of sight so that the next click reaches the floor.
    h.w.world.entities.minecarts.clear();

    h.hold(item::kSign);
    ASSERT_TRUE(h.clickFace({0, 63, 2}, 1));
    EXPECT_EQ(h.link.lastMinecart, 0u) << "a block click forgets the cart";
    // The editor opens without waiting for the server. A sign tile is made above the clicked block
    // to hold the text, while the block there stays air and the sign stays in the hand until the
    // server acts.
    ASSERT_TRUE(h.client.signEditor);
    EXPECT_EQ(h.client.signEditor->pos, (BlockPos{0, 64, 2}));
    EXPECT_TRUE(h.w.world.signTiles.contains(BlockPos{0, 64, 2}));
    EXPECT_EQ(h.id({0, 64, 2}), block::kAir);
    EXPECT_TRUE(h.held().present);
}

TEST(Connected, OutsideThePlayStateNothingIsSentButTheClickIsTaken) {
    ConnectedHand h;
    // The link is present but not in play. The click must not fall back to placing the block
    // locally, so it reports `Yes` although no message goes out.
    h.link.play = false;
    h.hold(block::kDirt);
    auto r = h.clickFace({0, 63, 2}, 1);
    ASSERT_TRUE(r);
    EXPECT_EQ(*r, Handled::Yes);
    EXPECT_TRUE(h.link.sent.empty());
}

} // namespace
} // namespace quarrow
