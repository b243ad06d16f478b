/*
 * Places dropped items and smoke puffs into the entity store. Block drops and ejected records pick
 * a random point in or just above the block, then go through the same item spawn that loose drops
 * use. They share the caller's random, so the number and order of draws are part of the result: a
 * block drop takes three floats for its place, then two floats and a double for its motion and
 * bob.
 */
#include "core/entity/item_drops.h"

#include <numbers>

#include "core/random.h"
#include "core/records/entity_store.h"
#include "core/world/particles.h"

namespace quarrow {

namespace {

constexpr double kBlockDropInset = 0.15; // drops appear inside the middle 0.7 of the block
constexpr double kBlockDropSpread = 0.7;
// With the 0 to 0.7 spread on top, a record starts between 0.66 and 1.36 above the block's bottom,
// so often above its top.
constexpr double kRecordLift = 0.66;
constexpr int kDispenserSmokePuffs = 10;

Result<void> dropInBlock(EntityStore& store, BlockPos pos, double lift, const ItemStack& stack, GameRandom& random) {
    // Named values fix the order of the draws; as function arguments they could be evaluated in
    // any order.
    const float f1 = random.nextFloat(), f2 = random.nextFloat(), f3 = random.nextFloat();
    const Vec3 at{pos.x + kBlockDropInset + kBlockDropSpread * f1, pos.y + lift + kBlockDropSpread * f2,
                  pos.z + kBlockDropInset + kBlockDropSpread * f3};
    return dropItemAt(store, at, stack, random);
}

} // namespace

Result<void> dropItemAt(EntityStore& store, Vec3 pos, const ItemStack& stack, GameRandom& random) {
    const float fx = random.nextFloat();
    const float fz = random.nextFloat();
    const Vec3 motion{fx * 0.2f - 0.1f, 0.2, fz * 0.2f - 0.1f};
    const auto bob = static_cast<float>(random.nextDouble() * 2.0 * std::numbers::pi);
    store.items.push_back(newItemEntity(pos, stack, motion, bob, kBlockDropPickupDelay));
    return kOk;
}

Result<void> dropBlockItem(EntityStore& store, BlockPos pos, const ItemStack& stack, GameRandom& random) {
    return dropInBlock(store, pos, kBlockDropInset, stack, random);
}

Result<void> ejectRecordItem(EntityStore& store, BlockPos pos, const ItemStack& stack, GameRandom& random) {
    return dropInBlock(store, pos, kRecordLift, stack, random);
}

Result<void> spawnDispenserSmoke(EntityStore& store, Vec3 point, int32_t dx, int32_t dz, GameRandom& random) {
    for (int i = 0; i < kDispenserSmokePuffs; ++i) {
        const double m = 0.01 + random.nextDouble() * 0.2;
        // The sideways jitter is scaled by the other axis: facing (1, 0), z varies by up to 0.25
        // while x gets none, so the puff spreads across the face.
        const double x = point.x + 0.01 * dx + (random.nextDouble() - 0.5) * dz * 0.5;
        const double y = point.y + (random.nextDouble() - 0.5) * 0.5;
        const double z = point.z + 0.01 * dz + (random.nextDouble() - 0.5) * dx * 0.5;
        const double g1 = random.nextGaussian(), g2 = random.nextGaussian(), g3 = random.nextGaussian();
        const Vec3 velocity{dx * m + 0.01 * g1, -0.03 + 0.01 * g2, dz * m + 0.01 * g3};
        appendParticle(store, initSmokeParticle({x, y, z}, velocity, random));
    }
    return kOk;
}

} // namespace quarrow
