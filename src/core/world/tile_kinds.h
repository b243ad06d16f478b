// The tile-entity kinds in one table: each kind's save id and its map in the
// World, in the order a chunk's "TileEntities" list holds them. Whatever
// must reach every kind goes through forEachTileKind, so a kind is added
// here and in the World once.
#pragma once

#include <string_view>
#include <tuple>
#include <variant>

#include "core/records/tile_records.h"
#include "core/types.h"
#include "core/world/world.h"

namespace quarrow {

template <typename Tile> struct TileKind {
    using Record = Tile;
    std::string_view saveId;
    TileMap<Tile> World::*map;
};

inline constexpr std::tuple kTileKinds{
    TileKind<FurnaceTile>{"Furnace", &World::furnaceTiles},
    TileKind<ChestTile>{"Chest", &World::chestTiles},
    TileKind<SignTile>{"Sign", &World::signTiles},
    TileKind<PistonMove>{"Piston", &World::pistonMoves},
    TileKind<JukeboxTile>{"RecordPlayer", &World::jukeboxTiles},
    TileKind<NoteBlockTile>{"Music", &World::noteBlockTiles},
    TileKind<DispenserTile>{"Trap", &World::dispenserTiles},
    TileKind<SpawnerTile>{"MobSpawner", &World::spawnerTiles},
};

// Calls f with each TileKind, in table order.
template <typename F> constexpr void forEachTileKind(F&& f) {
    std::apply([&](const auto&... kind) { (f(kind), ...); }, kTileKinds);
}

template <typename Tile> constexpr const TileKind<Tile>& tileKindOf() { return std::get<TileKind<Tile>>(kTileKinds); }

template <typename... Kinds> std::variant<typename Kinds::Record...> recordVariantOf(const std::tuple<Kinds...>&);
// A record of any kind.
using TileRecord = decltype(recordVariantOf(kTileKinds));

// A record of any kind at the position.
inline bool holdsTileEntity(const World& world, BlockPos pos) {
    bool held = false;
    forEachTileKind([&](const auto& kind) { held = held || (world.*kind.map).contains(pos); });
    return held;
}

} // namespace quarrow
