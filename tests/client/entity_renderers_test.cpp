// The entity pass's small renderers and particles, without a GPU.
#include <gtest/gtest.h>

#include "client/app/app_state.h"
#include "client/mesher_fixture.h"
#include "client/render/entity_pass.h"
#include "client/render/entity_renderers.h"
#include "client/render/particle_draw.h"
#include "core/random.h"
#include "core/records/entity_store.h"
#include "core/registry/block_ids.h"
#include "core/registry/item_ids.h"
#include "core/world/particles.h"

namespace quarrow {
namespace {

using test::quadsOf;

// The camera defaults to the origin, for tests that only compare vertices with each other or count
// them. Tests where the distance to the camera decides the result pass their own.
ModelBatch emptyBatch(Vec3 camera = {}) { return ModelBatch{MeshBuilder(), camera}; }

// Current and previous position are made equal, so interpolating between them gives the same place
// at any partial tick. The default position is the middle of block 0, 0 on top of the fixture's
// floor.
ItemEntity droppedItem(ItemStack stack, Vec3 pos = {0.5, 64, 0.5}) {
    ItemEntity item = newItemEntity(pos, stack, {}, 0, 0);
    item.base.prevPos = pos;
    return item;
}

// The floor is stone at y 63 for x and z from -2 to 2, so an entity placed at y 64 stands exactly
// on it. Each test gets a fresh world and may swap floor blocks or change the light without
// touching the others.
class EntityRenderers : public ::testing::Test {
protected:
    EntityRenderers() {
        blocks.around(0, 0);
        for (int x = -2; x <= 2; ++x)
            for (int z = -2; z <= 2; ++z) blocks.set({x, 63, z}, block::kStone);
    }
    World& world() { return blocks.world(); }
    test::BlockWorld blocks;
};

TEST_F(EntityRenderers, CopiesByStackSizeWithOneScatterPattern) {
    // Each step is tested on both sides: 1 and 2, 5 and 6, 20 and 21. An empty stack still counts
    // as one copy.
    for (const auto& [count, copies] : {std::pair{0, 1}, {1, 1}, {2, 2}, {5, 2}, {6, 3}, {20, 3}, {21, 4}, {64, 4}})
        EXPECT_EQ(itemCopies(uint8_t(count)), copies) << count;
    ModelBatch a = emptyBatch(), b = emptyBatch();
    renderDroppedBlockItem(a, world(), droppedItem(ItemStack::of(block::kStone, 30)), 0);
    renderDroppedBlockItem(b, world(), droppedItem(ItemStack::of(block::kStone, 30), {8.5, 64, 8.5}), 0);
    // A stack of 30 lies above the last step at 21, so it draws 4 copies, each a cube of 6 faces
    // with 4 vertices: 96 in all. The assertion also stops the test before the loop indexes two
    // batches.
    ASSERT_EQ(a.builder.vertices.size(), 4u * 6 * 4);
    // The second item lies 8 blocks further along x and z. With that offset added, the vertices
    // must agree one by one, so the scatter of the copies may depend neither on the position nor
    // on a random state carried from one call to the next.
    for (size_t i = 0; i < a.builder.vertices.size(); ++i) {
        EXPECT_NEAR(a.builder.vertices[i].x + 8, b.builder.vertices[i].x, 1e-5);
        EXPECT_NEAR(a.builder.vertices[i].z + 8, b.builder.vertices[i].z, 1e-5);
    }
}

TEST_F(EntityRenderers, FlatItemsAreTwoCrossedQuadsSeenFromBothSides) {
    ModelBatch batch = emptyBatch();
    renderDroppedBlockItem(batch, world(), droppedItem(ItemStack::of(block::kTorch, 1)), 0);
    const auto quads = quadsOf(batch.builder);
    ASSERT_EQ(quads.size(), 4u); // each of the two quads also reversed
    int towardPlusX = 0, towardMinusX = 0;
    for (const auto& q : quads) {
        // Three corners are enough to tell which way a quad faces. This is the x part of the cross
        // product of the edges a-b and a-c, and its sign follows the winding. Both crossed quads
        // stand diagonally, so each has a side toward +x and, reversed, one toward -x, which gives
        // two of each.
        const Float3 a = q.corners[0], b = q.corners[1], c = q.corners[2];
        const float nx = (b.y - a.y) * (c.z - a.z) - (b.z - a.z) * (c.y - a.y);
        (nx > 0 ? towardPlusX : towardMinusX) += 1;
    }
    EXPECT_EQ(towardPlusX, 2);
    EXPECT_EQ(towardMinusX, 2);
    // Items (not blocks) draw nothing here.
    ModelBatch none = emptyBatch();
    renderDroppedBlockItem(none, world(), droppedItem(ItemStack::of(item::kSnowball, 1)), 0);
    EXPECT_TRUE(none.builder.empty());
}

TEST_F(EntityRenderers, BlockItemTilesByDamage) {
    struct Case {
        uint8_t id;
        uint16_t damage;
        FaceTiles tiles;
    };
    // Wool shows that the tile does not count up with the damage: 0 gives 64, 1 gives 210 and 15
    // gives 113. In the slab rows the first two entries may differ from each other and from the
    // last four, which always agree.
    const std::initializer_list<Case> cases{
        {block::kWool, 0, {64, 64, 64, 64, 64, 64}},       {block::kWool, 15, {113, 113, 113, 113, 113, 113}},
        {block::kWool, 1, {210, 210, 210, 210, 210, 210}}, {block::kSlab, 7, {6, 6, 5, 5, 5, 5}},
        {block::kSlab, 1, {208, 176, 192, 192, 192, 192}}, {block::kSlab, 2, {4, 4, 4, 4, 4, 4}},
    };
    for (const Case& c : cases) EXPECT_EQ(itemBlockTiles(c.id, c.damage), c.tiles) << int(c.id) << ":" << c.damage;
    const FaceTiles log = blockInfo(block::kLog).faceTextures;
    // Damage 2 changes only the last four faces of the log. The first two still come from the
    // block registry, which is why they are read from there and not written as numbers.
    EXPECT_EQ(itemBlockTiles(block::kLog, 2), (FaceTiles{log[0], log[1], 117, 117, 117, 117}));
}

TEST_F(EntityRenderers, ShadowsOnlyOverLitPlainCubesNearTheCamera) {
    blocks.set({1, 63, 0}, block::kCactus);
    blocks.set({-1, 63, 0}, block::kStillWater);
    struct Case {
        Vec3 pos;
        Vec3 camera;
        bool drawn;
    };
    // The first three cases keep the camera two blocks above the entity and change only the floor:
    // stone, cactus, still water. The last one is over stone again, but the camera is exactly 16
    // blocks away along z, where nothing of the shadow may be left.
    const std::initializer_list<Case> cases{
        {{0.5, 64, 0.5}, {0.5, 66, 0.5}, true},
        {{1.5, 64, 0.5}, {1.5, 66, 0.5}, false},
        {{-0.5, 64, 0.5}, {-0.5, 66, 0.5}, false},
        {{0.5, 64, 0.5}, {0.5, 64, 16.5}, false},
    };
    for (const Case& c : cases) {
        EntityBase e = newEntityBase(c.pos, 0.25, 0.25);
        e.prevPos = c.pos;
        ModelBatch shadow = emptyBatch(c.camera);
        renderShadow(shadow, world(), e, 0.15f, 0.75f, 0);
        EXPECT_EQ(!shadow.builder.empty(), c.drawn) << c.pos.x << " " << c.camera.z;
    }
    // This has to come after the loop. The first case stands in this same cell and expects a
    // shadow, so darkening it earlier would make that case fail.
    blocks.light({0, 64, 0}, 3, 0); // too dark
    EntityBase e = newEntityBase({0.5, 64, 0.5}, 0.25, 0.25);
    e.prevPos = e.pos;
    ModelBatch dark = emptyBatch({0.5, 66, 0.5});
    renderShadow(dark, world(), e, 0.15f, 0.75f, 0);
    EXPECT_TRUE(dark.builder.empty());
}

TEST_F(EntityRenderers, PrimedTntSwellsAndFlashes) {
    EXPECT_FLOAT_EQ(primedTntHalfSize(80, 0), 0.5f);
    // With the fuse at 0 and a full partial tick nothing of the fuse is left, and the half size
    // has grown to 1.3 times the resting 0.5.
    EXPECT_FLOAT_EQ(primedTntHalfSize(0, 1), 0.65f); // f = 0
    PrimedTnt tnt;
    tnt.base = newEntityBase({0.5, 64, 0.5}, 0.98, 0.98);
    tnt.base.prevPos = tnt.base.pos;
    struct Case {
        int32_t fuse;
        bool flash;
    };
    // The flash goes on and off in groups of five ticks and shows where fuse / 5 is even: 80 / 5 =
    // 16 draws, 75 / 5 = 15 does not, 9 / 5 = 1 does not, 4 / 5 = 0 draws.
    for (const Case c : {Case{80, true}, Case{75, false}, Case{9, false}, Case{4, true}}) {
        tnt.fuse = c.fuse;
        ModelBatch flash = emptyBatch();
        renderTntFlash(flash, tnt, 0);
        ASSERT_EQ(!flash.builder.empty(), c.flash) << c.fuse;
        // An undrawn flash has no vertex 0, so the alpha below can only be read in the drawn
        // cases.
        if (!c.flash) continue;
        // The flash gets stronger as the fuse runs down. Fuse 80 gives 0.8 * 0.19 = 0.152, cut to
        // the byte 38. Fuse 4 gives 0.8 * 0.95 = 0.76, cut to 193.
        const float alpha = std::clamp(0.8f * (1 - float(c.fuse + 1) / 100), 0.0f, 1.0f);
        EXPECT_EQ(flash.builder.vertices[0].color[3], uint8_t(alpha * 255)) << c.fuse;
    }
}

TEST_F(EntityRenderers, FireLayersAlternateTheirTiles) {
    EntityBase tall = newEntityBase({0.5, 64, 0.5}, 0.6, 1.8);
    tall.prevPos = tall.pos;
    ModelBatch batch = emptyBatch();
    renderEntityFire(batch, tall, billboardBasis(0, 0), 0);
    const auto quads = quadsOf(batch.builder);
    ASSERT_EQ(quads.size(), 5u);
    const int rows[] = {1, 2, 1, 2, 1}; // tiles 31, 47, 31, 47, 31
    // The atlas is 16 tiles wide and high, so a tile's row is its number / 16, and corner 0 lies
    // on the row's lower edge. Tile 31 is in row 1 and ends at 2/16, tile 47 is in row 2 and ends
    // at 3/16.
    for (size_t i = 0; i < 5; ++i) EXPECT_FLOAT_EQ(quads[i].uvs[0].v, float(rows[i] + 1) / 16) << i;
}

TEST_F(EntityRenderers, ParticleSizeAndLightByKind) {
    GameRandom random(3);
    Particle p = initParticle({0.5, 65, 0.5}, {}, random);
    // A life of 32 makes the ages below simple fractions. At age 16 the particle is half way: lava
    // has 1 - 0.5 * 0.5 = 0.75 of its size left. Smoke is at full size after a thirty-second of
    // its life, here age 1.
    p.life = 32;
    struct Case {
        ParticleKind kind;
        int32_t age;
        float size;
        float light; // with b = 0
    };
    const std::initializer_list<Case> cases{
        {ParticleKind::Smoke, 0, 0, 0},
        {ParticleKind::Smoke, 1, 1, 0},
        {ParticleKind::Lava, 16, 0.75f, 1},
        {ParticleKind::Flame, 32, 0.5f, 0},
        {ParticleKind::Portal, 16, 0.75f, 1.0f / 16},
        {ParticleKind::BlockFragment, 5, 1, 0},
    };
    for (const Case& c : cases) {
        p.kind = c.kind;
        p.age = c.age;
        EXPECT_FLOAT_EQ(particleSizeCurve(p, 0), c.size) << int(c.kind);
        // With no light from the world, what remains is the particle's own glow: lava is fully
        // bright at any light, and a portal particle at half its life has 0.5 to the fourth power,
        // 1/16.
        EXPECT_FLOAT_EQ(particleBrightness(p, 0, 0), c.light) << int(c.kind);
    }
    // A note's colour below 0 gives a byte of 0, not an undefined one.
    p.kind = ParticleKind::Note;
    p.red = -0.3f;
    // The other end of the range: 1.2 * 255 is 306, which would wrap to 50 in a byte, so it has to
    // stop at 255.
    p.green = 1.2f;
    ModelBatch batch = emptyBatch();
    renderParticle(batch, p, 1, billboardBasis(0, 0), 0);
    EXPECT_EQ(batch.builder.vertices[0].color[0], 0);
    EXPECT_EQ(batch.builder.vertices[0].color[1], 255);
}

TEST_F(EntityRenderers, ParticleListDropsItsFirstByMovingTheLast) {
    EntityStore store;
    for (uint8_t tile : {1, 2, 3}) {
        Particle p;
        p.tile = tile;
        appendParticle(store, p);
    }
    // The last particle takes the freed place, so 1, 2, 3 becomes 3, 2 and the order is not kept.
    // A loop that removes this way has to look at the same index again, since an unvisited
    // particle now sits there.
    swapRemove(store.particles, 0);
    ASSERT_EQ(store.particles.size(), 2u);
    EXPECT_EQ(store.particles[0].tile, 3);
    EXPECT_EQ(store.particles[1].tile, 2);
}

TEST(EntityPass, EmptyWorldFillsNothingAndShadowsFollowTheOption) {
    AppState app;
    const Vec3 camera{0.5, 66, 0.5};
    EntityBatches empty(app.frameArena.memory(), camera);
    fillEntityBatches(empty, app, 0);
    EXPECT_EQ(empty.vertexCount(), 0u);
    Chunk& ground = getOrCreateChunk(app.world, 0, 0);
    // Full light everywhere, because a shadow in the dark is dropped and the fancy case would then
    // fail for the wrong reason.
    ground.skyLight.fill(0xFF);
    // One stone block right under the item is all the ground the shadow needs.
    ground.setBlockId(blockIndexOf({0, 63, 0}), block::kStone);
    app.world.entities.items.push_back(droppedItem(ItemStack::of(item::kSnowball, 1)));
    for (const bool fancy : {false, true}) {
        app.options.fancyGraphics = fancy;
        EntityBatches b(app.frameArena.memory(), camera);
        fillEntityBatches(b, app, 0);
        EXPECT_EQ(b.itemIcons.builder.vertices.size(), 4u); // an item: its icon, no block
        EXPECT_TRUE(b.terrain.builder.empty());
        EXPECT_EQ(b.shadow.builder.empty(), !fancy);
    }
    resetClientWorld(app);
}

TEST(EntityPass, MovingBlocksUntilTheirMoveEnds) {
    AppState app;
    struct Case {
        uint8_t id;
        float progress;
        bool drawn;
    };
    for (const Case c :
         {Case{block::kStone, 0.5f, true}, Case{block::kStone, 1.0f, false}, Case{block::kMovingPiston, 0.5f, false},
          Case{0, 0.5f, false}, Case{block::kPistonHead, 0.25f, true}}) {
        // Only one move exists at a time, so the terrain batch can only be filled by the case at
        // hand.
        app.world.pistonMoves.clear();
        // Previous and current progress are equal, which keeps the drawn offset the same at any
        // partial tick.
        app.world.pistonMoves[{3, 64, 3}] = PistonMove{
            .previousProgress = c.progress, .progress = c.progress, .blockId = c.id, .facing = 5, .extending = true};
        EntityBatches b(app.frameArena.memory(), {0, 64, 0});
        fillEntityBatches(b, app, 0);
        EXPECT_EQ(!b.terrain.builder.empty(), c.drawn) << int(c.id) << " " << c.progress;
        if (c.id != block::kStone || !c.drawn) continue;
        // Extending halfway: drawn half a block back toward the piston, along -x.
        float lo = 100;
        // The camera is at x 0, so a vertex's x can be read as a world x. The block's cell begins
        // at 3, and at progress 0.5 half a block is still to go: 3 - (1 - 0.5) = 2.5.
        for (const Vertex& v : b.terrain.builder.vertices) lo = std::min(lo, v.x);
        EXPECT_FLOAT_EQ(lo, 2.5f);
    }
    app.world.pistonMoves.clear();
}

} // namespace
} // namespace quarrow
