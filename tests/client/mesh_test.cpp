// Building meshes: the index pattern of quads and lines, and the vertex bytes.
#include <memory_resource>

#include <gtest/gtest.h>

#include "client/render/mesh.h"

namespace quarrow {
namespace {

constexpr std::array<Float3, 4> kCorners = {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}};
constexpr std::array<Float2, 4> kUvs = {{{0, 1}, {1, 1}, {1, 0}, {0, 0}}};

// Indices are offset by the vertices already there, so the second quad's 0 1 2 0 2 3 becomes 4 5 6
// 4 6 7. The line then adds vertices 8 and 9 to the same lists, ten in all.
TEST(MeshBuilder, QuadsAreTwoTrianglesOfTheirOwnVertices) {
    MeshBuilder b;
    addQuad(b, kCorners, kUvs, {1, 2, 3, 4});
    addQuad(b, kCorners, kUvs, {5, 6, 7, 8});
    addLineSegment(b, {0, 0, 0}, {1, 1, 1}, 9);
    EXPECT_EQ(b.indices, (std::pmr::vector<uint32_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7, 8, 9}));
    ASSERT_EQ(b.vertices.size(), 10u);
    EXPECT_EQ(b.vertices[2].x, 1.0f);
    EXPECT_EQ(b.vertices[2].v, 0.0f);
    EXPECT_EQ(b.vertices[7].color, colorBytes(8));
    EXPECT_EQ(b.vertices[9].u, 0.0f);
}

TEST(MeshBuilder, ColourWordsAreRedGreenBlueAlphaBytes) {
    // Red is the word's lowest byte and alpha its highest, so 0x80336699 comes out as 99 66 33 80.
    EXPECT_EQ(colorBytes(0x80336699), (std::array<uint8_t, 4>{0x99, 0x66, 0x33, 0x80}));
    EXPECT_EQ(colorBytes(0x66000000), (std::array<uint8_t, 4>{0, 0, 0, 0x66}));
}

TEST(MeshBuilder, TakesItsMemoryFromTheGivenArena) {
    std::array<std::byte, 4096> block;
    // The null upstream throws std::bad_alloc once the block is used up, so the builder cannot
    // quietly fall back to the heap.
    std::pmr::monotonic_buffer_resource arena(block.data(), block.size(), std::pmr::null_memory_resource());
    MeshBuilder b(&arena);
    addQuad(b, kCorners, kUvs, {0, 0, 0, 0});
    EXPECT_GE(reinterpret_cast<std::byte*>(b.vertices.data()), block.data());
    EXPECT_LT(reinterpret_cast<std::byte*>(b.vertices.data()), block.data() + block.size());
}

TEST(ModelBatch, PositionsAreRelativeToTheCamera) {
    // All the fractions here are exact in double and in float, so the differences need no
    // tolerance.
    ModelBatch batch{MeshBuilder(), {1e6, 64, -1e6}};
    const Float3 p = batch.relative({1e6 + 0.25, 65.5, -1e6 - 0.75});
    EXPECT_EQ(p.x, 0.25f);
    EXPECT_EQ(p.y, 1.5f);
    EXPECT_EQ(p.z, -0.75f);
}

} // namespace
} // namespace quarrow
