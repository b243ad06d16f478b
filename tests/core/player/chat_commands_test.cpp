/*
 * Runs whole chat lines through runChatCommand and checks both the replies and the effect on the
 * world, the player, the statistics or the client. Console owns everything a command can reach and
 * joins it in one context; its run method returns the lines a command added to the history. The
 * large table gives each row a new Console, so rows do not depend on one another. The tests after
 * it cover the fill limit, a full inventory, spawning into snow, and the server and clipboard
 * callbacks.
 */
#include "core/player/chat_commands.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/living_world.h"
#include "core/player/player_actions.h"
#include "core/player/stats.h"
#include "core/records/player_entity.h"
#include "core/registry/block_ids.h"
#include "core/registry/item_ids.h"
#include "core/world/world.h"

namespace quarrow {
namespace {

using namespace block;
using testing::kFloorY;

// A player on the stone floor with its client state, statistics and chat.
// Glyphs one pixel wide, so no reply wraps.
struct Console {
    // Members are built in the order they are declared. The world, player, client and stats must
    // stay above actions, and actions, history, widths and toast above context, because the later
    // ones are constructed from the earlier ones.
    testing::LivingWorld w;
    std::shared_ptr<PlayerEntity> player = w.addPlayerAt({0.5, kFloorY + 1, 0.5});
    ClientActionState client;
    StatMap stats;
    PlayerActions actions{w.world, *player, client, nullptr, &stats};
    ChatHistory history;
    GlyphWidths widths = oneEach();
    AchievementToast toast;
    ChatCommandContext context{actions, history, widths, toast};

