/*
 * Runs a wolf's hunting, following, begging and shaking. wolfAi works from player views and the
 * mob target data stored in targetInfo, and leaves bites, pack alerts and sheep hunts as flags on
 * the wolf. wolfAct, which has the mob list, carries those out and refreshes targetInfo for the
 * next wolfAi. The target fields belong together: targetIsMob tells whether wolfTarget is looked
 * up among mobs or players. wolfHurt starts the anger, and wolfTick handles the states that are
 * mostly for show.
 */
#include "core/entity/wolf.h"

#include <algorithm>
#include <cmath>

#include "core/entity/combat.h"
#include "core/entity/creature_ai.h"
#include "core/entity/living.h"
#include "core/entity/mob_act.h"
#include "core/entity/path_finding.h"
#include "core/random.h"
#include "core/records/damage.h"
#include "core/records/entity_store.h"
#include "core/records/player_entity.h"
#include "core/registry/block_table.h"
#include "core/registry/item_ids.h"
#include "core/saturate.h"
#include "core/sine_table.h"
#include "core/world/particles.h"
#include "core/world/world.h"

namespace quarrow {

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kShakeStep = 0.05f;
constexpr float kShakeEnd = 2.0f;

// The id alone is not enough: the held thing must also be marked as an item.
bool heldIs(const PlayerView& v, uint16_t id) { return v.heldItem.isItem && v.heldItem.id == id; }

// The region from which pack mates and sheep are gathered around a wolf.
Box packRegion(Vec3 p) { return {p.x - 16, p.y - 4, p.z - 16, p.x + 17, p.y + 5, p.z + 17}; }

// Anger is left as it is, so a wolf that is still angry looks for the nearest player on its next
// wolfAi.
void clearTarget(WolfMob& w) {
    w.wolfTarget = 0;
    w.targetIsMob = false;
    w.hasTarget = false;
    w.targetInfo = {};
}

void setPlayerTarget(WolfMob& w, EntityId id) {
    w.wolfTarget = id;
    w.targetIsMob = false;
    w.hasTarget = true;
}

// Where the target is and how tall, when known.
std::optional<TargetInfo> targetData(const WolfMob& w, std::span<const PlayerView> players) {
    if (!w.hasTarget) return std::nullopt;
    // For a mob the answer is what refreshTargetInfo last stored, so a target copied from a pack
    // mate is unknown until this wolf's own wolfAct has run.
    if (w.targetIsMob) return w.targetInfo.present ? std::optional(w.targetInfo) : std::nullopt;
    const PlayerView* v = findPlayerView(players, w.wolfTarget);
    // A player missing from the views gives no data but is not forgotten; the hunt goes on if the
    // player is listed again.
    if (v == nullptr) return std::nullopt;
    return TargetInfo{v->pos, v->eyeHeight, v->height, v->alive, true};
}

void leap(WolfMob& w, Vec3 target) {
    const double dx = target.x - w.base.pos.x, dz = target.z - w.base.pos.z;
    const auto h = static_cast<float>(std::sqrt(dx * dx + dz * dz));
    Vec3& m = w.base.motion;
    // The old motion is cut to a fifth and 0.4 is added along the ground toward the target.
    m.x = m.x * 0.2f + dx / h * 0.5 * 0.8f;
    m.z = m.z * 0.2f + dz / h * 0.5 * 0.8f;
    m.y = 0.4f;
}

bool sees(World& world, const WolfMob& w, const TargetInfo& t) {
    return canSee(world, w, {t.pos.x, t.pos.y + t.eyeHeight, t.pos.z});
}

// Leaps or bites a live target it sees; a dead one is forgotten.
void fight(WolfMob& w, World& world, const TargetInfo& t, GameRandom& random) {
    if (!t.alive) {
        clearTarget(w);
        return;
    }
    if (!sees(world, w, t)) return;
    const double d = std::sqrt(distanceSq(w.base.pos, t.pos));
    // A won roll ends the turn even when the wolf is in the air and cannot leap. The draw is made
    // only between 2 and 6 blocks.
    if (d > 2 && d < 6 && random.nextInt(10) == 0) {
        if (w.base.onGround) leap(w, t.pos);
        return;
    }
    // The two bodies must overlap in height; just touching is not enough. A wolf 0.8 tall at y 64
    // cannot bite a target standing at y 65.
    const bool level = t.pos.y < w.base.pos.y + w.base.height && w.base.pos.y < t.pos.y + t.height;
    // The bite is only noted here; bite deals it from wolfAct.
    if (d < 1.5 && level) w.pendingBite = w.tamed ? kTamedBite : kWildBite;
}

const PlayerView* findOwner(WolfMob& w, std::span<const PlayerView> players) {
    // The stored id is tried first. When it matches nobody, the owner is found by name and the new
    // id is kept, so the link survives a change of entity id.
    if (w.ownerId != 0) {
        if (const PlayerView* v = findPlayerView(players, w.ownerId)) return v;
    }
    for (const PlayerView& v : players) {
        if (v.name == w.ownerName.view()) {
            w.ownerId = v.entityId;
            return &v;
        }
    }
    return nullptr;
}

// The first free cell on the border of the 5 by 5 square around the owner.
void teleportToOwner(WolfMob& w, World& world, Vec3 owner) {
    // This is the low corner of the square: an owner at x = 10.3 gives columns 8 to 12.
    const int32_t bx = floorToInt(owner.x) - 2, bz = floorToInt(owner.z) - 2, by = floorToInt(owner.y);
    for (int i = 0; i <= 4; ++i) {
        for (int k = 0; k <= 4; ++k) {
            if (i >= 1 && i <= 3 && k >= 1 && k <= 3) continue;
            const int32_t x = bx + i, z = bz + k;
            // A cell will do when the block below is opaque and the two cells at foot and head
            // height are not. If none of the 16 border cells fits, the wolf stays where it is.
            if (!isOpaqueCube(blockIdAt(world, {x, by - 1, z})) || isOpaqueCube(blockIdAt(world, {x, by, z})) ||
                isOpaqueCube(blockIdAt(world, {x, by + 1, z}))) {
                continue;
            }
            // The previous position is set as well, so the jump does not show up as movement
            // between the two places.
            w.base.pos = w.base.prevPos = {x + 0.5, static_cast<double>(by), z + 0.5};
            return;
        }
    }
}

void followOwner(WolfMob& w, World& world, std::span<const PlayerView> players) {
    const PlayerView* owner = findOwner(w, players);
    if (owner == nullptr) {
        // A wolf whose owner is not among the players sits down to wait, though not in water,
        // where wolfAi would make it stand again.
        if (!w.base.inWater) w.sitting = true;
        return;
    }
    const double d = std::sqrt(distanceSq(w.base.pos, owner->pos));
    if (!(d > kWolfFollowFrom)) return;
    std::optional<Path> path = findPath(world, searcherOf(w), owner->pos, kChaseRange);
    // Within teleport range a failed search simply leaves the wolf without a path; only farther
    // away does it lead to a teleport.
    if (d <= kWolfTeleportFrom || path) {
        w.path = std::move(path);
    } else {
        teleportToOwner(w, world, owner->pos);
    }
}

void rallyPack(WolfMob& w, std::vector<MobEntry>& mobs) {
    const Box region = packRegion(w.base.pos);
    for (MobEntry& entry : mobs) {
        if (entry.kind() != MobKind::Wolf || entry.mob.get() == &w) continue;
        auto& mate = static_cast<WolfMob&>(*entry.mob);
        // Tamed wolves stay out of it, and a mate already hunting keeps its own target.
        if (mate.tamed || mate.hasTarget || !mate.base.box().intersects(region)) continue;
        // The target may be empty when the hit named no attacker. The mates are then only angry,
        // and each looks for the nearest player by itself. Their alertPack stays unset, so the
        // call goes no further.
        mate.wolfTarget = w.wolfTarget;
        mate.targetIsMob = w.targetIsMob;
        mate.hasTarget = w.hasTarget;
        mate.angry = true;
    }
}

void pickSheep(WolfMob& w, std::vector<MobEntry>& mobs, GameRandom& random) {
    const Box region = packRegion(w.base.pos);
    auto isSheepInRegion = [&](const MobEntry& e) {
        return e.kind() == MobKind::Sheep && e.mob->base.box().intersects(region);
    };
    // Counting first allows one even draw over all the sheep in the region; with none there is no
    // draw.
    const auto g = static_cast<int32_t>(std::count_if(mobs.begin(), mobs.end(), isSheepInRegion));
    if (g == 0) return;
    int32_t n = random.nextInt(g);
    for (const MobEntry& e : mobs) {
        // The countdown runs only on matching sheep, because the left test cuts it short for
        // others. With n = 1 the first sheep lowers it to 0 and the second is picked.
        if (!isSheepInRegion(e) || n-- != 0) continue;
        w.wolfTarget = e.mob->base.entityId;
        w.targetIsMob = true;
        w.hasTarget = true;
        return;
    }
}

void refreshTargetInfo(WolfMob& w, const EntityStore& store) {
    w.targetInfo = {};
    if (!w.hasTarget || !w.targetIsMob) return;
    const MobEntry* e = store.find<MobEntry>(w.wolfTarget);
    // A mob that has left the list is dropped as a target here. One that is dead but still listed
    // is reported as not alive, and fight drops it.
    if (e == nullptr) {
        clearTarget(w);
        return;
    }
    const MobBase& m = *e->mob;
    w.targetInfo = {m.base.pos, m.base.height * m.eyeHeightFactor, m.base.height, !m.dead && m.health > 0, true};
}

void bite(WolfMob& w, const MobActContext& context) {
    const int32_t amount = w.pendingBite;
    // Cleared before the checks, so a bite whose target has gone is not saved for later.
    w.pendingBite = 0;
    if (amount == 0 || !w.hasTarget) return;
    World& world = context.world;
    if (w.targetIsMob) {
        // The source gives a position but sets no attacker id.
        DamageSource source;
        source.pos = w.base.pos;
        source.hasPosition = true;
        if (MobEntry* e = world.entities.find<MobEntry>(w.wolfTarget)) {
            hurtMob(*e, world, amount, source, context.random);
        }
        return;
    }
    PlayerEntity* player = findPlayer(context.players, w.wolfTarget);
    if (player == nullptr || player->health <= 0) return;
    // The wolves are alerted before the damage, while the bitten player is still known to be
    // alive.
    alertWolves(world.entities, player->base.pos, player->base.entityId, {w.base.entityId, MobKind::Wolf},
                world.mobHurtFlag != 0, SittingWolves::Join);
    damagePlayer(*player, world, amount, w.base.pos);
}

void shakeOffWater(WolfMob& w, World& world, GameRandom& random) {
    if (!w.shaking || !(w.shakeTime > 0.4f)) return;
    // The count follows a half sine wave: a shake time of 0.65 gives 4 drops. Past 1.4 the sine is
    // negative, so the count drops below zero and the loop does not run.
    const auto n = static_cast<int>(std::floor(tableSin((w.shakeTime - 0.4f) * kPi) * 7.0f));
    for (int i = 0; i < n; ++i) {
        const float fx = random.nextFloat(), fz = random.nextFloat();
        const Vec3 at{w.base.pos.x + (fx * 2.0f - 1.0f) * w.base.width * 0.5, w.base.pos.y + 0.8,
                      w.base.pos.z + (fz * 2.0f - 1.0f) * w.base.width * 0.5};
        Particle p = initParticle(at, {}, random);
        p.kind = ParticleKind::Splash;
        appendParticle(world.entities, p);
    }
}

} // namespace

