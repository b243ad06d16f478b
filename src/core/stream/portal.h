// Arriving through a nether portal: the player is put into the nearest
// existing portal, or into a new one built at the best open site nearby,
// or, with no site at all, on a fresh obsidian platform.
#pragma once

#include <cstdint>
#include <optional>

#include "core/error.h"
#include "core/types.h"

namespace quarrow {

struct PlayerEntity;
struct World;

inline constexpr int kPortalSearchRadius = 128; // blocks around the arrival point searched for a portal
inline constexpr int kPortalSiteRadius = 16;    // blocks around it searched for a building site

struct PortalSite {
    double distanceSq = 0;
    int32_t x = 0, y = 0, z = 0; // column and lowest air cell; the floor is at y - 1
    int32_t orientation = 0;     // 0 portal along z, 1 along x; 2 and 3 the same, built the other way
    bool found = false;
};

// Where a player stands in the nearest portal block within the search
// radius: measured from the bottom of each portal column, nearest first,
// ties to the smaller x, then z. Only chunks that are loaded are searched.
std::optional<Vec3> findPortal(World& world, Vec3 pos);

// The nearest air cell within the site radius standing on solid ground with
// room for a portal in one of the orientations tried.
PortalSite findPortalSite(World& world, Vec3 pos, int firstOrientation, int orientationCount, int depthCount);

// Makes the chunks a portal search around pos reads present (through the
// world's generator and storage), so an existing portal is not missed and
// a new one is never built into a chunk that is not there. Without a
// generator (a world mirroring a server) nothing is provided.
Result<void> provideSearchArea(World& world, Vec3 pos);

// The arrival step, run once the new dimension's area is loaded.
Result<void> arriveThroughPortal(World& world, PlayerEntity& player);

} // namespace quarrow
