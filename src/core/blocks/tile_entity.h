// Tile entities: get-or-create lookups by kind, the chest partner, the open
// screens' selections, and the compounds of a chunk's "TileEntities" list.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>
#include <variant>

#include "core/error.h"
#include "core/records/tile_records.h"
#include "core/registry/item_stack.h"
#include "core/types.h"
#include "core/world/tile_kinds.h"

namespace quarrow {

struct World;
class Compound;
struct TagList;

// Get-or-create: the record at the position, inserted with the kind's
// initial value when absent. A reference stays valid until the map changes.
ChestTile& chestAt(World& world, BlockPos pos);
DispenserTile& dispenserAt(World& world, BlockPos pos);
FurnaceTile& furnaceAt(World& world, BlockPos pos);
SignTile& signAt(World& world, BlockPos pos);
JukeboxTile& jukeboxAt(World& world, BlockPos pos);
NoteBlockTile& noteBlockAt(World& world, BlockPos pos);
SpawnerTile& spawnerAt(World& world, BlockPos pos);

// The record at the position, or none; never created.
template <typename Tile> Tile* findTile(TileMap<Tile>& tiles, BlockPos pos) {
    auto it = tiles.find(pos);
    return it == tiles.end() ? nullptr : &it->second;
}

// Moving blocks are stored as given, replacing any record there.
void pistonMoveAt(World& world, BlockPos pos, const PistonMove& move);
PistonMove* findPistonMove(World& world, BlockPos pos);

SignTile* findSignAt(World& world, BlockPos pos);
std::optional<SignTile> removeSign(TileMap<SignTile>& signs, BlockPos pos);

// The chest's halves: the one with the smaller x or z first.
struct ChestPair {
    BlockPos first;
    std::optional<BlockPos> second;
};
ChestPair findChestPartner(World& world, BlockPos pos);

// Lookups of the open container screens.
struct ChestSelection {
    ChestTile* first = nullptr;
    ChestTile* second = nullptr; // double chests only
};
DispenserTile* dispenserAtSelection(World& world, std::optional<BlockPos> pos);
std::optional<ChestSelection> chestAtSelection(World& world, std::optional<BlockPos> pos);
FurnaceTile* furnaceAtSelection(World& world, std::optional<BlockPos> pos);

// Compounds of a chunk's "TileEntities" list.
void writeTileEntityBase(Compound& out, std::string_view saveId, BlockPos pos);
void writeItemList(Compound& out, std::span<const ItemStack> slots);
// Fills slots from the "Items" list: an element names its slot by a "Slot"
// byte below the span's size; a missing or zero "Count" empties the slot;
// a later element for a slot wins.
void readItemList(const Compound& tag, std::span<ItemStack> slots);
// Appends a compound for every record inside chunk (cx, cz), kinds in table order.
void writeTileEntities(World& world, int32_t cx, int32_t cz, TagList& out);

struct ParsedTileEntity {
    BlockPos pos;
    TileRecord record;
};
// The record a compound describes, or none for an unknown id or a position
// that is not three ints. Every field is clamped to its record's range.
std::optional<ParsedTileEntity> parseTileEntity(const Compound& tag);
// Stores the record, replacing any of its kind at the position.
void applyTileEntity(World& world, const ParsedTileEntity& parsed);
// parseTileEntity then applyTileEntity; a compound parseTileEntity rejects is skipped.
void tileEntityFromTag(World& world, const Compound& tag);

} // namespace quarrow
