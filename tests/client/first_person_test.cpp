// The first-person hand's choices, poses and map pixels, without a GPU.
#include <cmath>

#include <gtest/gtest.h>

#include "client/app/app_state.h"
#include "client/render/first_person.h"
#include "core/registry/block_ids.h"
#include "core/registry/item_ids.h"

namespace quarrow {
namespace {

// Transforming the point 0, 0, 0 leaves only the matrix's translation, whatever its rotation and
// scale, so this tells where the item's own origin ends up.
Vec4f origin(const Mat4& m) { return m * Vec4f{0, 0, 0, 1}; }

TEST(FirstPerson, WhatTheHandHolds) {
    struct Case {
        ItemStack stack;
        HeldPath path;
        uint8_t tile;
        TextureId atlas;
    };
    const std::initializer_list<Case> cases{
        {kEmptyStack, HeldPath::Arm, 0, TextureId::Terrain},
        {ItemStack::of(block::kStone, 1), HeldPath::Block, 0, TextureId::Terrain},
        {ItemStack::of(block::kTorch, 1), HeldPath::Icon, blockInfo(block::kTorch).faceTextures[0], TextureId::Terrain},
        {ItemStack::of(item::kDye, 1, 9), HeldPath::Icon, 95, TextureId::Items},
        {ItemStack::of(item::kMap, 1, 3), HeldPath::Map, 0, TextureId::Items},
        {ItemStack{0, false, 0, 1, true}, HeldPath::Arm, 0, TextureId::Terrain}, // air
    };
    for (const Case& c : cases) {
        const HeldIcon held = heldItemIcon(c.stack);
        EXPECT_EQ(held.path, c.path) << c.stack.id;
        // Tile and atlas only mean something for an icon. In the other rows they are fillers and
        // are not compared.
        if (c.path != HeldPath::Icon) continue;
        EXPECT_EQ(held.tile, c.tile) << c.stack.id;
        EXPECT_EQ(held.atlas, c.atlas) << c.stack.id;
    }
}

TEST(FirstPerson, ItemAtRestSitsLowerRight) {
    // Swing 0 and equip 1 is the pose at rest. Equip 0 changes the height by 0.6, from -0.52 to
    // -1.12.
    const Vec4f p = origin(heldItemTransform({.swing = 0, .equip = 1}, false));
    EXPECT_FLOAT_EQ(p.x, 0.56f);
    EXPECT_FLOAT_EQ(p.y, -0.52f);
    EXPECT_FLOAT_EQ(p.z, -0.72f);
    // Lowered out of view while a new item comes up.
    EXPECT_FLOAT_EQ(origin(heldItemTransform({.swing = 0, .equip = 0}, false)).y, -1.12f);
}

TEST(FirstPerson, MapTurnsDownWithThePitch) {
    struct Case {
        float pitch;
        float tilt;
    };
    const float pi = std::numbers::pi_v<float>;
    // The cases fit t = 1.1 - pitch / 45, held to 0..1, and then 0.5 - 0.5 * cos(pi * t). Looking
    // level gives t = 1.1, held to 1. Pitch 45 gives 0.1, and from 49.5 on t is 0 and the tilt
    // stays there.
    for (const Case c :
         {Case{0, 1}, Case{-30, 1}, Case{45, 0.5f - 0.5f * std::cos(0.1f * pi)}, Case{49.5f, 0}, Case{80, 0}})
        EXPECT_NEAR(mapTilt(c.pitch), c.tilt, 1e-6) << c.pitch;
}

TEST(FirstPerson, MapBytesToPixels) {
    struct Case {
        uint8_t byte;
        int x, y;
        std::array<uint8_t, 4> rgba;
    };
    // The base colour is byte / 4 and the shade is the remainder. 34 is base 8 with shade 2, the
    // full colour. 45 is base 11 with shade 1, which scales by 220 / 255 in whole numbers: 112
    // becomes 96. Base 0 gives the checker whatever the shade, with alpha 16 or 24 for
    // neighbouring pixels.
    const std::initializer_list<Case> cases{
        {0, 0, 0, {0, 0, 0, 16}},         {3, 1, 0, {0, 0, 0, 24}},
        {34, 0, 0, {255, 255, 255, 255}}, {45, 0, 0, {0x70 * 220 / 255, 0x70 * 220 / 255, 0x70 * 220 / 255, 255}},
        {70, 0, 0, {0, 0, 0, 16}}, // base 17: past the table, the checker
        {255, 1, 0, {0, 0, 0, 24}},
    };
    for (const Case& c : cases) EXPECT_EQ(mapPixel(c.byte, c.x, c.y), c.rgba) << int(c.byte);
}

TEST(FirstPerson, LayerPartsByViewHudAndFire) {
    AppState app;
    struct Case {
        bool thirdPerson, hudHidden, sleeping, freeCamera;
        int32_t fire;
        FirstPersonParts parts;
    };
    // The expected pair is hand, then fire. Hiding the HUD takes away the hand but leaves the
    // flames, while third person, sleeping and the free camera take away both. Fire counts only
    // above 0, so -1 behaves like 0.
    const std::initializer_list<Case> cases{
        {false, false, false, false, 0, {true, false}},  {false, false, false, false, 20, {true, true}},
        {false, true, false, false, 20, {false, true}},  {true, false, false, false, 20, {false, false}},
        {false, false, true, false, 20, {false, false}}, {false, false, false, true, 20, {false, false}},
        {false, false, false, false, -1, {true, false}},
    };
    for (const Case& c : cases) {
        // All the cases share one app, so each sets every input again and nothing is left over
        // from the case before.
        app.overlays.thirdPerson = c.thirdPerson;
        app.overlays.hudHidden = c.hudHidden;
        app.player->sleeping = c.sleeping;
        app.actions.freeCamera.on = c.freeCamera;
        app.player->fire = c.fire;
        const FirstPersonParts parts = firstPersonParts(app);
        EXPECT_EQ(parts.hand, c.parts.hand) << &c - cases.begin();
        EXPECT_EQ(parts.fire, c.parts.fire) << &c - cases.begin();
    }
}

} // namespace
} // namespace quarrow
