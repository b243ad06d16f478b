#include "core/blocks/scheduled_ticks.h"

#include <algorithm>

#include "core/blocks/block_update.h"
#include "core/world/world.h"

namespace quarrow {

namespace {

// Moves the due records, at most kMaxDueTicksPerRun, from the front of the
// ordered list into dueTicks and forgets their keys.
void takeDueTicks(World& world) {
    std::stable_sort(world.scheduledTicks.begin(), world.scheduledTicks.end(),
                     [](const ScheduledTick& a, const ScheduledTick& b) { return a.dueTick < b.dueTick; });
    world.dueTicks.clear();
    size_t count = 0;
    while (count < world.scheduledTicks.size() && count < kMaxDueTicksPerRun &&
           world.scheduledTicks[count].dueTick <= world.time) {
        ++count;
    }
    const auto end = world.scheduledTicks.begin() + static_cast<std::ptrdiff_t>(count);
    world.dueTicks.assign(world.scheduledTicks.begin(), end);
    world.scheduledTicks.erase(world.scheduledTicks.begin(), end);
    for (const ScheduledTick& tick : world.dueTicks) world.scheduledTickSet.erase({tick.pos, tick.blockId});
}

} // namespace

Result<void> runScheduledTicks(World& world) {
    takeDueTicks(world);
    // Ticks run here may schedule new ones; those go to scheduledTicks, never to dueTicks.
    for (size_t i = 0; i < world.dueTicks.size(); ++i) {
        const ScheduledTick tick = world.dueTicks[i];
        if (!blockTickAreaLoaded(world, tick.pos) || blockIdAt(world, tick.pos) != tick.blockId) continue;
        if (auto r = runBlockTick(world, tick.pos, tick.blockId); !r) {
            world.dueTicks.clear();
            return r;
        }
    }
    world.dueTicks.clear();
    return kOk;
}

} // namespace quarrow
