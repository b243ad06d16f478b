/*
 * Builds the constant table that gives each mob kind its values and its operations, and answers
 * lookups through it. Templates instantiated per kind cast the shared MobBase to the kind's own
 * record, then let overloads on that record type supply what differs. A created mob goes through
 * common fields, kind fields and random rolls; a loaded one replaces the rolls with stored keys
 * and a final derivation step. Death drops are rolled once into pending fields and handed out
 * later, one item type per call. Rows are indexed by the numeric value of MobKind, so table order
 * and enum order must agree.
 */
#include "core/entity/mob_kinds.h"

#include <algorithm>
#include <cstdlib>

#include "core/entity/combat.h"
#include "core/entity/creature_ai.h"
#include "core/entity/creeper.h"
#include "core/entity/entity_tags.h"
#include "core/entity/ghast.h"
#include "core/entity/living.h"
#include "core/entity/passive_mobs.h"
#include "core/entity/slime.h"
#include "core/entity/spawn_conditions.h"
#include "core/entity/undead.h"
#include "core/entity/wolf.h"
#include "core/log.h"
#include "core/random.h"
#include "core/records/damage.h"
#include "core/registry/block_ids.h"
#include "core/registry/item_ids.h"
#include "core/world/tag.h"
#include "core/world/tag_fields.h"

