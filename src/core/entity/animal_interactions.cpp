/*
 * Changes the state of a pig, sheep or wolf when a player uses an item on it or clicks it. The
 * wolf checks are separate from the actions, so wolfWantsPork and canTameWithBone must be asked
 * before feedWolfPork and tryTameWolf, which do not repeat them.
 */
#include "core/entity/animal_interactions.h"

#include <algorithm>

#include "core/entity/wolf.h"

#include "core/random.h"
#include "core/registry/block_ids.h"

namespace quarrow {

namespace {

constexpr int32_t kWolfFeedHealing = 3;
constexpr int32_t kTameOdds = 3;
constexpr int32_t kMinShornWool = 2;

} // namespace

bool saddlePig(PigMob& pig) {
    if (pig.saddled) return false;
    pig.saddled = true;
    return true;
}

std::optional<MobDrop> shearSheep(SheepMob& sheep, GameRandom& random) {
    if (sheep.sheared) return std::nullopt;
    sheep.sheared = true;
    // nextInt(3) gives 0, 1 or 2, which makes 2 to 4 blocks.
    const auto count = static_cast<uint32_t>(kMinShornWool + random.nextInt(3));
    return MobDrop{ItemStack::of(block::kWool, 1, sheep.fleeceColor), count};
}

bool wolfWantsPork(const WolfMob& wolf) { return wolf.tamed && wolf.health < kTamedWolfHealth; }

void feedWolfPork(WolfMob& wolf) {
    // Capping before adding keeps the result from passing full health: a wolf missing 1 point is
    // first lowered to 3 below full, then ends exactly full.
    wolf.health = std::min(wolf.health, kTamedWolfHealth - kWolfFeedHealing) + kWolfFeedHealing;
}

void toggleWolfSitting(WolfMob& wolf) {
    wolf.sitting = !wolf.sitting;
    wolf.jumping = false;
    // Dropping the path and the jump keeps a wolf told to sit from carrying on with its earlier
    // movement.
    wolf.path.reset();
}

bool canTameWithBone(const WolfMob& wolf) { return !wolf.tamed && !wolf.angry; }

bool tryTameWolf(WolfMob& wolf, EntityId ownerId, std::string_view ownerName, GameRandom& random) {
    if (random.nextInt(kTameOdds) != 0) return false;
    wolf.tamed = true;
    wolf.ownerId = ownerId;
    wolf.ownerName.assign(ownerName);
    wolf.sitting = true;
    // The maximum is raised along with the health, so the newly tamed wolf starts at full health.
    wolf.health = wolf.maxHealth = kTamedWolfHealth;
    wolf.canDespawn = false;
    wolf.path.reset();
    return true;
}

} // namespace quarrow
