// The shapes that are not full cubes, read back quad by quad: boxes by
// metadata, free quads of plants, torches, fire, rails and wire, and the
// sloped liquids.
#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "client/render/block_shapes.h"
#include "core/registry/block_ids.h"
#include "core/registry/block_table.h"
#include "mesher_fixture.h"

namespace quarrow::test {
namespace {

using namespace block;

// Brightness by light level, 0 to 15, for the Overworld. The tests index it to build the colour
// they expect, as kBrightness[12] for a face lit by level 12.
const std::array<float, 16> kBrightness = brightnessTable(Dimension::Overworld);
// Column (4, 4) lies well inside chunk (0, 0), so the direct neighbours at 3 and 5 are in the same
// chunk, the one the tests build a cache for.
constexpr BlockPos kAt{4, 64, 4};

// The tile holding the middle of the quad's texture corners.
int tileOf(const RecordedQuad& q) {
    // Corners lie on tile edges, where flooring could yield the next tile, so the mean is used.
    // With u from 10/16 to 11/16 and v from 7/16 to 8/16 the mean is 10.5/16 and 7.5/16: column 10
    // of row 7, tile 122.
    float u = 0, v = 0;
    for (const Float2& c : q.uvs) u += c.u / 4, v += c.v / 4;
    return static_cast<int>(std::floor(v * 16)) * 16 + static_cast<int>(std::floor(u * 16));
}

// The fields are in the order of the expected values in the case tables: three minima, then three
// maxima. The starting values are inside out, so the first corner replaces them all; with no quads
// they remain and fail the comparisons.
struct Bounds {
    float minX = 1e9f, minY = 1e9f, minZ = 1e9f, maxX = -1e9f, maxY = -1e9f, maxZ = -1e9f;
};
// Of the quads' corners, relative to the block at kAt.
Bounds boundsOf(const std::vector<RecordedQuad>& quads) {
    Bounds b;
    for (const RecordedQuad& q : quads) {
        for (const Float3& c : q.corners) {
            // The literals repeat kAt's coordinates and must change together with it.
            const float x = c.x - 4, y = c.y - 64, z = c.z - 4;
            b.minX = std::min(b.minX, x), b.minY = std::min(b.minY, y), b.minZ = std::min(b.minZ, z);
            b.maxX = std::max(b.maxX, x), b.maxY = std::max(b.maxY, y), b.maxZ = std::max(b.maxZ, z);
        }
    }
    return b;
}

// Each call builds a world of its own, so no block or light of an earlier case can affect the
// next.
std::vector<RecordedQuad> meshAlone(uint8_t id, uint8_t metadata, const MeshSettings& settings = {}) {
    BlockWorld w;
    w.around(0, 0);
    w.set(kAt, id, metadata);
    return w.mesh(kAt, settings);
}

// The mean of the four corners, summed a quarter at a time.
Float3 centreOf(const RecordedQuad& q) {
    Float3 c;
    for (const Float3& p : q.corners) c = {c.x + p.x / 4, c.y + p.y / 4, c.z + p.z / 4};
    return c;
}

// Compares the extent of all the quads together. A box hidden within that extent would go
// unnoticed, so shapes of several boxes have tests of their own below.
TEST(BlockShapes, BoxesByMetadata) {
    struct Case {
        const char* what;
        uint8_t id, metadata;
        Bounds expected;
    };
    // Metadata bit 8 changes the state and the low bits choose the side: button 9 is 8 + 1, on the
    // wall of button 1 but 0.0625 thick instead of 0.125. Six bites move the cake's -x side to (1
    // + 2 * 6) / 16 = 13/16. For metadata 15 that sum would pass the far side, so the expected box
    // stops there, at 15/16, with no thickness.
    const Case cases[] = {
        {"released button on the -x wall", kButton, 1, {0, 0.375f, 0.3125f, 0.125f, 0.625f, 0.6875f}},
        {"pressed button, half as thick", kButton, 9, {0, 0.375f, 0.3125f, 0.0625f, 0.625f, 0.6875f}},
        {"button of any other metadata", kButton, 7, {0.3125f, 0.375f, 0.875f, 0.6875f, 0.625f, 1}},
        {"plate pressed", kStonePlate, 1, {0.0625f, 0, 0.0625f, 0.9375f, 0.03125f, 0.9375f}},
        {"plate", kWoodPlate, 15, {0.0625f, 0, 0.0625f, 0.9375f, 0.0625f, 0.9375f}},
        {"closed trapdoor", kTrapdoor, 0, {0, 0, 0, 1, 0.1875f, 1}},
        {"open trapdoor 4", kTrapdoor, 4, {0, 0, 0.8125f, 1, 1, 1}},
        {"cake with 6 bites", kCake, 6, {13.0f / 16, 0, 1.0f / 16, 15.0f / 16, 0.5f, 15.0f / 16}},
        {"cake of a damaged file", kCake, 15, {15.0f / 16, 0, 1.0f / 16, 15.0f / 16, 0.5f, 15.0f / 16}},
        {"extended piston facing up", kPiston, 9, {0, 0, 0, 1, 0.75f, 1}},
        {"extended piston facing 7 as 5", kStickyPiston, 15, {0, 0, 0, 0.75f, 1, 1}},
        {"lone portal", kPortal, 0, {0.375f, 0, 0, 0.625f, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Bounds b = boundsOf(meshAlone(c.id, c.metadata));
        EXPECT_FLOAT_EQ(b.minX, c.expected.minX);
        EXPECT_FLOAT_EQ(b.minY, c.expected.minY);
        EXPECT_FLOAT_EQ(b.minZ, c.expected.minZ);
        EXPECT_FLOAT_EQ(b.maxX, c.expected.maxX);
        EXPECT_FLOAT_EQ(b.maxY, c.expected.maxY);
        EXPECT_FLOAT_EQ(b.maxZ, c.expected.maxZ);
    }
}

// A lone portal is thin along x, from 0.375 to 0.625. Neighbours on both sides in x turn the pane,
// so the same thickness now lies along z.
TEST(BlockShapes, PortalBetweenPortalsShowsOnlyItsLargeFaces) {
    BlockWorld w;
    w.around(0, 0);
    for (int x = 3; x <= 5; ++x) w.set({x, 64, 4}, kPortal);
    const auto quads = w.mesh(kAt);
    ASSERT_EQ(quads.size(), 2u);
    // Faces are numbered 0 for -y, 1 for +y, 2 for -z, 3 for +z, 4 for -x and 5 for +x. The order
    // of the two quads is part of what is checked.
    EXPECT_EQ(quads[0].face, 2);
    EXPECT_EQ(quads[1].face, 3);
    EXPECT_FLOAT_EQ(quads[0].corners[0].z, 4.375f);
    EXPECT_FLOAT_EQ(quads[1].corners[0].z, 4.625f);
}

TEST(BlockShapes, StairsWithMetadataTwoRiseAtPlusZAndKeepTheInnerTop) {
    BlockWorld w;
    w.around(0, 0);
    w.set(kAt, kWoodStairs, 2);
    w.set(above(kAt), kStone); // hides the tall half's top, not the inner one
    const auto quads = w.mesh(kAt);
    const auto tops = quadsOfFace(quads, 1);
    ASSERT_EQ(tops.size(), 1u);
    EXPECT_FLOAT_EQ(tops[0].corners[0].y, 64.5f);
    // The remaining top belongs to the low half, so it must end at the middle of the cell, where
    // the tall half begins.
    for (const Float3& c : tops[0].corners) EXPECT_LE(c.z, 4.5f);
    const Bounds b = boundsOf(quads);
    // The stone above removes a face but does not lower the shape: the tall half's sides still
    // reach the full height.
    EXPECT_FLOAT_EQ(b.maxY, 1.0f);
    for (const RecordedQuad& q : quads) {
        for (const Float3& c : q.corners) {
            // Corners at exactly half height belong to both halves, so just the ones above it are
            // required to lie in the +z half.
            if (c.y > 64.5f) {
                EXPECT_GE(c.z, 4.5f);
            }
        }
    }
}

TEST(BlockShapes, TilesOfBoxShapes) {
    struct Case {
        const char* what;
        uint8_t id, metadata;
        int face, tile; // tile -1: no such face
    };
    // Piston 9 is 8 + 1, extended and facing up, so face 1 is its front and face 0 its back.
    // Metadata 8 marks the bed's head and the door's upper half. The two ends of a bed have no
    // face where they meet, even though each is meshed here without its other half.
    const Case cases[] = {
        {"cake's cut side", kCake, 6, 4, 123},
        {"whole cake's side", kCake, 0, 4, 122},
        {"cake top", kCake, 6, 1, 121},
        {"extended piston's top", kPiston, 9, 1, 110},
        {"extended piston's bottom", kPiston, 9, 0, 109},
        {"sticky piston's front", kStickyPiston, 1, 1, 106},
        {"plain piston's front", kPiston, 3, 3, 107},
        {"piston's side", kPiston, 1, 2, 108},
        {"bed foot facing 0, face 2", kBed, 0, 2, 149},
        {"bed foot facing 0, face 4", kBed, 0, 4, 150},
        {"bed foot facing 0, face 5", kBed, 0, 5, 150},
        {"bed foot facing 0, toward the head", kBed, 0, 3, -1},
        {"bed head facing 0, toward the foot", kBed, 8, 2, -1},
        {"bed top", kBed, 0, 1, 134},
        {"bed bottom", kBed, 0, 0, 4},
        {"lower wooden door", kWoodDoor, 0, 4, 97},
        {"upper iron door", kIronDoor, 8, 4, 82},
        {"repeater top", kRepeaterOff, 0, 1, 131},
        {"powered repeater top", kRepeaterOn, 0, 1, 147},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto faces = quadsOfFace(meshAlone(c.id, c.metadata), c.face);
        if (c.tile < 0) {
            EXPECT_TRUE(faces.empty());
            continue;
        }
        // Stops the test before front() is called on an empty list.
        ASSERT_FALSE(faces.empty());
        EXPECT_EQ(tileOf(faces.front()), c.tile);
    }
}

// The open panel fills z from 0 to 0.1875, so its +z face lies inside the cell and not on the
// border to the next one. That decides which cell's light it takes.
TEST(BlockShapes, OpenDoorLiesOnItsTablesSideAndItsInnerFaceTakesItsOwnLight) {
    BlockWorld w;
    w.around(0, 0);
    // Darkness everywhere first, so that the levels 12 and 3 set below are what tells the two
    // cells apart.
    w.skyLightEverywhere(0);
    w.set(kAt, kWoodDoor, 4); // open: the panel along the cell's -z side
    w.light(kAt, 0, 12);
    w.light(kAt.offset(0, 0, 1), 0, 3);
    const auto quads = w.mesh(kAt);
    const Bounds b = boundsOf(quads);
    EXPECT_FLOAT_EQ(b.minZ, 0);
    EXPECT_FLOAT_EQ(b.maxZ, 0.1875f);
    const auto inner = quadsOfFace(quads, 3);
    ASSERT_EQ(inner.size(), 1u);
    // 0.8 is the shade of a face toward z. Had the face read the cell in front of it, the factor
    // would be kBrightness[3].
    EXPECT_EQ(inner[0].colors[0], litWhite(0.8f * kBrightness[12]));
}

TEST(BlockShapes, PistonRodOfHalfABlockShowsEightTexels) {
    BlockWorld w;
    w.around(0, 0);
    w.set(kAt, kPistonHead, 1); // facing up: the rod hangs below the plate
    // meshPistonHead is called directly because the rod's length is one of its arguments. The
    // world is still needed for the chunk cache it reads.
    MeshBuilder builder;
    const ChunkCache cache = buildChunkCache(w.world(), 0, 0);
    const MeshSettings settings;
    meshPistonHead({builder, cache, kPistonHead, 1, kAt, {4, 64, 4}, settings}, 0.5f);
    const auto quads = quadsOf(builder);
    // Six faces of the plate come first, then the rod's four long sides; the rod's ends are not
    // drawn.
    ASSERT_EQ(quads.size(), 6u + 4u);
    for (size_t i = 6; i < quads.size(); ++i) {
        const RecordedQuad& q = quads[i];
        float yMin = 1e9f, yMax = -1e9f, uMin = 1e9f, uMax = -1e9f, vMin = 1e9f, vMax = -1e9f;
        for (size_t k = 0; k < 4; ++k) {
            yMin = std::min(yMin, q.corners[k].y), yMax = std::max(yMax, q.corners[k].y);
            uMin = std::min(uMin, q.uvs[k].u), uMax = std::max(uMax, q.uvs[k].u);
            vMin = std::min(vMin, q.uvs[k].v), vMax = std::max(vMax, q.uvs[k].v);
        }
        // The plate takes the top quarter of the cell, from 64.75 to 65, and the rod of 0.5 hangs
        // from its underside down to 64.25.
        EXPECT_FLOAT_EQ(yMin, 64.25f);
        EXPECT_FLOAT_EQ(yMax, 64.75f);
        EXPECT_FLOAT_EQ(uMin, (108 % 16) / 16.0f);
        // The rod's length runs along u, and the atlas is 256 texels wide: half a block is 8 of
        // the 16 texels of a tile. Its thickness, along v, is 4 texels. A longer rod would have to
        // show more texels, not stretch these.
        EXPECT_FLOAT_EQ(uMax - uMin, 8.0f / 256.0f);
        EXPECT_FLOAT_EQ(vMax - vMin, 4.0f / 256.0f);
    }
}

TEST(BlockShapes, FenceBarsReachTheFencesBesideIt) {
    BlockWorld w;
    w.around(0, 0);
    w.set(kAt, kFence);
    w.set({3, 64, 4}, kFence);
    w.set({4, 64, 5}, kFence);
    const auto quads = w.mesh(kAt);
    const Bounds b = boundsOf(quads);
    // One neighbour on each axis, toward -x and +z, so a bar drawn to the wrong side would push
    // minZ or maxX out to the cell's edge.
    EXPECT_FLOAT_EQ(b.minX, 0);
    EXPECT_FLOAT_EQ(b.maxX, 0.625f); // the post: no bar toward x + 1
    EXPECT_FLOAT_EQ(b.minZ, 0.375f);
    EXPECT_FLOAT_EQ(b.maxZ, 1);
    // Post, then upper X, upper Z, lower X, lower Z.
    const Bounds lone = boundsOf(meshAlone(kFence, 0));
    // Without neighbours just the post is left, a quarter of a block wide, which is also where the
    // bars' free sides ended above.
    EXPECT_FLOAT_EQ(lone.minX, 0.375f);
    EXPECT_FLOAT_EQ(lone.maxX, 0.625f);
}

TEST(BlockShapes, RepeaterTorchesByDelay) {
    // The cap of the first torch: its centre is the torch's place, lowered into the body.
    struct Case {
        uint8_t metadata;
        float x, z;
    };
    // The low two bits are the facing, the next two the delay. Metadata 12 is delay 3, facing 0:
    // the torch stands 5/16 from the centre toward +z. Metadata 13 has the same delay with facing
    // 1, so the 5/16 goes toward -x. Delay 0 lies 1/16 on the other side of the centre, and 3 | 4
    // is delay 1, 1/16 toward +x.
    const Case cases[] = {{12, 0.5f, 0.8125f}, {13, 0.1875f, 0.5f}, {0, 0.5f, 0.4375f}, {3 | 4, 0.5625f, 0.5f}};
    for (const Case& c : cases) {
        // As a uint8_t the metadata would print as a character.
        SCOPED_TRACE(int(c.metadata));
        const auto quads = meshAlone(kRepeaterOff, c.metadata);
        // Four sides and the top of the body, then five quads for each of the two torches. Index 5
        // is therefore the first quad of the first torch, its cap.
        ASSERT_EQ(quads.size(), 4u + 1u + 2u * 5u);
        const Float3 cap = centreOf(quads[5]);
        EXPECT_FLOAT_EQ(cap.x, 4 + c.x);
        EXPECT_FLOAT_EQ(cap.z, 4 + c.z);
        EXPECT_FLOAT_EQ(cap.y, 64 - 0.1875f + 0.625f);
    }
}

TEST(BlockShapes, LeverHandleEnds) {
    struct Case {
        uint8_t metadata;
        float xLo, xHi, yLo, yHi; // the handle's upper end
        bool up;
    };
    // Metadata 9 is 1 with bit 8 set. Its handle is the first one mirrored in the plane y = 0.5,
    // so 0.90174222 becomes 0.5 - 0.40174222, while the range in x stays the same.
    const Case cases[] = {
        {1, 0.52342932f, 0.60377777f, 0.90174222f, 0.99749777f, true},
        {9, 0.52342932f, 0.60377777f, 0.5f - 0.49749777f, 0.5f - 0.40174222f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.metadata));
        const auto quads = meshAlone(kLever, c.metadata);
        ASSERT_EQ(quads.size(), 6u + 6u);
        // Starts at the far extreme of the direction searched, so the first corner replaces it.
        float yMost = c.up ? -1e9f : 1e9f;
        for (size_t i = 6; i < quads.size(); ++i) {
            for (const Float3& p : quads[i].corners) {
                const float x = p.x - 4, y = p.y - 64;
                yMost = c.up ? std::max(yMost, y) : std::min(yMost, y);
                // The tolerance is wider than that of the checks inside, so corners lying exactly
                // on the limit are still picked in spite of rounding.
                if (c.up ? y > c.yLo - 1e-4f : y < c.yHi + 1e-4f) { // the upper end
                    EXPECT_GE(x, c.xLo - 1e-5f);
                    EXPECT_LE(x, c.xHi + 1e-5f);
                }
            }
        }
        EXPECT_NEAR(yMost, c.up ? c.yHi : c.yLo, 1e-5f);
    }
}

TEST(BlockShapes, WallTorchFootAndCap) {
    const auto quads = meshAlone(kTorch, 1);
    // The cap comes first, then the four sides.
    ASSERT_EQ(quads.size(), 5u);
    const Float3 cap = centreOf(quads[0]);
    EXPECT_NEAR(cap.x, 4.25f, 1e-5f);
    // The foot is raised by 0.2 and the torch is 0.625 tall, which gives 0.825. The cap stands at
    // x 0.25 and the foot at x 0, so the torch leans away from the wall at -x.
    EXPECT_NEAR(cap.y, 64.825f, 1e-5f);
    EXPECT_NEAR(cap.z, 4.5f, 1e-5f);
    float footX = 0;
    int feet = 0;
    for (size_t i = 1; i < quads.size(); ++i) {
        for (const Float3& p : quads[i].corners) {
            if (std::abs(p.y - 64.2f) < 1e-5f) footX += p.x, ++feet;
        }
    }
    // Each of the four sides has two corners at the foot. The count must be right before dividing,
    // or the mean would not be the torch's axis.
    ASSERT_EQ(feet, 8);
    EXPECT_NEAR(footX / feet, 4.0f, 1e-5f);
    // Never darkened, even in the dark.
    BlockWorld w;
    w.around(0, 0);
    w.skyLightEverywhere(0);
    w.set(kAt, kTorch, 5);
    for (const RecordedQuad& q : w.mesh(kAt)) EXPECT_EQ(q.colors[0], (std::array<uint8_t, 4>{255, 255, 255, 255}));
}

TEST(BlockShapes, CropsSinkIntoTheFarmland) {
    const auto quads = meshAlone(kCrops, 7);
    ASSERT_EQ(quads.size(), 8u);
    for (const RecordedQuad& q : quads) EXPECT_EQ(tileOf(q), 95);
    const Bounds b = boundsOf(quads);
    // The plant is still one block tall; it is moved down by 1/16 as a whole, so its top ends at
    // 15/16.
    EXPECT_FLOAT_EQ(b.minY, -1.0f / 16);
    EXPECT_FLOAT_EQ(b.maxY, 15.0f / 16);
}

TEST(BlockShapes, FirePlanesByWhatBurns) {
    BlockWorld w;
    w.around(0, 0);
    w.set(kAt, kFire);
    w.set(kAt.offset(0, -1, 0), kNetherrack);
    EXPECT_EQ(w.mesh(kAt).size(), 8u);
    // The same world is used again, so the netherrack must go first or the fire would go on
    // standing on it.
    w.set(kAt.offset(0, -1, 0), kAir);
    w.set(kAt.offset(-1, 0, 0), kPlanks);
    const auto wall = w.mesh(kAt);
    ASSERT_EQ(wall.size(), 2u); // the leaning plane toward the planks, from both sides
    for (const RecordedQuad& q : wall) {
        // The plane leans from the wall at x = 4 and reaches no more than 0.2 into the cell.
        for (const Float3& p : q.corners) EXPECT_LE(p.x, 4.2f + 1e-5f);
    }
}

TEST(BlockShapes, RailsRaiseAndChooseTiles) {
    const auto sloped = meshAlone(kRail, 2);
    ASSERT_EQ(sloped.size(), 2u);
    // Metadata 2 rises toward +x by one whole block, and both ends lie 1/16 above their floor.
    // Comparing x with 5 exactly is fine because the corners lie on the cell's border.
    for (const Float3& p : sloped[0].corners) EXPECT_FLOAT_EQ(p.y, p.x == 5 ? 65.0625f : 64.0625f);
    struct Case {
        uint8_t id, metadata;
        int tile;
    };
    // Bit 8 of the powered rail picks the lit tile, 179 instead of 163. For the plain rail 6 is a
    // curve, and 15, which names no rail shape, gets the same tile 112.
    const Case cases[] = {{kPoweredRail, 8, 179}, {kPoweredRail, 0, 163}, {kDetectorRail, 3, 195},
                          {kRail, 6, 112},        {kRail, 15, 112},       {kRail, 1, 128}};
    for (const Case& c : cases) {
        const auto quads = meshAlone(c.id, c.metadata);
        ASSERT_EQ(quads.size(), 2u);
        EXPECT_EQ(tileOf(quads[0]), c.tile) << int(c.id) << " " << int(c.metadata);
    }
}

TEST(BlockShapes, WireTilesAndTrim) {
    struct Case {
        const char* what;
        std::vector<BlockPos> wires;
        int tile;
        Bounds expected;
    };
    // Tile 164 is the cross and 165 the straight line. One neighbour is enough for a line across
    // the whole cell. With a corner the cross is kept, but its arms toward +x and +z, where
    // nothing connects, are cut off at 11/16.
    const Case cases[] = {
        {"alone", {}, 164, {0, 1.0f / 64, 0, 1, 1.0f / 64, 1}},
        {"x - 1", {{3, 64, 4}}, 165, {0, 1.0f / 64, 0, 1, 1.0f / 64, 1}},
        {"x - 1 and x + 1", {{3, 64, 4}, {5, 64, 4}}, 165, {0, 1.0f / 64, 0, 1, 1.0f / 64, 1}},
        {"x - 1 and z - 1", {{3, 64, 4}, {4, 64, 3}}, 164, {0, 1.0f / 64, 0, 11.0f / 16, 1.0f / 64, 11.0f / 16}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BlockWorld w;
        w.around(0, 0);
        w.set(kAt, kRedstoneWire);
        for (BlockPos p : c.wires) w.set(p, kRedstoneWire);
        const auto quads = w.mesh(kAt);
        ASSERT_EQ(quads.size(), 1u);
        EXPECT_EQ(tileOf(quads[0]), c.tile);
        const Bounds b = boundsOf(quads);
        EXPECT_FLOAT_EQ(b.minX, c.expected.minX);
        EXPECT_FLOAT_EQ(b.maxX, c.expected.maxX);
        EXPECT_FLOAT_EQ(b.minZ, c.expected.minZ);
        EXPECT_FLOAT_EQ(b.maxZ, c.expected.maxZ);
        EXPECT_FLOAT_EQ(b.maxY, c.expected.maxY);
    }
}

TEST(BlockShapes, WireColoursAndClimbing) {
    EXPECT_EQ(wireColor(0), (std::array<float, 3>{0.3f, 0, 0}));
    const auto full = wireColor(15);
    EXPECT_FLOAT_EQ(full[0], 1.0f);
    EXPECT_FLOAT_EQ(full[1], 0.2f);
    EXPECT_EQ(full[2], 0.0f);
    const auto q = meshAlone(kRedstoneWire, 15);
    // The cast cuts off the fraction as the mesh colours do: the unpowered red below is 0.3 * 255
    // = 76.5 and is expected as 76, not 77.
    const auto c = static_cast<uint8_t>(1.0f * kBrightness[15] * 255.0f);
    EXPECT_EQ(q[0].colors[0][0], c);
    EXPECT_EQ(meshAlone(kRedstoneWire, 0)[0].colors[0], (std::array<uint8_t, 4>{76, 0, 0, 255}));
    // Up the stone at x + 1 to the wire on it.
    BlockWorld w;
    w.around(0, 0);
    w.set(kAt, kRedstoneWire);
    w.set({5, 64, 4}, kStone);
    w.set({5, 65, 4}, kRedstoneWire);
    const auto quads = w.mesh(kAt);
    ASSERT_EQ(quads.size(), 2u);
    EXPECT_EQ(quads[1].face, 4); // faces away from the stone
    // The climbing quad stands 1/64 off the stone, as the flat one lies 1/64 above the floor, so
    // neither shares a plane with the block behind it.
    EXPECT_FLOAT_EQ(quads[1].corners[0].x, 5 - 1.0f / 64);
    EXPECT_EQ(tileOf(quads[0]), 165); // connected along x by the wire above the stone
}

TEST(BlockShapes, RepeaterJoinsWireOnlyAlongItsFacing) {
    for (uint8_t facing = 0; facing < 4; ++facing) {
        BlockWorld w;
        w.around(0, 0);
        w.set(kAt, kRedstoneWire);
        w.set({3, 64, 4}, kRepeaterOff, facing); // x - 1: direction index 1
        const ChunkCache cache = buildChunkCache(w.world(), 0, 0);
        // Facing 1 lies on the same axis as 3 but points the other way, and it must not join
        // either. With the last argument false no facing joins.
        EXPECT_EQ(wireConnectsTo(cache, {3, 64, 4}, 1, true), facing == 3) << int(facing);
        EXPECT_FALSE(wireConnectsTo(cache, {3, 64, 4}, 1, false));
    }
}

TEST(BlockShapes, LiquidCornersAndFaces) {
    BlockWorld w;
    w.around(0, 0);
    w.set(kAt, kStillWater);
    const ChunkCache cache = buildChunkCache(w.world(), 0, 0);
    // Four cells meet at the corner. The water is 1/9 below full and counts 11 times, the three
    // empty cells are a whole block below and count once: (11/9 + 3) / 14 = 0.3016, which leaves
    // 0.6984.
    EXPECT_NEAR(fluidCornerHeight(cache, kAt, false), 1 - (11.0f / 9 + 3) / 14, 1e-6f);
    EXPECT_NEAR(fluidCornerHeight(cache, kAt, false), 0.698f, 5e-4f);
    const auto lone = w.mesh(kAt);
    ASSERT_EQ(lone.size(), 6u);
    EXPECT_EQ(tileOf(lone[0]), 205); // still
    for (const Float3& p : lone[0].corners) EXPECT_NEAR(p.y - 64, 0.698f, 5e-4f);

    w.set(above(kAt), kStillWater);
    const auto under = w.mesh(kAt);
    // Water above hides the top face and also lifts all corners to the full height, so the two
    // cells join without a gap.
    EXPECT_TRUE(quadsOfFace(under, 1).empty());
    for (const RecordedQuad& q : under) {
        for (const Float3& p : q.corners) EXPECT_TRUE(p.y == 64 || p.y == 65);
    }
    // Walled in by stone and ice: only the top.
    w.set(above(kAt), kAir);
    w.set(kAt.offset(0, -1, 0), kStone);
    for (auto [dx, dz] : {std::pair{1, 0}, {-1, 0}, {0, 1}}) w.set(kAt.offset(dx, 0, dz), kStone);
    // Ice is tested on one side because it hides the water's side just as stone does.
    w.set(kAt.offset(0, 0, -1), kIce);
    const auto walled = w.mesh(kAt);
    ASSERT_EQ(walled.size(), 1u);
    EXPECT_EQ(walled[0].face, 1);
    w.set(above(kAt), kStone); // an opaque block above does not hide the surface
    EXPECT_EQ(w.mesh(kAt).size(), 1u);
}

TEST(BlockShapes, FlowingWaterTurnsItsTexture) {
    BlockWorld w;
    w.around(0, 0);
    w.set(kAt, kFlowingWater, 3);
    w.set(kAt.offset(1, 0, 0), kFlowingWater, 4); // flows toward +x
    const auto top = w.mesh(kAt);                 // the sloped top comes first
    ASSERT_FALSE(top.empty());
    // Centred where the 2 x 2 flowing tiles from 206 meet, turned a quarter.
    float u = 0, v = 0;
    for (const Float2& c : top[0].uvs) u += c.u / 4, v += c.v / 4;
    // Tile 206 is column 14 of row 12, so the block of four tiles has its middle at column 15 and
    // row 13.
    EXPECT_NEAR(u, 15.0f / 16, 1e-6f);
    EXPECT_NEAR(v, 13.0f / 16, 1e-6f);
    // The mean is the same for every angle around that middle, so a single corner pair has to show
    // the turn.
    EXPECT_NE(top[0].uvs[0].u, top[0].uvs[1].u);
    // Falling beside stone: the pull is straight down, the texture still.
    BlockWorld f;
    f.around(0, 0);
    f.set(kAt, kFlowingWater, 8);
    f.set(kAt.offset(1, 0, 0), kStone);
    // at(0) throws if the mesh is empty, which fails the test without a separate check.
    EXPECT_EQ(tileOf(f.mesh(kAt).at(0)), 205);
}

TEST(BlockShapes, LavaShinesAtFullBrightness) {
    BlockWorld w;
    w.around(0, 0);
    w.skyLightEverywhere(0);
    w.set(kAt, kStillLava);
    const auto quads = w.mesh(kAt);
    ASSERT_FALSE(quads.empty());
    // The world is dark, so brightness 15 can come from the lava alone.
    EXPECT_EQ(quads[0].colors[0], litWhite(kBrightness[15]));
}

// Metadata and neighbours come from files and servers: every kind, every
// value, alone and walled in, stays inside its cell's surroundings and the atlas.
TEST(BlockShapes, EveryKindAndMetadataStaysInBounds) {
    const MeshSettings settings[] = {
        {}, {.ao = true, .fancyGraphics = true}, {.overrideTile = 249, .overrideTileOn = true}};
    for (bool walled : {false, true}) {
        BlockWorld w;
        w.around(0, 0);
        // The stone also fills kAt itself; the loop below replaces it with each block in turn.
        if (walled) {
            for (int dx = -1; dx <= 1; ++dx)
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dz = -1; dz <= 1; ++dz) w.set(kAt.offset(dx, dy, dz), kStone);
        }
        // Every known id is meshed, then kBlockKindCount itself and each 53rd id after it as
        // samples of unknown ones. The counter is an int because a uint8_t would wrap before 256
        // and the loop would not end.
        for (int id = 1; id < 256; id = id < kBlockKindCount ? id + 1 : id + 53) {
            for (uint8_t m = 0; m < 16; ++m) {
                w.set(kAt, static_cast<uint8_t>(id), m);
                for (const MeshSettings& s : settings) {
                    for (const RecordedQuad& q : w.mesh(kAt, s)) {
                        for (size_t i = 0; i < 4; ++i) {
                            const Float3 p = q.corners[i];
                            // One block of room on each side of the cell from (4, 64, 4) to (5,
                            // 65, 5). A NaN fails too, since each comparison with it is false.
                            ASSERT_TRUE(p.x >= 3 && p.x <= 6 && p.y >= 63 && p.y <= 66 && p.z >= 3 && p.z <= 6)
                                << id << " " << int(m);
                            ASSERT_TRUE(q.uvs[i].u >= 0 && q.uvs[i].u <= 1 && q.uvs[i].v >= 0 && q.uvs[i].v <= 1)
                                << id << " " << int(m);
                        }
                    }
                }
            }
        }
    }
}

} // namespace
} // namespace quarrow::test
