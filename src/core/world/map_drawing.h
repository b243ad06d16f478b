// Drawing a carried map from the world: its markers, and the moving stripe
// of its picture that the player holding it redraws each pass. A
// single-player client draws its own player's maps with these and a server
// the maps its players carry; only who carries the map differs, and that
// is the caller's list.
#pragma once

#include <array>
#include <cstddef>
#include <span>

#include "core/types.h"
#include "core/world/map_data.h"

namespace quarrow {

struct World;

// Rebuilds the markers as the holder sees them: one per carrier within the
// picture, turned the holder's way (spinning in a nether map), and none at
// all when the map belongs to another dimension than the holder's.
void rebuildMapMarkers(MapData& map, float holderYaw, Dimension holderDimension, std::span<const Vec3> carriers);

// The rows of one picture column that a redraw changed.
struct ChangedColumn {
    int column = 0;
    int lowest = 0;
    int highest = 0;
};

// A redraw visits one column in sixteen, so at most eight change.
struct MapRedraw {
    std::array<ChangedColumn, kMapSize / 16> columns{};
    size_t count = 0;
};

// How a block column's top and its liquid depth are read. A server starts
// below the height map and counts the liquid under the top block; a
// single-player client starts at the height-map cell itself (a flower or a
// snow layer there colours the pixel) and counts the top block among the
// liquid too.
struct MapColumnRules {
    int scanStart = -1; // first y read, relative to the height-map value
    bool depthCountsTop = false;
};
inline constexpr MapColumnRules kServerMapRules{};
inline constexpr MapColumnRules kClientMapRules{0, true};

// One pass of the stripe around the holder: the update counter advances,
// and the columns it selects within the holder's radius are drawn again
// from the loaded chunks. The map is marked modified when a pixel changed.
MapRedraw redrawMapStripe(World& world, MapData& map, Vec3 holderPos, const MapColumnRules& rules = kServerMapRules);

} // namespace quarrow
