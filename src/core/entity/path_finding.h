// Routes for walking mobs: an A* search over block positions, bounded by a
// distance around the goal, that returns a path to the goal or, when the
// goal cannot be reached, to the explored point nearest to it. A mob's
// footprint is as wide and deep as its width rounded up and as tall as its
// height rounded up; only passable blocks let it through, and it never
// walks into liquids nor drops four blocks or onto lava.
#pragma once

#include <cstddef>
#include <optional>
#include <span>

#include "core/records/mob_record.h"
#include "core/types.h"

namespace quarrow {

struct PlayerView;
struct World;

// One search touches at most this many block positions; past it the search
// ends as if the open set were empty. A range of 32 around a goal on open
// ground reaches a few thousand positions, so only mazes of caves meet it,
// and no search can stall a tick or keep more than a few hundred kilobytes
// of nodes. The masks of the blocks read, kept for the next search, take at
// most 2.4 MiB a thread, and the answers kept for equal searches over the
// same blocks under 4 MiB.
inline constexpr size_t kMaxPathNodes = 4096;

// The mob's box minimum x and z, its feet y, its width and height.
struct PathSearcher {
    double minX = 0, y = 0, minZ = 0;
    float width = 0, height = 0;
};

PathSearcher searcherOf(const MobBase& mob);

// A path from the searcher's block toward the target, or none when nothing
// nearer the goal than the start was reached.
std::optional<Path> findPath(World& world, const PathSearcher& searcher, Vec3 target, float maxDistance);

// Block positions the calling thread's last search touched, for limits
// and benchmarks.
size_t lastPathSearchNodes();

// The calling thread's next searches run afresh rather than give an answer
// kept from an equal search over the same blocks; for benchmarks of the search.
void forgetPathSearches();

// Chase range: a monster replans toward its target player within 16 blocks.
inline constexpr float kChaseRange = 16;
// Reach range: whether a monster could walk to a point, such as a bed.
inline constexpr float kReachRange = 32;

// With a target found among the players, the search's result (a path or
// none) replaces the mob's path; otherwise the path stays.
void findPathToTarget(const TargetReaction& reaction, MobBase& mob, World& world, std::span<const PlayerView> players);

// Whether a path of more than one point ends within 1.5 of the point on each axis.
bool pathReachesPoint(World& world, const MobBase& mob, Vec3 point);

} // namespace quarrow
