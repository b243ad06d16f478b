/*
 * Clicks made through the use fixture are checked against the exact bytes that the server link
 * queues for them. The link hangs on the fixture's actions, so a click or an arm swing reaches it
 * as in play and appends a packet to its pending output. That output is read as hex and emptied
 * between steps, and the link has to be in the playing state before anything is queued.
 */
#include "net/server_link.h"

#include <gtest/gtest.h>

#include "core/player/attack_dig.h"
#include "core/player/use_fixture.h"
#include "core/registry/item_ids.h"
#include "net/net_test_util.h"

namespace quarrow {
namespace {

using test::hexText;
using testing::UseHand;

constexpr int32_t kOwnId = 0x2A; // the player's id as the server gave it

// The actions hold a pointer to this object's own link, so a copied fixture would still point at
// the link of the first one.
struct Connected : UseHand {
    PacketServerLink link{kOwnId};
    Connected() {
        link.setPlaying(true);
        actions.link = &link;
    }
    // Emptying the output makes the next call return only what was queued since this one.
    std::string sent() {
        std::string text = hexText(link.pendingOutput());
        link.pendingOutput().clear();
        return text;
    }
};

TEST(ServerLinkBytes, ARightClickOnAMobSendsUseEntity) {
    Connected c;
    MobBase& cow = c.w.addMob(MobKind::Cow, {0.5, 64, 2.0});
    // A fixed id makes the packet predictable: 0x0102 goes out as 00 00 01 02, after the player's
    // own 00 00 00 2A.
    cow.base.entityId = 0x0102;
    c.aimAt({0.5, 64.6, 2.0});
    ASSERT_TRUE(c.click());
    EXPECT_EQ(c.sent(), "07 00 00 00 2A 00 00 01 02 00");
    ASSERT_TRUE(swingArm(c.actions));
    EXPECT_EQ(c.sent(), "12 00 00 00 2A 01");
}

TEST(ServerLinkBytes, ARightClickOnABlockOrOnNothingSendsPlaceBlock) {
    struct Case {
        std::string name;
        ItemStack held;
        bool block; // aim at the floor, else at the sky
        std::string bytes;
    };
    // After 0F come x in four bytes, y in one, z in four and the face in one: (-1, 63, 2) with
    // face 1 is FF FF FF FF, 3F, 00 00 00 02, 01. The item follows as id, count and damage, but an
    // empty hand sends just FF FF and ends there. A click on nothing fills position and face with
    // FF.
    const std::vector<Case> cases = {
        {"dirt on the floor", ItemStack::of(block::kDirt, 4), true, "0F FF FF FF FF 3F 00 00 00 02 01 00 03 04 00 00"},
        {"a worn shovel on the floor", ItemStack::of(item::kIronShovel, 1, 5), true,
         "0F FF FF FF FF 3F 00 00 00 02 01 01 00 01 00 05"},
        {"dirt in the air", ItemStack::of(block::kDirt, 4), false, "0F FF FF FF FF FF FF FF FF FF FF 00 03 04 00 00"},
        {"an empty hand in the air", kEmptyStack, false, "0F FF FF FF FF FF FF FF FF FF FF FF FF"},
    };
    for (const Case& c : cases) {
        Connected h;
        h.player->inventory[0] = c.held;
        if (c.block) {
            h.aimAtFace({-1, 63, 2}, 1);
        } else {
            h.aimAt({0.5, 90, 0.5});
        }
        auto r = h.click();
        ASSERT_TRUE(r) << c.name;
        EXPECT_EQ(*r, Handled::Yes) << c.name;
        EXPECT_EQ(h.sent(), c.bytes) << c.name;
    }
}

TEST(ServerLinkBytes, NothingIsEncodedBeforeThePlayState) {
    Connected c;
    c.link.setPlaying(false);
    c.aimAt({0.5, 90, 0.5});
    // The click itself still succeeds; only the encoding is held back.
    ASSERT_TRUE(c.click());
    EXPECT_TRUE(c.link.pendingOutput().empty());
}

TEST(ServerLinkBytes, TheConnectionKeepsTheLastTargetAndCart) {
    Connected c;
    c.aimAtFace({0, 63, 2}, 1);
    ASSERT_TRUE(c.click());
    // The block kept is the one clicked, not the cell above its top face.
    EXPECT_EQ(c.link.lastPlacementTarget(), (BlockPos{0, 63, 2}));
    EXPECT_EQ(c.link.lastClickedMinecart(), 0u);
}

} // namespace
} // namespace quarrow
