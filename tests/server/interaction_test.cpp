/*
 * Tests of what a player's clicks do on a running server: a joined client sends a packet, the
 * server ticks once, and the test then reads the world, the player and the packets that came back.
 * Stage sets up one player on a prepared floor, and Duel sets up two players side by side with
 * player combat on or off. State is read and changed inside locked(), while clicks go through
 * sendAndTick so that they take the same path as a real client's. sentSoFar is called and its
 * result dropped before an action whose packets are compared, so that the packets of joining and
 * setting up do not count. One test at the end of the block tests calls a plain rule function and
 * needs no server.
 */
#include <gtest/gtest.h>

#include <numbers>
#include <vector>

#include "core/blocks/block_update.h"
#include "core/blocks/tile_entity.h"
#include "core/entity/mob_kinds.h"
#include "core/player/item_on_block.h"
#include "core/registry/block_ids.h"
#include "core/registry/item_ids.h"
#include "server/chunk_streaming.h"
#include "server/player_update.h"
#include "ticked_server.h"

namespace quarrow {
namespace {

using test::packetsOf;
using test::TestClient;
using test::TickedServer;
using namespace block;

// The y of the floor's blocks. A player on it has feet at kFloor + 1, and blocks under test mostly
// stand at that height too.
constexpr int kFloor = 100;

// A player on a stone floor high over the spawn chunk, with air above, so
// nothing flows or grows into the test.
struct Stage {
    // Declared before the client, so the server is built first and destroyed last.
    TickedServer s;
    TestClient client;
    std::string name;

