/*
 * Ticks the maps in the player's inventory. tickMapItems walks the slots, fetches each map's data
 * and refreshes its viewer list and marker; redraw then runs for a map in the selected slot if it
 * belongs to the current dimension. Redrawing widens each viewer's range of changed rows per
 * column, so refreshMarkers must come first to make sure the player has an entry to widen.
 */
#include "client/app/map_items.h"

#include <algorithm>
#include <span>

#include "client/app/app_state.h"
#include "core/registry/item_ids.h"
#include "core/world/map_drawing.h"

namespace quarrow {

namespace {

MapViewer newViewer(int32_t entityId) {
    MapViewer v;
    v.entityId = entityId;
    // Together with the zeros of lowestChanged this spans rows 0 to 127 in each column, so a new
    // viewer is due the whole picture.
    v.highestChanged.fill(kMapSize - 1);
    return v;
}

// Only the local player views a map here; an entry of any other id, or of
// the player dead, goes.
void refreshMarkers(AppState& app, MapData& map, std::vector<MapViewer>& viewers) {
    const PlayerEntity& player = *app.player;
    const auto id = static_cast<int32_t>(player.base.entityId);
    if (std::ranges::none_of(viewers, [id](const MapViewer& v) { return v.entityId == id; })) {
        viewers.push_back(newViewer(id));
    }
    // The entry is added before this test, so a dead player's is made and dropped in the same
    // call; the list ends empty and no marker position is passed on.
    std::erase_if(viewers, [&](const MapViewer& v) { return v.entityId != id || player.health <= 0; });
    const bool shown = !viewers.empty();
    rebuildMapMarkers(map, player.yaw, app.currentDimension,
                      shown ? std::span<const Vec3>(&player.base.pos, 1) : std::span<const Vec3>());
}

void redraw(AppState& app, MapData& map, std::vector<MapViewer>& viewers) {
    const MapRedraw changed = redrawMapStripe(app.world, map, app.player->base.pos, kClientMapRules);
    for (size_t i = 0; i < changed.count; ++i) {
        const ChangedColumn& c = changed.columns[i];
        for (MapViewer& v : viewers) {
            auto& lowest = v.lowestChanged[static_cast<size_t>(c.column)];
            auto& highest = v.highestChanged[static_cast<size_t>(c.column)];
            // Ranges only grow here: a range of 40 to 60 joined by a change of 50 to 70 becomes 40
            // to 70.
            lowest = std::min(lowest, c.lowest);
            if (highest < std::max(0, c.highest)) highest = c.highest;
        }
    }
}

} // namespace

Result<void> tickMapItems(AppState& app) {
    PlayerEntity& player = *app.player;
    for (int slot = 0; slot < kInventorySlots; ++slot) {
        const ItemStack& stack = player.inventory[static_cast<size_t>(slot)];
        if (!stack.present || !stack.isItem || stack.id != item::kMap) continue;
        auto found = getMapData(app.world, stack.damage);
        if (!found) return std::unexpected(found.error());
        // No data for this map is not an error: the slot is passed over and the later ones still
        // tick.
        if (*found == nullptr) continue;
        MapData& map = **found;
        std::vector<MapViewer>& viewers = app.mapViewers[map.mapId];
        refreshMarkers(app, map, viewers);
        if (slot == player.selectedSlot && map.dimension == app.currentDimension) redraw(app, map, viewers);
    }
    return kOk;
}

} // namespace quarrow
