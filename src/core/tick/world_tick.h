// One tick of one world (one dimension), a twentieth of a second: a fixed
// sequence of steps in a fixed order. A world without players is left as it
// is. A step that fails ends the tick with its error; what the steps before
// it did stays done.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

#include "core/error.h"

namespace quarrow {

struct World;

Result<void> tickWorld(World& world);

// The tick's step that gives records made with id 0 their ids; also for
// what a server makes after the world tick, before it shows the entities.
Result<void> assignEntityIds(World& world);

// The portal contact of the world's players, as the tick tests it; for a
// client whose world tick is a server's.
Result<void> touchPortalBlocks(World& world);

// The steps in their order, by name.
struct WorldTickStep {
    std::string_view name;
    Result<void> (*run)(World& world);
};
std::span<const WorldTickStep> worldTickSteps();

// Called right before and right after each step of a timed tick with the
// step's index, for tools that watch what a step does.
struct StepWatch {
    std::function<void(size_t step)> before;
    std::function<void(size_t step)> after;
};

// As tickWorld, adding the time of each step to its slot of stepTimes
// (one slot per step of worldTickSteps).
Result<void> tickWorldTimed(World& world, std::span<std::chrono::nanoseconds> stepTimes, const StepWatch& watch = {});

// The fraction of a full turn of sun and moon, 0 at noon (time 6000), a
// partial tick past the world time; eased so the days stay a little longer
// than the nights.
float celestialAngle(int64_t worldTime, float partialTick);

// How much sky light the time of day and the weather take away, 0..11,
// from the new world time and the rain and thunder strengths.
uint8_t skyDarkeningAt(int64_t time, float rainStrength, float thunderStrength);

} // namespace quarrow
