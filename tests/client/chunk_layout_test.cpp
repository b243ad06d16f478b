// How a column's mesh is laid out for culling, which sections a line of
// sight can reach, and the meshes the worker threads make.
#include <cstring>
#include <functional>
#include <memory>
#include <unordered_set>
#include <vector>

#include <gtest/gtest.h>

#include "client/render/chunk_layout.h"
#include "client/render/chunk_visibility.h"
#include "client/render/column_mesh_pool.h"
#include "core/blocks/block_update.h"
#include "core/registry/block_ids.h"
#include "core/world/light.h"
#include "generated_square.h"
#include "mesher_fixture.h"
#include "net/chunk_payload.h"

namespace quarrow::test {
namespace {

// Tells whether two column builds are identical: vertices bit for bit, then indices, section
// lists, links and each range. There is no tolerance, so even 0.0 and -0.0 count as different.
bool sameBuild(const ColumnBuild& a, const ColumnBuild& b) {
    const auto sameVertices = [](const MeshBuilder& x, const MeshBuilder& y) {
        return x.vertices.size() == y.vertices.size() &&
               (x.vertices.empty() ||
                std::memcmp(x.vertices.data(), y.vertices.data(), x.vertices.size() * sizeof(Vertex)) == 0);
    };
    bool ranges = true;
    for (int s = 0; s < kSections; ++s) {
        for (int g = 0; g < kFaceGroups; ++g) {
            const MeshRange& r = a.layout.ranges[s][g];
            const MeshRange& q = b.layout.ranges[s][g];
            ranges = ranges && r.firstIndex == q.firstIndex && r.indexCount == q.indexCount &&
                     r.planeMin == q.planeMin && r.planeMax == q.planeMax;
        }
    }
    return sameVertices(a.opaque, b.opaque) && sameVertices(a.translucent, b.translucent) &&
           a.opaque.indices == b.opaque.indices && a.translucent.indices == b.translucent.indices &&
           a.opaqueSections == b.opaqueSections && a.translucentSections == b.translucentSections &&
           a.layout.links == b.layout.links && ranges;
}

// A cube standing alone shows six faces of four vertices, 24 in all. Groups 0 and 1 are its bottom
// and top, 2 and 3 its low and high z, 4 and 5 its low and high x, and the plane is the coordinate
// that face lies on.
TEST(ChunkLayout, FacesOfACubeFallIntoTheirGroupsWithTheirPlanes) {
    BlockWorld w;
    w.around(0, 0);
    w.set({4, 70, 9}, block::kStone);
    MeshBuilder builder;
    meshBlock(builder, buildChunkCache(w.world(), 0, 0), block::kStone, 0, {4, 70, 9}, {4, 70, 9}, {}, 0.5, 0.5, {});
    ASSERT_EQ(builder.vertices.size(), 24u);
    const float planes[6] = {70, 71, 9, 10, 4, 5};
    for (int face = 0; face < 6; ++face) {
        // The start value -1 matches none of the expected planes, so a call that left the plane
        // unset would fail below.
        float plane = -1;
        EXPECT_EQ(faceGroupOf(std::span<const Vertex, 4>(&builder.vertices[face * 4], 4), plane), face);
        EXPECT_EQ(plane, planes[face]) << face;
    }
    MeshBuilder slanted;
    // This quad rises from y 0 to y 1 as x goes from 0 to 1, so it lies in no plane of constant x,
    // y or z and belongs to the off-axis group.
    addQuad(slanted, {{{0, 0, 0}, {1, 1, 0}, {1, 1, 1}, {0, 0, 1}}}, {}, {0, 0, 0, 0});
    float plane = 0;
    EXPECT_EQ(faceGroupOf(std::span<const Vertex, 4>(slanted.vertices.data(), 4), plane), kOffAxisGroup);
}

// meshChunkColumn emits the quads in its own order and layOutColumn then sorts them by section and
// face group. The copy taken between the two shows that sorting loses and adds no vertices.
TEST(ChunkLayout, QuadsGoBySectionThenGroupEachInTheMeshersOrder) {
    BlockWorld w;
    w.around(0, 0);
    for (int y : {3, 40, 20, 41}) w.set({2, y, 2}, block::kDirt);
    ColumnBuild build;
    meshChunkColumn(build, buildChunkCache(w.world(), 0, 0), w.chunk(0, 0), {}, {}, nullptr);
    const MeshBuilder before = build.opaque;
    layOutColumn(build, w.chunk(0, 0));
    ASSERT_EQ(build.opaque.vertices.size(), before.vertices.size());
    // Sections 0 and 1 hold one cube each; section 2 the two at 40 and 41,
    // touching, so that its top and bottom faces are one each.
    EXPECT_EQ(build.layout.ranges[0][1].indexCount, 6u);
    EXPECT_EQ(build.layout.ranges[2][1].indexCount, 6u);
    // Six indices make one quad. The two stacked cubes keep both their west faces, hence 12, while
    // the top group holds just the face at y 42.
    EXPECT_EQ(build.layout.ranges[2][4].indexCount, 12u);
    EXPECT_EQ(build.layout.ranges[2][1].planeMin, 42.0f);
    EXPECT_EQ(build.layout.ranges[2][4].planeMin, 2.0f);
    EXPECT_EQ(build.layout.ranges[3][0].indexCount, 0u);
    // The ranges have to follow one another without gap or overlap in section and then group
    // order; next is where the coming range must start, and at the end it must equal the size of
    // the index buffer.
    uint32_t next = 0;
    for (int s = 0; s < kSections; ++s) {
        for (int g = 0; g < kFaceGroups; ++g) {
            const MeshRange& r = build.layout.ranges[s][g];
            EXPECT_EQ(r.firstIndex, next);
            next += r.indexCount;
            for (uint32_t i = r.firstIndex; i < r.firstIndex + r.indexCount; i += 6) {
                float plane = 0;
                // Six indices and four vertices to a quad: index 12 begins quad 2, whose first
                // vertex is 8.
                const std::span<const Vertex, 4> quad(&build.opaque.vertices[i / 6 * 4], 4);
                EXPECT_EQ(faceGroupOf(quad, plane), g);
                // Taking the section from a vertex works here because no cube's top lies on a
                // multiple of 16; a top face at y 16 would be counted in section 1 though its cube
                // is in section 0.
                EXPECT_EQ(static_cast<int>(quad[0].y) / 16, s);
            }
        }
    }
    EXPECT_EQ(next, build.opaque.indices.size());
    // Within a group the cubes keep the mesher's order: y 40 before y 41.
    const MeshRange& west = build.layout.ranges[2][4];
    EXPECT_EQ(build.opaque.vertices[west.firstIndex / 6 * 4].y, 40.0f);
    EXPECT_EQ(build.opaque.vertices[west.firstIndex / 6 * 4 + 4].y, 41.0f);
    EXPECT_EQ(build.opaque.indices[6], 4u); // quads in order of their vertices
}

// A link joins two sides of a section when one connected pocket of open cells touches both. Sides
// are numbered like the face groups: 0 and 1 are bottom and top, 2 to 5 the four walls.
TEST(ChunkLayout, SectionLinksFollowTheOpenCells) {
    World world;
    Chunk& chunk = getOrCreateChunk(world, 0, 0);
    // Fills whole layers of the chunk, y0 and y1 both included.
    const auto fill = [&](int y0, int y1, uint8_t id) {
        for (int x = 0; x < 16; ++x) {
            for (int z = 0; z < 16; ++z) {
                for (int y = y0; y <= y1; ++y) chunk.setBlockId(blockIndex(x, y, z), id);
            }
        }
    };
    fill(0, 15, block::kStone); // section 0: solid
    fill(16, 31, block::kStone);
    // Glass counts as open, so the shaft joins bottom and top. It stays clear of the walls, so no
    // wall is joined to anything.
    for (int y = 16; y < 32; ++y) chunk.setBlockId(blockIndex(5, y, 5), block::kGlass); // section 1: a shaft
    fill(40, 40, block::kStone);                                                        // section 2: a floor
    const auto links = sectionLinks(chunk);
    EXPECT_EQ(links[0], 0u);
    EXPECT_TRUE(sidesJoined(links[1], 0, 1));
    EXPECT_FALSE(sidesJoined(links[1], 0, 4));
    EXPECT_FALSE(sidesJoined(links[1], 2, 3));
    // The floor at y 40 cuts the section into two pockets, and both reach the walls. Bottom joins
    // wall 4 and top joins wall 5, yet bottom and top stay apart: links do not chain through a
    // shared wall.
    EXPECT_FALSE(sidesJoined(links[2], 0, 1));
    EXPECT_TRUE(sidesJoined(links[2], 0, 4));
    EXPECT_TRUE(sidesJoined(links[2], 1, 5));
    EXPECT_TRUE(sidesJoined(links[2], 4, 5));
    EXPECT_EQ(links[3], kAllSidesJoined);
}

TEST(ChunkLayout, GroupsTurnTowardAnEyeOnTheirFrontSide) {
    struct Case {
        int group;
        Float3 eye;
        bool faces;
    };
    // One quad whose group spans planes 4 to 9. A group facing down a coordinate is wanted while
    // the eye is below the highest plane, one facing up while it is above the lowest, so an eye at
    // 8 needs both groups 2 and 3. An eye exactly on the last plane sees the quad edge-on and does
    // not count; the off-axis group 6 is drawn from anywhere.
    const MeshRange r{0, 6, 4, 9};
    const Case cases[] = {
        {0, {0, 3, 0}, true},  {0, {0, 9, 0}, false}, {1, {0, 9.5f, 0}, true}, {1, {0, 4, 0}, false},
        {2, {0, 0, 8}, true},  {3, {0, 0, 8}, true},  {3, {0, 0, 3}, false},   {4, {10, 0, 0}, false},
        {5, {10, 0, 0}, true}, {5, {4, 0, 0}, false}, {6, {0, 0, 0}, true},
    };
    for (const Case& c : cases) EXPECT_EQ(groupFacesEye(c.group, r, c.eye), c.faces) << c.group;
}

// A frustum that takes every box.
constexpr FrustumPlanes kEverywhere{};

// A row of meshed columns at x 0 to count - 1, z 0, open in all directions until a test closes
// some links. Visibility is worked out from these links alone, without any real mesh.
struct RowOfColumns {
    ChunkRenderState state;
    World world; // nothing loaded: the eye is in the open
    explicit RowOfColumns(int count) {
        for (int x = 0; x < count; ++x) state.chunkMeshes[chunkKey(x, 0)].layout.links.fill(kAllSidesJoined);
    }
    // Computes visibility afresh for an eye and returns one flag per column for the given section,
    // in order of x. The keys must stay consecutive from 0, because the map's size is used as the
    // row's length.
    std::vector<bool> seen(Vec3 eye, int section, bool cubesHide = true) {
        // Declared before the sections, which allocate from it, so that it is destroyed after
        // them.
        std::pmr::monotonic_buffer_resource memory;
        VisibleSections sections(&memory);
        sections.compute(state, world, kEverywhere, eye, cubesHide);
        std::vector<bool> out;
        for (size_t x = 0; x < state.chunkMeshes.size(); ++x)
            out.push_back(sections.visible(chunkKey(int(x), 0), section));
        return out;
    }
};

TEST(SectionVisibility, ASolidColumnHidesWhatLiesBehindIt) {
    RowOfColumns row(5);
    row.state.chunkMeshes[chunkKey(2, 0)].layout.links.fill(0);
    // The eye at x 8, y 72 is in column 0, section 4. Sight reaches the closed column 2, which is
    // therefore itself visible, but does not pass it. Section 7 gives the same result because the
    // column is closed at all heights.
    EXPECT_EQ(row.seen({8, 72, 8}, 4), (std::vector<bool>{true, true, true, false, false}));
    EXPECT_EQ(row.seen({8, 72, 8}, 7), (std::vector<bool>{true, true, true, false, false}));
    // An opening through it at the eye's height shows the rest.
    row.state.chunkMeshes[chunkKey(2, 0)].layout.links[4] = kAllSidesJoined;
    EXPECT_EQ(row.seen({8, 72, 8}, 4), (std::vector<bool>{true, true, true, true, true}));
    // A line of sight never turns back: from the far side of the row the
    // solid column hides the near one, whatever the opening above.
    row.state.chunkMeshes[chunkKey(2, 0)].layout.links[4] = 0;
    // x 72 is in column 4, so the row is now seen from its other end.
    EXPECT_EQ(row.seen({72, 72, 8}, 4), (std::vector<bool>{false, false, true, true, true}));
    // Opaque cubes a texture pack made see-through hide nothing.
    EXPECT_EQ(row.seen({72, 72, 8}, 4, false), (std::vector<bool>{true, true, true, true, true}));
}

TEST(SectionVisibility, AnEyeInsideRockSeesThroughIt) {
    RowOfColumns row(4);
    for (auto& [key, entry] : row.state.chunkMeshes) entry.layout.links.fill(0);
    Chunk& chunk = getOrCreateChunk(row.world, 0, 0);
    // The eye's own section lets sight out although its links are closed, since the eye is in an
    // open cell. The neighbour is reached and stops it there, so two columns show.
    EXPECT_EQ(row.seen({8.5, 72.5, 8.5}, 4), (std::vector<bool>{true, true, false, false}));
    chunk.setBlockId(blockIndex(8, 72, 8), block::kStone);
    // With stone in the eye's own cell the links no longer hide anything. Only the world's block
    // changed, not the meshed links, so the eye's surroundings are read from the world.
    EXPECT_EQ(row.seen({8.5, 72.5, 8.5}, 4), (std::vector<bool>{true, true, true, true}));
    // So near a face that the near plane may cut it.
    chunk.setBlockId(blockIndex(8, 72, 8), block::kAir);
    chunk.setBlockId(blockIndex(9, 72, 8), block::kStone);
    // At x 8.95 the eye is 0.05 from the stone in cell 9 and is treated as inside it; from the
    // middle of cell 8 the usual hiding returns.
    EXPECT_EQ(row.seen({8.95, 72.5, 8.5}, 4), (std::vector<bool>{true, true, true, true}));
    EXPECT_EQ(row.seen({8.5, 72.5, 8.5}, 4), (std::vector<bool>{true, true, false, false}));
}

TEST(SectionVisibility, FromAboveTheWorldSightEntersThroughTheTop) {
    RowOfColumns row(3);
    for (auto& [key, entry] : row.state.chunkMeshes) entry.layout.links[7] = 0; // a closed top layer
    // Section 7 covers y 112 to 127, so an eye at y 200 is above it. Sight enters through the tops
    // of all three columns and ends in the closed layer, leaving section 6 hidden.
    EXPECT_EQ(row.seen({8, 200, 8}, 7), (std::vector<bool>{true, true, true}));
    EXPECT_EQ(row.seen({8, 200, 8}, 6), (std::vector<bool>{false, false, false}));
    // An eye outside the meshed columns sees every section the frustum holds.
    EXPECT_EQ(row.seen({-100, 60, 8}, 6), (std::vector<bool>{true, true, true}));
}

// The workers mesh what the main thread meshes, byte for byte.
TEST(ColumnMeshPool, WorkersMeshWhatTheMainThreadMeshes) {
    World world;
    ASSERT_TRUE(provideGeneratedSquare(world, Dimension::Overworld, 3, 0, 0, 1));
    ColorMaps maps;
    // Grass and foliage keep their constant 7 in different channels, so a mesh coloured from the
    // wrong map would not match.
    for (size_t i = 0; i < kColorMapEntries; ++i) {
        maps.grass.insert(maps.grass.end(), {uint8_t(i), uint8_t(i >> 8), 7});
        maps.foliage.insert(maps.foliage.end(), {7, uint8_t(i), uint8_t(i >> 8)});
    }
    // Declared after the world and the maps, which its jobs point into, so that it is destroyed
    // before them.
    ColumnMeshPool pool(3);
    for (const MeshSettings settings : {MeshSettings{.ao = true, .fancyGraphics = true}, MeshSettings{}}) {
        for (int32_t cx = -1; cx <= 1; ++cx) {
            for (int32_t cz = -1; cz <= 1; ++cz) {
                const Chunk& chunk = *getChunk(world, cx, cz);
                ColumnJob job{buildChunkCache(world, cx, cz), &chunk, &maps, settings};
                // The job has to work from the chunks the cache already holds, without going back
                // to the world.
                job.cache.world = nullptr;
                pool.request(chunkKey(cx, cz), job);
            }
        }
        // Results are taken after all nine requests are in, and must come back right although
        // nothing here waits for the workers first.
        for (int32_t cx = -1; cx <= 1; ++cx) {
            for (int32_t cz = -1; cz <= 1; ++cz) {
                const Chunk& chunk = *getChunk(world, cx, cz);
                ColumnBuild expected;
                LightCache light;
                meshChunkColumn(expected, buildChunkCache(world, cx, cz), chunk, maps, settings, &light);
                layOutColumn(expected, chunk);
                const std::optional<ColumnBuild> made = pool.take(chunkKey(cx, cz));
                ASSERT_TRUE(made.has_value());
                // Two empty builds would also be equal, so the mesh must have some substance.
                EXPECT_GT(made->opaque.vertices.size(), 100u);
                EXPECT_TRUE(sameBuild(*made, expected)) << cx << ", " << cz;
            }
        }
    }
    pool.waitUntilIdle();
}

// Colour maps whose entries tell their own index: entry 258 is 2, 1, 7 in the grass map and 7, 2,
// 1 in the foliage map. A lookup at the wrong entry therefore shows in the vertex colours.
ColorMaps rampColorMaps() {
    ColorMaps maps;
    for (size_t i = 0; i < kColorMapEntries; ++i) {
        maps.grass.insert(maps.grass.end(), {uint8_t(i), uint8_t(i >> 8), 7});
        maps.foliage.insert(maps.foliage.end(), {7, uint8_t(i), uint8_t(i >> 8)});
    }
    return maps;
}

// The reference for the pool's results: meshes and lays out a column on the calling thread from
// the world as it is at the moment of the call, with a light cache of its own. The column must be
// loaded.
ColumnBuild mainThreadBuild(World& world, int32_t cx, int32_t cz, const ColorMaps& maps, const MeshSettings& settings) {
    ColumnBuild build;
    LightCache light;
    const Chunk& chunk = *getChunk(world, cx, cz);
    meshChunkColumn(build, buildChunkCache(world, cx, cz), chunk, maps, settings, &light);
    layOutColumn(build, chunk);
    return build;
}

// A job meshes copies of the nine chunks, so a result asked for before the
// world changed (in an earlier frame) is the mesh of the world as it was; it
// is taken only while nothing it was made of has changed, and is then what
// the main thread meshes now.
TEST(ColumnMeshPool, TakesOnlyResultsOfTheChunksAsTheyAre) {
    World world;
    ASSERT_TRUE(provideGeneratedSquare(world, Dimension::Overworld, 3, 0, 0, 2));
    const ColorMaps maps = rampColorMaps();
    const MeshSettings settings{.ao = true, .fancyGraphics = true};
    // The second key belongs to no column of this world. The same job goes in under it without a
    // stamp, so its result can be fetched even when the stamped one is refused.
    const ChunkKey column = chunkKey(0, 0), unchecked = chunkKey(100, 100);
    // The change runs between the request and the taking; taken tells whether the stamp must still
    // match afterwards.
    struct Case {
        const char* what;
        std::function<void()> change;
        bool taken;
    };
    const Case cases[] = {
        {"nothing", [] {}, true},
        {"a chunk outside the nine",
         [&] {
             // x 37 is in chunk 2, one beyond the chunks -1 to 1 that the column's mesh reads.
             ASSERT_TRUE(setBlockMetadata(world, {2 * 16 + 5, 70, 5}, 3));
         },
         true},
        {"a block across the edge, from a server's packet",
         [&] {
             // The area starts at x 0 of chunk (1, 0), which is world x 16, right against the
             // column's edge. The cells go straight into the chunk, so the stamp has to notice a
             // write that bypasses the block setters.
             const ChunkArea area{0, 60, 4, 1, 2, 1};
             writeMapChunkCells(std::vector<uint8_t>(areaCellBytes(area), 0), area, *getChunk(world, 1, 0));
         },
         false},
        {"metadata only",
         [&] {
             ASSERT_TRUE(setBlockMetadata(world, {5, 70, 5}, 3));
         },
         false},
        {"light only", [&] { relightChunk(world, 0, 0); }, false},
        {"the sky's darkening", [&] { world.skyDarkening = static_cast<uint8_t>((world.skyDarkening + 1) % 12); },
         false},
        {"unloaded, and the same cells loaded in its place",
         [&] {
             // The cells are equal but the chunk is another object, and that alone must make the
             // stamp differ.
             world.chunks[chunkKey(-1, 1)] = std::make_unique<Chunk>(*getChunk(world, -1, 1));
             // The world remembers the chunk it last looked up; the old one has just been
             // destroyed, so the pointer must be cleared.
             world.lastChunk = nullptr;
         },
         false},
    };
    // The changes pile up in one world and are not undone, so each round takes its own stamp and
    // reference mesh before making its change.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ColumnMeshPool pool(2);
        const ChunkCache before = buildChunkCache(world, 0, 0);
        // Built before the change, as it stands for the world at the time of the request.
        const ColumnBuild was = mainThreadBuild(world, 0, 0, maps, settings);
        pool.request(column, columnStamp(before, settings), pool.copiedJob(before, maps, settings));
        pool.request(unchecked, pool.copiedJob(before, maps, settings));
        c.change();
        const ColumnStamp now = columnStamp(buildChunkCache(world, 0, 0), settings);
        EXPECT_EQ(pool.askedAs(column, now), c.taken);
        const std::optional<ColumnBuild> made = pool.takeIf(column, now);
        // Stops the case if a stale mesh was handed out or a good one was refused.
        ASSERT_EQ(made.has_value(), c.taken);
        if (made) {
            EXPECT_TRUE(sameBuild(*made, mainThreadBuild(world, 0, 0, maps, settings)));
        }
        // This request carries no stamp, so its result comes back after any change, and it must
        // show the old world. That holds only if the workers read copies, as the live chunks may
        // have changed while they were meshing.
        const std::optional<ColumnBuild> old = pool.take(unchecked);
        ASSERT_TRUE(old.has_value());
        EXPECT_TRUE(sameBuild(*old, was));
        // A refused result is no longer waited for either: takeIf clears the request whether or
        // not it hands over a mesh.
        EXPECT_EQ(pool.asked(), 0u);
    }
}

// Neighbouring columns share the copies of their common chunks; requests of
// columns no longer wanted are cancelled; an idle pool keeps no copy.
TEST(ColumnMeshPool, SharesCopiesAndLetsThemGo) {
    World world;
    ASSERT_TRUE(provideGeneratedSquare(world, Dimension::Overworld, 3, 0, 0, 2));
    const ColorMaps maps = rampColorMaps();
    const MeshSettings settings;
    ColumnMeshPool pool(2);
    std::unordered_set<ChunkKey> keys;
    for (int32_t cx = 0; cx <= 1; ++cx) {
        const ChunkCache live = buildChunkCache(world, cx, 0);
        pool.request(chunkKey(cx, 0), columnStamp(live, settings), pool.copiedJob(live, maps, settings));
        keys.insert(chunkKey(cx, 0));
    }
    // The nine chunks round column 0 span x -1 to 1 and those round column 1 span 0 to 2. Together
    // that is x -1 to 2, with six chunks shared.
    EXPECT_EQ(pool.copiesHeld(), 12u); // 4 by 3 chunks, not twice 9
    keys.erase(chunkKey(1, 0));
    pool.keepOnly(keys);
    EXPECT_EQ(pool.asked(), 1u);
    // The world has not changed, so the stamp still fits; nothing comes back because keepOnly
    // cancelled the request.
    EXPECT_FALSE(pool.takeIf(chunkKey(1, 0), columnStamp(buildChunkCache(world, 1, 0), settings)).has_value());
    const std::optional<ColumnBuild> made =
        pool.takeIf(chunkKey(0, 0), columnStamp(buildChunkCache(world, 0, 0), settings));
    ASSERT_TRUE(made.has_value());
    EXPECT_TRUE(sameBuild(*made, mainThreadBuild(world, 0, 0, maps, settings)));
    pool.giveBack(*made);
    // Waiting comes before the count, since a worker still busy with the cancelled column could be
    // holding its copies.
    pool.waitUntilIdle();
    pool.dropSpares();
    EXPECT_EQ(pool.copiesHeld(), 0u);
}

} // namespace
} // namespace quarrow::test