std::string_view wolfLivingSound(MobBase& mob, GameRandom& random) {
    const auto& w = static_cast<const WolfMob&>(mob);
    // An angry wolf growls without making a draw. Otherwise it barks two times in three.
    if (w.angry) return "mob.wolf.growl";
    if (random.nextInt(3) != 0) return "mob.wolf.bark";
    return w.tamed && w.health <= 9 ? "mob.wolf.whine" : "mob.wolf.panting";
}

void wolfPathToTarget(WolfMob& w, World& world, std::span<const PlayerView> players) {
    const auto target = targetData(w, players);
    // Without target data the old path is kept, whereas a search that fails replaces it with none.
    if (!target) return;
    w.path = findPath(world, searcherOf(w), target->pos, kChaseRange);
}

Result<void> wolfTick(MobBase& mob, World& world, std::span<const PlayerView> players, GameRandom& random) {
    auto& w = static_cast<WolfMob&>(mob);
    if (auto r = updateLivingEntity(mob, world, players, random); !r) return r;
    w.begging = false;
    // Begging needs a calm wolf that stands still and looks at a player. A tamed one begs for
    // pork, a wild one for a bone.
    if (w.hasLookTarget && !w.path && !w.angry && !players.empty()) {
        if (const PlayerView* v = findPlayerView(players, w.lookTargetId)) {
            w.begging = w.tamed ? heldIs(*v, item::kRawPork) || heldIs(*v, item::kCookedPork) : heldIs(*v, item::kBone);
        }
    }
    // Shaking waits until the wet wolf stands on the ground with no path. In water the branch
    // below cancels it again, so it really starts on dry land.
    if (w.wet && !w.path && !w.shaking && w.base.onGround) {
        w.shaking = true;
        w.shakeTime = w.prevShakeTime = 0;
    }
    w.prevHeadTilt = w.headTilt;
    // The tilt covers 40 percent of the remaining way each tick: 0, 0.4, 0.64 and so on toward 1,
    // and back the same way.
    w.headTilt += ((w.begging ? 1.0f : 0.0f) - w.headTilt) * 0.4f;
    if (w.begging) w.lookTicks = 10;
    if (w.base.inWater) {
        w.wet = true;
        w.shaking = false;
    } else if (w.shaking) {
        // A time of zero marks the first tick of a shake, so the sound plays once.
        if (w.shakeTime == 0) {
            const float a = random.nextFloat();
            const float b = random.nextFloat();
            playSound(world, "mob.wolf.shake", w.base.pos, w.soundVolume, (a - b) * 0.2f + 1.0f);
        }
        w.prevShakeTime = w.shakeTime;
        w.shakeTime += kShakeStep;
        // The test uses the time before this step, so a shake lasts about 41 ticks at 0.05 each.
        if (w.prevShakeTime >= kShakeEnd) {
            w.wet = w.shaking = false;
            w.shakeTime = w.prevShakeTime = 0;
        }
    }
    return kOk;
}

