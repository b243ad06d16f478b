/*
 * Sends play packets from joined clients and checks both the server's state and what it sends
 * back: moves, digging, held slot, respawn, signs and commands. Tests usually set up the world
 * inside locked(), let sendAndTick() deliver packets and run the server, then compare state under
 * locked() with the packets from sentSoFar(). sentSoFar() gives what came since its last call, so
 * tests call it once and drop the result to clear the join traffic. The Nether command test uses
 * an OfflineServer instead and calls the command code directly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "core/blocks/block_update.h"
#include "core/blocks/tile_entity.h"
#include "core/registry/block_ids.h"
#include "core/registry/item_ids.h"
#include "offline_server.h"
#include "ticked_server.h"

namespace quarrow {
namespace {

using test::OfflineServer;
using test::packetsOf;
using test::TickedServer;
using namespace block;

// NaN makes every ordered comparison false, so a check of the form "distance > limit" would let it
// pass.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Where the server sends a player back to: the stance second, the feet third.
PlayerPositionLookPacket placeOf(const PlayerEntity& p) {
    const Vec3 at = p.base.pos;
    // onGround is false in a set-back, whatever the player's own flag says.
    return {at.x, at.y + kPlayerEyeHeight, at.y, at.z, p.yaw, p.pitch, false};
}

TEST(PlayerMoves, InsaneMovesAreRefusedAndThePlayerIsSetBack) {
    TickedServer s;
    ASSERT_TRUE(s.ok());
    auto client = s.join("Mover");
    (void)s.sentSoFar(client, "Mover");
    struct Case {
        const char* what;
        PacketRecord move;
        bool accepted;
    };
    // The refused rows leave the player here, so each offset in the table, including the final 99,
    // is measured from the same place.
    const Vec3 at = s.locked([&] { return s.connection("Mover")->player->base.pos; });
    const float nanF = std::numeric_limits<float>::quiet_NaN();
    // The client's order is feet, then stance, the reverse of the server's. The row with a good
    // place and a bad look must be refused whole, without keeping the place. The 99 and 1000 block
    // rows lie on either side of the distance limit, and a pitch of -90 is still allowed where
    // 90.5 is not.
    const Case cases[] = {
        {"not a number", PlayerPositionPacket{kNaN, at.y, at.y + 1.62, at.z, true}, false},
        {"infinite z", PlayerPositionPacket{at.x, at.y, at.y + 1.62, std::numeric_limits<double>::infinity(), true},
         false},
        {"1000 blocks at once", PlayerPositionPacket{at.x + 1000, at.y, at.y + 1.62, at.z, true}, false},
        {"yaw not a number", PlayerLookPacket{nanF, 0, true}, false},
        {"pitch past straight down", PlayerLookPacket{0, 90.5f, true}, false},
        {"a good place with a bad look", PlayerPositionLookPacket{at.x + 1, at.y, at.y + 1.62, at.z, 0, nanF, true},
         false},
        {"99 blocks at once", PlayerPositionPacket{at.x + 99, at.y, at.y + 1.62, at.z, true}, true},
        {"a look", PlayerLookPacket{720, -90, false}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Copied by value, so it keeps the state from before the tick.
        const PlayerEntity before = s.locked([&] { return *s.connection("Mover")->player; });
        s.sendAndTick(client, "Mover", {c.move});
        const auto setBack = packetsOf<PlayerPositionLookPacket>(s.sentSoFar(client, "Mover"));
        const PlayerEntity after = s.locked([&] { return *s.connection("Mover")->player; });
        if (c.accepted) {
            EXPECT_TRUE(setBack.empty());
            // Accepted rows only have to cause no set-back; where they lead is checked after the
            // loop.
            continue;
        }
        // Exactly one set-back, carrying the place and look held before the move.
        EXPECT_EQ(setBack, std::vector{placeOf(before)});
        EXPECT_EQ(after.base.pos, before.base.pos);
        // This also catches a stored NaN, which would not even equal itself.
        EXPECT_EQ(std::tuple(after.yaw, after.pitch), std::tuple(before.yaw, before.pitch));
    }
    s.locked([&] {
        const PlayerEntity& p = *s.connection("Mover")->player;
        EXPECT_EQ(p.base.pos, (Vec3{at.x + 99, at.y, at.z}));
        // The previous position follows the move too, so the entity is not left with 99 blocks of
        // motion between the two.
        EXPECT_EQ(p.base.prevPos, p.base.pos);
        // A yaw of 720 is kept as sent and not wrapped to a single turn. onGround is false because
        // the look came last, although the move before it said true.
        EXPECT_EQ(std::tuple(p.yaw, p.pitch, p.base.onGround), std::tuple(720.0f, -90.0f, false));
    });
}

// Builds a digging packet. The height travels as one byte, so p.y has to lie in 0 to 255. Face 1
// is the top of the block and face 0 the bottom.
DiggingPacket dig(DigStatus status, BlockPos p, uint8_t face = 1) {
    return {status, p.x, static_cast<uint8_t>(p.y), p.z, face};
}

TEST(PlayerDigs, ReachStartsUnbreakableBlocksAndTheHeightOfTheWorld) {
    TickedServer s;
    ASSERT_TRUE(s.ok());
    auto client = s.join("Digger");
    (void)s.sentSoFar(client, "Digger");
    // The spawn block, where the player stands after joining; the other targets are offsets from
    // it.
    const BlockPos feet = s.locked([&] { return BlockPos{s.world().spawnX, s.world().spawnY, s.world().spawnZ}; });
    const BlockPos beside = feet.offset(1, 0, 0), other = feet.offset(0, 0, 1);
    struct Case {
        const char* what;
        std::vector<std::pair<BlockPos, uint8_t>> blocks; // set first
        std::vector<PacketRecord> packets;
        BlockPos checked;
        uint8_t after;
    };
    // A finish breaks only the block that was started. The dirt six blocks along x gets the same
    // two packets as the row that succeeds, so only its distance saves it. The fire row sends just
    // a start: the block touching the dug face is cleared at once, without a finish.
    const Case cases[] = {
        {"a finish without a start", {{beside, kDirt}}, {dig(DigStatus::Finished, beside)}, beside, kDirt},
        {"a start and a finish",
         {{beside, kDirt}},
         {dig(DigStatus::Started, beside), dig(DigStatus::Finished, beside)},
         beside,
         kAir},
        {"a start on another block",
         {{beside, kDirt}, {other, kDirt}},
         {dig(DigStatus::Started, other), dig(DigStatus::Finished, beside)},
         beside,
         kDirt},
        {"bedrock",
         {{beside, kBedrock}},
         {dig(DigStatus::Started, beside), dig(DigStatus::Finished, beside)},
         beside,
         kBedrock},
        {"6.5 blocks away",
         {{feet.offset(6, 0, 0), kDirt}},
         {dig(DigStatus::Started, feet.offset(6, 0, 0)), dig(DigStatus::Finished, feet.offset(6, 0, 0))},
         feet.offset(6, 0, 0),
         kDirt},
        {"fire on the dug face goes out",
         {{beside, kStone}, {beside.offset(0, 1, 0), kFire}},
         {dig(DigStatus::Started, beside, 1)},
         beside.offset(0, 1, 0),
         kAir},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row lays its own blocks again, since an earlier row may have turned them to air.
        s.locked([&] {
            for (auto [pos, id] : c.blocks) ASSERT_TRUE(setBlockAndMetadata(s.world(), pos, id, 0));
        });
        s.sendAndTick(client, "Digger", c.packets);
        EXPECT_EQ(s.locked([&] { return blockIdAt(s.world(), c.checked); }), c.after);
    }
    // A target above the world writes nothing, not even to the fire below it.
    const BlockPos top{feet.x, kWorldHeight - 1, feet.z};
    s.locked([&] { ASSERT_TRUE(setBlockAndMetadata(s.world(), top, kFire, 0)); });
    // Brings the player up near the top of the world, so that the dig below is not refused for
    // distance.
    s.sendAndTick(client, "Digger", {PlayerPositionPacket{feet.x + 0.5, 126, 127.62, feet.z + 0.5, false}});
    // The target is one block above the world, and its bottom face touches the fire. If the height
    // were not checked before the fire is put out, the fire would vanish.
    s.sendAndTick(client, "Digger", {dig(DigStatus::Started, top.offset(0, 1, 0), 0)});
    EXPECT_EQ(s.locked([&] { return blockIdAt(s.world(), top); }), kFire);
}

TEST(PlayerDigs, FlintAndSteelMarksTntAndBreakingItPrimesIt) {
    TickedServer s;
    ASSERT_TRUE(s.ok());
    auto client = s.join("Miner");
    const BlockPos tnt = s.locked([&] {
        s.connection("Miner")->player->inventory[0] = ItemStack::of(item::kFlintAndSteel, 1);
        const BlockPos p{s.world().spawnX + 1, s.world().spawnY, s.world().spawnZ};
        // An EXPECT, because this lambda returns a value and ASSERT compiles only in functions
        // returning void.
        EXPECT_TRUE(setBlockAndMetadata(s.world(), p, kTnt, 0));
        return p;
    });
    s.sendAndTick(client, "Miner", {dig(DigStatus::Started, tnt)});
    // The start does not break the block; it changes the metadata from 0 to 1, and the finish
    // reads that mark to prime the TNT instead of dropping it.
    EXPECT_EQ(s.locked([&] { return blockMetadataAt(s.world(), tnt); }), 1);
    s.sendAndTick(client, "Miner", {dig(DigStatus::Finished, tnt)});
    s.locked([&] {
        EXPECT_EQ(blockIdAt(s.world(), tnt), kAir);
        // The tick's world effects turned the queued priming into primed TNT.
        ASSERT_EQ(s.world().entities.primedTnt.size(), 1u);
        const PrimedTnt& primed = s.world().entities.primedTnt[0];
        // floor() gives the block that contains the position, also below zero: -0.5 belongs to
        // block -1, while a plain cast would give 0.
        EXPECT_EQ(static_cast<int>(std::floor(primed.base.pos.x)), tnt.x);
        EXPECT_EQ(static_cast<int>(std::floor(primed.base.pos.z)), tnt.z);
        EXPECT_EQ(primed.fuse, 80);
        EXPECT_TRUE(s.world().entities.items.empty()); // no TNT item
    });
}

// The server breaks a dug block as single player does: the harvest rule
// decides the drop, the tool wears, and only a harvest counts as mined.
TEST(PlayerDigs, ToolsWearAndOnlyAHarvestDrops) {
    TickedServer s;
    ASSERT_TRUE(s.ok());
    auto client = s.join("Quarry");
    (void)s.sentSoFar(client, "Quarry");
    struct Case {
        const char* what;
        ItemStack held;
        uint8_t block;
        std::optional<uint16_t> dropped; // the item id on the ground
        ItemStack heldAfter;
    };
    // One broken block costs the pickaxe 1 point of damage and the sword 2, hence the two worn
    // stacks.
    const ItemStack pick = ItemStack::of(item::kStonePickaxe, 1);
    ItemStack pickWorn = pick;
    pickWorn.damage = 1;
    ItemStack swordWorn = ItemStack::of(item::kIronSword, 1);
    swordWorn.damage = 2;
    const Case cases[] = {
        {"stone by hand", kEmptyStack, kStone, std::nullopt, kEmptyStack},
        {"stone with a pickaxe", pick, kStone, kCobblestone, pickWorn},
        {"dirt with a sword", ItemStack::of(item::kIronSword, 1), kDirt, kDirt, swordWorn},
        {"a pickaxe on its last use",
         [&] {
             ItemStack p = pick;
             // One use short of breaking: the dig still yields cobblestone, and then the slot is
             // empty.
             p.damage = 131;
             return p;
         }(),
         kStone, kCobblestone, kEmptyStack},
    };
    const BlockPos at = s.locked([&] { return BlockPos{s.world().spawnX + 1, s.world().spawnY, s.world().spawnZ}; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        s.locked([&] {
            // Drops from the row before would otherwise be counted in this one.
            s.world().entities.items.clear();
            s.connection("Quarry")->player->inventory[0] = c.held;
            s.connection("Quarry")->player->selectedSlot = 0;
            ASSERT_TRUE(setBlockAndMetadata(s.world(), at, c.block, 0));
        });
        s.sendAndTick(client, "Quarry", {dig(DigStatus::Started, at), dig(DigStatus::Finished, at)});
        const auto stats = packetsOf<StatisticPacket>(s.sentSoFar(client, "Quarry"));
        // One statistic for each harvest: stone broken by hand disappears but brings neither a
        // statistic nor an item.
        EXPECT_EQ(stats.size(), c.dropped ? 1u : 0u);
        s.locked([&] {
            EXPECT_EQ(blockIdAt(s.world(), at), kAir);
            const auto& items = s.world().entities.items;
            // An ASSERT, since items[0] is read next.
            ASSERT_EQ(items.size(), c.dropped ? 1u : 0u);
            if (c.dropped) {
                EXPECT_EQ(items[0].stack.id, *c.dropped);
            }
            const ItemStack& held = s.connection("Quarry")->player->inventory[0];
            EXPECT_EQ(held.present, c.heldAfter.present);
            // Id and damage are compared only for a stack that exists.
            if (held.present) {
                EXPECT_EQ(std::tuple(held.id, held.damage), std::tuple(c.heldAfter.id, c.heldAfter.damage));
            }
        });
    }
}

TEST(PlayerState, HeldSlotSneakingAndASwingAreKept) {
    TickedServer s;
    ASSERT_TRUE(s.ok());
    auto client = s.join("Holder");
    // The packet names entity 0, yet the sender's own player is the one that sneaks.
    s.sendAndTick(client, "Holder", {HeldSlotPacket{3}, EntityActionPacket{0, EntityAction::StartSneaking}});
    s.locked([&] {
        EXPECT_EQ(s.connection("Holder")->player->selectedSlot, 3);
        EXPECT_TRUE(s.connection("Holder")->player->base.sneaking);
    });
    // 9 and -1 lie just outside the slots 0 to 8, so both are ignored and slot 3 stays selected.
    s.sendAndTick(client, "Holder",
                  {HeldSlotPacket{9}, HeldSlotPacket{-1}, EntityActionPacket{0, EntityAction::StopSneaking}});
    s.locked([&] {
        EXPECT_EQ(s.connection("Holder")->player->selectedSlot, 3);
        EXPECT_FALSE(s.connection("Holder")->player->base.sneaking);
    });
}

TEST(PlayerRespawns, OnlyWhenDeadAtTheWorldSpawnOrBesideTheBed) {
    TickedServer s;
    ASSERT_TRUE(s.ok());
    auto client = s.join("Phoenix");
    (void)s.sentSoFar(client, "Phoenix");
    s.sendAndTick(client, "Phoenix", {RespawnPacket{0}});
    EXPECT_TRUE(packetsOf<RespawnPacket>(s.sentSoFar(client, "Phoenix")).empty()); // alive: nothing

    const BlockPos head{4, 100, 4};
    struct Case {
        const char* what;
        bool bed;
        bool floor;
        Vec3 expected;
        bool bedMissing;
    };
    const Vec3 spawn = s.locked([&] {
        // The cast is needed because braces do not allow an int to narrow to a double; the other
        // two are already doubles through the 0.5.
        return Vec3{s.world().spawnX + 0.5, double(s.world().spawnY), s.world().spawnZ + 0.5};
    });
    // The bed's foot is at (4, 100, 3) and its head at (4, 100, 4). With a floor the player lands
    // in the block beside the foot, (3, 100, 3), whose middle is 3.5, 3.5. Without one no place
    // beside the bed will do, and the world spawn is used.
    const Case cases[] = {
        {"no bed", false, false, spawn, false},
        {"a bed with no floor around it", true, false, spawn, true},
        {"a bed on a floor", true, true, {3.5, 100, 3.5}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        s.locked([&] {
            PlayerEntity& p = *s.connection("Phoenix")->player;
            p.health = 0;
            // Far from both the spawn and the bed, so that a respawn which moved nobody would
            // show.
            p.base.pos = {20.5, 90, 20.5};
            if (c.bed) p.spawnPoint = head;
            // Floor or air is laid anew for each row, reaching two blocks out from the bed on
            // every side but the head's far end, which also gets two.
            for (int x = 2; x <= 6; ++x) {
                for (int z = 1; z <= 6; ++z) {
                    ASSERT_TRUE(setBlockAndMetadata(s.world(), {x, 99, z}, c.floor ? kStone : kAir, 0));
                }
            }
            // Facing 0: the foot, then the head one block toward +z.
            ASSERT_TRUE(setBlockAndMetadata(s.world(), head.offset(0, 0, -1), kBed, 0));
            ASSERT_TRUE(setBlockAndMetadata(s.world(), head, kBed, 8));
            // Confirms that the bed survived being placed one half at a time.
            ASSERT_EQ(blockIdAt(s.world(), head), kBed);
        });
        s.sendAndTick(client, "Phoenix", {RespawnPacket{0}});
        const auto sent = s.sentSoFar(client, "Phoenix");
        // A StateChangePacket goes out only when a stored bed could not be used.
        EXPECT_EQ(packetsOf<StateChangePacket>(sent).size(), c.bedMissing ? 1u : 0u);
        s.locked([&] {
            const PlayerEntity& p = *s.connection("Phoenix")->player;
            EXPECT_EQ(p.base.pos, c.expected);
            EXPECT_EQ(p.health, 20);
            // A bed that fails is forgotten, so the next death leads straight to the world spawn;
            // a usable one is kept.
            EXPECT_EQ(p.spawnPoint.has_value(), c.bed && !c.bedMissing);
            EXPECT_EQ(packetsOf<PlayerPositionLookPacket>(sent), std::vector{placeOf(p)});
        });
        EXPECT_EQ(packetsOf<RespawnPacket>(sent), std::vector{RespawnPacket{0}});
        EXPECT_EQ(packetsOf<HealthUpdatePacket>(sent), std::vector{HealthUpdatePacket{20}});
    }
}

TEST(PlayerSigns, WrittenLinesAreCutOnACharacterAndReachEveryoneWithTheChunk) {
    TickedServer s;
    ASSERT_TRUE(s.ok());
    auto writer = s.join("Scribe");
    auto reader = s.join("Onlooker");
    const BlockPos post = s.locked([&] {
        const BlockPos p{s.world().spawnX + 1, s.world().spawnY, s.world().spawnZ};
        EXPECT_TRUE(setBlockAndMetadata(s.world(), p, kSignPost, 0));
        return p;
    });
    (void)s.sentSoFar(writer, "Scribe");
    (void)s.sentSoFar(reader, "Onlooker");
    // Fifteen characters are all a line may have on the wire; more than 15 bytes are cut where a character starts.
    const std::string fourteen = "12345678901234";
    // Each of these characters takes three bytes in UTF-8.
    const std::string sun = "\xE6\x97\xA5", book = "\xE6\x9C\xAC";
    s.sendAndTick(writer, "Scribe",
                  {UpdateSignPacket{post.x, static_cast<int16_t>(post.y), post.z, std::string(15, 'w'),
                                    fourteen + "\xC3\xA9", sun + book + sun + book + sun + book, ""}});
    // Fifteen single-byte letters fit as they are. Fourteen digits and a two-byte character make
    // 16 bytes, and a cut at 15 would split that character, so it goes entirely. Six three-byte
    // characters make 18 bytes, and five of them fill 15 exactly.
    const UpdateSignPacket expected{post.x,   static_cast<int16_t>(post.y),  post.z, std::string(15, 'w'),
                                    fourteen, sun + book + sun + book + sun, ""};
    // The writer is sent the stored text as well, so it sees the cut version.
    EXPECT_EQ(packetsOf<UpdateSignPacket>(s.sentSoFar(writer, "Scribe")), std::vector{expected});
    EXPECT_EQ(packetsOf<UpdateSignPacket>(s.sentSoFar(reader, "Onlooker")), std::vector{expected});
    // Text for a block that is no sign is not kept.
    const BlockPos stone = post.offset(0, 0, 1);
    s.locked([&] { ASSERT_TRUE(setBlockAndMetadata(s.world(), stone, kStone, 0)); });
    s.sendAndTick(writer, "Scribe",
                  {UpdateSignPacket{stone.x, static_cast<int16_t>(stone.y), stone.z, "x", "", "", ""}});
    EXPECT_TRUE(packetsOf<UpdateSignPacket>(s.sentSoFar(writer, "Scribe")).empty());
    // Nothing may be left behind in the sign table either, not only nothing sent.
    EXPECT_FALSE(s.locked([&] { return s.world().signTiles.contains(stone); }));
}

TEST(ServerCommands, OnlyTheWeatherAnswersAndOnlyItsSender) {
    TickedServer s;
    ASSERT_TRUE(s.ok());
    auto client = s.join("Rainmaker");
    auto other = s.join("Dry");
    (void)s.sentSoFar(client, "Rainmaker");
    (void)s.sentSoFar(other, "Dry");
    struct Case {
        const char* text;
        const char* reply; // none: nothing comes back and nothing changes
        bool raining, thundering;
        int32_t timers;
    };
    // The weather carries over from row to row, so the refused rows expect the clear sky set by
    // the third. A blank after the slash is accepted, but a capital letter is not. Thunder
    // switches the rain on as well.
    const Case cases[] = {
        {"/weather rain", "Set the weather to rain", true, false, 0},
        {"/weather thunder 6000", "Set the weather to thunder", true, true, 6000},
        {"/ weather clear", "Set the weather to clear", false, false, 0},
        {"/Weather rain", nullptr, false, false, 0},
        {"/weather storm", nullptr, false, false, 0},
        {"/time set 0", nullptr, false, false, 0},
        {"/help", nullptr, false, false, 0},
        {"/?", nullptr, false, false, 0},
        {"/", nullptr, false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Taken before the tick, to tell an ordinary countdown from a timer that a command
        // changed.
        const auto before = s.locked([&] { return std::tuple(s.world().rainTimer, s.world().thunderTimer); });
        s.sendAndTick(client, "Rainmaker", {ChatPacket{c.text}});
        const auto replies = packetsOf<ChatPacket>(s.sentSoFar(client, "Rainmaker"));
        if (c.reply != nullptr) {
            EXPECT_EQ(replies, std::vector{ChatPacket{c.reply}});
        } else {
            EXPECT_TRUE(replies.empty());
        }
        EXPECT_TRUE(packetsOf<ChatPacket>(s.sentSoFar(other, "Dry")).empty());
        s.locked([&] {
            EXPECT_EQ(std::tuple(s.world().raining, s.world().thundering), std::tuple(c.raining, c.thundering));
            // The world tick that follows the command counts the timers down;
            // a timer the command cleared is drawn again, without a flip.
            const auto [rain, thunder] = std::tuple(s.world().rainTimer, s.world().thunderTimer);
            if (c.reply == nullptr) {
                // A refused command leaves just the ordinary tick, which takes one from each
                // timer.
                EXPECT_EQ(std::tuple(rain, thunder), std::tuple(std::get<0>(before) - 1, std::get<1>(before) - 1));
            } else if (c.timers > 0) {
                // Both timers take the given length, and the tick that follows leaves 5999 of
                // 6000.
                EXPECT_EQ(std::tuple(rain, thunder), std::tuple(c.timers - 1, c.timers - 1));
            } else {
                EXPECT_GT(rain, 0);
                EXPECT_GT(thunder, 0);
            }
        });
    }
}

TEST(ServerCommands, NoWeatherInTheNether) {
    OfflineServer s;
    ASSERT_TRUE(s.state);
    Connection& c = s.playerAt({0.5, 64, 0.5}, Dimension::Nether);
    // Called directly and without the slash. It reports success although the weather stays as it
    // is: answering the sender counts as handling the command.
    ASSERT_TRUE(runServerCommand(c, s.state->nether, "weather rain"));
    // No tick or socket is involved, so the reply is read from the connection's pending output.
    EXPECT_EQ(test::pendingPackets(c), std::vector<PacketRecord>{ChatPacket{"There is no sky here to change."}});
    EXPECT_FALSE(s.state->nether.world.raining);
    // The command must not fall through to the overworld either.
    EXPECT_FALSE(s.state->overworld.world.raining);
}

} // namespace
} // namespace quarrow
