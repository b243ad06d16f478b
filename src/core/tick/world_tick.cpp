/*
 * Runs one world tick by walking a constant table of named step functions in order, stopping at
 * the first error. The plain and the timed tick share that walk and differ only in what they wrap
 * around a step. Every step gets the same world, so a step sees what the ones before it changed:
 * riders are placed after their vehicle moves, and walking and touching are answered after the
 * movement steps. The order is part of the result, also because several steps draw from the one
 * generator, world.random. The sky light computation at the end turns time and weather into the
 * darkening that the last step stores.
 */
#include "core/tick/world_tick.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "core/blocks/scheduled_ticks.h"
#include "core/entity/block_contact.h"
#include "core/entity/boats.h"
#include "core/entity/dropped_items.h"
#include "core/entity/falling_blocks.h"
#include "core/entity/fishing_hooks.h"
#include "core/entity/minecarts.h"
#include "core/entity/movement.h"
#include "core/entity/paintings.h"
#include "core/entity/projectiles.h"
#include "core/entity/riding.h"
#include "core/entity/tnt_lightning.h"
#include "core/entity/world_effects.h"
#include "core/log.h"
#include "core/records/player_entity.h"
#include "core/registry/block_ids.h"
#include "core/saturate.h"
#include "core/sine_table.h"
#include "core/tick/chunk_updates.h"
#include "core/tick/mob_loop.h"
#include "core/tick/natural_spawning.h"
#include "core/tick/sleeping.h"
#include "core/tick/tile_ticks.h"
#include "core/tick/weather.h"
#include "core/world/world.h"

