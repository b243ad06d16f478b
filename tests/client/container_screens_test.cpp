#include <gtest/gtest.h>

#include <array>
#include <climits>

#include "client/gui/container_screens.h"
#include "core/records/player_entity.h"
#include "core/registry/block_ids.h"
#include "core/registry/item_ids.h"

namespace quarrow {
namespace {

TEST(FurnaceBars, FlameAndArrowFromTheRecord) {
    struct Case {
        int16_t burn, total, cook;
        std::optional<int> flame, arrow;
    };
    const Case cases[] = {
        {0, 1600, 0, std::nullopt, std::nullopt}, // not burning: no flame
        {1, 1600, 8, 0, std::nullopt},            // u 0 is the bottom two rows; no arrow below 9
        {200, 0, 9, 12, 1},                       // a total of 0 is measured against 200; a 1 is two columns
        {800, 1600, 199, 6, 23},                  // 24 columns
        {200, 200, 200, 12, 24},                  // done cooking
        {SHRT_MAX, 1, SHRT_MAX, 12, 24},          // oversized values are held to the images
        {100, -50, SHRT_MIN, 0, std::nullopt},    // a negative total gives no negative height
        {SHRT_MIN, SHRT_MIN, -9, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        const FurnaceBars bars = furnaceBars(c.burn, c.total, c.cook);
        EXPECT_EQ(bars.flame, c.flame) << c.burn << " of " << c.total;
        EXPECT_EQ(bars.arrow, c.arrow) << c.cook;
    }
}

TEST(InventoryFigure, TurnsTowardTheMouse) {
    struct Case {
        float dx, dy;
        float bodyYaw, headYaw, pitch;
    };
    const Case cases[] = {
        {0, 0, 0, 0, 0},                       // straight above or below the anchor
        {-40, 0, -0.2741557f, -0.5483114f, 0}, // 40 units right of it
        {40, 0, 0.2741557f, 0.5483114f, 0},
        {0, 40, 0, 0, -0.2741557f}, // above the head point: looking up
    };
    for (const Case& c : cases) {
        const FigureAngles a = figureAngles(c.dx, c.dy);
        EXPECT_NEAR(a.bodyYaw, c.bodyYaw, 1e-6f) << c.dx << ", " << c.dy;
        EXPECT_NEAR(a.headYaw, c.headYaw, 1e-6f);
        EXPECT_NEAR(a.pitch, c.pitch, 1e-6f);
    }
}

TEST(InventoryFigure, APieceIsDrawnWhereItsTypeBelongs) {
    using Boxes = std::array<bool, 6>; // body, right leg, left leg, right arm, left arm, head
    struct Case {
        uint16_t item;
        FigureModel model;
        Boxes boxes;
        TextureId texture;
    };
    const Case cases[] = {
        {item::kIronHelmet, FigureModel::Armour, {0, 0, 0, 0, 0, 1}, TextureId::Iron1},
        {item::kDiamondChestplate, FigureModel::Armour, {1, 0, 0, 1, 1, 0}, TextureId::Diamond1},
        {item::kLeatherLeggings, FigureModel::Leggings, {1, 1, 1, 0, 0, 0}, TextureId::Cloth2},
        {item::kGoldBoots, FigureModel::Armour, {0, 1, 1, 0, 0, 0}, TextureId::Gold1},
        {item::kChainLeggings, FigureModel::Leggings, {1, 1, 1, 0, 0, 0}, TextureId::Chain2},
    };
    for (const Case& c : cases) {
        const std::optional<FigurePiece> p = figurePiece(ItemStack::of(c.item, 1));
        ASSERT_TRUE(p.has_value()) << c.item;
        EXPECT_EQ(p->model, c.model);
        EXPECT_EQ(p->boxes, c.boxes) << c.item;
        EXPECT_EQ(p->texture, c.texture);
    }
    EXPECT_FALSE(figurePiece(ItemStack::of(item::kStick, 1)));
    EXPECT_FALSE(figurePiece(ItemStack::of(block::kPumpkin, 1))); // worn, but not drawn as armour
    EXPECT_FALSE(figurePiece(kEmptyStack));
}

TEST(InventoryFigure, AHelmetInTheBootsSlotIsDrawnOnTheHead) {
    PlayerEntity player;
    player.inventory[kInventorySlots + 3] = ItemStack::of(item::kIronHelmet, 1);
    player.inventory[kInventorySlots] = ItemStack::of(item::kGoldBoots, 1);
    const auto worn = wornFigurePieces(player);
    ASSERT_TRUE(worn[3].has_value());
    EXPECT_EQ(worn[3]->boxes, (std::array<bool, 6>{0, 0, 0, 0, 0, 1}));
    ASSERT_TRUE(worn[0].has_value());
    EXPECT_EQ(worn[0]->boxes, (std::array<bool, 6>{0, 1, 1, 0, 0, 0}));
    EXPECT_FALSE(worn[1] || worn[2]);
}

TEST(ContainerPanel, AnOddMarginTakesTheLowerY) {
    GuiScale s = computeGuiScale(WindowSize{854, 481}, 0); // 241 units high, ceilings
    ASSERT_EQ(s.heightCeil, 241);
    EXPECT_EQ(containerPanelOrigin(s, 166).y, 37);
    EXPECT_EQ(containerPanelOrigin(s, 222).y, 9);
    EXPECT_EQ(containerPanelOrigin(s, 166).x, 125);
    s = computeGuiScale(WindowSize{320, 200}, 0); // shorter than a large chest: above the top, unclamped
    EXPECT_EQ(containerPanelOrigin(s, 222).y, -11);
}

} // namespace
} // namespace quarrow
