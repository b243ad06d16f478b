#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>

#include "client/gui/container_screens.h"
#include "client/render/player_model.h"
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
        float bodyYaw, headYaw, headPitch;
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
        EXPECT_NEAR(a.headPitch, c.headPitch, 1e-6f);
    }
}

TEST(InventoryFigure, AHelmetInTheBootsSlotIsDrawnOnTheHead) {
    PlayerEntity player;
    player.inventory[kInventorySlots + 3] = ItemStack::of(item::kIronHelmet, 1);
    player.inventory[kInventorySlots] = ItemStack::of(item::kGoldBoots, 1);
    const BipedLayers layers = playerLayers(player);
    ASSERT_EQ(layers.count, 3u); // the skin, then the slots in order
    EXPECT_EQ(layers.layers[1].mask, (BipedPartMask{false, true, true, false, false, false}));
    EXPECT_EQ(layers.layers[1].texture, TextureId::Gold1);
    EXPECT_EQ(layers.layers[2].mask, (BipedPartMask{false, false, false, false, false, true}));
    EXPECT_EQ(layers.layers[2].boxes, &kArmorOuterBoxes);
    EXPECT_EQ(layers.layers[2].texture, TextureId::Iron1);
}

TEST(InventoryFigure, StandsOnItsAnchorThirtyUnitsABlock) {
    const GuiScale s = computeGuiScale(WindowSize{854, 480}, 0); // 427 x 240 units
    const GuiPoint anchor{176, 112};
    const auto unitsOf = [&](Float3 v) { return GuiPoint{(v.x + 1) * s.width / 2, (1 - v.y) * s.height / 2}; };
    const GuiPoint feet = unitsOf(figureScreenVertex(s, anchor, 0, {0, 0, 0}));
    EXPECT_NEAR(feet.x, 176, 1e-4);
    EXPECT_NEAR(feet.y, 112, 1e-4);
    const Float3 head = figureScreenVertex(s, anchor, 0, {0.25f, 2, 0.5f});
    EXPECT_NEAR(unitsOf(head).x, 176 + 7.5, 1e-4);
    EXPECT_NEAR(unitsOf(head).y, 112 - 60, 1e-4);
    EXPECT_FLOAT_EQ(head.z, -0.25f); // the front (+z) is nearer
    // The standing figure the screen places: feet at the origin, the head's top two blocks up.
    MeshBuilder figure;
    appendPlayerFigure(figure, BipedLayer{}, {}, EntityTransform{}, {});
    float low = 1e9f, high = -1e9f;
    for (const Vertex& v : figure.vertices) {
        low = std::min(low, v.y);
        high = std::max(high, v.y);
    }
    EXPECT_NEAR(low, 0, 1e-5);
    EXPECT_NEAR(high, 2, 1e-5);
    // Looking up tips the top of the figure away from the viewer.
    const Float3 tipped = figureScreenVertex(s, anchor, figureAngles(0, 40).headPitch, {0, 2, 0});
    EXPECT_GT(tipped.z, 0);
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
