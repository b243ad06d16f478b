// Hits on mobs and players: hurt resistance, knockback, sounds, armour and
// the wear of items.
#include "core/records/damage.h"

#include <algorithm>
#include <cmath>

#include "core/entity/combat.h"
#include "core/random.h"
#include "core/records/player_entity.h"
#include "core/registry/item_table.h"
#include "core/saturate.h"
#include "core/world/world.h"

namespace quarrow {

namespace {

// Resistance and red time are counted in ticks of the entity's own fields; a full hit sets
// hurtResistance to 20, so a later hit counts in full again once it has sunk to 10.
constexpr int32_t kHurtResistance = 20;
constexpr int32_t kResistantAbove = 10; // during the first half only a stronger hit counts, by its excess
constexpr int32_t kHurtTime = 10;
constexpr float kHitLimbSwing = 1.5f;
constexpr double kKnockback = 0.4;
constexpr double kMinKnockbackSq = 1.0e-4; // closer than this the push takes a random direction
constexpr double kDegPerRad = 180.0 / static_cast<double>(3.1415927f);

constexpr uint16_t kToolMaxDamage[] = {59, 131, 250, 1561, 32}; // wood, stone, iron, diamond, gold
constexpr uint16_t kArmorBaseDamage[] = {33, 48, 45, 39};       // helmet, chestplate, leggings, boots
constexpr uint16_t kArmorMaterialFactor[] = {1, 2, 4, 8, 2};    // leather, chain, iron, diamond, gold
constexpr int32_t kArmorPoints[] = {3, 8, 6, 3};

// The two draws that pick a hurt or death sound's pitch happen with or
// without a sound hook, and with or without a sound.
void playHitSound(World& world, std::string_view sound, Vec3 at, float volume, GameRandom& random) {
    const float a = random.nextFloat();
    const float b = random.nextFloat();
    if (!sound.empty()) playSound(world, sound, at, volume, (a - b) * 0.2f + 1.0f);
}

// The push away from the hit and the direction the hit came from.
void knockBack(EntityBase& body, float yaw, float& attackedAtYaw, std::optional<Vec3> from, GameRandom& random) {
    if (!from) {
        attackedAtYaw = static_cast<float>(std::floor(random.nextDouble() * 2.0) * 180.0);
        return;
    }
    double dx = from->x - body.pos.x;
    double dz = from->z - body.pos.z;
    // Redraws until the offset is at least 0.01 long, which also keeps the divisions by d below
    // away from zero.
    while (dx * dx + dz * dz < kMinKnockbackSq) {
        dx = (random.nextDouble() - random.nextDouble()) * 0.01;
        dz = (random.nextDouble() - random.nextDouble()) * 0.01;
    }
    attackedAtYaw = static_cast<float>(std::atan2(dz, dx) * kDegPerRad) - yaw;
    const double d = std::sqrt(dx * dx + dz * dz);
    Vec3& m = body.motion;
    // (dx, dz) points at the attacker, so it is subtracted. From rest with dx 3 and dz 4, d is 5
    // and the push is -0.24 in x and -0.32 in z.
    m.x = m.x / 2 - dx / d * kKnockback;
    // Half the old speed plus 0.4, capped at 0.4: a body at rest rises at 0.4, one falling at 0.4
    // is turned to rise at 0.2.
    m.y = std::min(m.y / 2 + kKnockback, kKnockback);
    m.z = m.z / 2 - dz / d * kKnockback;
}

// The hit that killed the mob is kept for its death roll.
bool recordDeath(MobBase& mob, const DamageSource& source, GameRandom& random) {
    mob.lastDamageSource = source;
    if (mob.rollDeathDrops != nullptr) mob.rollDeathDrops(mob, random);
    return true;
}

std::optional<ArmorClass> armorOf(const ItemStack& stack) {
    if (!stack.present || !stack.isItem) return std::nullopt;
    return itemInfo(stack.id).armor;
}

} // namespace

// True means the hit counted, false that it was ignored: the mob is remote, already dead, or still
// resistant to a hit this weak. Health may end below 0, unlike a player's in applyArmor.
bool damageMob(MobBase& mob, World& world, int32_t amount, const DamageSource& source, GameRandom& random) {
    if (mob.base.remote) return false;
    mob.age = 0;
    if (mob.health <= 0) return false;
    mob.limbSwingAmount = kHitLimbSwing;
    // While resistant, a hit costs its difference to the last one. After a hit of 4, one of 7
    // takes 3 more and sets lastDamage to 7, while a second 4 is refused. The resistance is not
    // restarted, and there is no knockback or sound, even when this hit kills.
    if (mob.hurtResistance > kResistantAbove) {
        if (amount <= mob.lastDamage) return false;
        mob.health = saturatingCast<int32_t>(int64_t{mob.health} + mob.lastDamage - amount);
        mob.lastDamage = amount;
        mob.attackedAtYaw = 0;
        if (mob.health > 0) return true;
        return recordDeath(mob, source, random);
    }
    mob.lastDamage = amount;
    mob.health = saturatingCast<int32_t>(int64_t{mob.health} - amount);
    mob.hurtTime = kHurtTime;
    mob.hurtResistance = kHurtResistance;
    mob.attackedAtYaw = 0;
    knockBack(mob.base, mob.yaw, mob.attackedAtYaw, source.hasPosition ? std::optional(source.pos) : std::nullopt,
              random);
    if (mob.health > 0) {
        playHitSound(world, mob.hurtSound, mob.base.pos, mob.soundVolume, random);
        return true;
    }
    playHitSound(world, mob.deathSound, mob.base.pos, mob.soundVolume, random);
    return recordDeath(mob, source, random);
}

// A negative amount would heal through the armour division; no caller
// deals one, and none is taken.
void damagePlayer(PlayerEntity& player, World& world, int32_t amount, std::optional<Vec3> attackerPos) {
    if (world.remote || amount <= 0 || player.health <= 0) return;
    if (player.sleeping) player.wakeRequested = true;
    // The tally takes the raw amount, before armour and even for a hit that resistance swallows
    // below.
    player.damageTakenThisTick = saturatingCast<int32_t>(int64_t{player.damageTakenThisTick} + amount);
    if (player.hurtResistance > kResistantAbove) {
        if (amount > player.lastDamage) {
            // Just the excess reaches the armour, so it wears by no more than that: after a hit of
            // 4, one of 6 sends 2 to applyArmor.
            applyArmor(player, amount - player.lastDamage);
            player.lastDamage = amount;
            player.attackedAtYaw = 0;
        }
        return;
    }
    player.lastDamage = amount;
    // Has to be taken before applyArmor lowers the health.
    player.prevHealth = player.health;
    player.hurtResistance = kHurtResistance;
    applyArmor(player, amount);
    player.hurtTime = player.maxHurtTime = kHurtTime;
    knockBack(player.base, player.yaw, player.attackedAtYaw, attackerPos, player.random);
    playHitSound(world, "random.hurt", player.base.pos, 1.0f, player.random);
}

// The first match wins: a nonzero maximum in the item table, then the tool's material, then armour
// as slot base times material factor. An iron chestplate gives 48 * 4 = 192. nullopt means the
// stack does not wear.
std::optional<uint16_t> maxDamageOf(const ItemStack& stack) {
    if (!stack.present || !stack.isItem) return std::nullopt;
    const ItemInfo& info = itemInfo(stack.id);
    if (info.maxDamage && *info.maxDamage != 0) return info.maxDamage;
    if (info.tool) return kToolMaxDamage[static_cast<size_t>(info.tool->material)];
    if (info.armor) {
        return static_cast<uint16_t>(kArmorBaseDamage[static_cast<size_t>(info.armor->slot)] *
                                     kArmorMaterialFactor[static_cast<size_t>(info.armor->material)]);
    }
    return std::nullopt;
}

void damageItem(ItemStack& stack, int32_t amount) {
    const auto max = maxDamageOf(stack);
    if (!max) return;
    stack.damage = static_cast<uint16_t>(stack.damage + amount);
    // Damage equal to the maximum still holds: with 59, the point that makes 60 uses up one of the
    // stack. A count of 0 is left for the caller to clear, as applyArmor does.
    if (stack.damage > *max) {
        if (stack.count > 0) --stack.count;
        stack.damage = 0;
    }
}

// Scales the armour points by the wear of the worn pieces taken together. An unworn full set has
// 20 points and gives 19 + 1 = 20; a lone iron chestplate at 96 of 192 gives 7 * 96 / 192 = 3,
// plus 1, so 4.
int32_t totalArmor(const PlayerInventory& inventory) {
    int64_t maxSum = 0, remaining = 0, points = 0;
    for (int slot = kInventorySlots; slot < kPlayerSlots; ++slot) {
        const ItemStack& stack = inventory[static_cast<size_t>(slot)];
        const auto armor = armorOf(stack);
        if (!armor) continue;
        const int64_t max = maxDamageOf(stack).value_or(0);
        maxSum += max;
        remaining += max - stack.damage;
        points += kArmorPoints[static_cast<size_t>(armor->slot)];
    }
    if (maxSum == 0) return 0;
    return saturatingCast<int32_t>(static_cast<double>((points - 1) * remaining / maxSum + 1));
}

void applyArmor(PlayerEntity& player, int32_t amount) {
    // Read before the loop, so that wear and breakage from this hit do not weaken the protection
    // against it.
    const int32_t armor = totalArmor(player.inventory);
    for (int slot = kInventorySlots; slot < kPlayerSlots; ++slot) {
        ItemStack& stack = player.inventory[static_cast<size_t>(slot)];
        if (!armorOf(stack)) continue;
        damageItem(stack, amount);
        if (stack.count == 0) stack = kEmptyStack;
    }
    // r counts damage in parts of 1/kArmorDivisor. Whole points come off the health and the rest
    // waits in armorRemainder for the next hit, so small hits against armour still add up. With
    // armour 0 the full amount goes through.
    const int64_t r = player.armorRemainder + int64_t{kArmorDivisor - armor} * amount;
    player.armorRemainder = static_cast<int32_t>(r % kArmorDivisor);
    player.health =
        saturatingCast<int32_t>(static_cast<double>(std::max<int64_t>(0, player.health - r / kArmorDivisor)));
}

// Integer division rounds down: a damage of 5 becomes 0, 2, 5 and 7 for difficulties 0 to 3.
int32_t scaleByDifficulty(int32_t damage, uint8_t difficulty) {
    switch (difficulty) {
    case 0: return 0;
    case 1: return damage / 3 + 1;
    case 3: return damage * 3 / 2;
    default: return damage;
    }
}

} // namespace quarrow
