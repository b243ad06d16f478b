// Maps the single-player player carries, once a client tick: each map's
// marker follows the player, and the map in the selected hotbar slot draws
// a moving stripe of its picture from the blocks around the player. The
// viewer list of a map is the client's own: one entry for the local player
// with the rows of each column changed since the picture was last shown.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <vector>

#include "core/error.h"
#include "core/world/map_data.h"

namespace quarrow {

struct AppState;

struct MapViewer {
    int32_t entityId = 0;
    std::array<int32_t, kMapSize> lowestChanged{};  // 0 when made: the whole picture is due
    std::array<int32_t, kMapSize> highestChanged{}; // 127 when made
};

// Viewers by map id.
using MapViewers = std::map<uint16_t, std::vector<MapViewer>>;

// Single player only; an error of reading a map file is returned.
Result<void> tickMapItems(AppState& app);

} // namespace quarrow
