/*
 * Checks the table that describes the mob kinds and the functions reached through it: creation,
 * saving, loading and destruction. An expected table written by hand is compared with the real
 * one, and loops over the kinds then send each through createMob(), its row's save and loadMob().
 * Mobs are owned by a MobHandle whose deleter remembers the kind, and casts to a concrete mob type
 * are correct only when they match that kind. Seeded generators show which kinds draw random
 * numbers. The last tests cover freeing the entity store and how it hands out ids.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/entity/entity_tags.h"
#include "core/entity/mob_kinds.h"
#include "core/random.h"
#include "core/records/entity_store.h"
#include "core/world/tag.h"

namespace quarrow {
namespace {

// One expected table row. The two flags are separate because they do not always agree: the ghast
// is hostile without counting as an enemy.
struct KindRow {
    MobKind kind;
    std::string_view name;
    uint8_t typeId;
    double width, height;
    int32_t health;
    float speed;
    bool enemy, hostile;
};

// The rows as the game defines them, written out independently of the table.
constexpr KindRow kRows[] = {
    {MobKind::Pig, "Pig", 90, 0.9, 0.9, 10, 0.7f, false, false},
    {MobKind::Sheep, "Sheep", 91, 0.9, 1.3, 10, 0.7f, false, false},
    {MobKind::Cow, "Cow", 92, 0.9, 1.3, 10, 0.7f, false, false},
    {MobKind::Chicken, "Chicken", 93, 0.3, 0.4, 4, 0.7f, false, false},
    {MobKind::Slime, "Slime", 55, 0, 0, 0, 0.7f, false, false}, // size decides
    {MobKind::Wolf, "Wolf", 95, 0.8, 0.8, 8, 1.1f, false, false},
    {MobKind::Ghast, "Ghast", 56, 4.0, 4.0, 10, 0.7f, false, true},
    {MobKind::Creeper, "Creeper", 50, 0.6, 1.8, 20, 0.7f, true, true},
    {MobKind::Skeleton, "Skeleton", 51, 0.6, 1.8, 20, 0.7f, true, true},
    {MobKind::Spider, "Spider", 52, 1.4, 0.9, 20, 0.8f, true, true},
    {MobKind::Zombie, "Zombie", 54, 0.6, 1.8, 20, 0.5f, true, true},
    {MobKind::PigZombie, "PigZombie", 57, 0.6, 1.8, 20, 0.5f, true, true},
    {MobKind::Squid, "Squid", 94, 0.95, 0.95, 10, 0.7f, false, false},
    {MobKind::Giant, "Giant", 53, 3.6, 10.8, 200, 0.5f, true, true},
};
// A kind added to the game without a row here stops the build, so the loop below cannot quietly
// leave it out.
static_assert(std::size(kRows) == kMobKindCount);

TEST(MobKinds, FourteenRowsInTableOrder) {
    for (size_t i = 0; i < std::size(kRows); ++i) {
        const KindRow& want = kRows[i];
        SCOPED_TRACE(std::string(want.name));
        // The enum value doubles as the table index, so reordering either the enum or the table
        // alone would pair kinds with the wrong rows.
        ASSERT_EQ(static_cast<size_t>(want.kind), i);
        const MobKindInfo& row = mobKinds[i];
        EXPECT_EQ(row.name, want.name);
        EXPECT_EQ(mobTypeId(row.typeWord), want.typeId);
        EXPECT_TRUE(isTrackedLiving(row.typeWord));
        EXPECT_EQ(countsAsEnemy(row.typeWord), want.enemy);
        EXPECT_EQ(isHostile(row.typeWord), want.hostile); // removed while peaceful
        // The type word is wider than 32 bits, but these kinds leave its upper half zero.
        EXPECT_EQ(row.typeWord >> 32, 0u);
        EXPECT_EQ(findMobKind(want.name), want.kind);

        GameRandom random(5);
        MobHandle mob = createMob(want.kind, {1, 70, 2}, random);
        ASSERT_NE(mob, nullptr);
        // The handle frees the mob according to the kind stored in its deleter, so a wrong value
        // there would destroy it as another type.
        EXPECT_EQ(mob.get_deleter().kind, want.kind);
        EXPECT_FLOAT_EQ(mob->moveSpeed, want.speed);
        EXPECT_EQ(mob->base.pos, (Vec3{1, 70, 2}));
        EXPECT_EQ(mob->base.prevPos, mob->base.pos);
        EXPECT_EQ(mob->base.stepHeight, 0.5);
        EXPECT_TRUE(mob->base.makesStepSounds);
        // A new mob has no id yet; 0 stands for unassigned, and the store gives out the real one.
        EXPECT_EQ(mob->base.entityId, 0u);
        EXPECT_EQ(mob->air, 300);
        // Slime size and health depend on a random draw, so the fixed columns do not apply and its
        // row holds zeros.
        if (want.kind == MobKind::Slime) continue;
        EXPECT_EQ(mob->base.width, want.width);
        EXPECT_EQ(mob->base.height, want.height);
        EXPECT_EQ(mob->health, want.health);
        EXPECT_EQ(mob->maxHealth, want.health);
    }
    // The lookup is case sensitive.
    EXPECT_FALSE(findMobKind("pig").has_value());
}

TEST(MobKinds, KindValuesThatDifferFromTheCommonOnes) {
    GameRandom random(3);
    EXPECT_FALSE(createMob(MobKind::Chicken, {}, random)->takesFallDamage);
    MobHandle ghast = createMob(MobKind::Ghast, {}, random);
    EXPECT_FALSE(ghast->takesFallDamage);
    EXPECT_TRUE(ghast->fireImmune);
    EXPECT_EQ(ghast->moveMode, MoveMode::Fly);
    EXPECT_EQ(ghast->soundVolume, 10.0f);
    EXPECT_TRUE(createMob(MobKind::PigZombie, {}, random)->fireImmune);
    MobHandle spider = createMob(MobKind::Spider, {}, random);
    EXPECT_EQ(spider->mountOffset, -0.5);
    EXPECT_EQ(spider->deathTiltAngle, 180.0f);
    EXPECT_TRUE(spider->climbsWalls);
    // The cast is valid because this handle was created as a spider; the base type alone does not
    // carry the reaction settings.
    EXPECT_FALSE(static_cast<SpiderMob&>(*spider).reaction.needsSight);
    MobHandle squid = createMob(MobKind::Squid, {}, random);
    EXPECT_TRUE(squid->breathesUnderwater);
    EXPECT_EQ(squid->moveMode, MoveMode::Swim);
    EXPECT_EQ(createMob(MobKind::Wolf, {}, random)->eyeHeightFactor, 0.8);
    EXPECT_EQ(createMob(MobKind::Cow, {}, random)->livingSoundInterval, 120);
    EXPECT_EQ(createMob(MobKind::Zombie, {}, random)->livingSoundInterval, 80);
    // The temporary handle lives until the end of the full expression, so the giant still exists
    // while its damage is read.
    EXPECT_EQ(static_cast<GiantMob&>(*createMob(MobKind::Giant, {}, random)).reaction.attackDamage, 50);
    EXPECT_TRUE(createMob(MobKind::Creeper, {}, random)->livingSound.empty());
    EXPECT_EQ(createMob(MobKind::Cow, {}, random)->hurtSound, "mob.cowhurt");
}

TEST(MobKinds, CreateDrawsOnlyForKindsThatRollAField) {
    for (size_t i = 0; i < kMobKindCount; ++i) {
        const auto kind = static_cast<MobKind>(i);
        // Both generators start from the same seed, so a difference in state afterwards means that
        // createMob() drew at least once.
        GameRandom random(42), untouched(42);
        MobHandle mob = createMob(kind, {}, random);
        const bool rolls =
            kind == MobKind::Sheep || kind == MobKind::Chicken || kind == MobKind::Squid || kind == MobKind::Slime;
        EXPECT_EQ(random.state != untouched.state, rolls) << mobKinds[i].name;
    }
    // The slime draws its size, then its jump delay.
    GameRandom random(9), expected(9);
    MobHandle slime = createMob(MobKind::Slime, {}, random);
    // The size is 1, 2 or 4. It must be replayed before the delay, since swapping the two draws
    // would give other values.
    const auto size = static_cast<uint8_t>(1 << expected.nextInt(3));
    const int32_t delay = expected.nextInt(20) + 10;
    const auto& s = static_cast<SlimeMob&>(*slime);
    EXPECT_EQ(s.size, size);
    EXPECT_EQ(s.jumpDelay, delay);
    EXPECT_EQ(s.base.width, 0.6 * size);
    // Health grows with the square of the size, giving 1, 4 or 16.
    EXPECT_EQ(s.health, size * size);
}

// Every kind goes through its row: created, changed, saved, loaded back
// through the table in table order, and destroyed.
TEST(MobKinds, SaveAndLoadEveryKindThroughItsRow) {
    for (size_t i = 0; i < kMobKindCount; ++i) {
        const auto kind = static_cast<MobKind>(i);
        const MobKindInfo& row = mobKinds[i];
        SCOPED_TRACE(std::string(row.name));
        GameRandom random(11);
        MobHandle mob = createMob(kind, {10.5, 65, -3.25}, random);
        // The fields get values unlike those of a fresh mob, so one that was not saved or not
        // loaded shows up as a mismatch.
        mob->base.motion = {0.25, -0.5, 0};
        mob->base.stepOffset = 0.25;
        mob->base.onGround = true;
        mob->yaw = 90;
        mob->pitch = -10;
        mob->fallDistance = 1.5f;
        mob->fireTicks = 7;
        mob->air = 120;
        mob->health = 3;
        mob->hurtTime = 4;
        mob->deathTime = 2;
        const Compound tag = row.save(*mob);
        EXPECT_EQ(tag.getString("id"), row.name);
        // The key is written as 0 for mobs of any kind here.
        EXPECT_EQ(tag.getShort("AttackTime"), 0);

        std::optional<MobEntry> back = loadMob(tag);
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(back->kind(), kind);
        const MobBase& m = *back->mob;
        EXPECT_EQ(m.base.pos, (Vec3{10.5, 65.25, -3.25})); // the step offset is kept in y
        EXPECT_EQ(m.base.prevPos, m.base.pos);
        EXPECT_EQ(m.base.motion, (Vec3{0.25, -0.5, 0}));
        EXPECT_TRUE(m.base.onGround);
        EXPECT_EQ(m.yaw, 90.0f);
        // The previous angles are set from the loaded ones, and the body angle is taken from yaw,
        // so a loaded mob does not appear to turn on its first tick.
        EXPECT_EQ(m.prevYaw, 90.0f);
        EXPECT_EQ(m.bodyYaw, 90.0f);
        EXPECT_EQ(m.prevBodyYaw, 90.0f);
        EXPECT_EQ(m.pitch, -10.0f);
        EXPECT_EQ(m.prevPitch, -10.0f);
        EXPECT_EQ(m.fallDistance, 1.5f);
        EXPECT_EQ(m.fireTicks, 7);
        EXPECT_EQ(m.air, 120);
        EXPECT_EQ(m.hurtTime, 4);
        EXPECT_EQ(m.deathTime, 2);
        EXPECT_EQ(m.base.width, mob->base.width);
        // A slime works its health out from its size on loading, so the 3 set above does not come
        // back.
        if (kind != MobKind::Slime) {
            EXPECT_EQ(m.health, 3);
        }
        // Every other row refuses it.
        for (size_t j = 0; j < kMobKindCount; ++j) {
            if (j == i) continue;
            // A row accepts only a tag with its own id. If another row took it too, a lookup in
            // table order could build the wrong kind.
            EXPECT_EQ(mobKinds[j].load(tag), nullptr) << mobKinds[j].name;
        }
        // Both handles are released here, inside the trace scope, so a failure while destroying is
        // reported under this kind's name.
        back->mob.reset();
        mob.reset();
    }
}

TEST(MobKinds, KindKeysRoundTrip) {
    GameRandom random(1);
    MobHandle pig = createMob(MobKind::Pig, {}, random);
    static_cast<PigMob&>(*pig).saddled = true;
    // The numeric indices into the table follow the enum order checked above: 0 pig, 1 sheep, 5
    // wolf, 7 creeper, 11 pig zombie.
    EXPECT_TRUE(static_cast<PigMob&>(*loadMob(mobKinds[0].save(*pig))->mob).saddled);

    MobHandle sheep = createMob(MobKind::Sheep, {}, random);
    auto& s = static_cast<SheepMob&>(*sheep);
    s.sheared = true;
    s.fleeceColor = 14;
    auto sheepBack = loadMob(mobKinds[1].save(*sheep));
    EXPECT_TRUE(static_cast<SheepMob&>(*sheepBack->mob).sheared);
    EXPECT_EQ(static_cast<SheepMob&>(*sheepBack->mob).fleeceColor, 14);

    MobHandle wolf = createMob(MobKind::Wolf, {}, random);
    auto& w = static_cast<WolfMob&>(*wolf);
    // The name has 26 characters and the owner field keeps 16, so the saved text stops after
    // "a_name_longer_th".
    w.ownerName.assign("a_name_longer_than_sixteen");
    w.sitting = true;
    const Compound wolfTag = mobKinds[5].save(*wolf);
    EXPECT_EQ(wolfTag.getString("Owner"), "a_name_longer_th");
    auto wolfBack = loadMob(wolfTag);
    const auto& wb = static_cast<WolfMob&>(*wolfBack->mob);
    // Tamed was never set on the saved wolf. Loading derives it from the owner name, and with it
    // the health limit of 20 and the exemption from despawning.
    EXPECT_TRUE(wb.tamed);
    EXPECT_TRUE(wb.sitting);
    EXPECT_FALSE(wb.angry);
    EXPECT_EQ(wb.maxHealth, 20);
    EXPECT_FALSE(wb.canDespawn);

    MobHandle creeper = createMob(MobKind::Creeper, {}, random);
    EXPECT_EQ(mobKinds[7].save(*creeper).find("powered"), nullptr); // written only when powered
    static_cast<CreeperMob&>(*creeper).powered = true;
    EXPECT_TRUE(static_cast<CreeperMob&>(*loadMob(mobKinds[7].save(*creeper))->mob).powered);

    MobHandle pigZombie = createMob(MobKind::PigZombie, {}, random);
    static_cast<PigZombieMob&>(*pigZombie).anger = 555;
    // The anger counter comes back as the exact number and not just as a yes or no.
    EXPECT_EQ(static_cast<PigZombieMob&>(*loadMob(mobKinds[11].save(*pigZombie))->mob).anger, 555);
}

// Makes a tag with the shared living fields and no key special to a kind. That lets the tests
// below see which defaults a loader fills in, and add single keys to it.
Compound mobTag(std::string_view id) {
    Compound c;
    LivingBaseTag t;
    t.entity.pos = {1, 64, 1};
    t.health = 9;
    writeLivingBase(c, id, t);
    return c;
}

TEST(MobKinds, LoadRefusesUnknownIdsAndMissingPositionsAndTakesDefaults) {
    EXPECT_FALSE(loadMob(mobTag("Dragon")).has_value());
    Compound noPos = mobTag("Pig");
    // An empty list replaces the position. A mob without three usable coordinates is refused
    // outright and not placed at a default spot.
    noPos.put("Pos", Tag::list(TagType::Double));
    EXPECT_FALSE(loadMob(noPos).has_value());
    Compound nanPos = mobTag("Pig");
    TagList bad{TagType::Double, {}};
    // One NaN among otherwise good coordinates is enough to refuse the whole mob.
    for (double v : {1.0, std::nan(""), 1.0}) bad.items.push_back(Tag::doubleTag(v));
    nanPos.put("Pos", Tag::list(std::move(bad)));
    EXPECT_FALSE(loadMob(nanPos).has_value());

    auto sheep = loadMob(mobTag("Sheep")); // no "Color": white, and nothing drawn
    ASSERT_TRUE(sheep.has_value());
    EXPECT_EQ(static_cast<SheepMob&>(*sheep->mob).fleeceColor, 0);
    EXPECT_EQ(sheep->mob->health, 9);

    auto chicken = loadMob(mobTag("Chicken"));
    // loadMob() takes no random generator, so a value that creation would roll is left unset here
    // instead of being drawn.
    EXPECT_FALSE(static_cast<ChickenMob&>(*chicken->mob).eggTimer.has_value());

    auto squid = loadMob(mobTag("Squid"));
    EXPECT_GT(static_cast<SquidMob&>(*squid->mob).swimPhaseSpeed, 0.0f); // a loaded squid still swims

    Compound slimeTag = mobTag("Slime");
    // The stored size is one less than the real one: 3 loads as size 4, with 4 * 4 = 16 health.
    slimeTag.putInt("Size", 3);
    auto slime = loadMob(slimeTag);
    const auto& sl = static_cast<SlimeMob&>(*slime->mob);
    EXPECT_EQ(sl.size, 4);
    EXPECT_EQ(sl.health, 16); // from the size, not "Health"
    EXPECT_EQ(sl.base.width, 0.6 * 4);
    EXPECT_EQ(sl.jumpDelay, 0);
    slimeTag.putInt("Size", 254); // a giant slime from a damaged file is held to the largest made
    EXPECT_EQ(static_cast<SlimeMob&>(*loadMob(slimeTag)->mob).size, 4);

    // Without an owner key the wolf loads as wild and keeps the lower health limit of 8.
    auto wild = loadMob(mobTag("Wolf"));
    EXPECT_FALSE(static_cast<WolfMob&>(*wild->mob).tamed);
    EXPECT_EQ(wild->mob->maxHealth, 8);

    Compound fast = mobTag("Cow");
    TagList motion{TagType::Double, {}};
    // The components are judged one by one: 12 is too large and becomes 0, while -3 and 0.5 are
    // kept.
    for (double v : {12.0, -3.0, 0.5}) motion.items.push_back(Tag::doubleTag(v));
    fast.put("Motion", Tag::list(std::move(motion)));
    TagList rotation{TagType::Double, {}}; // doubles, not floats: no rotation
    rotation.items.push_back(Tag::doubleTag(30));
    rotation.items.push_back(Tag::doubleTag(40));
    fast.put("Rotation", Tag::list(std::move(rotation)));
    auto cow = loadMob(fast);
    EXPECT_EQ(cow->mob->base.motion, (Vec3{0, -3, 0.5}));
    EXPECT_EQ(cow->mob->yaw, 0.0f);
    EXPECT_EQ(cow->mob->pitch, 0.0f);
}

TEST(EntityStore, FreeingDestroysMobsOfEveryKindAndRestartsIds) {
    EntityStore store;
    GameRandom random(2);
    for (size_t i = 0; i < kMobKindCount; ++i) {
        MobHandle mob = createMob(static_cast<MobKind>(i), {}, random);
        // The path holds points of its own, so freeing the store also has to release memory that
        // sits inside the mob.
        mob->path = Path{{{1, 2, 3}, {4, 5, 6}}, 0};
        mob->base.entityId = store.takeEntityId();
        // Ownership moves into the store here, and the local handle is empty from then on.
        store.mobs.push_back({std::move(mob)});
    }
    store.items.push_back({});
    // Fourteen kinds were added with ids from 1, so the last one has 14.
    EXPECT_EQ(store.mobs.back().mob->base.entityId, 14u);
    freeEntityStore(store); // a record freed as the wrong kind would fail the sanitizer
    EXPECT_TRUE(store.mobs.empty());
    EXPECT_TRUE(store.items.empty());
    // Freeing also resets the id counter, so the store can be used again as if new.
    EXPECT_EQ(store.takeEntityId(), 1u);
}

TEST(EntityStore, IdsStartAtOneAndSkipZeroWhenTheCounterWraps) {
    EntityStore store;
    EXPECT_EQ(store.takeEntityId(), 1u);
    EXPECT_EQ(store.takeEntityId(), 2u);
    // Setting the counter to the largest 32-bit value tests the wrap without taking billions of
    // ids. That value is still handed out, and the increment after it would give 0, which marks a
    // mob without an id.
    store.nextEntityId = 0xFFFFFFFFu;
    EXPECT_EQ(store.takeEntityId(), 0xFFFFFFFFu);
    EXPECT_EQ(store.takeEntityId(), 1u); // never 0
}

} // namespace
} // namespace quarrow
