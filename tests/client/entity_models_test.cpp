// Model boxes, lit boxes and extruded icons, minecarts and boats, without a GPU.
#include <cmath>

#include <gtest/gtest.h>

#include "client/mesher_fixture.h"
#include "client/render/lit_boxes.h"
#include "client/render/vehicle_models.h"
#include "core/registry/block_ids.h"

namespace quarrow {
namespace {

using test::quadsOf;
using test::RecordedQuad;

// Draws model boxes, sprites, carts and boats into in-memory batches and checks the quads that
// come out. Most tests call a render or add function with a transform and split the builder's
// vertices with quadsOf, then look faces up by index, so the order in which faces are emitted is
// part of what is tested. Model boxes are measured in sixteenths of a block with y pointing down,
// and their face 0 is the +x side unless mirrored. The vehicle tests also need a BlockWorld, since
// a cart's placing depends on the rails around it.
ModelBox unitBox(bool mirror = false) { return ModelBox{{0, 0, 0}, {1, 1, 1}, 0, 0, 0, mirror, {}, {}, 0}; }

ModelBatch emptyBatch() { return ModelBatch{MeshBuilder(), {}}; }

TEST(ModelBox, UnitBoxFacesTexelsAndDownwardY) {
    ModelBatch batch = emptyBatch();
    renderModelBox(batch, unitBox(), 64, 32, {}, {});
    const std::vector<RecordedQuad> quads = quadsOf(batch.builder);
    ASSERT_EQ(quads.size(), 6u);
    // Face 0 lies at x = 1 in the box's own units, which is a sixteenth of a block once drawn.
    for (const Float3& c : quads[0].corners) EXPECT_FLOAT_EQ(c.x, 1.0f / 16);
    // Face 1's texels: u from sz + sx = 2 to 2 sz + sx = 3.
    EXPECT_FLOAT_EQ(quads[0].uvs[0].u, 3.0f / 64);
    EXPECT_FLOAT_EQ(quads[0].uvs[1].u, 2.0f / 64);
    // The limits start the wrong way round so that the first corner replaces both. The box's y
    // from 0 to 1 is negated and scaled, giving 0 down to -1/16.
    float low = 1, high = -1;
    for (const RecordedQuad& q : quads)
        for (const Float3& c : q.corners) low = std::min(low, c.y), high = std::max(high, c.y);
    EXPECT_FLOAT_EQ(high, 0);
    EXPECT_FLOAT_EQ(low, -1.0f / 16);
}

TEST(ModelBox, MirroredBoxSwapsSidesAndReversesCorners) {
    const auto plain = modelBoxFaces(unitBox(), 64, 32), mirrored = modelBoxFaces(unitBox(true), 64, 32);
    EXPECT_EQ(plain[0].corners[0].x, 1);
    // Mirroring swaps the two x ends, so face 0 moves from x = 1 to x = 0 and its normal turns
    // with it, while face 2 keeps its normal.
    EXPECT_EQ(mirrored[0].corners[0].x, 0);
    EXPECT_EQ(plain[0].normal.x, 1);
    EXPECT_EQ(mirrored[0].normal.x, -1);
    EXPECT_EQ(mirrored[1].normal.x, 1);
    EXPECT_EQ(mirrored[2].normal, plain[2].normal);
    // Swapping the x ends alone would reverse every face's winding. Running the corners backwards,
    // 0 with 3 and 1 with 2, turns it back, and the texels must follow their corners.
    for (size_t f = 0; f < 6; ++f)
        for (size_t i = 0; i < 4; ++i) EXPECT_EQ(mirrored[f].uvs[i], plain[f].uvs[3 - i]) << f << " " << i;
}

TEST(ModelBox, FaceShadeFromTheTwoLights) {
    const ModelLighting identity;
    // Each of the two lights adds 0.6 times the cosine of its angle to the normal, here
    // 0.80845207, on top of an ambient 0.4, which makes 1.3701425. A light behind the face adds
    // nothing rather than subtracting, so the downward face below keeps the bare 0.4.
    EXPECT_NEAR(modelFaceShade(identity, {0, 1, 0}), 0.6f * 2 * 0.80845207f + 0.4f, 1e-6);
    EXPECT_FLOAT_EQ(modelFaceShade(identity, {0, -1, 0}), 0.4f); // facing away from both
    EXPECT_EQ(shadeColor(0xFF808080, 1.3701426f), 0xFFAFAFAFu);  // 128 x 1.37 = 175.4
    EXPECT_EQ(shadeColor(0x80C8C8C8, 1.3701426f), 0x80FFFFFFu);  // limited to 255, alpha kept
    // NaN fails every ordered comparison and converting it to an integer is undefined, so the
    // shading has to settle it before the cast; white must stay white.
    EXPECT_EQ(shadeColor(0xFFFFFFFF, NAN), 0xFFFFFFFFu);
    // The model's up face (its -y side, the model's y pointing down) is lit fully.
    ModelBatch batch = emptyBatch();
    renderModelBox(batch, unitBox(), 64, 32, {}, {.color = 0xFF808080});
    EXPECT_EQ(quadsOf(batch.builder)[2].colors[0], (std::array<uint8_t, 4>{175, 175, 175, 255}));
}

// The box's quads are exactly each face corner placed, and each face lit
// from its own turned normal, one by one: turned, mirrored, inflated,
// flat, stretched, squashed flat and tipped boxes under a turned light.
TEST(ModelBox, QuadsEqualEachCornerPlacedAndEachFaceLitAlone) {
    struct Case {
        ModelBox box;
        EntityTransform transform;
    };
    // Each row has length one, as 0.64 + 0.36 = 1, so this matrix changes the direction of the
    // light and not its strength. Only the cases with an odd index use it.
    const std::array<std::array<float, 3>, 3> turnedLight{{{0.8f, -0.6f, 0}, {0.6f, 0.8f, 0}, {0, 0, -1}}};
    // The third box has no depth, so four of its faces have no area and a normal worked out from
    // their corners would be zero. That is why each face carries its own normal.
    const Case cases[] = {
        {{{-4, -8, -2}, {8, 12, 4}, 16, 16, 0, false, {0, 12, 0}, {0.3f, 0, 0}, 0}, {1.5f, -2, 3, 2.1f}},
        {{{-1, 0, -3}, {3, 9, 6}, 40, 16, 0.5f, true, {-5, 2, 1}, {-0.7f, 0.2f, 1.1f}, 0},
         {-3, 0.25f, -8, 0.4f, 1.2f, -0.3f, 0.6f, 1.5f, 0.9f, 1.1f, 0.8f}},
        {{{-5, -5, 0}, {10, 10, 0}, 0, 0, 0, false, {}, {0, 1.57f, 0}, 0}, {0, 1, 0, 0, 0, 0, 0, 0, 2, 2, 2}},
        {{{-2, -2, -2}, {4, 4, 4}, 8, 0, 1.75f, true, {0, -4, 0}, {}, 0}, {7, 7, 7, 3.14f, 0, 1.57f, 0, 1, 1, 0, 1}},
    };
    for (size_t n = 0; n < std::size(cases); ++n) {
        const auto& [box, transform] = cases[n];
        // The three colour channels differ, so a swapped pair would show up in the comparison.
        const ModelLighting lighting{n % 2 == 0 ? ModelLighting{}.matrix : turnedLight, 0xFF80A0C0};
        ModelBatch batch = emptyBatch();
        renderModelBox(batch, box, 64, 32, transform, lighting);
        MeshBuilder alone;
        // The slow reference path: each corner and each normal goes through its own call, with
        // nothing shared between faces, and one colour serves all four corners.
        for (const ModelBoxFace& face : modelBoxFaces(box, 64, 32)) {
            std::array<Float3, 4> corners;
            for (size_t i = 0; i < 4; ++i) corners[i] = modelBoxPoint(box, transform, face.corners[i]);
            const uint32_t c =
                shadeColor(lighting.color, modelFaceShade(lighting, modelBoxNormal(box, transform, face.normal)));
            addQuad(alone, corners, face.uvs, {c, c, c, c});
        }
        // This has to stop the test on a mismatch, because the loop below indexes both vertex
        // lists by the length of one.
        ASSERT_EQ(batch.builder.vertices.size(), alone.vertices.size()) << n;
        EXPECT_EQ(batch.builder.indices, alone.indices) << n;
        for (size_t i = 0; i < alone.vertices.size(); ++i) {
            const Vertex &a = batch.builder.vertices[i], &b = alone.vertices[i];
            // The comparison is exact, with no tolerance, so renderModelBox must round just as the
            // one-by-one functions do. Even a reordered sum that changes the last bit can fail
            // here.
            EXPECT_TRUE(a.x == b.x && a.y == b.y && a.z == b.z && a.u == b.u && a.v == b.v && a.color == b.color)
                << "case " << n << " vertex " << i;
        }
    }
}

// The quads are a front and a back plus sixteen strips along each of the four sides: 2 + 4 * 16 =
// 66. The far texel edge is 15.99 rather than 16, which keeps sampling short of texel 32, where
// the next tile begins.
TEST(LitBoxes, ExtrudedSpriteIsSixtySixQuadsOneSixteenthThick) {
    MeshBuilder builder;
    addExtrudedSprite(builder, 17, {});
    const std::vector<RecordedQuad> quads = quadsOf(builder);
    ASSERT_EQ(quads.size(), size_t(kExtrudedSpriteQuads));
    float zMin = 1;
    for (const RecordedQuad& q : quads)
        for (const Float3& c : q.corners) zMin = std::min(zMin, c.z);
    EXPECT_FLOAT_EQ(zMin, -0.0625f);
    // Tile 17 starts at texel (16, 16); x = 0 shows the far column.
    EXPECT_FLOAT_EQ(quads[0].uvs[0].u, (16 + 15.99f) / 256);
    EXPECT_FLOAT_EQ(quads[0].uvs[1].u, 16.0f / 256);
}

TEST(LitBoxes, FullCubeSpansMinusHalfToHalfAndInsetsItsSides) {
    MeshBuilder cube, inset;
    addLitBlockBox(cube, 1, {0, 0, 0, 1, 1, 1}, blockInfo(block::kStone).faceTextures, 0, {});
    addLitBlockBox(inset, 1, {0, 0, 0, 1, 1, 1}, blockInfo(block::kCactus).faceTextures, 0.0625f, {});
    float lo = 1, hi = -1;
    for (const Vertex& v : cube.vertices) lo = std::min({lo, v.x, v.y, v.z}), hi = std::max({hi, v.x, v.y, v.z});
    // The inset pulls the side in along x by a sixteenth, from 0.5 to 0.4375. In these block boxes
    // +x is face 5, unlike the model boxes, where it is face 0.
    const float insetHi = quadsOf(inset)[5].corners[0].x; // the +x face; top and bottom keep their span
    EXPECT_FLOAT_EQ(lo, -0.5f);
    EXPECT_FLOAT_EQ(hi, 0.5f);
    EXPECT_FLOAT_EQ(insetHi, 0.5f - 0.0625f);
    EXPECT_EQ(quadsOf(cube).size(), 6u);
}

TEST(Vehicles, MinecartOffRailsSitsHigherAndRocksWhenHit) {
    test::BlockWorld blocks;
    blocks.around(0, 0);
    MinecartEntity cart;
    // The previous and current values are set alike, so blending between ticks at 0.25 cannot
    // alter the expected numbers.
    cart.base.pos = cart.base.prevPos = {0.5, 64, 0.5};
    cart.yaw = cart.prevYaw = 30;
    cart.pitch = cart.prevPitch = 5;
    const EntityTransform still = minecartTransform({}, blocks.world(), cart, 0.25f);
    EXPECT_FLOAT_EQ(still.y, 64.35f);
    EXPECT_FLOAT_EQ(still.yaw, 30 * 0.017453292f);
    EXPECT_FLOAT_EQ(still.roll, 5 * 0.017453292f);
    EXPECT_EQ(still.tiltX, 0);
    cart.timeSinceHit = 10;
    cart.damage = 10;
    // Both the time since the hit and the damage are 10 and both lose the part tick, so h = 9.75
    // appears twice in the product. The rock comes to about -3.04 degrees, and the transform holds
    // it in radians.
    const float h = 10 - 0.25f;
    EXPECT_FLOAT_EQ(vehicleRock(cart.timeSinceHit, cart.damage, 1, 0.25f), std::sin(h) * h * h / 10);
    EXPECT_FLOAT_EQ(minecartTransform({}, blocks.world(), cart, 0.25f).tiltX, std::sin(h) * h * h / 10 * 0.017453292f);
}

TEST(Vehicles, MinecartFollowsAStraightRail) {
    test::BlockWorld blocks;
    blocks.around(0, 0);
    for (int z = -3; z <= 3; ++z) blocks.set({0, 63, z}, block::kRail, 0); // north-south
    MinecartEntity cart;
    cart.base.pos = cart.base.prevPos = {0.5, 63, 0.2};
    cart.yaw = cart.prevYaw = 0;
    const EntityTransform t = minecartTransform({}, blocks.world(), cart, 0);
    // The cart's own yaw is 0, so the quarter turn can only come from the rail. The sign depends
    // on which way along the track is taken as forward, and either will do.
    EXPECT_NEAR(std::abs(t.yaw), 90 * 0.017453292f, 1e-5);
    EXPECT_NEAR(t.roll, 0, 1e-6);
}

TEST(Vehicles, ContentsOnlyInChestAndFurnaceCartsAndBoatsHaveFiveBoxes) {
    test::BlockWorld blocks;
    blocks.around(0, 0);
    struct Case {
        MinecartKind kind;
        size_t contentQuads;
    };
    for (const Case c : {Case{MinecartKind::Plain, 0}, Case{MinecartKind::Chest, 6}, Case{MinecartKind::Furnace, 6}}) {
        MinecartEntity cart;
        cart.base.pos = cart.base.prevPos = {0.5, 70, 0.5};
        cart.kind = c.kind;
        // Separate batches let the body and its contents be counted apart: 36 quads are six boxes
        // of six faces, and a chest or furnace adds one cube of 6.
        ModelBatch bodies = emptyBatch(), contents = emptyBatch();
        renderMinecart(bodies, contents, blocks.world(), cart, 0);
        EXPECT_EQ(quadsOf(bodies.builder).size(), 36u);
        EXPECT_EQ(quadsOf(contents.builder).size(), c.contentQuads);
    }
    BoatEntity boat;
    boat.base.pos = boat.base.prevPos = {0.5, 70, 0.5};
    ModelBatch boats = emptyBatch();
    renderBoat(boats, blocks.world(), boat, 0);
    // Five boxes of six faces each make 30.
    EXPECT_EQ(quadsOf(boats.builder).size(), 30u);
}

} // namespace
} // namespace quarrow
