#include "core/entity/animal_interactions.h"

#include <algorithm>

#include "core/entity/item_drops.h"
#include "core/random.h"
#include "core/records/entity_store.h"
#include "core/registry/block_ids.h"
#include "core/world/particles.h"
#include "core/world/world.h"

namespace quarrow {

namespace {

constexpr int32_t kTamedWolfHealth = 20;
constexpr int32_t kWolfFeedHealing = 3;
constexpr int32_t kTameOdds = 3;
constexpr int kTameParticles = 7;
constexpr int kMinShornWool = 2;

void forgetPath(MobBase& mob) { mob.path.reset(); }

} // namespace

Result<bool> shearSheep(World& world, SheepMob& sheep) {
    if (sheep.sheared) return false;
    sheep.sheared = true;
    GameRandom& random = world.random;
    const int32_t wool = kMinShornWool + random.nextInt(3);
    const Vec3 at{sheep.base.pos.x, sheep.base.pos.y + 1.0, sheep.base.pos.z};
    for (int32_t i = 0; i < wool; ++i) {
        if (auto r = dropItemAt(world.entities, at, ItemStack::of(block::kWool, 1, sheep.fleeceColor), random); !r) {
            return std::unexpected(r.error());
        }
        // Shorn wool flies a little further than loot.
        Vec3& motion = world.entities.items.back().base.motion;
        motion.x += (random.nextFloat() - random.nextFloat()) * 0.1f;
        motion.y += random.nextFloat() * 0.05f;
        motion.z += (random.nextFloat() - random.nextFloat()) * 0.1f;
    }
    return true;
}

bool feedWolf(WolfMob& wolf) {
    if (wolf.health >= kTamedWolfHealth) return false;
    wolf.health = std::min(wolf.health, kTamedWolfHealth - kWolfFeedHealing) + kWolfFeedHealing;
    return true;
}

void toggleWolfSitting(WolfMob& wolf) {
    wolf.sitting = !wolf.sitting;
    wolf.jumping = false;
    forgetPath(wolf);
}

bool offerBone(World& world, WolfMob& wolf, EntityId ownerId, std::string_view ownerName) {
    GameRandom& random = world.random;
    const bool tamed = random.nextInt(kTameOdds) == 0;
    if (tamed) {
        wolf.tamed = true;
        wolf.ownerId = ownerId;
        wolf.ownerName.assign(ownerName);
        wolf.sitting = true;
        wolf.health = wolf.maxHealth = kTamedWolfHealth;
        wolf.canDespawn = false;
        forgetPath(wolf);
    }
    const EntityBase& b = wolf.base;
    for (int i = 0; i < kTameParticles; ++i) {
        const double g1 = random.nextGaussian(), g2 = random.nextGaussian(), g3 = random.nextGaussian();
        const float fx = random.nextFloat(), fy = random.nextFloat(), fz = random.nextFloat();
        const Vec3 at{b.pos.x + (fx * 2.0f - 1.0f) * b.width, b.pos.y + 0.5 + fy * b.height,
                      b.pos.z + (fz * 2.0f - 1.0f) * b.width};
        world.entities.particles.push_back(tamed ? initHeartParticle(at, random)
                                                 : initSmokeParticle(at, {g1 * 0.02, g2 * 0.02, g3 * 0.02}, random));
    }
    return tamed;
}

} // namespace quarrow