// A hit with no player behind it (a mob's arrow, a blast) angers the wolf
// but gives it no player to hunt: an attacker id of 0 names nobody.
bool wolfHurt(MobBase& mob, World& world, int32_t amount, const DamageSource& source, GameRandom& random) {
    auto& w = static_cast<WolfMob&>(mob);
    // The wolf stands up even if the damage does not land.
    w.sitting = false;
    if (!damageMob(mob, world, amount, source, random)) return false;
    // Harm without a position makes no wolf angry, and a tamed wolf does not turn on its attacker
    // here.
    if (!source.hasPosition || w.tamed) return true;
    if (source.attackerId != 0) setPlayerTarget(w, source.attackerId);
    // The pack is called only when the wolf first becomes angry. The target is set above, so
    // rallyPack has it to hand on.
    if (!w.angry) {
        w.angry = true;
        w.alertPack = true;
    }
    return true;
}

Result<void> wolfAi(MobBase& mob, World& world, std::span<const PlayerView> players, GameRandom& random) {
    auto& w = static_cast<WolfMob&>(mob);
    w.standStill = w.sitting || w.shaking;
    if (w.hasTarget) {
        if (const auto t = targetData(w, players)) fight(w, world, *t, random);
    } else if (w.angry) {
        double d = 0;
        const PlayerView* nearest = nearestPlayer(players, w.base.pos, &d);
        // nearestPlayer is given d to fill, and it is compared as a squared distance.
        if (nearest != nullptr && d < kTargetRangeSq) {
            setPlayerTarget(w, nearest->entityId);
            wolfPathToTarget(w, world, players);
        }
    }
    if (!w.standStill) {
        // With a target, a lost path is searched for again at once and an existing one renewed
        // about every 20 calls. If that roll fails, control still reaches the wander test.
        if (w.hasTarget && (!w.path || random.nextInt(20) == 0)) {
            wolfPathToTarget(w, world, players);
        } else if ((!w.path && random.nextInt(80) == 0) || random.nextInt(80) == 0) {
            chooseWanderTarget(w, world, random);
        }
    }
    w.pitch = 0;
    w.pitchTurnLimit = w.sitting ? 20.0f : 40.0f;
    // One time in a hundred the wolf drops its path and idles instead.
    if (w.path && random.nextInt(100) != 0) {
        FollowTarget follow;
        if (const auto t = targetData(w, players)) follow = {t->pos, t->eyeHeight, false, true};
        followPath(w, random, follow);
    } else {
        idleStep(w, players, random);
        w.path.reset();
    }
    if (!w.standStill && !w.path && w.tamed) {
        followOwner(w, world, players);
    } else if (!w.hasTarget && !w.path && !w.tamed && random.nextInt(100) == 0) {
        w.wantsSheep = true;
    }
    if (w.base.inWater) w.sitting = false;
    return kOk;
}

Result<void> wolfAct(MobBase& mob, const MobActContext& context) {
    auto& w = static_cast<WolfMob&>(mob);
    std::vector<MobEntry>& mobs = context.world.entities.mobs;
    // The order matters: the pack copies the target before the refresh can clear it, and a newly
    // picked sheep gets its data from that same refresh. The bite comes last of these, so it never
    // goes for a mob the refresh has dropped.
    if (w.alertPack) {
        w.alertPack = false;
        rallyPack(w, mobs);
    }
    if (w.wantsSheep) {
        w.wantsSheep = false;
        pickSheep(w, mobs, context.random);
    }
    refreshTargetInfo(w, context.world.entities);
    bite(w, context);
    shakeOffWater(w, context.world, context.random);
    return kOk;
}

} // namespace quarrow
