// The entity pass's batches filled on their own thread, without a GPU.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "client/app/app_state.h"
#include "client/render/camera.h"
#include "client/render/entity_fill.h"
#include "core/entity/mob_kinds.h"
#include "core/random.h"
#include "core/registry/block_ids.h"
#include "core/registry/item_ids.h"
#include "core/world/particles.h"

namespace quarrow {
namespace {

constexpr std::array<ModelBatch EntityBatches::*, 14> kBatches{
    &EntityBatches::terrain,       &EntityBatches::shadow,      &EntityBatches::flash,     &EntityBatches::particles,
    &EntityBatches::itemFragments, &EntityBatches::projectiles, &EntityBatches::itemIcons, &EntityBatches::boats,
    &EntityBatches::cartContents,  &EntityBatches::cartBodies,  &EntityBatches::paintings, &EntityBatches::arrows,
    &EntityBatches::signBoards,    &EntityBatches::signText};

bool sameBytes(const MeshBuilder& a, const MeshBuilder& b) {
    return a.vertices.size() == b.vertices.size() && a.indices == b.indices &&
           (a.vertices.empty() ||
            std::memcmp(a.vertices.data(), b.vertices.data(), a.vertices.size() * sizeof(Vertex)) == 0);
}

void expectSameBatches(EntityBatches& a, EntityBatches& b) {
    for (size_t i = 0; i < kBatches.size(); ++i)
        EXPECT_TRUE(sameBytes((a.*kBatches[i]).builder, (b.*kBatches[i]).builder)) << "batch " << i;
    const auto mobsA = a.mobs.all(), mobsB = b.mobs.all();
    for (size_t i = 0; i < mobsA.size(); ++i)
        EXPECT_TRUE(sameBytes(mobsA[i]->builder, mobsB[i]->builder)) << "mob batch " << i;
}

// A lit stone floor with dropped items, particles, a cart and a crowd of
// every drawn kind, walking: enough that parts filled side by side meet.
void populate(AppState& app) {
    for (int cx = -1; cx <= 1; ++cx)
        for (int cz = -1; cz <= 1; ++cz) {
            Chunk& chunk = getOrCreateChunk(app.world, cx, cz);
            chunk.skyLight.fill(0xFF);
            for (int x = 0; x < 16; ++x)
                for (int z = 0; z < 16; ++z) chunk.setBlockId(blockIndexOf({x, 63, z}), block::kStone);
        }
    app.world.brightness.fill(1.0f);
    GameRandom random(5);
    EntityStore& e = app.world.entities;
    for (int i = 0; i < 200; ++i) {
        const Vec3 at{-8 + random.nextDouble() * 16, 64, 4 + random.nextDouble() * 10};
        ItemEntity item = newItemEntity(at, ItemStack::of(i % 2 ? block::kStone : item::kSnowball, 3), {}, 0, 0);
        item.base.prevPos = at;
        e.items.push_back(item);
        Particle p = initParticle({at.x, at.y + 1, at.z}, {}, random);
        p.life = 1000;
        appendParticle(e, p);
    }
    MinecartEntity cart;
    cart.base = newEntityBase({0.5, 64, 8.5}, kMinecartWidth, kMinecartHeight);
    cart.base.prevPos = cart.base.pos;
    e.minecarts.push_back(cart);
    for (size_t i = 0; i < kMobKindCount * 40; ++i) {
        const auto kind = MobKind(i % kMobKindCount);
        const Vec3 at{-8 + random.nextDouble() * 16, 64, 4 + random.nextDouble() * 12};
        MobHandle mob = mobKindInfo(kind).create(at, random);
        if (mob == nullptr) continue;
        mob->base.prevPos = at;
        mob->limbSwing = float(i);
        mob->limbSwingAmount = mob->prevLimbSwingAmount = 0.5f;
        e.mobs.push_back(MobEntry{std::move(mob)});
    }
}

TEST(EntityFill, FillsOnItsThreadWhatThePassFillsOnItsOwn) {
    AppState app;
    populate(app);
    const Vec3 camera{0.5, 66, 0.5};
    const Mat4 view = rotationX(20);
    const FrustumPlanes frustum = extractFrustumPlanes(perspectiveMatrix(70, 16.0f / 9) * view);
    auto fill = std::make_unique<EntityFill>();
    // Starts again after each take, as the scene does, and again for a
    // second eye within one frame; without a view nothing is left out.
    for (int frame = 0; frame < 20; ++frame) {
        const float pt = float(frame % 5) / 4;
        for (const Mat4* v : {&view, static_cast<const Mat4*>(nullptr)}) {
            const FrustumPlanes* f = v != nullptr ? &frustum : nullptr;
            fill->start(app, camera, pt, f, v);
            app.frameArena.reset();
            EntityBatches inline_(app.frameArena.memory(), camera);
            const std::optional<FacingEye> eye = v != nullptr ? std::optional(facingEyeOf(*v)) : std::nullopt;
            prepareEntityBatches(inline_, app, pt, f, eye ? &*eye : nullptr);
            EntityBatches& threaded = fill->take();
            ASSERT_GT(threaded.vertexCount(), 0u);
            EXPECT_EQ(fill->facing() != nullptr, v != nullptr);
            expectSameBatches(threaded, inline_);
        }
    }
    fill->start(app, camera, 0, nullptr, nullptr);
    fill.reset(); // waits for the fill under way
    resetClientWorld(app);
}

// Parts side by side are sound only while no two of them fill one batch.
TEST(EntityFill, EachBatchIsFilledByOnePartAlone) {
    AppState app;
    populate(app);
    const Vec3 camera{0.5, 66, 0.5};
    EntityBatches probe(app.frameArena.memory(), camera);
    std::vector<int> filler(kBatches.size() + probe.mobs.all().size(), -1); // the part that filled each
    for (size_t part = 0; part < entityFillParts(); ++part) {
        EntityBatches b(app.frameArena.memory(), camera);
        prepareEntityPart(b, app, 0.5f, nullptr, nullptr, part);
        const auto mobs = b.mobs.all();
        for (size_t i = 0; i < filler.size(); ++i) {
            const ModelBatch& batch = i < kBatches.size() ? b.*kBatches[i] : *mobs[i - kBatches.size()];
            if (batch.builder.empty()) continue;
            EXPECT_EQ(filler[i], -1) << "batch " << i << " filled by parts " << filler[i] << " and " << part;
            filler[i] = int(part);
        }
    }
    // Every mob batch but the saddle's, the tame and angry wolves' and the
    // ghast's fire had mobs to fill it.
    EXPECT_GE(std::count_if(filler.begin() + kBatches.size(), filler.end(), [](int p) { return p > 0; }), 15);
    resetClientWorld(app);
}

} // namespace
} // namespace quarrow
