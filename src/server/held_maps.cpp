// Held maps. The picture lives in the map's record, shared by both
// dimensions; the trackers (who carries the map and which columns each of
// them still lacks) belong to the dimension the carriers are in.
#include "server/held_maps.h"

#include <algorithm>
#include <utility>

#include "core/registry/item_ids.h"
#include "core/world/map_data.h"
#include "core/world/map_drawing.h"
#include "core/world/world.h"
#include "net/packets.h"
#include "server/connection.h"

namespace quarrow {

namespace {

constexpr int kMarkerEvery = 5; // a marker check on every fifth packet
constexpr int kColumnProbes = 10;
constexpr int kColumnStride = 11; // coprime to 128: the probes visit every column

World& mapWorld(ServerWorld& w) { return w.server != nullptr ? w.server->overworld.world : w.world; }

bool isMap(const ItemStack& s) { return s.present && s.isItem && s.id == item::kMap; }

bool carries(const PlayerEntity& p, uint16_t mapId) {
    for (size_t i = 0; i < kInventorySlots; ++i) {
        if (isMap(p.inventory[i]) && p.inventory[i].damage == mapId) return true;
    }
    return false;
}

MapTracker newTracker(uint32_t entityId) {
    MapTracker t;
    t.entityId = entityId;
    t.dirtyMin.fill(0); // the whole picture is due
    t.dirtyMax.fill(kMapSize - 1);
    return t;
}

// The trackers follow the carriers of this dimension: alive and with the map in a main slot.
void refreshTrackers(std::vector<MapTracker>& trackers, World& world, uint16_t mapId) {
    std::erase_if(trackers, [&](const MapTracker& t) {
        const PlayerEntity* p = findPlayer(world, t.entityId);
        return p == nullptr || p->health <= 0 || !carries(*p, mapId);
    });
    for (const PlayerEntity* p : world.playerEntities) {
        if (p->health <= 0 || !carries(*p, mapId)) continue;
        const bool known =
            std::ranges::any_of(trackers, [&](const MapTracker& t) { return t.entityId == p->base.entityId; });
        if (!known) trackers.push_back(newTracker(p->base.entityId));
    }
}

// Markers as the holder sees them: one for each carrier, in tracker order.
void rebuildMarkers(MapData& map, const std::vector<MapTracker>& trackers, World& world, const PlayerEntity& holder,
                    Dimension holderDimension) {
    std::vector<Vec3> carriers;
    carriers.reserve(trackers.size());
    for (const MapTracker& t : trackers) {
        if (const PlayerEntity* p = findPlayer(world, t.entityId)) carriers.push_back(p->base.pos);
    }
    rebuildMapMarkers(map, holder.yaw, holderDimension, carriers);
}

void markDirty(std::vector<MapTracker>& trackers, int column, int lowest, int highest) {
    for (MapTracker& t : trackers) {
        auto& lo = t.dirtyMin[static_cast<size_t>(column)];
        auto& hi = t.dirtyMax[static_cast<size_t>(column)];
        if (lo < 0 || lo > lowest) lo = lowest;
        if (hi < highest) hi = highest;
    }
}

// A sixteenth of the columns around the holder each pass; the picture is
// shared by both dimensions' carriers.
void explore(ServerWorld& w, MapData& map, const PlayerEntity& holder) {
    const MapRedraw redraw = redrawMapStripe(w.world, map, holder.base.pos);
    for (size_t i = 0; i < redraw.count; ++i) {
        const ChangedColumn& changed = redraw.columns[i];
        for (ServerWorld* sw : {&w.server->overworld, &w.server->nether}) {
            auto it = sw->mapTrackers.find(map.mapId);
            if (it != sw->mapTrackers.end()) markDirty(it->second, changed.column, changed.lowest, changed.highest);
        }
    }
}

std::vector<uint8_t> markerBytes(const MapData& map) {
    std::vector<uint8_t> bytes{std::to_underlying(MapDataKind::Markers)};
    for (const MapDecoration& d : map.decorations) {
        bytes.push_back(static_cast<uint8_t>(((d.rotation & 15) << 4) + d.kind));
        bytes.push_back(static_cast<uint8_t>(d.x));
        bytes.push_back(static_cast<uint8_t>(d.z));
    }
    return bytes;
}

// The next dirty column among ten probes, taken off the tracker; empty when all ten were clean.
std::vector<uint8_t> nextColumn(MapTracker& t, const MapData& map) {
    for (int i = 0; i < kColumnProbes; ++i) {
        const int column = ((t.columnCursor + i) * kColumnStride) % kMapSize;
        auto& lo = t.dirtyMin[static_cast<size_t>(column)];
        auto& hi = t.dirtyMax[static_cast<size_t>(column)];
        if (lo < 0) continue;
        std::vector<uint8_t> bytes{std::to_underlying(MapDataKind::Column), static_cast<uint8_t>(column),
                                   static_cast<uint8_t>(lo)};
        for (int z = lo; z <= hi; ++z) bytes.push_back(map.colors[static_cast<size_t>(z * kMapSize + column)]);
        lo = hi = -1;
        t.columnCursor = (t.columnCursor + i + 1) % kMapSize; // the stride repeats every 128 steps
        return bytes;
    }
    t.columnCursor = (t.columnCursor + kColumnProbes) % kMapSize;
    return {};
}

Result<void> sendMapPacket(Connection& c, MapTracker& t, const MapData& map) {
    const bool markersDue = t.markerCountdown-- <= 0;
    if (markersDue) {
        t.markerCountdown = kMarkerEvery - 1;
        std::vector<uint8_t> markers = markerBytes(map);
        if (markers != t.lastMarkers) {
            t.lastMarkers = markers;
            return sendPacket(c, MapDataPacket{static_cast<int16_t>(item::kMap), static_cast<int16_t>(map.mapId),
                                               std::move(markers)});
        }
    }
    std::vector<uint8_t> column = nextColumn(t, map);
    if (column.empty()) return kOk;
    return sendPacket(
        c, MapDataPacket{static_cast<int16_t>(item::kMap), static_cast<int16_t>(map.mapId), std::move(column)});
}

} // namespace

Result<void> updateHeldMap(Connection& c, ServerWorld& w, int slot, uint16_t mapId) {
    if (!c.player) return kOk;
    const PlayerEntity& holder = *c.player;
    auto found = getMapData(mapWorld(w), mapId);
    if (!found) return std::unexpected(found.error());
    MapData& map = **found;
    std::vector<MapTracker>& trackers = w.mapTrackers[mapId];
    refreshTrackers(trackers, w.world, mapId);
    const Dimension holderDimension = c.dimension;
    rebuildMarkers(map, trackers, w.world, holder, holderDimension);
    if (slot == holder.selectedSlot && holderDimension == map.dimension && w.server != nullptr) explore(w, map, holder);
    auto own = std::ranges::find(trackers, holder.base.entityId, &MapTracker::entityId);
    if (own == trackers.end()) return kOk;
    return sendMapPacket(c, *own, map);
}

Result<void> updateHeldMaps(Connection& c, ServerWorld& w) {
    if (!c.player || c.loginState != LoginState::Play) return kOk;
    for (int slot = 0; slot < kInventorySlots; ++slot) {
        const ItemStack& s = c.player->inventory[static_cast<size_t>(slot)];
        if (!isMap(s)) continue;
        if (auto r = updateHeldMap(c, w, slot, s.damage); !r) return r;
    }
    return kOk;
}

} // namespace quarrow