    static GlyphWidths oneEach() {
        GlyphWidths g;
        g.fill(1);
        return g;
    }
    // The lines the command added, oldest first.
    std::vector<std::string> run(std::string_view line, Result<void>* status = nullptr) {
        // The difference of the two counts gives the new lines only while the history is not full,
        // since the count stops at 50. Each test uses a Console for a few commands, which keeps it
        // below that.
        const uint64_t before = history.count;
        Result<void> r = runChatCommand(context, line);
        // Without a status pointer a failed command fails the test. A caller that expects an error
        // passes one and checks it itself.
        if (status) {
            *status = r;
        } else {
            EXPECT_TRUE(r) << line;
        }
        std::vector<std::string> out;
        for (uint64_t i = history.count - before; i-- > 0;) out.emplace_back(history.lines[i].view());
        return out;
    }
    uint8_t id(BlockPos p) { return blockIdAt(w.world, p); }
    // An achievement counts as granted when its statistic exists, whatever its value.
    bool granted(uint8_t i) const { return stats.find(StatKey::achievement(i)).has_value(); }
    size_t grantedCount() const {
        size_t n = 0;
        for (uint8_t i = 0; i < kAchievementCount; ++i) n += granted(i);
        return n;
    }
};

using Lines = std::vector<std::string>;

// Replies such as "There's no item with id 9999" still come with a successful result, because run
// expects success in each row. A wrong number of words, as in "/kill now" or "/tp 1 2", gives no
// reply at all, while an unknown command word gets one. Command words are matched whole and by
// case, so "/HELP" and "/h" are unknown.
TEST(ChatCommands, EachLineWithItsReplyAndEffect) {
    const Lines help(kHelpLines.begin(), kHelpLines.end());
    struct Case {
        const char* line;
        Lines replies;
        // Plain function pointers, so the lambdas in the table cannot capture; what they need
        // comes through the Console.
        void (*setup)(Console&);
        bool (*effect)(Console&);
    };
    auto none = [](Console&) {};
    // Looks at health and position only. A row that uses it shows that the player was neither hurt
    // nor moved, not that the blocks or the inventory are unchanged.
    auto nothing = [](Console& c) {
        return c.player->health == kPlayerMaxHealth && c.player->base.pos == Vec3{0.5, kFloorY + 1, 0.5};
    };
    const Case cases[] = {
        {"/help", help, none, nothing},
        {"/help me", help, none, nothing},
        {"/? x", help, none, nothing},
        {"/ help", help, none, nothing},
        {"/HELP", {"Unknown command. Type /help for a list."}, none, nothing},
        {"/h", {"Unknown command. Type /help for a list."}, none, nothing},
        {"hello", {}, none, nothing},
        {"/", {}, none, nothing},
        {"/kill now", {}, none, nothing},
        {"/tp 1 2", {}, none, nothing},
        {"/tp 1 2 3 4", {}, none, nothing},
        {"/fill 0 0 0 1 1", {}, none, nothing},
        {"/kill",
         {"Ouch. That look like it hurt."},
         none,
         [](Console& c) { return c.player->health == 0 && c.player->damageTakenThisTick == 20; }},
        {"/fly", {"Flying on. Jump to rise, sneak to sink."}, none, [](Console& c) { return c.player->flying; }},
        {"/fly",
         {"Flying off."},
         [](Console& c) { c.player->flying = true; },
         [](Console& c) { return !c.player->flying; }},
        {"/freecam",
         {"Freecam on. The camera flies, your body stays."},
         [](Console& c) {
             // Gives the camera a yaw to copy and leaves a dig running, so the effect can show
             // that switching to the camera stops it.
             c.player->yaw = 30;
             c.client.dig.active = true;
         },
         [](Console& c) {
             const FreeCamera& cam = c.client.freeCamera;
             // The camera starts at the player's eyes, 1.62 above the feet: 64 + 1.62 = 65.62.
             return cam.on && cam.pos == Vec3{0.5, kFloorY + 1 + 1.62, 0.5} && cam.prevYaw == 30 &&
                    !c.client.dig.active;
         }},
        {"/freecam",
         {"Freecam off."},
         [](Console& c) { c.client.freeCamera.on = true; },
         [](Console& c) { return !c.client.freeCamera.on; }},
        {"/clear", {"Cleared 0 items"}, none, nothing},
        {"/clear",
         {"Cleared 10 items"},
         [](Console& c) {
             // Items are counted one by one, not by stack, and from three places: 5 in the first
             // slot, 3 in the slot after the main inventory and 2 on the cursor make 10.
             c.player->inventory[0] = ItemStack::of(kStone, 5);
             c.player->inventory[kInventorySlots] = ItemStack::of(item::kIronHelmet, 3);
             c.client.containers.cursor = ItemStack::of(kDirt, 2);
         },
         [](Console& c) {
             return !c.player->inventory[0].present && !c.player->inventory[kInventorySlots].present &&
                    !c.client.containers.cursor.present;
         }},
        {"/achievement grant mine_wood",
         {"Granted 2 achievements"},
         none,
         [](Console& c) { return c.grantedCount() == 2 && c.granted(achievement::kOpenInventory); }},
        {"/achievement grant everything",
         {"Granted 16 achievements"},
         none,
         [](Console& c) { return c.grantedCount() == 16; }},
        {"/achievement grant open_inventory",
         {"Granted 0 achievements"},
         [](Console& c) { c.stats.values[StatKey::achievement(0)] = 1; },
         [](Console& c) { return c.grantedCount() == 1; }},
        {"/achievement revoke mine_wood",
         {"Revoked 15 achievements"},
         [](Console& c) {
             // Sets all 16 first. Revoking mine_wood also takes the achievements that build on it,
             // 15 in all, and leaves open_inventory. Granting works the other way: mine_wood
             // brings open_inventory with it, which makes 2. The replies count changes, so
             // granting one already held reports 0.
             for (uint8_t i = 0; i < kAchievementCount; ++i) c.stats.values[StatKey::achievement(i)] = 1;
         },
         [](Console& c) { return c.grantedCount() == 1 && c.granted(achievement::kOpenInventory) && c.stats.changed; }},
        {"/achievement revoke everything", {"Revoked 0 achievements"}, none, nothing},
        {"/achievement grant foo", {"There's no achievement called foo"}, none, nothing},
        {"/fill 0 64 0 1 65 1 stone",
         {"Filled 8 blocks with Stone"},
         none,
         [](Console& c) {
             // Both corners belong to the box, so 0 to 1 on three axes is 2 x 2 x 2 = 8 blocks.
             return c.id({0, 64, 0}) == kStone && c.id({1, 65, 1}) == kStone;
         }},
        {"/fill 1 65 1 0 64 0 1",
         {"Filled 8 blocks with Stone"},
         none,
         [](Console& c) {
             // The corners may come in either order, and the block may be given by number; 1 is
             // answered with the name Stone.
             return c.id({0, 64, 0}) == kStone;
         }},
        {"/fill 0 63 0 1 63 1 stone", {"Filled 0 blocks with Stone"}, none, nothing},
        {"/fill 0 126 0 0 200 0 stone",
         {"Filled 2 blocks with Stone"},
         none,
         [](Console& c) {
             // Heights above the world are cut off: of 126 to 200 only 126 and 127 exist, so 2
             // blocks are filled. The row before fills stone with stone and reports 0, because the
             // count covers changed blocks only.
             return c.id({0, 127, 0}) == kStone;
         }},
        {"/fill 100 64 100 101 64 101 stone", {"Filled 4 blocks with Stone"}, none, nothing},
        {"/fill 100 64 100 101 64 101 air", {"Filled 0 blocks with air"}, none, nothing},
        {"/fill 0 63 0 0 63 0 air",
         {"Filled 1 blocks with air"},
         none,
         [](Console& c) {
             // Height 63 is the stone floor, so here air does change a block.
             return c.id({0, 63, 0}) == kAir;
         }},
        {"/fill 2147483647 64 0 2147483647 64 0 stone", {"Filled 1 blocks with Stone"}, none, nothing},
        {"/fill 0 x 0 1 1 1 stone", {"Unable to parse value, x"}, none, nothing},
        {"/fill 0 0 0 1 1 1 shears", {"There's no block called shears"}, none, nothing},
        {"/give bed",
         {"Giving you some Bed"},
         none,
         [](Console& c) { return c.player->inventory[0] == ItemStack::of(item::kBed, 1); }},
        {"/give stone 100",
         {"Giving you some Stone"},
         none,
         [](Console& c) {
             // The amount is cut to one stack of 64; the other 36 do not go on into the next slot.
             return c.player->inventory[0] == ItemStack::of(kStone, 64) && !c.player->inventory[1].present;
         }},
        {"/give 9999", {"There's no item with id 9999"}, none, nothing},
        {"/give diamonds", {"There's no item with id diamonds"}, none, nothing},
        {"/spawn zombie 3",
         {"Spawning 3 zombie"},
         [](Console& c) { c.player->pitch = -90; },
         [](Console& c) {
             // Looking straight up finds no block, so the mobs appear at the player's own
             // position, each with its own entity id.
             auto& mobs = c.w.world.entities.mobs;
             return mobs.size() == 3 && mobs[0].kind() == MobKind::Zombie &&
                    mobs[2].mob->base.pos == c.player->base.pos &&
                    mobs[0].mob->base.entityId != mobs[1].mob->base.entityId;
         }},
        {"/spawn pig",
         {"Spawning 1 pig"},
         [](Console& c) { c.player->pitch = 90; },
         [](Console& c) {
             // Looking straight down finds the floor block at 63, and the pig is put on top of it,
             // at height 64 in the middle of the block.
             auto& mobs = c.w.world.entities.mobs;
             return mobs.size() == 1 && mobs[0].kind() == MobKind::Pig && mobs[0].mob->base.pos == Vec3{0.5, 64, 0.5};
         }},
        {"/spawn giant", {"There's no mob called giant"}, none, nothing},
        {"/time set 1000",
         {"Set time to 1000"},
         [](Console& c) {
             // Setting the time moves pending ticks by the same amount. From 500 to 1000 is 500,
             // so the tick due at 505 becomes due at 1005 and is still 5 away.
             c.w.world.time = 500;
             c.w.world.scheduledTicks.push({505, {0, 64, 0}, kFlowingWater, 0});
         },
         [](Console& c) { return c.w.world.time == 1000 && c.w.world.scheduledTicks.top().dueTick == 1005; }},
        {"/time add -100", {"Added -100 to time"}, none, [](Console& c) { return c.w.world.time == -100; }},
        {"/time add 1_000", {"Added 1000 to time"}, none, [](Console& c) { return c.w.world.time == 1000; }},
        {"/time set x", {"Unable to parse value, x"}, none, [](Console& c) { return c.w.world.time == 0; }},
        {"/tp 10 70.5 -3",
         {},
         none,
         [](Console& c) {
             // A teleport that works gives no reply, so the position is the only sign of it.
             // Fractions are kept.
             return c.player->base.pos == Vec3{10, 70.5, -3};
         }},
        {"/tp inf 0 0", {"Unable to parse value, inf"}, none, nothing},
        {"/tp 0 nan 0", {"Unable to parse value, nan"}, none, nothing},
        {"/tp 0 0 0x1p3", {"Unable to parse value, 0x1p3"}, none, nothing},
        {"/tp 33554433 0 0", {"Unable to parse value, 33554433"}, none, nothing},
        {"/weather rain",
         {"Set the weather to rain"},
         [](Console& c) { c.w.world.rainTimer = 7; },
         [](Console& c) { return c.w.world.raining && !c.w.world.thundering && c.w.world.rainTimer == 0; }},
        {"/weather thunder 6000",
         {"Set the weather to thunder"},
         none,
         [](Console& c) {
             // The number goes into both timers. The earlier rain row has none, and its timer of 7
             // is set to 0.
             return c.w.world.thundering && c.w.world.rainTimer == 6000 && c.w.world.thunderTimer == 6000;
         }},
        {"/weather rain",
         {"There is no sky here to change."},
         [](Console& c) { c.w.world.dimension = Dimension::Nether; },
         [](Console& c) { return !c.w.world.raining; }},
        {"/seed", {"0"}, none, nothing},
    };
    for (const Case& c : cases) {
        Console console;
        // Must run before the command: several rows need a view direction, a time or a dimension
        // that the command reads.
        c.setup(console);
        EXPECT_EQ(console.run(c.line), c.replies) << c.line;
        EXPECT_TRUE(c.effect(console)) << c.line;
    }
}

// The largest box a fill takes against the smallest it refuses.
TEST(ChatCommands, FillTakesAtMost32768Blocks) {
    Console c;
    // 32 x 32 x 32 = 32768. The box ends below the floor at 63, in empty cells, so each block
    // counts as changed.
    EXPECT_EQ(c.run("/fill 0 0 0 31 31 31 stone"), Lines{"Filled 32768 blocks with Stone"});
    EXPECT_EQ(c.id({31, 31, 31}), kStone);
    // A new Console, because the first one already has stone at {0, 0, 0}, the cell that must
    // still be air after the refusal. The box is 3641 x 9 x 1 = 32769.
    Console refused;
    EXPECT_EQ(refused.run("/fill 0 0 0 3640 8 0 dirt"), Lines{"That's 32769 blocks, more than the 32768 allowed"});
    EXPECT_EQ(refused.id({0, 0, 0}), kAir);
}

TEST(ChatCommands, AGiveThatDoesNotFitIsThrownInFrontOfThePlayer) {
    Console c;
    // Full stacks of another item leave no free slot and nothing for the stone to join.
    c.player->inventory.fill(ItemStack::of(kDirt, 64));
    EXPECT_EQ(c.run("/give stone 5"), Lines{"Giving you some Stone"});
    ASSERT_EQ(c.w.world.entities.items.size(), 1u);
    EXPECT_EQ(c.w.world.entities.items[0].stack, ItemStack::of(kStone, 5));
}

TEST(ChatCommands, ASnowLayerInViewIsSpawnedInto) {
    Console c;
    c.w.put({0, 64, 2}, kSnowLayer);
    // The eyes are at 65.62 and z 0.5. At 37 degrees the ray falls about 0.75 per block, so it is
    // near 64.5 when it reaches the snow's cell at z 2 and meets the thin layer at about z 2.5.
    c.player->pitch = 37; // down onto the snow two blocks ahead (+z)
    EXPECT_EQ(c.run("/spawn pig"), Lines{"Spawning 1 pig"});
    ASSERT_EQ(c.w.world.entities.mobs.size(), 1u);
    // Height 64 is the snow's own cell. On a full block the pig would stand one higher, at 65.
    EXPECT_EQ(c.w.world.entities.mobs[0].mob->base.pos, (Vec3{0.5, 64, 2.5}));
}

TEST(ChatCommands, TheWeatherGoesToTheServerWhileConnectedAndTheClipboardMayFail) {
    Console c;
    std::vector<std::string> sent;
    c.context.sendChat = [&sent](std::string_view line) -> Result<void> {
        sent.emplace_back(line);
        return kOk;
    };
    // While the connection is still being made, the command is dropped: nothing is sent, answered
    // or changed.
    c.context.connection = ChatConnection::Connecting;
    EXPECT_EQ(c.run("/weather rain 6000"), Lines{});
    EXPECT_TRUE(sent.empty());
    // Once playing, the line goes out whole, with its slash. The local weather stays as it was and
    // no reply is shown.
    c.context.connection = ChatConnection::Playing;
    EXPECT_EQ(c.run("/weather rain 6000"), Lines{});
    EXPECT_EQ(sent, Lines{"/weather rain 6000"});
    EXPECT_FALSE(c.w.world.raining);

    // No clipboard callback is set yet, so the copy fails with SdlError and adds no line. Passing
    // status keeps run from counting that as a test failure.
    Result<void> status;
    EXPECT_EQ(c.run("/seed copy", &status), Lines{});
    EXPECT_EQ(status, std::unexpected(Error::SdlError));
    std::string copied;
    // The digits arrive as a view, so they are copied into a string that is still there after the
    // call.
    c.context.copyToClipboard = [&copied](std::string_view digits) -> Result<void> {
        copied = digits;
        return kOk;
    };
    EXPECT_EQ(c.run("/seed copy"), Lines{"0 (Copied to clipboard)"});
    EXPECT_EQ(copied, "0");
}

} // namespace
} // namespace quarrow