    // The client cannot be made in the initializer list because joining needs the running server
    // and the name, so it is assigned in the body.
    explicit Stage(std::string who, ServerOptions options = {}) : s(std::move(options)), name(std::move(who)) {
        client = s.join(name);
        s.locked([&] {
            // The floor covers blocks 0 to 8 on both axes, so the player at 4.5 stands on the
            // middle block with four blocks on each side. Targets at z = 11 lie outside it, and
            // tests that need a known block there must place it themselves.
            for (int x = 0; x < 9; ++x) {
                for (int z = 0; z < 9; ++z) {
                    EXPECT_TRUE(setBlockAndMetadata(s.world(), {x, kFloor, z}, kStone, 0));
                    // Three layers of air, y 101 to 103, leave room for the player and for blocks
                    // two high such as doors.
                    for (int y = kFloor + 1; y < kFloor + 4; ++y)
                        EXPECT_TRUE(setBlockAndMetadata(s.world(), {x, y, z}, kAir, 0));
                }
            }
            placeAt(*s.connection(name), {4.5, kFloor + 1.0, 4.5});
        });
        (void)s.sentSoFar(client, name);
    }
    // Moves position, previous position and lastPlayerY together, so none of them still holds the
    // place where the player joined. Call it inside locked().
    static void placeAt(Connection& c, Vec3 at) {
        c.player->base.pos = c.player->base.prevPos = at;
        c.lastPlayerY = at.y;
    }
    // Takes no lock itself, so callers use it inside locked() and do not keep the reference past
    // it.
    PlayerEntity& player() { return *s.connection(name)->player; }
    void hold(const ItemStack& stack) {
        s.locked([&] {
            // Slot 0 is selected as well as filled, so the stack is the one in hand and held() can
            // read it back from inventory[0].
            player().selectedSlot = 0;
            player().inventory[0] = stack;
        });
    }
    void click(BlockPos pos, uint8_t face) {
        // The packet's item is left empty, so what a click does rests on the stack the server has
        // in the player's hand. Face 1 is the top of the block and face 0 its underside. The y is
        // sent as one byte, which holds heights 0 to 255.
        s.sendAndTick(client, name, {PlaceBlockPacket{pos.x, static_cast<uint8_t>(pos.y), pos.z, face, {}}});
    }
    void set(BlockPos pos, uint8_t id, uint8_t metadata) {
        // The ASSERT leaves only the lambda: a failed set marks the test as failed, but the test
        // runs on.
        s.locked([&] { ASSERT_TRUE(setBlockAndMetadata(s.world(), pos, id, metadata)); });
    }
    // Gives id and metadata read under one lock, so the pair belongs to the same moment.
    std::pair<int, int> blockAt(BlockPos pos) {
        return s.locked(
            [&] { return std::pair<int, int>(blockIdAt(s.world(), pos), blockMetadataAt(s.world(), pos)); });
    }
    ItemStack held() {
        return s.locked([&] { return player().inventory[0]; });
    }
};

TEST(BlockInteraction, LeversDoorsAndTheReachOfTheClick) {
    Stage st("Hand");
    ASSERT_TRUE(st.s.ok());
    const BlockPos lever{5, kFloor + 1, 4}, door{3, kFloor + 1, 4}, far{4, kFloor + 1, 11};
    st.set(lever, kLever, 5);
    st.set(door, kWoodDoor, 0);
    st.set(door.offset(0, 1, 0), kWoodDoor, 8);
    st.s.locked([&] {
        // The far lever stands beyond the prepared floor, so it gets its own stone to stand on.
        ASSERT_TRUE(setBlockAndMetadata(st.s.world(), far.offset(0, -1, 0), kStone, 0));
        ASSERT_TRUE(setBlockAndMetadata(st.s.world(), far, kLever, 5));
    });
    struct Case {
        const char* what;
        BlockPos clicked;
        BlockPos checked;
        std::pair<int, int> after;
    };
    // The cases share one world and run in order, each starting from what the last one left. The
    // lever's on state adds 8 to its metadata, so 5 becomes 13 and then 5 again. An open door adds
    // 4 to both halves: the upper half goes from 8 to 12, and the second click brings the lower
    // half from 4 back to 0.
    const Case cases[] = {
        {"a lever turns on", lever, lever, {kLever, 13}},
        {"and off", lever, lever, {kLever, 5}},
        {"a door's lower half opens both", door, door.offset(0, 1, 0), {kWoodDoor, 12}},
        {"the upper half closes it", door.offset(0, 1, 0), door, {kWoodDoor, 0}},
        {"a lever seven blocks away stays", far, far, {kLever, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        st.click(c.clicked, 1);
        EXPECT_EQ(st.blockAt(c.checked), c.after);
    }
}

TEST(BlockInteraction, CakeIsEatenAndAJukeboxGivesItsRecordBack) {
    Stage st("Guest");
    ASSERT_TRUE(st.s.ok());
    const BlockPos cake{5, kFloor + 1, 4}, jukebox{3, kFloor + 1, 4};
    st.set(cake, kCake, 0);
    st.set(jukebox, kJukebox, 1); // metadata 1: a record plays
    st.s.locked([&] {
        // The block's metadata and the tile's record are separate state, so both are set to make a
        // jukebox that holds a record.
        st.s.world().jukeboxTiles[jukebox] = JukeboxTile{item::kRecordCat, true};
        // Health starts below the full 20 so that the gain shows: one slice gives 3, from 10 to
        // 13, and moves the cake's metadata from 0 to 1.
        st.player().health = 10;
    });
    st.click(cake, 1);
    EXPECT_EQ(st.blockAt(cake), (std::pair<int, int>(kCake, 1)));
    EXPECT_EQ(st.s.locked([&] { return st.player().health; }), 13);
    st.click(jukebox, 1);
    st.s.locked([&] {
        EXPECT_FALSE(st.s.world().jukeboxTiles[jukebox].present);
        const auto& items = st.s.world().entities.items;
        // The record must be the only item entity in the world. The ASSERT also guards the index
        // on the next line.
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(items[0].stack.id, item::kRecordCat);
    });
}

TEST(BlockInteraction, SeedsBoneMealBlocksAndBuckets) {
    Stage st("Farmer");
    ASSERT_TRUE(st.s.ok());
    const BlockPos soil{5, kFloor, 4}, crop = soil.offset(0, 1, 0);
    st.set(soil, kFarmland, 0);
    st.hold(ItemStack::of(item::kSeeds, 3));
    st.click(soil, 1);
    EXPECT_EQ(st.blockAt(crop), (std::pair<int, int>(kCrops, 0)));
    EXPECT_EQ(st.held().count, 2);
    ItemStack boneMeal = ItemStack::of(item::kDye, 2);
    // Damage 15 is what makes this dye bone meal. One use takes the crop from stage 0 straight to
    // 7 and spends one of the two.
    boneMeal.damage = 15;
    st.hold(boneMeal);
    st.click(crop, 1);
    EXPECT_EQ(st.blockAt(crop), (std::pair<int, int>(kCrops, 7)));
    EXPECT_EQ(st.held().count, 1);
    // A block places itself on the clicked face; out of reach nothing is placed or spent.
    st.hold(ItemStack::of(kCobblestone, 4));
    st.click({3, kFloor, 4}, 1);
    EXPECT_EQ(st.blockAt({3, kFloor + 1, 4}).first, kCobblestone);
    // Seven blocks away in z, so the click is refused: of the four cobblestones only the one
    // placed before is gone, which leaves 3.
    st.click({4, kFloor, 11}, 1);
    EXPECT_EQ(st.blockAt({4, kFloor + 1, 11}).first, kAir);
    EXPECT_EQ(st.held().count, 3);
    // The bucket fills from the still water it looks down on.
    const BlockPos pool{4, kFloor, 4};
    st.set(pool, kStillWater, 0);
    // The pool takes the place of the floor block right under the player, so a pitch of 90,
    // straight down, puts it in the line of sight.
    st.s.locked([&] { st.player().pitch = 90; });
    st.hold(ItemStack::of(item::kBucket, 1));
    st.click(pool, 1);
    EXPECT_EQ(st.blockAt(pool).first, kAir);
    EXPECT_EQ(st.held().id, item::kWaterBucket);
}

TEST(BlockInteraction, ARefusedClickResendsTheBlocksAndTheHeldSlot) {
    Stage st("Mason");
    ASSERT_TRUE(st.s.ok());
    const PacketItem noStack{};
    struct Case {
        const char* what;
        ItemStack held;
        BlockPos clicked;
        uint8_t face;
    };
    // None of these clicks changes the world, so the cases do not depend on each other. The last
    // one aims at the underside of a floor block, where the stone set below at kFloor - 1 already
    // fills the space.
    const Case cases[] = {
        {"out of reach", ItemStack::of(kCobblestone, 4), {4, kFloor, 11}, 1},
        {"nothing held", kEmptyStack, {3, kFloor, 4}, 1},
        {"a cactus on stone", ItemStack::of(kCactus, 2), {3, kFloor, 4}, 1},
        {"into the side of a block below the floor", ItemStack::of(kCobblestone, 4), {3, kFloor, 4}, 0},
    };
    st.set({3, kFloor - 1, 4}, kStone, 0);
    // The resent clicked block is expected to be stone in each case, so the one out of reach must
    // be stone too.
    st.set({4, kFloor, 11}, kStone, 0);
    // Sends out the changes of the two set calls now, so that the sentSoFar in the loop drops them
    // and they are not taken for resends.
    ASSERT_TRUE(st.s.tick());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        st.hold(c.held);
        (void)st.s.sentSoFar(st.client, st.name);
        st.click(c.clicked, c.face);
        const auto sent = st.s.sentSoFar(st.client, st.name);
        const BlockPos into = faceNeighbor(c.clicked, c.face);
        // The neighbour is read from the world and not assumed, since beside the far block it is
        // whatever stands there.
        const auto [intoId, intoMeta] = st.blockAt(into);
        EXPECT_EQ(
            packetsOf<BlockChangePacket>(sent),
            (std::vector<BlockChangePacket>{{c.clicked.x, static_cast<uint8_t>(c.clicked.y), c.clicked.z, kStone, 0},
                                            {into.x, static_cast<uint8_t>(into.y), into.z, static_cast<uint8_t>(intoId),
                                             static_cast<uint8_t>(intoMeta)}}));
        const PacketItem shown =
            c.held.present ? PacketItem{static_cast<int16_t>(c.held.id), 0, c.held.count, true} : noStack;
        // Slot 36 of window 0 is inventory[0], the slot in hand. It is resent even when empty, as
        // in the case with nothing held.
        EXPECT_EQ(packetsOf<SetSlotPacket>(sent), (std::vector{SetSlotPacket{0, 36, shown}}));
        EXPECT_EQ(st.held(), c.held);
    }
    // An accepted placement is told only through the broadcast and the slot sync.
    st.hold(ItemStack::of(kCobblestone, 4));
    (void)st.s.sentSoFar(st.client, st.name);
    st.click({3, kFloor, 4}, 1);
    const auto sent = st.s.sentSoFar(st.client, st.name);
    // Exactly one change, for the new block: the clicked block is not repeated as it is after a
    // refusal. The slot then shows 3 of the 4 cobblestones.
    EXPECT_EQ(packetsOf<BlockChangePacket>(sent),
              (std::vector<BlockChangePacket>{{3, kFloor + 1, 4, kCobblestone, 0}}));
    EXPECT_EQ(packetsOf<SetSlotPacket>(sent), (std::vector{SetSlotPacket{0, 36, {kCobblestone, 0, 3, true}}}));
}

TEST(BlockInteraction, ABedByDayOnlyTalksAndABedInTheNetherBlowsUp) {
    Stage st("Sleeper");
    ASSERT_TRUE(st.s.ok());
    const BlockPos foot{4, kFloor + 1, 6}, head = foot.offset(0, 0, 1); // facing 0: the head lies at z + 1
    st.s.locked([&] { st.s.world().time = 1000; });
    ASSERT_TRUE(st.s.tick());
    (void)st.s.sentSoFar(st.client, st.name);
    st.set(foot, kBed, 0);
    // Metadata 8 marks the head half, and the foot keeps 0.
    st.set(head, kBed, 8);
    st.click(foot, 1);
    const auto lines = packetsOf<ChatPacket>(st.s.sentSoFar(st.client, st.name));
    EXPECT_EQ(lines, (std::vector{ChatPacket{"You can only sleep at night"}}));
    EXPECT_FALSE(st.s.locked([&] { return st.player().sleeping; }));

    st.s.locked([&] {
        Connection& c = *st.s.connection(st.name);
        // The player keeps the same coordinates in the Nether, so the bed at foot is in reach
        // there as well.
        ASSERT_TRUE(moveToDimension(st.s.state(), c, Dimension::Nether, {4.5, kFloor + 1.0, 4.5}, false));
        // The chunk must be there before blocks can be set in it. Stage's own helpers work on
        // s.world(), so the floor, the air and the bed are laid again here through the Nether's
        // world.
        ASSERT_TRUE(provideStreamedChunk(st.s.state().nether, 0, 0));
        World& nether = st.s.state().nether.world;
        for (int x = 0; x < 9; ++x) {
            for (int z = 0; z < 9; ++z) {
                ASSERT_TRUE(setBlockAndMetadata(nether, {x, kFloor, z}, kStone, 0));
                for (int y = kFloor + 1; y < kFloor + 4; ++y)
                    ASSERT_TRUE(setBlockAndMetadata(nether, {x, y, z}, kAir, 0));
            }
        }
        ASSERT_TRUE(setBlockAndMetadata(nether, foot, kBed, 0));
        ASSERT_TRUE(setBlockAndMetadata(nether, head, kBed, 8));
    });
    st.click(foot, 1);
    st.s.locked([&] {
        World& nether = st.s.state().nether.world;
        // Only with the chunk present do the next two checks show that the bed is gone.
        ASSERT_NE(chunkAt(nether, foot), nullptr);
        EXPECT_NE(blockIdAt(nether, foot), kBed);
        EXPECT_NE(blockIdAt(nether, head), kBed);
    });
    const auto blasts = packetsOf<ExplosionPacket>(st.s.sentSoFar(st.client, st.name));
    // Both halves go in a single blast, not one for each half.
    ASSERT_EQ(blasts.size(), 1u);
    EXPECT_EQ(blasts[0].radius, 5);
}

// Eating shields like a hit without showing one; stew leaves its bowl.
TEST(BlockInteraction, EatingIntoTheAirHealsWithoutAHurtStatus) {
    Stage st("Eater");
    ASSERT_TRUE(st.s.ok());
    struct Case {
        ItemStack food;
        int32_t healthBefore, healthAfter;
        ItemStack left;
    };
    // An apple heals 4 and stew 10. The second case is eaten at full health: health stays at 20,
    // yet the last apple is spent and the slot becomes empty.
    const Case cases[] = {
        {ItemStack::of(item::kApple, 2), 10, 14, ItemStack::of(item::kApple, 1)},
        {ItemStack::of(item::kApple, 1), 20, 20, kEmptyStack},
        {ItemStack::of(item::kMushroomStew, 1), 5, 15, ItemStack::of(item::kBowl, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.food.id);
        st.hold(c.food);
        st.s.locked([&] { st.player().health = c.healthBefore; });
        // This position with face 255 means the item is used without a block being clicked.
        st.click({-1, 255, -1}, 255);
        st.s.locked([&] {
            EXPECT_EQ(st.player().health, c.healthAfter);
            EXPECT_EQ(st.player().hurtTime, 0);
            const ItemStack held = st.player().inventory[0];
            EXPECT_EQ(std::tuple(held.present, held.id, held.count),
                      std::tuple(c.left.present, c.left.id, c.left.count));
        });
        EXPECT_TRUE(packetsOf<EntityStatusPacket>(st.s.sentSoFar(st.client, st.name)).empty());
    }
}

// The server lands a fish without the scatter draws single player throws away.
TEST(BlockInteraction, AFishLandsWithNoDiscardedDraws) {
    Stage st("Angler");
    ASSERT_TRUE(st.s.ok());
    st.hold(ItemStack::of(item::kFishingRod, 1));
    // The generator is copied under the same lock that adds the hook, so the copy is the state
    // just before the click's tick.
    const GameRandom before = st.s.locked([&] {
        FishingHookEntity hook;
        hook.base = newEntityBase({4.5, kFloor + 1.0, 7.5}, 0.25, 0.25);
        hook.base.entityId = st.s.world().entities.takeEntityId();
        // Ties the hook to this player, so that using the rod reels it in and does not cast a new
        // one.
        hook.ownerId = st.player().base.entityId;
        // Above zero, so a fish is on the hook when the click arrives.
        hook.ticksCatchable = 5;
        st.s.world().entities.fishingHooks.push_back(hook);
        return st.s.world().random;
    });
    st.click({-1, 255, -1}, 255);
    GameRandom expected = before;
    // The item's bob phase must come from the very first draw after the copy. A draw of 0.25, for
    // example, gives 0.25 * 2 * pi, about 1.57. One draw made earlier would shift the sequence and
    // the exact comparison below would fail.
    const auto bob = static_cast<float>(expected.nextDouble() * 2.0 * std::numbers::pi);
    st.s.locked([&] {
        const auto& items = st.s.world().entities.items;
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(items[0].stack.id, item::kRawFish);
        EXPECT_EQ(items[0].bobPhase, bob);
        EXPECT_TRUE(st.s.world().entities.fishingHooks.empty());
        EXPECT_GT(st.player().inventory[0].damage, 0);
    });
}

// Each side keeps its own stop for bone meal's walk across grass.
TEST(BlockInteraction, GlassAndLeavesStopTheServersGrassWalkOnly) {
    struct Case {
        uint8_t block;
        bool singlePlayer, server;
    };
    // Glass and leaves are where the two rules differ. Stone stops both, and air and a torch stop
    // neither.
    for (const Case c : {Case{kGlass, false, true}, Case{kLeaves, false, true}, Case{kStone, true, true},
                         Case{kAir, false, false}, Case{kTorch, false, false}}) {
        EXPECT_EQ(stopsGrassWalk(c.block, GrassWalkStop::NormalCube), c.singlePlayer) << int(c.block);
        EXPECT_EQ(stopsGrassWalk(c.block, GrassWalkStop::SolidCube), c.server) << int(c.block);
    }
}

// Two players one block apart, close enough to hit each other. Only Al's packets are cleared at
// the end, as he is the one who attacks.
struct Duel {
    TickedServer s;
    TestClient al, bo;
    int32_t boId = 0;

    // The option has to be set before the server is built, so the lambda makes the options inside
    // the initializer list.
    explicit Duel(bool pvp)
        : s([&] {
              ServerOptions o;
              o.pvp = pvp;
              return o;
          }()) {
        al = s.join("Al");
        bo = s.join("Bo");
        s.locked([&] {
            Connection& a = *s.connection("Al");
            Connection& b = *s.connection("Bo");
            b.player->base.pos = b.player->base.prevPos = a.player->base.pos;
            b.player->base.pos.x += 1;
            // Taken after Bo has been moved, so it matches his new height.
            b.lastPlayerY = b.player->base.pos.y;
            boId = static_cast<int32_t>(b.player->base.entityId);
        });
        (void)s.sentSoFar(al, "Al");
    }
};

TEST(EntityInteraction, PlayersHurtEachOtherOnlyWithPvp) {
    for (const bool pvp : {true, false}) {
        SCOPED_TRACE(pvp);
        Duel d(pvp);
        ASSERT_TRUE(d.s.ok());
        d.s.sendAndTick(d.al, "Al", {UseEntityPacket{0, d.boId, UseEntityAction::Attack}});
        // A bare-handed hit takes 1 of the 20 health.
        EXPECT_EQ(d.s.locked([&] { return d.s.connection("Bo")->player->health; }), pvp ? 19 : 20);
        const auto dealt = packetsOf<StatisticPacket>(d.s.sentSoFar(d.al, "Al"));
        // Both branches need the same type, so the empty list is spelled out. Without player
        // combat the attacker gets no statistic at all.
        EXPECT_EQ(dealt, (pvp ? std::vector{StatisticPacket{2020, 1}} : std::vector<StatisticPacket>{}));
    }
}

TEST(EntityInteraction, APlainMinecartTakesThePlayerAndTheClientIsTold) {
    Stage st("Rider");
    ASSERT_TRUE(st.s.ok());
    const int32_t cartId = st.s.locked([&] {
        MinecartEntity cart;
        cart.base = newEntityBase({5.5, kFloor + 1.0, 4.5}, kMinecartWidth, kMinecartHeight);
        // The id is taken before the cart is stored, because the click names its target by id.
        cart.base.entityId = st.s.world().entities.takeEntityId();
        st.s.world().entities.minecarts.push_back(cart);
        return static_cast<int32_t>(cart.base.entityId);
    });
    const int32_t self = st.s.locked([&] { return static_cast<int32_t>(st.player().base.entityId); });
    st.s.sendAndTick(st.client, st.name, {UseEntityPacket{0, cartId, UseEntityAction::Use}});
    st.s.locked([&] {
        // Riding is kept on both sides, the player's ridingEntityId and the cart's riderId, and
        // the two must name each other.
        EXPECT_EQ(st.player().ridingEntityId, static_cast<EntityId>(cartId));
        ASSERT_EQ(st.s.world().entities.minecarts.size(), 1u);
        EXPECT_EQ(st.s.world().entities.minecarts[0].riderId, static_cast<EntityId>(self));
    });
    EXPECT_EQ(packetsOf<AttachEntityPacket>(st.s.sentSoFar(st.client, st.name)),
              (std::vector{AttachEntityPacket{self, cartId}}));
}

// On a server a tamed wolf sits or stands at its owner's click only. Both
// owners are in the world, so the wolf's own wish to sit while its owner is
// away plays no part.
TEST(EntityInteraction, ATamedWolfObeysOnlyItsOwnersClick) {
    // Keeper clicks in both rounds and only the owner changes. Each round has a fresh server with
    // a sitting wolf: owned by Keeper it stands up, owned by Bo it stays down.
    for (const std::string owner : {"Keeper", "Bo"}) {
        SCOPED_TRACE(owner);
        Stage st("Keeper");
        ASSERT_TRUE(st.s.ok());
        TestClient bo = st.s.join("Bo");
        const int32_t wolfId = st.s.locked([&] {
            Stage::placeAt(*st.s.connection("Bo"), {3.5, kFloor + 1.0, 4.5});
            GameRandom random(7);
            MobHandle mob = createMob(MobKind::Wolf, {5.5, kFloor + 1.0, 4.5}, random);
            mob->base.entityId = st.s.world().entities.takeEntityId();
            auto& wolf = static_cast<WolfMob&>(*mob);
            wolf.tamed = wolf.sitting = true;
            wolf.ownerName.assign(owner);
            st.s.world().entities.mobs.push_back({std::move(mob)});
            // The reference is still good after the move, since the handle changes hands and the
            // wolf itself stays where it is.
            return static_cast<int32_t>(wolf.base.entityId);
        });
        st.s.sendAndTick(st.client, st.name, {UseEntityPacket{0, wolfId, UseEntityAction::Use}});
        const bool sitting = st.s.locked([&] {
            const MobEntry* m = st.s.world().entities.find<MobEntry>(static_cast<EntityId>(wolfId));
            return m != nullptr && static_cast<const WolfMob&>(*m->mob).sitting;
        });
        EXPECT_EQ(sitting, owner != "Keeper");
    }
}

} // namespace
} // namespace quarrow