namespace quarrow {

namespace {

// The primary template has no definition, so a kind without a specialisation below fails to
// compile as soon as its row is built.
template <MobKind K> struct KindRecord;
template <> struct KindRecord<MobKind::Pig> { using type = PigMob; };
template <> struct KindRecord<MobKind::Sheep> { using type = SheepMob; };
template <> struct KindRecord<MobKind::Cow> { using type = CowMob; };
template <> struct KindRecord<MobKind::Chicken> { using type = ChickenMob; };
template <> struct KindRecord<MobKind::Slime> { using type = SlimeMob; };
template <> struct KindRecord<MobKind::Wolf> { using type = WolfMob; };
template <> struct KindRecord<MobKind::Ghast> { using type = GhastMob; };
template <> struct KindRecord<MobKind::Creeper> { using type = CreeperMob; };
template <> struct KindRecord<MobKind::Skeleton> { using type = SkeletonMob; };
template <> struct KindRecord<MobKind::Spider> { using type = SpiderMob; };
template <> struct KindRecord<MobKind::Zombie> { using type = ZombieMob; };
template <> struct KindRecord<MobKind::PigZombie> { using type = PigZombieMob; };
template <> struct KindRecord<MobKind::Squid> { using type = SquidMob; };
template <> struct KindRecord<MobKind::Giant> { using type = GiantMob; };
template <MobKind K> using KindRecordOf = typename KindRecord<K>::type;

// Passed to newEntityBase for every kind; unlike width and height it is not part of a kind's
// values.
constexpr double kMobStepHeight = 0.5;
// A loaded squid keeps no roll of its stroke speed; it takes the roll's
// middle value so that it swims on instead of drifting for good.
constexpr float kLoadedSquidStrokeSpeed = 1.0f / 1.5f * 0.2f;
// The limit plus one is 255, the largest size a uint8_t can hold, so the reading side of
// kSlimeSize cannot wrap.
constexpr int32_t kMaxSavedSlimeSize = 254; // "Size" holds the size less one

// Death rolls: what a mob killed by a hit leaves, stored as pending drops.
void rollKindDrops(PigMob& m, GameRandom& r) {
    // A roll of 0 is a normal outcome: takePending then reports nothing for the item.
    m.pendingPork = static_cast<uint8_t>(r.nextInt(3));
    // Whether the pork is cooked is settled here, at the roll. The fire may burn out before the
    // drop is taken, and that no longer changes the item.
    m.pendingPorkCooked = m.fireTicks > 0;
}
// Only the count is decided now; the wool's color is read from fleeceColor when the drop is taken.
void rollKindDrops(SheepMob& m, GameRandom&) { m.pendingWool = m.sheared ? 0 : 1; }
void rollKindDrops(CowMob& m, GameRandom& r) { m.pendingLeather = static_cast<uint8_t>(r.nextInt(3)); }
void rollKindDrops(ChickenMob& m, GameRandom& r) { m.pendingFeathers = static_cast<uint8_t>(r.nextInt(3)); }
void rollKindDrops(SlimeMob& m, GameRandom& r) {
    // A larger slime draws nothing from the random here; its row has slimeSplit as the on-death
    // operation instead.
    if (m.size == 1) m.pendingSlimeBalls = static_cast<uint8_t>(r.nextInt(3));
}
void rollKindDrops(GhastMob& m, GameRandom& r) { m.pendingGunpowder = static_cast<uint8_t>(r.nextInt(3)); }
// A creeper shot by a skeleton's arrow also leaves one of the two discs.
void rollKindDrops(CreeperMob& m, GameRandom& r) {
    m.pendingGunpowder = static_cast<uint8_t>(r.nextInt(3));
    // The roll judges the last hit on record, so the killing hit's source has to be stored in the
    // mob before this runs.
    const DamageSource& s = m.lastDamageSource;
    if (s.hasPosition && s.attackerKind == MobKind::Skeleton) {
        // next(1) gives a single random bit, so the result is kRecord13 or the id right after it.
        // The two disc ids must stay adjacent.
        m.pendingDisc = static_cast<uint16_t>(item::kRecord13 + r.next(1));
    }
}
void rollKindDrops(SkeletonMob& m, GameRandom& r) {
    m.pendingArrows = static_cast<uint8_t>(r.nextInt(3));
    m.pendingBones = static_cast<uint8_t>(r.nextInt(3));
}
void rollKindDrops(SpiderMob& m, GameRandom& r) { m.pendingString = static_cast<uint8_t>(r.nextInt(3)); }
void rollKindDrops(ZombieMob& m, GameRandom& r) { m.pendingFeathers = static_cast<uint8_t>(r.nextInt(3)); }
void rollKindDrops(PigZombieMob& m, GameRandom& r) { m.pendingCookedPork = static_cast<uint8_t>(r.nextInt(3)); }
// The added one means a squid always leaves at least one ink sac, where the other kinds can roll
// nothing.
void rollKindDrops(SquidMob& m, GameRandom& r) { m.pendingInkSacs = static_cast<uint8_t>(r.nextInt(3) + 1); }

// The death roll of the record's kind; wolves and giants leave nothing.
template <typename Record> MobDeathRoll deathRollOf() {
    // Tests whether an overload accepts this record. There is deliberately no overload for
    // MobBase: every record converts to it, so adding one would make the test succeed for wolves
    // and giants too.
    if constexpr (requires(Record & m, GameRandom & r) { rollKindDrops(m, r); }) {
        // A lambda without captures converts to the plain function pointer MobDeathRoll. The
        // downcast holds because newRecord stores this pointer only in a record of the same type.
        return [](MobBase& mob, GameRandom& r) { rollKindDrops(static_cast<Record&>(mob), r); };
    } else {
        return nullptr;
    }
}

// The per-mob hooks each kind installs in its records.
struct KindHooks {
    // The defaults are those of a plain animal. A null extraUpdate or livingSound means the kind
    // installs no such hook.
    MobAi ai = &animalAi;
    MobPathWeight pathWeight = &animalPathWeight;
    MobExtraUpdate extraUpdate = nullptr;
    MobLivingSoundHook livingSound = nullptr;
};

// Designated initialisers leave unnamed hooks at their defaults, so the slime, wolf, ghast and
// squid keep animalPathWeight although each has its own ai.
constexpr KindHooks hooksOf(MobKind kind) {
    switch (kind) {
    case MobKind::Pig:
    case MobKind::Sheep:
    case MobKind::Cow:
    case MobKind::Chicken: return {};
    case MobKind::Slime: return {.ai = &slimeAi};
    case MobKind::Wolf: return {.ai = &wolfAi, .livingSound = &wolfLivingSound};
    case MobKind::Ghast: return {.ai = &ghastAi};
    case MobKind::Creeper: return {.ai = &creeperAi, .pathWeight = &monsterPathWeight};
    case MobKind::Skeleton: return {.ai = &skeletonAi, .pathWeight = &monsterPathWeight};
    case MobKind::Spider: return {.ai = &spiderAi, .pathWeight = &monsterPathWeight};
    case MobKind::Zombie: return {.ai = &zombieAi, .pathWeight = &monsterPathWeight};
    case MobKind::PigZombie: return {.ai = &pigZombieAi, .pathWeight = &monsterPathWeight};
    case MobKind::Squid: return {.ai = &squidAi, .extraUpdate = &squidSwimUpdate};
    case MobKind::Giant: return {.ai = &giantAi, .pathWeight = &giantPathWeight};
    }
    // Reached only by a value that names none of the kinds above; the switch has no default label,
    // which lets a compiler warn when a new kind is not handled.
    return {};
}

// Common initialisation: the head for a new entity at pos, then every
// MobBase field to its new value for the kind.
template <typename Record> Record* newRecord(MobKind kind, Vec3 pos) {
    // Reads the row in the table further down. The row in turn points at functions that call this
    // one, which works because the table is a compile-time constant and the lookup happens only at
    // run time.
    const MobKindValues& v = mobKindInfo(kind).values;
    // The raw pointer is owned by nobody until the caller wraps it in a MobHandle; both callers do
    // so in the same expression.
    auto* r = new Record{};
    r->base = newEntityBase(pos, v.width, v.height, kMobStepHeight, StepSounds::Yes);
    r->eyeHeightFactor = v.eyeHeightFactor;
    r->mountOffset = v.mountOffset;
    const KindHooks hooks = hooksOf(kind);
    r->ai = hooks.ai;
    r->pathWeight = hooks.pathWeight;
    r->extraUpdate = hooks.extraUpdate;
    r->livingSoundHook = hooks.livingSound;
    r->rollDeathDrops = deathRollOf<Record>();
    r->deathSound = v.deathSound;
    r->hurtSound = v.hurtSound;
    r->livingSound = v.livingSound;
    // Every mob starts at full health. For a slime this is provisional, since setSlimeSize
    // replaces it; for a loaded mob the stored health does.
    r->health = v.maxHealth;
    r->maxHealth = v.maxHealth;
    r->air = 300;
    r->livingSoundInterval = v.livingSoundInterval;
    r->moveSpeed = v.moveSpeed;
    r->soundVolume = v.soundVolume;
    r->pitchTurnLimit = 40;
    r->deathTiltAngle = v.deathTiltAngle;
    r->takesFallDamage = v.takesFallDamage;
    r->fireImmune = v.fireImmune;
    r->moveMode = v.moveMode;
    r->climbsWalls = v.climbsWalls;
    r->breathesUnderwater = v.breathesUnderwater;
    return r;
}

// The defaults describe a melee monster that must see its target, so the zombie, pig zombie and
// giant pass only their damage.
TargetReaction reactionRecord(int32_t damage, TargetReactionOp reaction = &meleeTargetReaction,
                              TargetReactionOp noTarget = &noTargetReaction, bool needsSight = true) {
    TargetReaction r;
    r.reaction = reaction;
    r.noTargetReaction = noTarget;
    r.attackDamage = damage;
    r.needsSight = needsSight;
    return r;
}

// Kind fields that every new record of the kind has, created or loaded.
void initKindFields(MobBase&) {}
// The overload is chosen by the static type of the argument. A record without its own version
// converts to MobBase& and gets the empty one, so a caller holding a MobBase& must cast first or
// the reaction stays unset.
void initKindFields(CreeperMob& m) { m.reaction = reactionRecord(2, &creeperTargetReaction, &creeperNoTargetReaction); }
void initKindFields(SkeletonMob& m) { m.reaction = reactionRecord(2, &skeletonTargetReaction); }
// The last argument turns off needsSight, which takes the noTarget argument along because it comes
// before it in the parameter list.
void initKindFields(SpiderMob& m) { m.reaction = reactionRecord(2, &spiderTargetReaction, &noTargetReaction, false); }
void initKindFields(ZombieMob& m) { m.reaction = reactionRecord(5); }
void initKindFields(PigZombieMob& m) { m.reaction = reactionRecord(5); }
void initKindFields(GiantMob& m) { m.reaction = reactionRecord(50); }

// Defer leaves the fleece color at the record's initial value and draws nothing for it from the
// random.
enum class Fleece : bool { Roll, Defer };

// The rolls that only a created mob makes.
void rollKindFields(MobBase&, GameRandom&, Fleece) {}
void rollKindFields(SheepMob& m, GameRandom& random, Fleece fleece) {
    if (fleece == Fleece::Roll) m.fleeceColor = rollFleeceColor(random);
}
void rollKindFields(ChickenMob& m, GameRandom& random, Fleece) {
    // Gives a delay from kEggDelayBase up to one less than the base plus the spread.
    m.eggTimer = random.nextInt(kEggDelaySpread) + kEggDelayBase;
}
void rollKindFields(SquidMob& m, GameRandom& random, Fleece) {
    // The roll lies in [0, 1), so the speed runs from 0.2 down to just above 0.1. A roll of 0.5
    // gives 1 / 1.5 * 0.2, about 0.133, which is the fixed speed a loaded squid takes.
    m.swimPhaseSpeed = 1.0f / (random.nextFloat() + 1.0f) * 0.2f;
}
void rollKindFields(SlimeMob& m, GameRandom& random, Fleece) {
    // Shifting by 0, 1 or 2 gives a size of 1, 2 or 4. The size is drawn before the jump delay,
    // and swapping the two draws would change which slime a given random state yields.
    const int32_t size = 1 << random.nextInt(3);
    m.jumpDelay = random.nextInt(20) + 10;
    // Goes through setSlimeSize instead of assigning the field, because the health depends on the
    // size as well.
    setSlimeSize(m, size);
}

// Stored forms of the kinds' own keys.
constexpr StoredAs<int8_t, uint8_t> kFleeceColor{
    [](uint8_t color) { return static_cast<int8_t>(color & 15); },
    [](int8_t stored) -> std::optional<uint8_t> { return static_cast<uint8_t>(stored & 15); }};
// Stored one less than the size; a size past the largest made reads as the largest.
constexpr StoredAs<int32_t, uint8_t> kSlimeSize{[](uint8_t size) { return int32_t{size} - 1; },
                                                [](int32_t stored) -> std::optional<uint8_t> {
                                                    // Clamping comes before the addition, so even the
                                                    // largest int32_t cannot overflow. A stored 300
                                                    // becomes 254 and then size 255; a stored -5 becomes
                                                    // 0 and then size 1.
                                                    return static_cast<uint8_t>(
                                                        std::clamp(stored, 0, kMaxSavedSlimeSize) + 1);
                                                }};

// The kind's own keys after the living keys, for both directions.
template <typename V, typename Mob> void walkKind(V&, Mob&) {}
// V is the CompoundWriter when saving and the CompoundReader when loading, so key names and order
// are written down once and cannot drift apart. The constrained auto& binds to the const record of
// a save as well as to the mutable one of a load, and it is preferred over the unconstrained empty
// version above.
template <typename V> void walkKind(V& v, RecordOf<PigMob> auto& m) { v("Saddle", m.saddled); }
template <typename V> void walkKind(V& v, RecordOf<SheepMob> auto& m) {
    v("Sheared", m.sheared);
    v("Color", m.fleeceColor, kFleeceColor);
}
template <typename V> void walkKind(V& v, RecordOf<SlimeMob> auto& m) { v("Size", m.size, kSlimeSize); }
template <typename V> void walkKind(V& v, RecordOf<WolfMob> auto& m) {
    // Neither tameness nor the despawn rule has a key of its own; afterLoad works both out from
    // the owner name.
    v("Angry", m.angry);
    v("Sitting", m.sitting);
    v.text("Owner", m.ownerName.bytes, m.ownerName.length);
}
template <typename V> void walkKind(V& v, RecordOf<CreeperMob> auto& m) { v.omitFalse("powered", m.powered); }
template <typename V> void walkKind(V& v, RecordOf<PigZombieMob> auto& m) { v("Anger", m.anger, kAsClampedShort); }

// What a loaded record derives from its keys; what a create would roll takes a fixed value.
void afterLoad(MobBase&) {}
void afterLoad(SquidMob& m) { m.swimPhaseSpeed = kLoadedSquidStrokeSpeed; }
void afterLoad(SlimeMob& m) {
    // Needs the size that walkKind has just read, so afterLoad must stay the last step of a load.
    setSlimeSize(m, m.size); // the size decides the health, whatever "Health" held
    m.jumpDelay = 0;
}
void afterLoad(WolfMob& m) {
    // A wolf is tame exactly when an owner name was stored. With a name it gets the tamed maximum
    // health and never despawns; with an empty one it gets the wild maximum and may despawn.
    m.tamed = !m.ownerName.empty();
    m.maxHealth = m.tamed ? kTamedWolfHealth : kWildWolfHealth;
    m.canDespawn = !m.tamed;
}

// Saturates instead of wrapping: 40000 is stored as 32767, where a bare cast would turn it into
// -25536 and flip the sign of a timer.
int16_t toShort(int32_t v) { return static_cast<int16_t>(std::clamp<int32_t>(v, INT16_MIN, INT16_MAX)); }

template <MobKind K> MobHandle createKindWith(Vec3 pos, GameRandom& random, Fleece fleece) {
    // The handle takes ownership before the remaining steps, so the record is freed if one of them
    // throws. The destroyer carries K because it later has to find the matching row.
    MobHandle handle(newRecord<KindRecordOf<K>>(K, pos), MobDestroyer{K});
    // The concrete type is needed for the two calls below; passing *handle itself would select
    // their empty MobBase versions.
    auto& record = static_cast<KindRecordOf<K>&>(*handle);
    initKindFields(record);
    rollKindFields(record, random, fleece);
    return handle;
}

// Gives creation the signature the table stores, which has no room for the fleece choice.
template <MobKind K> MobHandle createKind(Vec3 pos, GameRandom& random) {
    return createKindWith<K>(pos, random, Fleece::Roll);
}

template <MobKind K> Compound saveKind(const MobBase& mob) {
    // Valid only for a mob of kind K. The caller has to pick the row by the mob's own kind, as
    // nothing here checks it.
    const auto& record = static_cast<const KindRecordOf<K>&>(mob);
    LivingBaseTag t;
    // The stored height includes the current step offset, while loadKind gives the stored position
    // to newEntityBase as it stands.
    t.entity.pos = {mob.base.pos.x, mob.base.pos.y + mob.base.stepOffset, mob.base.pos.z};
    t.entity.motion = mob.base.motion;
    t.entity.yaw = mob.yaw;
    t.entity.pitch = mob.pitch;
    t.entity.fallDistance = mob.fallDistance;
    // Timers and health are wider in memory than in the saved form, so each passes through
    // toShort.
    t.entity.fire = toShort(mob.fireTicks);
    t.entity.air = toShort(mob.air);
    t.entity.onGround = mob.base.onGround;
    t.health = toShort(mob.health);
    t.hurtTime = toShort(mob.hurtTime);
    t.deathTime = toShort(mob.deathTime);
    Compound c;
    // Writes the row's name along with the living fields; loadKind compares that name with "id" to
    // recognise its own kind.
    writeLivingBase(c, mobKindInfo(K).name, t);
    CompoundWriter w(c);
    walkKind(w, record);
    return c;
}

template <MobKind K> MobHandle loadKind(const Compound& tag) {
    // A foreign id is an ordinary result, not an error: loadMob offers the same tag to each row in
    // turn and relies on the null answer.
    if (tag.getString("id") != mobKindInfo(K).name) return nullptr;
    const LivingBaseTag t = readLivingBase(tag);
    // Without a usable entity part there is no position to build a record at, so this gives up
    // before allocating.
    if (!t.entity.present) return nullptr;
    MobHandle handle(newRecord<KindRecordOf<K>>(K, t.entity.pos), MobDestroyer{K});
    auto& record = static_cast<KindRecordOf<K>&>(*handle);
    // The target reaction is not saved, so a loaded monster needs this as much as a created one.
    // rollKindFields is left out on purpose: its values come from the keys or from afterLoad.
    initKindFields(record);
    record.base.motion = t.entity.motion;
    record.base.onGround = t.entity.onGround;
    // The previous and body angles start equal to the stored yaw, so the mob does not appear to
    // turn from zero on its first tick.
    record.yaw = record.prevYaw = record.bodyYaw = record.prevBodyYaw = t.entity.yaw;
    record.pitch = record.prevPitch = t.entity.pitch;
    record.fallDistance = t.entity.fallDistance;
    record.fireTicks = t.entity.fire;
    record.air = t.entity.air;
    // Replaces the full health that newRecord set; maxHealth keeps the row's value unless
    // afterLoad changes it.
    record.health = t.health;
    record.hurtTime = t.hurtTime;
    record.deathTime = t.deathTime;
    CompoundReader r(tag);
    // Runs after the defaults are in place and before afterLoad, which derives further fields from
    // what is read here.
    walkKind(r, record);
    afterLoad(record);
    return handle;
}

// Deletes through the type newRecord allocated. Using another kind's version on the pointer would
// be undefined behaviour, which is why the handle remembers its kind.
template <MobKind K> void destroyKind(MobBase* mob) noexcept { delete static_cast<KindRecordOf<K>*>(mob); }

// Slot 1. The undead and skeleton ticks count the kind's ticks, every
// monster tick counts its attack timer down, and all end with the living update.
Result<void> livingTick(MobBase& mob, World& world, std::span<const PlayerView> players, GameRandom& random) {
    return updateLivingEntity(mob, world, players, random);
}

template <MobKind K>
Result<void> monsterTick(MobBase& mob, World& world, std::span<const PlayerView> players, GameRandom& random) {
    TargetReaction& reaction = static_cast<KindRecordOf<K>&>(mob).reaction;
    // Stops at zero, and runs before the living update so that the update already sees the lowered
    // timer.
    if (reaction.attackTimer > 0) --reaction.attackTimer;
    return updateLivingEntity(mob, world, players, random);
}

template <MobKind K>
Result<void> undeadTick(MobBase& mob, World& world, std::span<const PlayerView> players, GameRandom& random) {
    // Counts first and then does the full monster tick, so the tick count is already raised during
    // the living update.
    ++static_cast<KindRecordOf<K>&>(mob).tickCount;
    return monsterTick<K>(mob, world, players, random);
}

// Slot 2: the whole pending count of one item at a time.
std::optional<MobDrop> takePending(uint8_t& pending, ItemStack stack) {
    // Zero means nothing is left, so a caller that wants the whole remainder repeats the call
    // until it gets nullopt.
    if (pending == 0) return std::nullopt;
    // The count is copied before it is cleared. Two pending raw pork give one drop with a stack of
    // 1 and a count of 2, and the next call returns nullopt.
    const MobDrop drop{stack, pending};
    pending = 0;
    return drop;
}

// The stack holds a single item because the number of items travels separately in MobDrop.
ItemStack one(uint16_t id, uint16_t damage = 0) { return ItemStack::of(id, 1, damage); }

std::optional<MobDrop> takeKindDrop(PigMob& m) {
    return takePending(m.pendingPork, one(m.pendingPorkCooked ? item::kCookedPork : item::kRawPork));
}
std::optional<MobDrop> takeKindDrop(SheepMob& m) {
    // The fleece color doubles as the wool's damage value, so the drop matches the sheep's color
    // at the time it is taken.
    return takePending(m.pendingWool, one(block::kWool, m.fleeceColor));
}
std::optional<MobDrop> takeKindDrop(CowMob& m) { return takePending(m.pendingLeather, one(item::kLeather)); }
std::optional<MobDrop> takeKindDrop(ChickenMob& m) {
    // Eggs are not part of the death roll. When both are pending the eggs go out first and the
    // feathers wait for the next call; the skeleton's arrows and bones follow the same pattern.
    if (auto eggs = takePending(m.pendingEggs, one(item::kEgg))) return eggs;
    return takePending(m.pendingFeathers, one(item::kFeather));
}
std::optional<MobDrop> takeKindDrop(SlimeMob& m) { return takePending(m.pendingSlimeBalls, one(item::kSlimeBall)); }
std::optional<MobDrop> takeKindDrop(GhastMob& m) { return takePending(m.pendingGunpowder, one(item::kGunpowder)); }
std::optional<MobDrop> takeKindDrop(CreeperMob& m) {
    if (auto gunpowder = takePending(m.pendingGunpowder, one(item::kGunpowder))) return gunpowder;
    if (!m.pendingDisc) return std::nullopt;
    // Copies the id out before the reset below empties the optional. The reset is what keeps a
    // second call from handing out the disc again.
    const MobDrop disc{one(*m.pendingDisc), 1};
    m.pendingDisc.reset();
    return disc;
}
std::optional<MobDrop> takeKindDrop(SkeletonMob& m) {
    if (auto arrows = takePending(m.pendingArrows, one(item::kArrow))) return arrows;
    return takePending(m.pendingBones, one(item::kBone));
}
std::optional<MobDrop> takeKindDrop(SpiderMob& m) { return takePending(m.pendingString, one(item::kString)); }
std::optional<MobDrop> takeKindDrop(ZombieMob& m) { return takePending(m.pendingFeathers, one(item::kFeather)); }
std::optional<MobDrop> takeKindDrop(PigZombieMob& m) {
    return takePending(m.pendingCookedPork, one(item::kCookedPork));
}
// Ink sacs are the dye item with damage 0, the default of one().
std::optional<MobDrop> takeKindDrop(SquidMob& m) { return takePending(m.pendingInkSacs, one(item::kDye)); }

// Wolves and giants leave nothing.
template <MobKind K> std::optional<MobDrop> takeDropKind(MobBase& mob) {
    auto& record = static_cast<KindRecordOf<K>&>(mob);
    // Works like the test in deathRollOf: a kind without a takeKindDrop overload compiles to an
    // empty answer.
    if constexpr (requires { takeKindDrop(record); }) {
        return takeKindDrop(record);
    } else {
        return std::nullopt;
    }
}

// Slot 6: a monster turns on the player who hurt it.
template <MobKind K>
bool monsterHurt(MobBase& mob, World& world, int32_t amount, const DamageSource& source, GameRandom& random) {
    // A hit that was not taken returns before the target is touched, so it cannot provoke the
    // monster.
    if (!damageMob(mob, world, amount, source, random)) return false;
    // An attacker id of 0 stands for no attacker; such damage leaves the present target as it was.
    if (source.attackerId != 0) {
        TargetReaction& reaction = static_cast<KindRecordOf<K>&>(mob).reaction;
        reaction.targetId = source.attackerId;
        reaction.hasTarget = true;
    }
    return true;
}

// Slots 8 and 9 of the kinds that neither act nor react to their death.
Result<void> noMobAct(MobBase&, const MobActContext&) { return kOk; }

// Slot 8 of the melee monsters: the pending hit reaches its target.
template <MobKind K> Result<void> meleeAct(MobBase& mob, const MobActContext& context) {
    // Compiles only for records with a reaction field, so the table may use it only for such
    // kinds.
    applyPendingAttack(static_cast<KindRecordOf<K>&>(mob).reaction, mob, context);
    return kOk;
}

// Slot 7: the spawn test of the kind, on the mob as built.
bool animalTest(const MobBase& mob, World& world, int64_t, GameRandom&) { return canAnimalSpawnHere(mob, world); }
// These small functions bring spawn tests with different parameters to the one signature a row
// stores; unused arguments are simply left unnamed.
bool monsterTest(const MobBase& mob, World& world, int64_t, GameRandom& random) {
    return canMonsterSpawnHere(mob, world, random);
}
bool pigZombieTest(const MobBase& mob, World& world, int64_t, GameRandom&) { return canPigZombieSpawnHere(mob, world); }
bool ghastTest(const MobBase& mob, World& world, int64_t, GameRandom& random) {
    return canGhastSpawnHere(mob, world, random);
}
bool slimeTest(const MobBase& mob, World& world, int64_t seed, GameRandom& random) {
    // Alone among the tests this one uses the world seed. The cast is valid because only the Slime
    // row points here.
    return canSlimeSpawnHere(static_cast<const SlimeMob&>(mob), world, seed, random);
}
bool squidTest(const MobBase& mob, World& world, int64_t, GameRandom&) { return canSquidSpawnHere(mob, world); }

// Slots 10 and 11: watched values. A reader takes the first entry of an
// index and applies it only when it has the expected type.
template <typename T> const T* firstValue(std::span<const MetadataEntry> entries, uint8_t index) {
    for (const MetadataEntry& e : entries) {
        // The first match ends the search even when its type is wrong. If index 16 appears as an
        // int32_t and then again as an int8_t, a reader asking for int8_t gets null. The pointer
        // returned refers into the caller's entries and is good only as long as they are.
        if (e.index == index) return std::get_if<T>(&e.value);
    }
    return nullptr;
}

void put(std::vector<MetadataEntry>& out, uint8_t index, MetadataValue value) {
    out.push_back({index, std::move(value)});
}

// The return value is the number of entries appended, so each overload's figure must match its put
// calls.
size_t writeKindMetadata(const MobBase&, std::vector<MetadataEntry>&) { return 0; }
size_t writeKindMetadata(const PigMob& m, std::vector<MetadataEntry>& out) {
    // The int8_t type matters as much as the value: a plain int would select another alternative
    // of the value, and the reader's firstValue<int8_t> would refuse it.
    put(out, 16, int8_t{m.saddled ? int8_t{1} : int8_t{0}});
    return 1;
}
size_t writeKindMetadata(const SheepMob& m, std::vector<MetadataEntry>& out) {
    // The low four bits hold the color and bit 16 the shorn state. A shorn sheep of color 14 is
    // sent as 30, and reading gives back 30 & 15 = 14 with bit 16 set.
    put(out, 16, static_cast<int8_t>((m.sheared ? 16 : 0) + (m.fleeceColor & 15)));
    return 1;
}
size_t writeKindMetadata(const SlimeMob& m, std::vector<MetadataEntry>& out) {
    put(out, 16, static_cast<int8_t>(m.size));
    return 1;
}
size_t writeKindMetadata(const WolfMob& m, std::vector<MetadataEntry>& out) {
    // One bit per state: a sitting tame wolf that is not angry is sent as 1 + 4 = 5.
    put(out, 16, static_cast<int8_t>((m.sitting ? 1 : 0) | (m.angry ? 2 : 0) | (m.tamed ? 4 : 0)));
    put(out, 17, std::string(m.ownerName.view()));
    put(out, 18, int32_t{m.health});
    return 3;
}
size_t writeKindMetadata(const GhastMob& m, std::vector<MetadataEntry>& out) {
    // Only whether the counter is past the charge point is sent, not the counter itself.
    put(out, 16, static_cast<int8_t>(m.attackCounter > kGhastChargeAt ? 1 : 0));
    return 1;
}
size_t writeKindMetadata(const CreeperMob& m, std::vector<MetadataEntry>& out) {
    put(out, 16, int8_t{m.fuseDirection});
    put(out, 17, static_cast<int8_t>(m.powered ? 1 : 0));
    return 2;
}

bool readKindMetadata(MobBase&, std::span<const MetadataEntry>) { return false; }
bool readKindMetadata(PigMob& m, std::span<const MetadataEntry> e) {
    // A missing or wrongly typed entry leaves the mob unchanged and returns false, so the result
    // tells whether something was applied.
    const auto* v = firstValue<int8_t>(e, 16);
    if (v == nullptr) return false;
    m.saddled = (*v & 1) != 0;
    return true;
}
bool readKindMetadata(SheepMob& m, std::span<const MetadataEntry> e) {
    const auto* v = firstValue<int8_t>(e, 16);
    if (v == nullptr) return false;
    m.fleeceColor = static_cast<uint8_t>(*v & 15);
    m.sheared = (*v & 16) != 0;
    return true;
}
// A peer's size is held to the sizes the game makes, as a saved one is.
bool readKindMetadata(SlimeMob& m, std::span<const MetadataEntry> e) {
    const auto* v = firstValue<int8_t>(e, 16);
    // Zero and negative values are refused before setSlimeSize can act on them.
    if (v == nullptr || *v < 1) return false;
    setSlimeSize(m, *v);
    return true;
}
bool readKindMetadata(WolfMob& m, std::span<const MetadataEntry> e) {
    bool applied = false;
    // The three entries are applied independently, so an update that carries only the health
    // leaves the flags and owner alone and still returns true.
    if (const auto* flags = firstValue<int8_t>(e, 16)) {
        m.sitting = (*flags & 1) != 0;
        m.angry = (*flags & 2) != 0;
        m.tamed = (*flags & 4) != 0;
        applied = true;
    }
    if (const auto* owner = firstValue<std::string>(e, 17)) {
        m.ownerName.assign(*owner);
        applied = true;
    }
    if (const auto* health = firstValue<int32_t>(e, 18)) {
        m.health = *health;
        applied = true;
    }
    return applied;
}
bool readKindMetadata(GhastMob& m, std::span<const MetadataEntry> e) {
    const auto* v = firstValue<int8_t>(e, 16);
    if (v == nullptr) return false;
    // One past the charge point is the smallest counter that writeKindMetadata reports as
    // charging, so the state survives being passed on. Setting the previous counter too avoids a
    // jump between the two.
    m.attackCounter = m.prevAttackCounter = *v != 0 ? kGhastChargeAt + 1 : 0;
    return true;
}
bool readKindMetadata(CreeperMob& m, std::span<const MetadataEntry> e) {
    bool applied = false;
    if (const auto* fuse = firstValue<int8_t>(e, 16)) {
        m.fuseDirection = *fuse;
        applied = true;
    }
    if (const auto* powered = firstValue<int8_t>(e, 17)) {
        // Only exactly 1 means powered, the value the writer uses; other numbers clear the flag.
        m.powered = *powered == 1;
        applied = true;
    }
    return applied;
}

template <MobKind K> size_t writeMetadataKind(const MobBase& mob, std::vector<MetadataEntry>& out) {
    // The cast to the concrete record selects the overload; with a plain MobBase the version that
    // writes nothing would be chosen.
    return writeKindMetadata(static_cast<const KindRecordOf<K>&>(mob), out);
}
template <MobKind K> bool readMetadataKind(MobBase& mob, std::span<const MetadataEntry> entries) {
    return readKindMetadata(static_cast<KindRecordOf<K>&>(mob), entries);
}

using TickOp = Result<void> (*)(MobBase&, World&, std::span<const PlayerView>, GameRandom&);
using HurtOp = bool (*)(MobBase&, World&, int32_t, const DamageSource&, GameRandom&);
using SpawnTestOp = bool (*)(const MobBase&, World&, int64_t, GameRandom&);
using ActOp = Result<void> (*)(MobBase&, const MobActContext&);

// The per-kind operations of a row that are not the same template for every kind.
struct KindOps {
    // The defaults fit a passive animal, so the pig, sheep and cow need no entry of their own and
    // other kinds name only what differs.
    TickOp tick = &livingTick;
    HurtOp hurt = &damageMob;
    SpawnTestOp canSpawnHere = &animalTest;
    ActOp act = &noMobAct;
    ActOp onDeath = &noMobAct;
};

// Only the branch of the row's own kind is instantiated: the templates in
// the others need a record with a target reaction.
template <MobKind K> constexpr KindOps opsOf() {
    if constexpr (K == MobKind::Chicken) {
        return {.tick = &chickenTick};
    } else if constexpr (K == MobKind::Slime) {
        // Slime is the only kind with an on-death operation.
        return {.tick = &slimeTick, .canSpawnHere = &slimeTest, .act = &slimeAct, .onDeath = &slimeSplit};
    } else if constexpr (K == MobKind::Wolf) {
        // Spawning is not named, so wolves are held to the same animalTest as the farm animals.
        return {.tick = &wolfTick, .hurt = &wolfHurt, .act = &wolfAct};
    } else if constexpr (K == MobKind::Ghast) {
        return {.tick = &ghastTick, .canSpawnHere = &ghastTest, .act = &ghastAct};
    } else if constexpr (K == MobKind::Creeper) {
        return {.tick = &creeperTick, .hurt = &monsterHurt<K>, .canSpawnHere = &monsterTest, .act = &creeperAct};
    } else if constexpr (K == MobKind::Skeleton) {
        return {.tick = &undeadTick<K>, .hurt = &monsterHurt<K>, .canSpawnHere = &monsterTest, .act = &skeletonAct};
    } else if constexpr (K == MobKind::Spider) {
        // Uses monsterTick rather than undeadTick: the spider's attack timer runs down, but no
        // tick count is raised.
        return {.tick = &monsterTick<K>, .hurt = &monsterHurt<K>, .canSpawnHere = &monsterTest, .act = &meleeAct<K>};
    } else if constexpr (K == MobKind::Zombie || K == MobKind::Giant) {
        return {.tick = &undeadTick<K>, .hurt = &monsterHurt<K>, .canSpawnHere = &monsterTest, .act = &meleeAct<K>};
    } else if constexpr (K == MobKind::PigZombie) {
        return {.tick = &pigZombieTick, .hurt = &pigZombieHurt, .canSpawnHere = &pigZombieTest, .act = &pigZombieAct};
    } else if constexpr (K == MobKind::Squid) {
        return {.canSpawnHere = &squidTest};
    } else {
        return {}; // Pig, Sheep, Cow
    }
}

constexpr uint64_t typeWord(uint8_t typeId, bool enemy, bool hostile) {
    // Packs four fields into separate bytes: the id in the lowest, a constant 1 in the next, then
    // the enemy and hostile flags. The Zombie's 54 with both flags gives 0x01010136, the Cow's 92
    // with neither gives 0x15C. Each part is widened to 64 bits before it is shifted.
    return uint64_t{typeId} | (uint64_t{1} << 8) | (uint64_t{enemy} << 16) | (uint64_t{hostile} << 24);
}

// A kind's row of values as the per-kind table gives them; what only a few
// kinds change is set on the row with `with`.
constexpr MobKindValues values(double width, double height, int32_t health, float speed, float volume,
                               int32_t livingInterval, std::string_view living, std::string_view hurt,
                               std::string_view death) {
    // Fields not set here keep the defaults of MobKindValues, which is what a row gets unless it
    // is wrapped in `with`.
    MobKindValues v;
    v.width = width;
    v.height = height;
    v.maxHealth = health;
    v.moveSpeed = speed;
    v.soundVolume = volume;
    v.livingSoundInterval = livingInterval;
    v.livingSound = living;
    v.hurtSound = hurt;
    v.deathSound = death;
    return v;
}

template <typename F> constexpr MobKindValues with(MobKindValues v, F change) {
    // Changes the local copy and returns it, so the whole adjustment can be evaluated while the
    // constant table is built.
    change(v);
    return v;
}

template <MobKind K> constexpr MobKindInfo row(std::string_view name, uint64_t word, MobKindValues values) {
    constexpr KindOps ops = opsOf<K>();
    // The initialisers are positional and must follow the field order of MobKindInfo. Counting
    // from zero after the name gives the slot numbers used in the comments above: create is 0,
    // tick 1, the drop 2, and reading metadata 11.
    return {name,
            &createKind<K>,
            ops.tick,
            &takeDropKind<K>,
            &saveKind<K>,
            &loadKind<K>,
            &destroyKind<K>,
            ops.hurt,
            ops.canSpawnHere,
            ops.act,
            ops.onDeath,
            &writeMetadataKind<K>,
            &readMetadataKind<K>,
            word,
            values};
}

} // namespace

// The Slime's size and health follow its size; the Wolf's living sound is
// chosen by its own hook, so it has no fixed one.
constexpr std::array<MobKindInfo, kMobKindCount> mobKinds = {{
    row<MobKind::Pig>("Pig", typeWord(90, false, false),
                      values(0.9, 0.9, 10, 0.7f, 1.0f, 120, "mob.pig", "mob.pig", "mob.pigdeath")),
    row<MobKind::Sheep>("Sheep", typeWord(91, false, false),
                        values(0.9, 1.3, 10, 0.7f, 1.0f, 120, "mob.sheep", "mob.sheep", "mob.sheep")),
    row<MobKind::Cow>("Cow", typeWord(92, false, false),
                      values(0.9, 1.3, 10, 0.7f, 0.4f, 120, "mob.cow", "mob.cowhurt", "mob.cowhurt")),
    row<MobKind::Chicken>(
        "Chicken", typeWord(93, false, false),
        with(values(0.3, 0.4, 4, 0.7f, 1.0f, 120, "mob.chicken", "mob.chickenhurt", "mob.chickenhurt"),
             [](MobKindValues& v) { v.takesFallDamage = false; })),
    row<MobKind::Slime>("Slime", typeWord(55, false, false),
                        values(0.6, 0.6, 1, 0.7f, 0.6f, 80, "", "mob.slime", "mob.slime")),
    row<MobKind::Wolf>("Wolf", typeWord(95, false, false),
                       with(values(0.8, 0.8, 8, 1.1f, 0.4f, 120, "", "mob.wolf.hurt", "mob.wolf.death"),
                            [](MobKindValues& v) { v.eyeHeightFactor = 0.8; })),
    row<MobKind::Ghast>(
        "Ghast", typeWord(56, false, true),
        with(values(4.0, 4.0, 10, 0.7f, 10.0f, 80, "mob.ghast.moan", "mob.ghast.scream", "mob.ghast.death"),
             [](MobKindValues& v) {
                 // newRecord copies these into the mob, so changing a row affects records made
                 // afterwards, not ones that already exist.
                 v.moveMode = MoveMode::Fly;
                 v.takesFallDamage = false;
                 v.fireImmune = true;
             })),
    row<MobKind::Creeper>("Creeper", typeWord(50, true, true),
                          values(0.6, 1.8, 20, 0.7f, 1.0f, 80, "", "mob.creeper", "mob.creeperdeath")),
    row<MobKind::Skeleton>(
        "Skeleton", typeWord(51, true, true),
        values(0.6, 1.8, 20, 0.7f, 1.0f, 80, "mob.skeleton", "mob.skeletonhurt", "mob.skeletonhurt")),
    row<MobKind::Spider>("Spider", typeWord(52, true, true),
                         with(values(1.4, 0.9, 20, 0.8f, 1.0f, 80, "mob.spider", "mob.spider", "mob.spiderdeath"),
                              [](MobKindValues& v) {
                                  v.mountOffset = -0.5;
                                  // Half a turn, so a dead spider ends up upside down.
                                  v.deathTiltAngle = 180;
                                  v.climbsWalls = true;
                              })),
    row<MobKind::Zombie>("Zombie", typeWord(54, true, true),
                         values(0.6, 1.8, 20, 0.5f, 1.0f, 80, "mob.zombie", "mob.zombiehurt", "mob.zombiedeath")),
    row<MobKind::PigZombie>("PigZombie", typeWord(57, true, true),
                            with(values(0.6, 1.8, 20, 0.5f, 1.0f, 80, "mob.zombiepig.zpig", "mob.zombiepig.zpighurt",
                                        "mob.zombiepig.zpigdeath"),
                                 [](MobKindValues& v) { v.fireImmune = true; })),
    row<MobKind::Squid>("Squid", typeWord(94, false, false),
                        with(values(0.95, 0.95, 10, 0.7f, 0.4f, 120, "", "", ""),
                             [](MobKindValues& v) {
                                 // The row sets only how it moves and breathes; the stroke speed
                                 // is per mob and comes from the roll or from afterLoad.
                                 v.moveMode = MoveMode::Swim;
                                 v.breathesUnderwater = true;
                             })),
    row<MobKind::Giant>("Giant", typeWord(53, true, true),
                        values(3.6, 10.8, 200, 0.5f, 1.0f, 80, "", "random.hurt", "random.hurt")),
}};

void MobDestroyer::operator()(MobBase* mob) const noexcept {
    const auto index = static_cast<size_t>(kind);
    // Without a valid kind the concrete type is unknown and no correct delete can be chosen, so
    // the process logs the fault and stops instead of leaking or freeing under the wrong type.
    if (index >= mobKinds.size()) {
        logError("a mob handle names no kind");
        std::abort();
    }
    mobKinds[index].destroy(mob);
}

// Takes the path with a rolled fleece, so a sheep made here already has its color.
MobHandle createMob(MobKind kind, Vec3 pos, GameRandom& random) { return mobKindInfo(kind).create(pos, random); }

bool hurtMob(MobEntry& entry, World& world, int32_t amount, const DamageSource& source, GameRandom& random) {
    // The row decides how the hit is handled: a zombie goes through monsterHurt and may gain a
    // target, while a pig goes straight to damageMob.
    return mobKindInfo(entry.kind()).hurt(*entry.mob, world, amount, source, random);
}

MobHandle createMobForNaturalSpawn(MobKind kind, Vec3 pos, GameRandom& random) {
    // Calls the template directly because the row's create operation always rolls the fleece. The
    // caller is left to settle the sheep's color; the other kinds take the usual path.
    if (kind == MobKind::Sheep) return createKindWith<MobKind::Sheep>(pos, random, Fleece::Defer);
    return createMob(kind, pos, random);
}

std::optional<MobKind> findMobKind(std::string_view name) {
    for (size_t i = 0; i < mobKinds.size(); ++i) {
        // The position in the table is cast straight to the enum, which is correct only while rows
        // stand in MobKind order. The comparison is exact, including letter case.
        if (mobKinds[i].name == name) return static_cast<MobKind>(i);
    }
    return std::nullopt;
}

std::optional<MobEntry> loadMob(const Compound& tag) {
    for (const MobKindInfo& info : mobKinds) {
        // The names differ, so at most one row accepts the tag. A known id with an unusable entity
        // part is turned down by its own row as well and ends in the same nullopt as an unknown
        // id.
        if (MobHandle mob = info.load(tag)) return MobEntry{std::move(mob)};
    }
    return std::nullopt;
}

} // namespace quarrow
