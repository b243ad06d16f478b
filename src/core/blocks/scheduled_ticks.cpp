#include "core/blocks/scheduled_ticks.h"

#include "core/blocks/block_update.h"
#include "core/world/world.h"

namespace quarrow {

namespace {

// Moves the due records, at most kMaxDueTicksPerRun, from the front of the
// queue into dueTicks and forgets their keys.
void takeDueTicks(World& world) {
    world.dueTicks.clear();
    ScheduledTickQueue& pending = world.scheduledTicks;
    while (!pending.empty() && world.dueTicks.size() < kMaxDueTicksPerRun && pending.top().dueTick <= world.time) {
        world.dueTicks.push_back(pending.top());
        pending.pop();
    }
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
