/*
 * Tests how damage reaches mobs, players and vehicles, from a single hit up to an explosion. A hit
 * first passes the hurt resistance, which lets through only what exceeds the last hit; for a
 * player, armour then divides the rest and carries a remainder over to later hits. Knockback,
 * sounds, targets and death drops follow from the same call and its damage source. Several tests
 * lower or clear the resistance by hand to stand for passing ticks, so the order of hits and
 * changes within a test is part of what is checked.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/blocks/explosion.h"
#include "core/entity/combat.h"
#include "core/entity/mob_kinds.h"
#include "core/living_world.h"
#include "core/random.h"
#include "core/records/damage.h"
#include "core/records/player_entity.h"

namespace quarrow {
namespace {

using testing::LivingWorld;

// Armour slots in the player's inventory, from head to feet.
constexpr int kHelmet = 36, kChest = 37, kLegs = 38, kBoots = 39;

void wear(PlayerEntity& p, uint16_t helmet, uint16_t chest, uint16_t legs, uint16_t boots) {
    p.inventory[kHelmet] = ItemStack::of(helmet, 1);
    p.inventory[kChest] = ItemStack::of(chest, 1);
    p.inventory[kLegs] = ItemStack::of(legs, 1);
    p.inventory[kBoots] = ItemStack::of(boots, 1);
}

// Describes a hit by a player. The position gives knockback a direction to push along, and the
// attacker id lets the victim and the player's wolves react to who struck.
DamageSource fromPlayerAt(Vec3 pos, EntityId id) {
    DamageSource s;
    s.pos = pos;
    s.attackerId = id;
    s.hasPosition = true;
    return s;
}

TEST(DamageMob, HurtResistanceCountsOnlyTheExcessOfAStrongerHit) {
    LivingWorld w;
    MobBase& zombie = w.addMob(MobKind::Zombie, {0.5, 64, 0.5});
    GameRandom r(1);
    EXPECT_TRUE(damageMob(zombie, w.world, 5, {}, r));
    EXPECT_EQ(zombie.health, 15);
    zombie.hurtResistance -= 2; // two ticks later
    // Resistance is at 18 here, so only the excess over the last hit counts: 7 - 5 = 2, taking
    // health from 15 to 13. The next hit of 3 is below the 7 now remembered and is refused.
    EXPECT_TRUE(damageMob(zombie, w.world, 7, {}, r));
    EXPECT_EQ(zombie.health, 13) << "5 then 7 costs 7 in all";
    EXPECT_FALSE(damageMob(zombie, w.world, 3, {}, r));
    EXPECT_EQ(zombie.health, 13);
    // This brings the resistance to 9, low enough for a full hit of 7. It works because the second
    // hit did not refill the resistance; a refill to 20 would leave 11 at this point.
    zombie.hurtResistance -= 9; // eleven ticks after the first hit
    EXPECT_TRUE(damageMob(zombie, w.world, 7, {}, r));
    EXPECT_EQ(zombie.health, 6);
    EXPECT_EQ(zombie.hurtResistance, 20);
    EXPECT_EQ(w.count("mob.zombiehurt"), 2u) << "a hit within the resistance plays no sound";
}

TEST(DamageMob, AHitToExactlyZeroKillsOnceWithItsSource) {
    LivingWorld w;
    auto& zombie = w.addMob<ZombieMob>(MobKind::Zombie, {0.5, 64, 0.5});
    zombie.health = 5;
    GameRandom r(7);
    const DamageSource source = fromPlayerAt({3, 64, 0.5}, 9);
    EXPECT_TRUE(damageMob(zombie, w.world, 5, source, r));
    EXPECT_EQ(zombie.health, 0);
    EXPECT_EQ(w.count("mob.zombiedeath"), 1u);
    EXPECT_EQ(zombie.lastDamageSource.attackerId, 9u);
    // The death roll drew the feathers: the same draws as a fresh generator
    // after the two pitch draws.
    GameRandom expected(7);
    // These draws must match the order in which damageMob uses its generator. An extra draw there
    // before the feathers would shift the expected number.
    expected.nextFloat();
    expected.nextFloat();
    EXPECT_EQ(zombie.pendingFeathers, expected.nextInt(3));
    EXPECT_FALSE(zombie.dead) << "the living update marks it dead later";
    // With the resistance cleared, the refusal that follows can only come from the health already
    // being zero, which is what keeps a corpse from dying twice.
    zombie.hurtResistance = 0;
    EXPECT_FALSE(damageMob(zombie, w.world, 5, source, r));
    EXPECT_EQ(w.count("mob.zombiedeath"), 1u);
}

TEST(DamageMob, KnockbackPushesAwayFromTheSourceAndUp) {
    LivingWorld w;
    MobBase& pig = w.addMob(MobKind::Pig, {0.5, 64, 0.5});
    GameRandom r(3);
    // The source is 2 blocks away along x and level on z, so the whole sideways push goes to
    // negative x and none to z.
    ASSERT_TRUE(damageMob(pig, w.world, 1, fromPlayerAt({2.5, 64, 0.5}, 1), r));
    EXPECT_DOUBLE_EQ(pig.base.motion.x, -0.4);
    EXPECT_DOUBLE_EQ(pig.base.motion.y, 0.4);
    EXPECT_DOUBLE_EQ(pig.base.motion.z, 0.0);
    EXPECT_FLOAT_EQ(pig.attackedAtYaw, 0.0f);
    EXPECT_EQ(pig.limbSwingAmount, 1.5f);
}

TEST(DamageMob, ARemoteMobTakesNothing) {
    LivingWorld w;
    MobBase& pig = w.addMob(MobKind::Pig, {0.5, 64, 0.5});
    // A remote mob is a mirror of one decided elsewhere, so the hit is refused before health
    // changes.
    pig.base.remote = true;
    GameRandom r(3);
    EXPECT_FALSE(damageMob(pig, w.world, 4, {}, r));
    EXPECT_EQ(pig.health, 10);
}

// Each point of damage is multiplied by 25 less the armour, and the sum is divided by 25. With 20
// armour, a hit of 1 gives 5, which costs no health and leaves a remainder of 5; a hit of 5 gives
// 25, which costs exactly one health and leaves nothing.
TEST(Armor, TheArmourDivisionAndItsRemainder) {
    struct Case {
        const char* name;
        uint16_t pieces[4]; // 0: none
        int32_t hit;
        int32_t healthAfter;
        int32_t remainderAfter;
        int32_t armorAfter;
    };
    const Case cases[] = {
        {"no armour", {0, 0, 0, 0}, 1, 19, 0, 0},
        {"full diamond", {310, 311, 312, 313}, 1, 20, 5, 19},
        {"full diamond, five hits", {310, 311, 312, 313}, 5, 19, 0, 19},
    };
    for (const Case& c : cases) {
        // A new player for each case, so the remainder starts at zero and the armour unworn.
        PlayerEntity p;
        if (c.pieces[0] != 0) {
            wear(p, c.pieces[0], c.pieces[1], c.pieces[2], c.pieces[3]);
            EXPECT_EQ(totalArmor(p.inventory), 20) << c.name;
        }
        applyArmor(p, c.hit);
        EXPECT_EQ(p.health, c.healthAfter) << c.name;
        EXPECT_EQ(p.armorRemainder, c.remainderAfter) << c.name;
        // Slight wear already takes the total from 20 to 19. The remainder of 5 shows that the hit
        // itself was still divided with the 20 from before the wear.
        EXPECT_EQ(totalArmor(p.inventory), c.armorAfter) << c.name;
    }
}

// Wear equal to the maximum of 33 is still allowed; the piece goes when the wear passes it, here
// at 34, and its slot then counts as empty.
TEST(Armor, ALeatherHelmetBreaksOnTheHitThatWearsItPast33) {
    PlayerEntity p;
    p.inventory[kHelmet] = ItemStack::of(298, 1, 30);
    applyArmor(p, 3);
    ASSERT_TRUE(p.inventory[kHelmet].present);
    EXPECT_EQ(p.inventory[kHelmet].damage, 33);
    applyArmor(p, 1);
    EXPECT_FALSE(p.inventory[kHelmet].present);
}

TEST(Armor, DurabilityByKind) {
    EXPECT_EQ(maxDamageOf(ItemStack::of(298, 1)), 33);  // leather helmet
    EXPECT_EQ(maxDamageOf(ItemStack::of(307, 1)), 192); // iron chestplate: 48 x 4
    EXPECT_EQ(maxDamageOf(ItemStack::of(278, 1)), 1561);
    EXPECT_EQ(maxDamageOf(ItemStack::of(1, 1)), std::nullopt) << "blocks do not wear";
    EXPECT_EQ(maxDamageOf(ItemStack::of(262, 1)), std::nullopt);
    // An item with no maximum cannot be worn down, so damaging it leaves the stack, its count
    // included, unchanged.
    ItemStack arrows = ItemStack::of(262, 5);
    damageItem(arrows, 10);
    EXPECT_EQ(arrows, ItemStack::of(262, 5));
}

TEST(DamagePlayer, ResistanceArmourKnockbackAndTheMirroredWorld) {
    LivingWorld w;
    auto player = w.addPlayerAt({0.5, 64, 0.5});
    player->sleeping = true;
    // The attacker stands at a higher z, so the push is towards negative z. Waking is only
    // requested here, not carried out.
    damagePlayer(*player, w.world, 4, Vec3{0.5, 64, 3.5});
    EXPECT_EQ(player->health, 16);
    EXPECT_EQ(player->prevHealth, 20);
    EXPECT_TRUE(player->wakeRequested);
    EXPECT_EQ(player->damageTakenThisTick, 4);
    EXPECT_EQ(player->hurtTime, 10);
    EXPECT_DOUBLE_EQ(player->base.motion.z, -0.4);
    EXPECT_EQ(w.count("random.hurt"), 1u);
    damagePlayer(*player, w.world, 6, std::nullopt); // within the resistance: only the excess
    EXPECT_EQ(player->health, 14);
    // The tick's total adds the whole second hit, 4 + 6 = 10, although only 2 of those 6 came off
    // the health.
    EXPECT_EQ(player->damageTakenThisTick, 10);

    w.world.remote = true;
    // 10 is more than the remembered 6, so without the remote flag the excess of 4 would have gone
    // through.
    damagePlayer(*player, w.world, 10, std::nullopt);
    EXPECT_EQ(player->health, 14) << "the server decides a mirrored player's damage";
}

// An attack of 4 costs 0, 2, 4 and 6 health at difficulties 0 to 3, so difficulty 2 is the one
// that leaves it unscaled.
TEST(PendingAttack, DifficultyScalesTheHit) {
    struct Case {
        uint8_t difficulty;
        int32_t healthLost;
    };
    for (Case c : {Case{0, 0}, Case{1, 2}, Case{2, 4}, Case{3, 6}}) {
        LivingWorld w;
        w.world.difficulty = c.difficulty;
        auto player = w.addPlayerAt({1.5, 64, 0.5});
        auto& spider = w.addMob<SpiderMob>(MobKind::Spider, {0.5, 64, 0.5});
        // Fills in the reaction as a spider's AI step would leave it, so that act has an attack to
        // deliver. Act clears pendingAttack even when the difficulty cancels the damage.
        spider.reaction.attackDamage = 4;
        spider.reaction.targetId = player->base.entityId;
        spider.reaction.hasTarget = true;
        spider.reaction.pendingAttack = true;
        const MobActContext context{w.world, w.world.playerEntities, w.world.playerViews, w.world.random};
        ASSERT_TRUE(mobKindInfo(MobKind::Spider).act(spider, context));
        EXPECT_FALSE(spider.reaction.pendingAttack);
        EXPECT_EQ(player->health, 20 - c.healthLost) << int(c.difficulty);
        EXPECT_EQ(player->hurtResistance, c.difficulty == 0 ? 0 : 20) << "peaceful does nothing at all";
    }
}

// Each hit of 1 adds 10 to the boat's damage, and no tick passes between them to lower it. Four
// hits reach 40 and the boat survives; the fifth makes 50 and breaks it.
TEST(AttackEntity, ABoatBreaksOnItsFifthHitOfTheTick) {
    for (int hits : {4, 5}) {
        LivingWorld w;
        BoatEntity boat;
        boat.base.entityId = 7;
        w.world.entities.boats.push_back(boat);
        for (int i = 0; i < hits; ++i) {
            EXPECT_TRUE(attackEntity(w.world, {7, TargetKind::Boat}, 1, {}, w.random));
        }
        // The world holds its own copy of the boat, so the results are read from there and not
        // from the local variable.
        const BoatEntity& b = w.world.entities.boats[0];
        EXPECT_EQ(b.damage, hits * 10);
        EXPECT_EQ(b.dead, hits == 5);
        EXPECT_EQ(b.timeSinceHit, 10);
    }
    LivingWorld w;
    // This world has no minecart, so the id finds nothing and the attack reports failure.
    EXPECT_FALSE(attackEntity(w.world, {7, TargetKind::Minecart}, 1, {}, w.random));
}

TEST(AttackEntity, AMonsterHitByAPlayerTargetsItAndRalliesTheOwnersWolves) {
    LivingWorld w;
    auto player = w.addPlayerAt({0.5, 64, 5.5});
    auto& zombie = w.addMob<ZombieMob>(MobKind::Zombie, {0.5, 64, 0.5});
    auto& wolf = w.addMob<WolfMob>(MobKind::Wolf, {3.5, 64, 5.5});
    wolf.tamed = true;
    wolf.ownerId = player->base.entityId;
    auto& sitting = w.addMob<WolfMob>(MobKind::Wolf, {4.5, 64, 5.5});
    sitting.tamed = true;
    sitting.sitting = true;
    ASSERT_TRUE(attackEntity(w.world, {zombie.base.entityId, TargetKind::Mob}, 4,
                             fromPlayerAt(player->base.pos, player->base.entityId), w.random));
    EXPECT_EQ(zombie.health, 16);
    EXPECT_EQ(zombie.reaction.targetId, player->base.entityId);
    EXPECT_TRUE(zombie.reaction.hasTarget);
    EXPECT_TRUE(wolf.hasTarget);
    // The wolf's target is stored as an entity id, with targetIsMob marking that it belongs to a
    // mob.
    EXPECT_EQ(wolf.wolfTarget, zombie.base.entityId);
    EXPECT_TRUE(wolf.targetIsMob);
    EXPECT_FALSE(sitting.hasTarget) << "a player's hit leaves sitting wolves where they are";
}

// A blast beside a zombie and a player in full iron armour: the zombie takes
// the blast damage, the player the armour's share of it, and both are
// pushed away from the centre by their impact.
TEST(Explosion, HurtsAZombieAndAnArmouredPlayerAndPushesThem) {
    LivingWorld w;
    auto player = w.addPlayerAt({3.5, 64, 0.5});
    wear(*player, 306, 307, 308, 309);
    MobBase& zombie = w.addMob(MobKind::Zombie, {-1.5, 64, 0.5});
    const Vec3 centre{0.5, 64.5, 0.5};
    const float power = 2;
    const float radius = 2 * power;
    // Both shares are worked out before the blast, while the world and the positions are still as
    // explode will find them.
    const auto zombieShare = explosionExposure(w.world, centre, radius, zombie.base.pos, 0.6, 1.8);
    const auto playerShare = explosionExposure(w.world, centre, radius, player->base.pos, 0.6, 1.8);
    ASSERT_TRUE(zombieShare && playerShare);
    // The damage formula, with impact i from 0 to 1 and the result cut to a whole number. At the
    // radius of 4 used here, an impact of 0.5 gives 0.375 x 32 + 1 = 13.
    auto blast = [&](double i) { return static_cast<int32_t>((i * i + i) / 2.0 * 8.0 * radius + 1.0); };
    const int32_t zombieDamage = blast(zombieShare->impact), playerDamage = blast(playerShare->impact);
    // The formula gives 1 even at zero impact, so more than 1 shows that the blast really reaches
    // the player.
    ASSERT_GT(playerDamage, 1);

    GameRandom r(5);
    ASSERT_TRUE(explode(w.world, w.world.playerEntities, centre, power, ExplosionFire::No, r));
    EXPECT_EQ(zombie.health, 20 - zombieDamage);
    EXPECT_EQ(zombie.hurtResistance, 20);
    // The motion is exactly direction times impact, so the blast's damage must not add the 0.4
    // knockback of an ordinary hit on top.
    EXPECT_EQ(zombie.base.motion.x, zombieShare->direction.x * zombieShare->impact);
    EXPECT_LT(zombie.base.motion.x, 0) << "pushed away from the centre";
    // Iron armour counts 20 undamaged: each point of blast costs 5/25 of a health point.
    EXPECT_EQ(player->health, 20 - playerDamage * 5 / 25);
    EXPECT_EQ(player->armorRemainder, playerDamage * 5 % 25);
    // The armour wears by the full blast damage, not by the reduced share that reaches the
    // player's health.
    EXPECT_EQ(player->inventory[kChest].damage, playerDamage);
    EXPECT_EQ(player->base.motion.x, playerShare->direction.x * playerShare->impact);
    EXPECT_GT(player->base.motion.x, 0);
}

} // namespace
} // namespace quarrow
