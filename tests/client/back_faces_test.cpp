// Leaving out back faces before the driver: never a triangle the driver
// would draw, and the rest kept in order with only the vertices they use;
// and the sides a box hides from an eye outside it, however it is placed.
#include <array>
#include <cmath>

#include <gtest/gtest.h>

#include "client/render/back_faces.h"
#include "client/render/camera.h"
#include "core/random.h"

namespace quarrow {
namespace {

// The six faces of the unit box, each counter-clockwise seen from outside.
MeshBuilder unitBox() {
    MeshBuilder b;
    const std::array<std::array<Float3, 4>, 6> faces{{
        {{{1, 0, 0}, {1, 1, 0}, {1, 1, 1}, {1, 0, 1}}}, // +x
        {{{0, 0, 0}, {0, 0, 1}, {0, 1, 1}, {0, 1, 0}}}, // -x
        {{{0, 1, 0}, {0, 1, 1}, {1, 1, 1}, {1, 1, 0}}}, // +y
        {{{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}}}, // -y
        {{{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}}}, // +z
        {{{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}}}, // -z
    }};
    uint32_t colour = 0;
    for (const auto& f : faces) addQuad(b, f, {}, {colour, colour, colour, colour}), ++colour;
    return b;
}

// Twice the signed area in window units of what the view and projection
// make of the triangle: positive when the driver sees it counter-clockwise.
double windowArea(const Mat4& scene, Float3 a, Float3 b, Float3 c) {
    std::array<Float2, 3> p;
    const std::array<Float3, 3> corners{a, b, c};
    for (size_t i = 0; i < 3; ++i) {
        const Vec4f clip = scene * Vec4f{corners[i].x, corners[i].y, corners[i].z, 1};
        p[i] = {clip.x / clip.w * 427, clip.y / clip.w * 240};
    }
    return double(p[1].u - p[0].u) * (p[2].v - p[0].v) - double(p[2].u - p[0].u) * (p[1].v - p[0].v);
}

bool inFront(const Mat4& view, Float3 v) { return (view * Vec4f{v.x, v.y, v.z, 1}).z < -0.1f; }

TEST(BackFaces, SeenFromPlusXOnlyThePlusXFaceIsKept) {
    const MeshBuilder box = unitBox();
    MeshBuilder kept;
    keepFacingTriangles(box, {{3, 0.5f, 0.5f}, false}, kept);
    ASSERT_EQ(kept.indices, (std::pmr::vector<uint32_t>{0, 1, 2, 0, 2, 3}));
    ASSERT_EQ(kept.vertices.size(), 4u);
    EXPECT_EQ(kept.vertices[1].x, 1.0f);
    EXPECT_EQ(kept.vertices[1].y, 1.0f);
    EXPECT_EQ(kept.vertices[1].z, 0.0f);

    // From a corner three faces show; the last face's vertices come first
    // after those of the faces before it.
    keepFacingTriangles(box, {{3, 3, 3}, false}, kept);
    ASSERT_EQ(kept.indices.size(), 18u);
    EXPECT_EQ(kept.vertices.size(), 12u);
    EXPECT_EQ(kept.vertices[8].color, colorBytes(4)); // +z

    // A mirrored view turns the winding round: the far faces are the front.
    keepFacingTriangles(box, {{3, 3, 3}, true}, kept);
    EXPECT_EQ(kept.indices.size(), 18u);
    EXPECT_EQ(kept.vertices[0].color, colorBytes(1)); // -x
}

TEST(BackFaces, FacesNearlyEdgeOnAndFlatTrianglesStay) {
    MeshBuilder kept;
    // The eye a hair below the top face's plane, far to the side.
    keepFacingTriangles(unitBox(), {{20, 0.999f, 0.5f}, false}, kept);
    EXPECT_EQ(kept.vertices.size(), 8u); // +x and +y
    MeshBuilder flat;
    addQuad(flat, {{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}}}, {}, {0, 0, 0, 0});
    keepFacingTriangles(flat, {{0, 5, 0}, false}, kept);
    EXPECT_EQ(kept.indices.size(), 6u);
}

TEST(BackFaces, TheEyeOfAViewIsThePointItTakesToTheOrigin) {
    const Mat4 view = rotationZ(7) * translation(0.1f, -0.2f, 0.05f) * lookMatrix(30, 120) * translation(-2, -70, 5);
    const FacingEye eye = facingEyeOf(view);
    const Vec4f at = view * Vec4f{eye.eye.x, eye.eye.y, eye.eye.z, 1};
    EXPECT_NEAR(at.x, 0, 1e-4);
    EXPECT_NEAR(at.y, 0, 1e-4);
    EXPECT_NEAR(at.z, 0, 1e-4);
    EXPECT_FALSE(eye.mirrored);
    EXPECT_TRUE(facingEyeOf(scaling(-1, 1, 1) * view).mirrored);
}

// Random triangles before random views (tilted, shifted, third-person,
// mirrored): whatever is dropped, the projection shows clockwise.
TEST(BackFaces, NothingDroppedIsDrawnByTheProjection) {
    GameRandom random(11);
    const Mat4 projection = perspectiveMatrix(kFieldOfView, kDefaultAspect);
    const auto coordinate = [&](double span) { return static_cast<float>((random.nextDouble() * 2 - 1) * span); };
    int dropped = 0, kept = 0, drawn = 0;
    for (int v = 0; v < 200; ++v) {
        Mat4 view = rotationZ(coordinate(20)) * translation(coordinate(0.1), coordinate(0.1), coordinate(4) - 4) *
                    lookMatrix(coordinate(90), coordinate(180));
        if (v % 5 == 0) view = scaling(-1, 1, 1) * view;
        const FacingEye eye = facingEyeOf(view);
        const Mat4 scene = projection * view;
        for (int t = 0; t < 200; ++t) {
            const Float3 a{coordinate(20), coordinate(20), coordinate(20)};
            const auto near = [&](Float3 p) {
                return Float3{p.x + coordinate(1), p.y + coordinate(1), p.z + coordinate(1)};
            };
            const Float3 b = near(a), c = near(a);
            if (!inFront(view, a) || !inFront(view, b) || !inFront(view, c)) continue;
            if (facesAway(a, b, c, eye)) {
                ++dropped;
                if (!(windowArea(scene, a, b, c) < 0)) ++drawn;
            } else {
                ++kept;
            }
        }
    }
    EXPECT_EQ(drawn, 0) << "of " << dropped << " dropped";
    EXPECT_GT(dropped, 1000);
    EXPECT_GT(kept, 1000);
}

// The unit box's corners, corner i at the far end of x, y, z by bits 0, 1, 2.
std::array<Float3, 8> unitCorners() {
    std::array<Float3, 8> c;
    for (size_t i = 0; i < 8; ++i) c[i] = {float(i & 1), float((i >> 1) & 1), float((i >> 2) & 1)};
    return c;
}

TEST(BoxSides, TheSidesHiddenFromAnEye) {
    using Sides = std::array<bool, 6>; // -x, +x, -y, +y, -z, +z
    const float nan = std::nanf("");
    struct Case {
        const char* name;
        Float3 eye;
        Sides hidden;
    };
    const Case cases[] = {
        {"beyond +x", {3, 0.5f, 0.5f}, {true, false, true, true, true, true}},
        {"beyond a corner", {3, 3, -2}, {true, false, true, false, false, true}},
        {"in the plane of +y", {3, 1, 0.5f}, {true, false, true, false, true, true}},
        {"inside", {0.5f, 0.5f, 0.5f}, {}},
        {"at the surface", {1, 0.5f, 0.5f}, {}},
        {"not a number", {nan, 0, 0}, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(sidesHiddenByBox(unitCorners(), c.eye), c.hidden) << c.name;

    std::array<Float3, 8> flat = unitCorners();
    for (Float3& p : flat) p.z = 0;
    EXPECT_EQ(sidesHiddenByBox(flat, {3, 0.5f, 2}), Sides{});
    // Mirrored along x: corner 1 lies at -1, so the side toward +x is -x.
    std::array<Float3, 8> mirrored = unitCorners();
    for (Float3& p : mirrored) p.x = -p.x;
    EXPECT_EQ(sidesHiddenByBox(mirrored, {3, 0.5f, 0.5f}), (Sides{false, true, true, true, true, true}));
}

// Boxes turned, sheared, scaled and mirrored at random: a side is hidden
// only when the eye lies inside its plane, which the eye's coordinates in
// the box's own axes tell.
TEST(BoxSides, NoSideTowardTheEyeIsHiddenWhereverTheBoxStands) {
    GameRandom random(7);
    const auto coordinate = [&](double span) { return (random.nextDouble() * 2 - 1) * span; };
    int hidden = 0, sides = 0;
    for (int n = 0; n < 20000; ++n) {
        std::array<std::array<double, 3>, 3> m; // columns: the placed x, y and z edges
        for (auto& column : m)
            for (double& v : column) v = coordinate(2);
        const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                           m[1][0] * (m[0][1] * m[2][2] - m[0][2] * m[2][1]) +
                           m[2][0] * (m[0][1] * m[1][2] - m[0][2] * m[1][1]);
        if (std::fabs(det) < 0.05) continue;
        const std::array<double, 3> origin{coordinate(20), coordinate(20), coordinate(20)};
        std::array<Float3, 8> corners;
        for (size_t i = 0; i < 8; ++i) {
            std::array<double, 3> p = origin;
            for (size_t a = 0; a < 3; ++a)
                if ((i >> a) & 1)
                    for (size_t k = 0; k < 3; ++k) p[k] += m[a][k];
            corners[i] = {float(p[0]), float(p[1]), float(p[2])};
        }
        // The eye in the box's axes, by Cramer's rule.
        const std::array<double, 3> eye{origin[0] + coordinate(8), origin[1] + coordinate(8),
                                        origin[2] + coordinate(8)};
        const std::array<double, 3> d{eye[0] - origin[0], eye[1] - origin[1], eye[2] - origin[2]};
        std::array<double, 3> local;
        for (size_t a = 0; a < 3; ++a) {
            auto r = m;
            r[a] = d;
            local[a] =
                (r[0][0] * (r[1][1] * r[2][2] - r[1][2] * r[2][1]) - r[1][0] * (r[0][1] * r[2][2] - r[0][2] * r[2][1]) +
                 r[2][0] * (r[0][1] * r[1][2] - r[0][2] * r[1][1])) /
                det;
        }
        const std::array<bool, 6> h = sidesHiddenByBox(corners, {float(eye[0]), float(eye[1]), float(eye[2])});
        const bool inside =
            local[0] > 0 && local[0] < 1 && local[1] > 0 && local[1] < 1 && local[2] > 0 && local[2] < 1;
        for (size_t a = 0; a < 3; ++a) {
            EXPECT_TRUE(!h[2 * a] || local[a] > 0) << n;
            EXPECT_TRUE(!h[2 * a + 1] || local[a] < 1) << n;
            EXPECT_TRUE(!inside || !(h[2 * a] || h[2 * a + 1])) << n;
            hidden += h[2 * a] + h[2 * a + 1];
            sides += 2;
        }
    }
    EXPECT_GT(hidden * 10, sides * 4); // most boxes hide three sides of six
}

} // namespace
} // namespace quarrow
