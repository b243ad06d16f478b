// The entity packets through the received-packet handler, on a small world
// with a local player: what each spawn makes, how moves, turns and
// teleports reach the mirrored entities, and that hostile values leave the
// lists within their caps.
#include "client/app/net_entities.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "core/entity/mob_kinds.h"
#include "core/entity/paintings.h"
#include "core/player/player.h"
#include "core/records/entity_store.h"
#include "core/registry/block_ids.h"

namespace quarrow {
namespace {

// The constructor stores this as remote.ownEntityId, so a packet carrying it acts on the local
// player instead of a mirrored entity.
constexpr int32_t kOwnId = 100;
constexpr uint8_t kPigType = 90, kWolfType = 95;

class NetEntitiesTest : public ::testing::Test {
protected:
    // The own id must be set before any packet runs, or the status and attach tests could not
    // reach the local player. The sound hook captures this and keeps only names, so tests can
    // compare which sounds played and in what order, but not where or how loudly.
    NetEntitiesTest() {
        player = newClientPlayer();
        addPlayer(world, player);
        world.soundHook.playSound = [this](std::string_view name, Vec3, float, float) { sounds.emplace_back(name); };
        remote.loginState = LoginState::Playing;
        remote.ownEntityId = kOwnId;
    }

    // A failed ASSERT leaves only this helper; the calling test records the failure and goes on.
    // Packets that a test expects to be ignored pass through here too, so ignoring must count as
    // success and not as an error.
    void handle(const PacketRecord& p) {
        auto r = handleServerPacket(remote, world, player.get(), p);
        ASSERT_TRUE(r.has_value()) << errorName(r.error());
    }
    // Indexes by place in the list, not by entity id. A replaced mob moves to the end, so an index
    // taken before a respawn may then name another mob.
    MobBase& mob(size_t i = 0) { return *world.entities.mobs.at(i).mob; }
    void spawnPig(int32_t id, int32_t x = 0, int32_t y = 0, int32_t z = 0) {
        handle(SpawnMobPacket{id, kPigType, x, y, z, 0, 0, {}});
    }
    // The position is in 1/32 block, so each object starts at (2, 64, -1). The three velocity
    // parts get different values, v, -v and 2v, so that swapped axes or a lost sign would show.
    void spawnObject(int32_t id, ObjectKind type, int32_t owner = 0, int16_t v = 0) {
        handle(SpawnObjectPacket{id, type, 64, 2048, -32, owner, v, int16_t(-v), int16_t(2 * v)});
    }