namespace quarrow {

namespace {

// The value is assigned, not added: a cool-down of 3 goes up to 10 and one of 40 drops to 10.
constexpr int32_t kPortalHoldCooldown = 10; // touching a portal while cooling down keeps it cooling

// The three player lists change only together; a tick on lists out of step
// would read one player's view for another.
void requirePlayerListsInStep(const World& world) {
    // Only the lengths are compared. That index i means the same player in all three lists is a
    // rule for whatever adds, removes or reorders players.
    if (world.playerEntities.size() != world.players.size() || world.playerViews.size() != world.players.size()) {
        logError("the world's player lists are out of step");
        std::abort();
    }
}

// Runs first, while world.time moves on in the last step: the steps between see the new count with
// a time that has yet to advance.
Result<void> countTick(World& world) {
    ++world.tickCount;
    return kOk;
}

// Stands in the table twice, the second time just before the mobs, so that they see the players as
// the entity, contact and block steps left them. Views and players are paired by index, which
// relies on the length check made before the first step.
Result<void> refreshPlayerViews(World& world) {
    for (size_t i = 0; i < world.players.size(); ++i) refreshPlayerView(world.playerViews[i], *world.players[i].player);
    return kOk;
}

// Riders are placed only after the boats have moved, or they would trail a tick behind. If the
// boats fail, the riders stay where they were.
Result<void> tickBoatsAndRiders(World& world) {
    if (auto r = tickBoats(world); !r) return r;
    placeBoatRiders(world);
    return kOk;
}

Result<void> tickMinecartsAndRiders(World& world) {
    if (auto r = tickMinecarts(world); !r) return r;
    placeMinecartRiders(world);
    return kOk;
}

// The entity lists that every world ticks alike, with its players.
template <Result<void> (*Tick)(World&, std::span<PlayerEntity* const>, GameRandom&)>
Result<void> tickList(World& world) {
    // The generator is shared, so one more draw in any list changes the numbers every later step
    // gets.
    return Tick(world, world.playerEntities, world.random);
}

Result<void> tickMobs(World& world) { return updateMobs(world); }

// An inactive player's step goes unanswered.
enum class Answer : bool { No, Yes };

// The block a move stepped onto answers once; the record forgets it either way.
Result<void> walkOn(World& world, EntityBase& base, Answer answer) {
    if (!base.stepped) return kOk;
    // The position is copied and the record cleared before the block answers, so an answer that
    // fails is not given again next tick.
    const BlockPos stepped = base.steppedBlock;
    base.steppedBlock = {};
    base.stepped = false;
    return answer == Answer::Yes ? onEntityWalking(world, stepped) : kOk;
}

Result<void> walkOnBlocks(World& world) {
    for (const PlayerEntry& entry : world.players) {
        // Inactive players are visited too, so that an old step is forgotten and does not fire
        // once they become active.
        if (auto r = walkOn(world, entry.player->base, entry.active ? Answer::Yes : Answer::No); !r) return r;
    }
    for (const MobEntry& mob : world.entities.mobs) {
        if (auto r = walkOn(world, mob.mob->base, Answer::Yes); !r) return r;
    }
    for (FishingHookEntity& hook : world.entities.fishingHooks) {
        if (auto r = walkOn(world, hook.base, Answer::Yes); !r) return r;
    }
    return kOk;
}

// Arrows, boats and minecarts press no plates.
Result<void> touchBlocks(World& world) {
    for (const PlayerEntry& entry : world.players) {
        // Unlike a step, contact is worked out afresh from the box and leaves nothing to clear, so
        // inactive players can simply be skipped.
        if (!entry.active) continue;
        if (auto r = touchBlocksInBox(world, entry.player->base.box()); !r) return r;
    }
    for (const MobEntry& mob : world.entities.mobs) {
        if (auto r = touchBlocksInBox(world, mob.mob->base.box()); !r) return r;
    }
    for (const ItemEntity& item : world.entities.items) {
        if (auto r = touchBlocksInBox(world, item.base.box()); !r) return r;
    }
    return kOk;
}

// Touching a portal asks the client to carry the player across, unless the
// player has just crossed: then the cool-down is held up.
Result<void> touchPortals(World& world) {
    for (const PlayerEntry& entry : world.players) {
        if (!entry.active) continue;
        PlayerEntity& p = *entry.player;
        if (countBlocksInBox(world, p.base.box(), block::kPortal) == 0) continue;
        if (p.portalCooldown > 0) {
            // As long as the player stands in the portal the cool-down cannot run out, so the
            // player has to step out before a portal can carry them again.
            p.portalCooldown = kPortalHoldCooldown;
        } else {
            p.inPortal = true;
        }
    }
    return kOk;
}

Result<void> advanceTime(World& world) {
    world.time += 1;
    // The weather step has already run, so these are this tick's strengths, combined with the time
    // just advanced.
    const uint8_t d = skyDarkeningAt(world.time, rainStrengthNow(world), thunderStrengthNow(world));
    // The low four bits are enough for the range 0..11. Most ticks end here, because the darkening
    // moves in whole steps.
    if (d == (world.skyDarkening & 15)) return kOk;
    // Stored before the hook is called: if the hook fails, the next tick finds the value unchanged
    // and does not call it again for this change.
    world.skyDarkening = d;
    if (world.renderHook.allChanged) return world.renderHook.allChanged();
    return kOk;
}

// Steps of other parts of the world's life join this table in their place
// as they are built.
constexpr std::array kSteps = {
    WorldTickStep{"tick count", &countTick},
    WorldTickStep{"player views", &refreshPlayerViews},
    WorldTickStep{"boats", &tickBoatsAndRiders},
    WorldTickStep{"minecarts", &tickMinecartsAndRiders},
    WorldTickStep{"fishing hooks", &tickList<&tickFishingHooks>},
    WorldTickStep{"arrows", &tickList<&tickArrows>},
    WorldTickStep{"fireballs", &tickList<&tickFireballs>},
    WorldTickStep{"throwables", &tickList<&tickThrowables>},
    WorldTickStep{"dropped items", &tickList<&tickItemEntities>},
    WorldTickStep{"primed tnt", &tickList<&tickPrimedTnt>},
    WorldTickStep{"falling blocks", &tickFallingBlocks},
    WorldTickStep{"weather", &tickWeather},
    WorldTickStep{"chunk updates", &updateChunksAroundPlayers},
    WorldTickStep{"lightning strikes", &makeLightningBolts},
    WorldTickStep{"lightning bolts", &tickList<&tickLightning>},
    WorldTickStep{"walking", &walkOnBlocks},
    WorldTickStep{"touching", &touchBlocks},
    WorldTickStep{"portal contact", &touchPortals},
    WorldTickStep{"scheduled ticks", &runScheduledTicks},
    WorldTickStep{"tile entities", &tickTileEntities},
    WorldTickStep{"world effects", &drainWorldEffects},
    WorldTickStep{"player views again", &refreshPlayerViews},
    WorldTickStep{"mobs", &tickMobs},
    WorldTickStep{"sleeping", &skipNightWhenAllSleep},
    WorldTickStep{"natural spawning", &spawnMobsNaturally},
    WorldTickStep{"paintings", &tickPaintings},
    WorldTickStep{"entity ids", &assignEntityIds},
    WorldTickStep{"time and sky", &advanceTime},
};

template <typename Run> Result<void> runSteps(World& world, Run&& run) {
    // Returns before the tick count, so in a world without players neither the count nor the time
    // moves.
    if (world.players.empty()) return kOk;
    requirePlayerListsInStep(world);
    for (size_t i = 0; i < kSteps.size(); ++i) {
        if (auto r = run(i, kSteps[i]); !r) return r;
    }
    return kOk;
}

} // namespace

namespace {

template <typename List> void giveIds(EntityStore& store, List& list) {
    for (auto& record : list) {
        // Id 0 means none given yet. Records that have an id keep it, so calling this again, as a
        // server may after the tick, is harmless.
        if (record.base.entityId == 0) record.base.entityId = store.takeEntityId();
    }
}

} // namespace

// Records created during the tick with id 0 take their ids now, list by
// list. Mobs, lightning and what a player places take theirs when made.
Result<void> assignEntityIds(World& world) {
    EntityStore& s = world.entities;
    giveIds(s, s.items);
    giveIds(s, s.arrows);
    giveIds(s, s.fireballs);
    giveIds(s, s.throwables);
    giveIds(s, s.fallingBlocks);
    giveIds(s, s.primedTnt);
    giveIds(s, s.boats);
    giveIds(s, s.minecarts);
    giveIds(s, s.fishingHooks);
    // A painting holds its id directly rather than in a base record, so giveIds cannot serve it.
    for (PaintingEntity& p : s.paintings) {
        if (p.entityId == 0) p.entityId = s.takeEntityId();
    }
    return kOk;
}

std::span<const WorldTickStep> worldTickSteps() { return kSteps; }

Result<void> tickWorld(World& world) {
    return runSteps(world, [&](size_t, const WorldTickStep& step) { return step.run(world); });
}

Result<void> tickWorldTimed(World& world, std::span<std::chrono::nanoseconds> stepTimes, const StepWatch& watch) {
    // Checked even when the world has no players. Extra slots are allowed and stay untouched.
    if (stepTimes.size() < kSteps.size()) {
        logError("tick step timings need one slot per step");
        std::abort();
    }
    return runSteps(world, [&](size_t i, const WorldTickStep& step) {
        if (watch.before) watch.before(i);
        const auto start = std::chrono::steady_clock::now();
        auto r = step.run(world);
        // Times add up over calls, so the caller zeroes the slots to start a new measurement. A
        // failing step is still timed and its after callback still runs; both callbacks lie
        // outside the measured span.
        stepTimes[i] += std::chrono::steady_clock::now() - start;
        if (watch.after) watch.after(i);
        return r;
    });
}

float celestialAngle(int64_t worldTime, float partialTick) {
    // The second modulo brings negative times into the day: -1 becomes the last tick of the day
    // before, not a negative fraction.
    const auto dayTime = static_cast<float>(((worldTime % kDayLength) + kDayLength) % kDayLength);
    float f = (dayTime + partialTick) / static_cast<float>(kDayLength) - 0.25f;
    if (f < 0) f += 1.0f;
    if (f > 1) f -= 1.0f;
    // Moves the even fraction a third of the way towards a cosine curve. Time 12000 gives 0.25,
    // the curve 0.146, the result about 0.215: the sun is still short of a quarter turn, which
    // lengthens the day. Noon (0) and midnight (0.5) stay put.
    const float eased = 1.0f - static_cast<float>((std::cos(double{f} * std::numbers::pi) + 1.0) / 2.0);
    return f + (eased - f) / 3.0f;
}

uint8_t skyDarkeningAt(int64_t time, float rainStrength, float thunderStrength) {
    const float angle = celestialAngle(time, 1.0f); // the new time's next tick
    const float c = tableCos(angle * std::numbers::pi_v<float> * 2.0f);
    // b is 1 while the cosine is at least 0.25 and 0 once it is at most -0.25, so the light
    // changes only around dusk and dawn.
    const float b = 1.0f - std::clamp(1.0f - (c * 2.0f + 0.5f), 0.0f, 1.0f);
    // Thunder counts only in proportion to the rain, so thunder without rain darkens nothing.
    const float storm = rainStrength * thunderStrength;
    // Full rain at noon leaves 11/16 of the light, and 0.3125 * 11 = 3.4 becomes a darkening of 3.
    // At midnight b is 0 and the result is 11 in any weather.
    const float light = b * (1.0f - rainStrength * 5.0f / 16.0f) * (1.0f - storm * 5.0f / 16.0f);
    return static_cast<uint8_t>(std::clamp(saturatingCast<int32_t>((1.0f - light) * 11.0f), 0, 11));
}

// Needs no check of the player lists, since the test reads world.players alone.
Result<void> touchPortalBlocks(World& world) { return touchPortals(world); }

} // namespace quarrow