    World world;
    std::shared_ptr<PlayerEntity> player;
    RemoteGameState remote;
    std::vector<std::string> sounds;
};

// The server position is kept as a whole number of 1/32 blocks and the target is derived from it:
// 10 + 32 = 42, and 42 / 32 = 1.3125. Multiples of 1/32 are exact in a double, which is why plain
// equality works here.
TEST_F(NetEntitiesTest, ThirtyTwoSmallMovesMakeOneBlockWithoutDrift) {
    spawnPig(1, 10, 2048, -5);
    for (int i = 0; i < 32; ++i) handle(EntityMovePacket{1, 1, 0, 0});
    const EntityBase& b = mob().base;
    EXPECT_EQ(b.serverTargetPos.x, 10 / 32.0 + 1.0);
    EXPECT_EQ(b.serverPos[0], 42);
    EXPECT_EQ(b.interpolationSteps, 3);
    EXPECT_EQ(b.pos.x, 10 / 32.0); // the mob's own tick slides it
}

// Signed overflow is undefined in C++, so the handler has to wrap on purpose: INT32_MAX + 1
// becomes INT32_MIN, and INT32_MIN - 1 becomes INT32_MAX.
TEST_F(NetEntitiesTest, MovesPastTheEndOfTheRangeWrap) {
    spawnPig(1, INT32_MAX, 0, INT32_MIN);
    handle(EntityMovePacket{1, 1, 0, -1});
    EXPECT_EQ(mob().base.serverPos[0], INT32_MIN);
    EXPECT_EQ(mob().base.serverPos[2], INT32_MAX);
}

// 2048 / 32 is 64. The mob's target gets 1/64 on top, 64.015625, while its position waits for the
// tick. The item gets no lift and is moved at once, with no steps left to slide.
TEST_F(NetEntitiesTest, TeleportsLiftSlidingKindsAndPutOthersThereAtOnce) {
    spawnPig(1);
    handle(SpawnItemPacket{2, 1, 1, 0, 0, 0, 0, 0, 0, 0});
    for (int32_t id : {1, 2}) handle(EntityTeleportPacket{id, 0, 2048, 0, 0, 0});
    EXPECT_EQ(mob().base.serverTargetPos.y, 64.015625);
    EXPECT_EQ(mob().base.pos.y, 0.0);
    const ItemEntity& item = world.entities.items.at(0);
    EXPECT_EQ(item.base.serverTargetPos.y, 64.0);
    EXPECT_EQ(item.base.pos.y, 64.0);
    EXPECT_EQ(item.base.interpolationSteps, 0);
}

// Every object starts at x = 2 and moves 32 units, one block, to 3; the angle byte 64 is 64 * 360
// / 256 = 90 degrees. Kinds with steps keep their old place and yaw until they tick, while the
// arrow takes both straight away.
TEST_F(NetEntitiesTest, EachKindSlidesForItsOwnSteps) {
    struct Case {
        ObjectKind type;
        int32_t steps;
        bool moved;
    };
    const std::vector<Case> cases = {
        {ObjectKind::Boat, 7, false}, {ObjectKind::Minecart, 5, false}, {ObjectKind::Arrow, 0, true}};
    for (const Case& c : cases) {
        // Reusing id 5 relies on a spawn removing the holder of its id; otherwise the lookup below
        // could find the previous kind.
        spawnObject(5, c.type);
        handle(EntityMoveLookPacket{5, 32, 0, 0, 64, 0});
        const NetEntityRef r = lookupNetEntity(remote.remotePlayers, world, 5);
        ASSERT_TRUE(r) << int(c.type);
        EXPECT_EQ(r.base->interpolationSteps, c.steps) << int(c.type);
        EXPECT_EQ(r.base->pos.x, c.moved ? 3.0 : 2.0) << int(c.type);
        EXPECT_EQ(*r.yaw, c.moved ? 90.0f : 0.0f) << int(c.type);
    }
}

// An angle byte is signed and covers a full turn in 256 parts: -128 * 360 / 256 = -180 and 127 *
// 360 / 256 = 178.59375. Velocities are in 1/8000 block a tick, so -4000 becomes -0.5.
TEST_F(NetEntitiesTest, AngleBytesAndVelocities) {
    EXPECT_EQ(angleFromByte(int8_t(0x80)), -180.0f);
    EXPECT_EQ(angleFromByte(0x7F), 178.59375f);
    spawnPig(1);
    handle(EntityLookPacket{1, int8_t(0x80), 0x7F});
    EXPECT_EQ(mob().base.serverTargetYaw, -180.0);
    EXPECT_EQ(mob().base.serverTargetPitch, 178.59375);
    handle(EntityVelocityPacket{1, 8000, -4000, 1});
    EXPECT_EQ(mob().base.motion.x, 1.0);
    EXPECT_EQ(mob().base.motion.y, -0.5);
    EXPECT_EQ(mob().base.motion.z, 1 / 8000.0);
}

TEST_F(NetEntitiesTest, StatusesHurtAndKillPlayersAndMobsAndShakeWolves) {
    handle(EntityStatusPacket{kOwnId, EntityStatus::Hurt});
    EXPECT_EQ(player->hurtTime, 10);
    EXPECT_EQ(player->health, kPlayerMaxHealth); // the server sends the health itself
    EXPECT_EQ(sounds, std::vector<std::string>{"random.hurt"});
    // Unlike Hurt, this status does change the health: it goes to 0 and the death timer starts,
    // without waiting for a health packet.
    handle(EntityStatusPacket{kOwnId, EntityStatus::Dead});
    EXPECT_EQ(player->health, 0);
    EXPECT_EQ(player->deathTime, 1);

    spawnPig(1);
    handle(SpawnMobPacket{2, kWolfType, 0, 0, 0, 0, 0, {}});
    sounds.clear();
    handle(EntityStatusPacket{1, EntityStatus::Hurt});
    EXPECT_EQ(mob(0).hurtTime, 10);
    EXPECT_EQ(mob(0).limbSwingAmount, 1.5f);
    handle(EntityStatusPacket{1, EntityStatus::Dead});
    EXPECT_EQ(mob(0).health, 0);
    // The expected names come from the mob itself, so the test fixes the order, hurt before death,
    // and not the pig's particular sounds.
    EXPECT_EQ(sounds, (std::vector<std::string>{std::string(mob(0).hurtSound), std::string(mob(0).deathSound)}));

    const auto shake = EntityStatus(8);
    // The cast is valid only because the second mob was spawned with kWolfType; a change to the
    // spawn order above would make it undefined behaviour.
    auto& wolf = static_cast<WolfMob&>(mob(1));
    // Starts away from zero so that the reset by the status is visible.
    wolf.shakeTime = 0.5f;
    handle(EntityStatusPacket{1, shake}); // a pig does not shake
    handle(EntityStatusPacket{2, shake});
    EXPECT_TRUE(wolf.shaking);
    EXPECT_EQ(wolf.shakeTime, 0.0f);
}

TEST_F(NetEntitiesTest, SpawnedItemsReadTheirCountAndMotionAndRefuseUnknownIds) {
    spawnPig(3);
    // The count byte 0x90 is 144 unsigned and -112 signed; the stack ends up with neither, but 0.
    // Motion bytes are in 1/128 block: -128 gives -1.0 and 64 gives 0.5.
    handle(SpawnItemPacket{3, 264, 0x90, 2, 32, 64, 96, int8_t(-128), 0, 64});
    EXPECT_TRUE(world.entities.mobs.empty()); // whatever held the id goes first
    ASSERT_EQ(world.entities.items.size(), 1u);
    const ItemEntity& item = world.entities.items[0];
    EXPECT_EQ(item.stack, (ItemStack{264, true, 2, 0, true}));
    EXPECT_EQ(item.base.motion, (Vec3{-1.0, 0, 0.5}));
    EXPECT_EQ(item.base.pos, (Vec3{1, 2, 3}));
    EXPECT_EQ(item.pickupDelay, 10);
    EXPECT_TRUE(item.base.remote);

    // The id's old holder is removed before the item id is checked, so a refused spawn still
    // leaves the list empty.
    handle(SpawnItemPacket{3, 4000, 1, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_TRUE(world.entities.items.empty());
}

TEST_F(NetEntitiesTest, ObjectsByType) {
    spawnObject(1, ObjectKind::Arrow);
    // For a fireball the velocity fields are read as acceleration: 800 / 8000 = 0.1, then -0.1 and
    // 0.2 for the other axes. Its motion stays zero.
    spawnObject(2, ObjectKind::Fireball, 7, 800);
    const ArrowEntity& arrow = world.entities.arrows.at(0);
    EXPECT_EQ(arrow.base.motion, Vec3{});
    EXPECT_EQ(arrow.tile, (BlockPos{-1, -1, -1}));
    EXPECT_EQ(arrow.base.pos, (Vec3{2, 64, -1}));
    const FireballEntity& ball = world.entities.fireballs.at(0);
    EXPECT_EQ(ball.acceleration, (Vec3{0.1, -0.1, 0.2}));
    EXPECT_EQ(ball.shooterId, 7u);
    EXPECT_EQ(ball.base.motion, Vec3{});

    spawnObject(1, ObjectKind(2)); // unknown: the old arrow goes, nothing comes
    EXPECT_TRUE(world.entities.arrows.empty());
    EXPECT_EQ(world.entities.fireballs.size(), 1u);

    spawnObject(3, ObjectKind::FallingGravel);
    EXPECT_EQ(world.entities.fallingBlocks.at(0).blockId, block::kGravel);
    spawnObject(4, ObjectKind::ChestMinecart);
    EXPECT_EQ(world.entities.minecarts.at(0).kind, MinecartKind::Chest);
}

TEST_F(NetEntitiesTest, MobsOfUnknownTypesChangeNothingAndOtherListsKeepTheirIds) {
    spawnPig(1, 32, 64, 96);
    // An unknown mob type is refused before anything is removed, so the pig with the same id
    // survives. Items and objects behave the other way round and drop the old holder first.
    handle(SpawnMobPacket{1, 120, 0, 0, 0, 0, 0, {}});
    ASSERT_EQ(world.entities.mobs.size(), 1u);
    EXPECT_EQ(mob().base.pos, (Vec3{1, 2, 3}));
    EXPECT_TRUE(mob().base.remote);

    handle(SpawnItemPacket{2, 1, 1, 0, 0, 0, 0, 0, 0, 0});
    // A mob spawn replaces only mobs, so an item and a mob may share id 2.
    spawnPig(2);
    EXPECT_EQ(world.entities.items.size(), 1u);
    EXPECT_EQ(world.entities.mobs.size(), 2u);
    spawnPig(1, 0, 0, 0); // the same id again replaces the mob
    EXPECT_EQ(world.entities.mobs.size(), 2u);
    // Replacing erases the old entry and appends the new one: ids 1, 2 become 2, 1, which puts id
    // 1 at index 1.
    EXPECT_EQ(mob(1).base.entityId, 1u);
}

TEST_F(NetEntitiesTest, ASecondSpawnPlayerReplacesTheFirstAndDestroyRemovesBoth) {
    handle(SpawnPlayerPacket{9, "Alice", 32, 64, 96, 64, 0, 0});
    handle(SpawnPlayerPacket{8, "Bob", 0, 0, 0, 0, 0, 0});
    // The name is cut to 16 characters. The yaw byte sets head and body together, so the body does
    // not start out turned away from the head.
    handle(SpawnPlayerPacket{9, "A name longer than sixteen bytes", 320, 64, 96, int8_t(0x80), 0, 0});
    ASSERT_EQ(remote.remotePlayers.size(), 2u);
    const RemotePlayer& p = remote.remotePlayers[1];
    EXPECT_EQ(p.entityId, 9);
    EXPECT_EQ(p.player.name.view(), "A name longer th");
    EXPECT_EQ(p.player.base.pos, (Vec3{10, 2, 3}));
    EXPECT_EQ(p.player.yaw, -180.0f);
    EXPECT_EQ(p.player.bodyYaw, -180.0f);
    EXPECT_EQ(p.player.health, kPlayerMaxHealth);

    // Gives the mob the same id as a remote player, to show that destroying an id searches both
    // lists instead of stopping at the first match. Only Bob is left.
    spawnPig(9);
    handle(DestroyEntityPacket{9});
    EXPECT_EQ(remote.remotePlayers.size(), 1u);
    EXPECT_TRUE(world.entities.mobs.empty());
}

TEST_F(NetEntitiesTest, EquipmentSwingsAndRidingOfOtherPlayers) {
    handle(SpawnPlayerPacket{9, "Alice", 0, 0, 0, 0, 0, 0});
    PlayerEntity& other = remote.remotePlayers[0].player;
    handle(EntityEquipmentPacket{9, 0, 276, 3});
    handle(EntityEquipmentPacket{9, 1, 310, 0});
    // Slot 0 is the hand and slot 1 the first place after the main inventory. A slot out of range
    // must be ignored, since it would otherwise index past the equipment.
    handle(EntityEquipmentPacket{9, 5, 1, 0}); // no such slot
    EXPECT_EQ(other.heldStack(), (ItemStack{276, true, 3, 1, true}));
    EXPECT_EQ(other.inventory[kInventorySlots], (ItemStack{310, true, 0, 1, true}));
    for (int16_t id : {int16_t(-1), int16_t(4000)}) {
        // Fills the hand again before each case, so that an empty hand afterwards is the work of
        // the second packet.
        handle(EntityEquipmentPacket{9, 0, 276, 0});
        handle(EntityEquipmentPacket{9, 0, id, 0});
        EXPECT_FALSE(other.heldStack().present) << id;
    }

    handle(AnimationPacket{9, AnimationKind::Swing});
    EXPECT_TRUE(other.swinging);
    // Starts one before zero because the tick advances the swing first: the first tick then shows
    // a fraction of 0.
    EXPECT_EQ(other.swingProgress, -1);

    handle(AttachEntityPacket{9, 44});
    handle(AttachEntityPacket{kOwnId, 45});
    EXPECT_EQ(other.ridingEntityId, 44u);
    EXPECT_EQ(player->ridingEntityId, 45u);
    // The packet's marker for no vehicle is stored as 0, so a ridingEntityId of 0 means not
    // riding.
    handle(AttachEntityPacket{kOwnId, kNoVehicle});
    EXPECT_EQ(player->ridingEntityId, 0u);
}

TEST_F(NetEntitiesTest, OtherPlayersGoToBedAndLeaveIt) {
    handle(SpawnPlayerPacket{9, "Alice", 0, 0, 0, 0, 0, 0});
    PlayerEntity& other = remote.remotePlayers[0].player;
    handle(UseBedPacket{9, BedState::GoesToBed, 4, 64, 4});
    EXPECT_TRUE(other.sleeping);
    EXPECT_EQ(other.bedPosition, (BlockPos{4, 64, 4}));
    EXPECT_FALSE(player->sleeping);
    handle(AnimationPacket{9, AnimationKind::LeaveBed});
    EXPECT_FALSE(other.sleeping);
}

TEST_F(NetEntitiesTest, PaintingsByTitleFacingTheSideOfTheirWall) {
    struct Case {
        std::string title;
        int32_t direction;
        bool added;
        uint8_t facing;
    };
    // Titles match by exact case. The direction keeps its low two bits: 7 & 3 = 3, and -1 & 3 = 3
    // as well, so no value can lead outside the four sides.
    const std::vector<Case> cases = {
        {"Kebab", 1, true, 1}, {"kebab", 1, false, 0}, {"Kebab", 7, true, 3}, {"Kebab", -1, true, 3}};
    for (const Case& c : cases) {
        world.entities.paintings.clear();
        spawnObject(6, ObjectKind::Boat);
        handle(SpawnPaintingPacket{6, c.title, 10, 70, 10, c.direction});
        // The boat that held id 6 goes even when the title is unknown and no painting takes its
        // place.
        EXPECT_TRUE(world.entities.boats.empty()) << c.title;
        ASSERT_EQ(world.entities.paintings.size(), c.added ? 1u : 0u) << c.title;
        if (!c.added) continue;
        EXPECT_EQ(world.entities.paintings[0].art, 0);
        EXPECT_EQ(world.entities.paintings[0].direction, c.facing) << c.direction;
        EXPECT_EQ(world.entities.paintings[0].entityId, 6u);
    }
}

TEST_F(NetEntitiesTest, CollectingAnUnknownItemDrawsNothingAndBoltsAreOnlyLightning) {
    const GameRandom before = world.random;
    handle(CollectItemPacket{77, kOwnId});
    EXPECT_TRUE(sounds.empty());
    // Compares the next draw of the world's generator with that of a copy taken before the packet;
    // they agree only if the packet drew nothing. The extra copy is needed because drawing changes
    // the generator and before is const.
    EXPECT_EQ(world.random.nextLong(), GameRandom(before).nextLong());

    handle(SpawnItemPacket{2, 1, 1, 0, 0, 0, 0, 0, 0, 0});
    handle(CollectItemPacket{2, kOwnId});
    EXPECT_TRUE(world.entities.items.empty());
    EXPECT_EQ(world.entities.pickupEffects.size(), 1u);
    EXPECT_EQ(sounds, std::vector<std::string>{"random.pop"});

    handle(ThunderboltPacket{3, ThunderboltKind(2), 0, 0, 0});
    EXPECT_TRUE(world.entities.lightningBolts.empty());
    handle(ThunderboltPacket{3, ThunderboltKind::Lightning, 0, 0, 0});
    ASSERT_EQ(world.entities.lightningBolts.size(), 1u);
    EXPECT_GE(world.entities.lightningBolts[0].flashesLeft, 1);
}

TEST_F(NetEntitiesTest, HostileSpawnsStopAtTheCaps) {
    // All ids differ, so no spawn replaces another and the count can stop only at the cap. Spawns
    // beyond it are dropped without an error, since handle asserts success.
    for (int32_t id = 1; id <= 100'000; ++id) spawnPig(id);
    EXPECT_EQ(world.entities.mobs.size(), kMaxServerMobs);
    // The ids begin above the pigs' range, so no boat removes a mob that was counted before.
    for (int32_t id = 1; id <= int32_t(kMaxServerObjects) + 10; ++id) spawnObject(200'000 + id, ObjectKind::Boat);
    EXPECT_EQ(world.entities.boats.size(), kMaxServerObjects);
    for (int32_t id = 1; id <= int32_t(kMaxRemotePlayers) + 10; ++id) handle(SpawnPlayerPacket{-id, "x", 0, 0, 0});
    EXPECT_EQ(remote.remotePlayers.size(), kMaxRemotePlayers);
    for (int i = 0; i < 100; ++i) handle(ThunderboltPacket{i, ThunderboltKind::Lightning, 0, 0, 0});
    EXPECT_EQ(world.entities.lightningBolts.size(), kMaxServerBolts);
}

} // namespace
} // namespace quarrow
