/*
 * Keeps the records of tile entities in one World map per kind, finds the ones an open screen
 * shows, and turns them into compounds and back. Each record type has a single walk over its
 * stored fields, run with a CompoundWriter to save and a CompoundReader to load, so both
 * directions share the same names and conversions. Saving goes from writeTileEntities through
 * writeKind. Loading goes from parseTileEntity, which builds a record without touching the World,
 * to applyTileEntity, which puts it in its map. Fields that are not stored are derived by
 * afterLoad, which has to follow the walk.
 */
#include "core/blocks/tile_entity.h"

#include <algorithm>

#include "core/blocks/smelting.h"
#include "core/registry/block_ids.h"
#include "core/registry/block_table.h"
#include "core/world/stored_slot.h"
#include "core/world/tag.h"
#include "core/world/tag_fields.h"
#include "core/world/world.h"

namespace quarrow {

namespace {

template <typename Tile> Tile& getOrCreate(TileMap<Tile>& map, BlockPos pos) {
    return map.try_emplace(pos).first->second;
}

// The shift rounds toward negative infinity, so x = -1 falls in chunk -1 and x = -17 in chunk -2.
// Dividing by 16 would put -1 in chunk 0.
bool inChunk(BlockPos pos, int32_t cx, int32_t cz) { return (pos.x >> 4) == cx && (pos.z >> 4) == cz; }

} // namespace

// None of these look at the block in the world, and a mere lookup inserts a record that
// writeTileEntities can then save. Code that only wants to know whether a record exists should use
// findTile.
ChestTile& chestAt(World& world, BlockPos pos) { return getOrCreate(world.chestTiles, pos); }
DispenserTile& dispenserAt(World& world, BlockPos pos) { return getOrCreate(world.dispenserTiles, pos); }
FurnaceTile& furnaceAt(World& world, BlockPos pos) { return getOrCreate(world.furnaceTiles, pos); }
SignTile& signAt(World& world, BlockPos pos) { return getOrCreate(world.signTiles, pos); }
JukeboxTile& jukeboxAt(World& world, BlockPos pos) { return getOrCreate(world.jukeboxTiles, pos); }
NoteBlockTile& noteBlockAt(World& world, BlockPos pos) { return getOrCreate(world.noteBlockTiles, pos); }
SpawnerTile& spawnerAt(World& world, BlockPos pos) { return getOrCreate(world.spawnerTiles, pos); }

// Unlike the get-or-create lookups, this overwrites, so a new move does not inherit the progress
// of an earlier one at the same position.
void pistonMoveAt(World& world, BlockPos pos, const PistonMove& move) { world.pistonMoves.insert_or_assign(pos, move); }

PistonMove* findPistonMove(World& world, BlockPos pos) { return findTile(world.pistonMoves, pos); }
SignTile* findSignAt(World& world, BlockPos pos) { return findTile(world.signTiles, pos); }

std::optional<SignTile> removeSign(TileMap<SignTile>& signs, BlockPos pos) {
    auto it = signs.find(pos);
    if (it == signs.end()) return std::nullopt;
    // The copy has to come before the erase, which destroys the element the iterator points at.
    SignTile sign = it->second;
    signs.erase(it);
    return sign;
}

// Neighbours are tried in the order -x, +x, -z, +z and the first chest found wins. A chest at x =
// 5 with its partner at x = 4 gives {4, 5}, and asking from x = 4 gives the same pair, so both
// halves agree on which comes first. The block at pos itself is not checked; chestAtSelection does
// that before calling.
ChestPair findChestPartner(World& world, BlockPos pos) {
    if (!inHeightRange(pos.y)) return {pos, std::nullopt};
    if (blockIdAt(world, pos.offset(-1, 0, 0)) == block::kChest) return {pos.offset(-1, 0, 0), pos};
    if (blockIdAt(world, pos.offset(1, 0, 0)) == block::kChest) return {pos, pos.offset(1, 0, 0)};
    if (blockIdAt(world, pos.offset(0, 0, -1)) == block::kChest) return {pos.offset(0, 0, -1), pos};
    if (blockIdAt(world, pos.offset(0, 0, 1)) == block::kChest) return {pos, pos.offset(0, 0, 1)};
    return {pos, std::nullopt};
}

DispenserTile* dispenserAtSelection(World& world, std::optional<BlockPos> pos) {
    // The order of the tests matters: the position is dereferenced only once it is known to exist,
    // and the block is read only once its chunk is known to be loaded.
    if (!pos || chunkAt(world, *pos) == nullptr || blockIdAt(world, *pos) != block::kDispenser) return nullptr;
    return findTile(world.dispenserTiles, *pos);
}

std::optional<ChestSelection> chestAtSelection(World& world, std::optional<BlockPos> pos) {
    if (!pos || chunkAt(world, *pos) == nullptr || blockIdAt(world, *pos) != block::kChest) return std::nullopt;
    ChestPair pair = findChestPartner(world, *pos);
    ChestSelection sel{findTile(world.chestTiles, pair.first), nullptr};
    // The selection is all or nothing: a missing record for either half yields none, so a caller
    // that gets a selection can rely on first being set, and on second being null only for a
    // single chest.
    if (sel.first == nullptr) return std::nullopt;
    if (pair.second) {
        sel.second = findTile(world.chestTiles, *pair.second);
        if (sel.second == nullptr) return std::nullopt;
    }
    return sel;
}

FurnaceTile* furnaceAtSelection(World& world, std::optional<BlockPos> pos) {
    // Only the record decides here; neither the chunk nor the block id is consulted, as they are
    // for chests and dispensers.
    return pos ? findTile(world.furnaceTiles, *pos) : nullptr;
}

// ---- Stored records ----
//
// Each kind's compound is its header (id and position) and then its walk.

namespace {

struct TileHeader {
    std::string_view id;
    BlockPos pos;
};

// A required field that cannot be read shows up in the reader's missing flag, which
// parseTileEntity tests before it goes on to the kind's own fields.
template <typename V> void walk(V& v, RecordOf<TileHeader> auto& h) {
    v("id", h.id, Need::Required);
    v("x", h.pos.x, Need::Required);
    v("y", h.pos.y, Need::Required);
    v("z", h.pos.z, Need::Required);
}

// Moved blocks are the named ones; an unnamed id moves air.
constexpr StoredAs<int32_t, uint8_t> kMovedBlockId{[](uint8_t id) { return int32_t{id}; },
                                                   [](int32_t id) -> std::optional<uint8_t> {
                                                       // The range test must come before the cast: 256
                                                       // would otherwise wrap to 0 and pass as a different
                                                       // block.
                                                       if (id < 0 || id > 255 ||
                                                           blockInfo(static_cast<uint8_t>(id)).registryName.empty())
                                                           return std::nullopt;
                                                       return static_cast<uint8_t>(id);
                                                   }};
// Only the low four bits are kept on loading, so 18 reads as 2 and no value is rejected.
constexpr StoredAs<int32_t, uint8_t> kMovedMetadata{
    [](uint8_t m) { return int32_t{m}; },
    [](int32_t m) -> std::optional<uint8_t> { return static_cast<uint8_t>(m & 15); }};
// The mask keeps the value within 0 to 7 and the minimum folds 6 and 7 onto 5, so a loaded facing
// is at most 5; 8 reads as 0.
constexpr StoredAs<int32_t, uint8_t> kMoveFacing{
    [](uint8_t f) { return int32_t{f}; },
    [](int32_t f) -> std::optional<uint8_t> { return std::min<uint8_t>(static_cast<uint8_t>(f & 7), 5); }};
// A jukebox holding nothing stores no record; ids outside 1..65535 read as nothing.
constexpr StoredAs<int32_t, uint16_t> kRecordId{[](uint16_t id) { return int32_t{id}; },
                                                [](int32_t id) -> std::optional<uint16_t> {
                                                    if (id < 1 || id > 65535) return std::nullopt;
                                                    return static_cast<uint16_t>(id);
                                                }};
// Two octaves; a pitch outside them reads as the nearer end.
constexpr StoredAs<int8_t, uint8_t> kNotePitch{
    [](uint8_t pitch) { return static_cast<int8_t>(pitch); },
    [](int8_t pitch) -> std::optional<uint8_t> { return static_cast<uint8_t>(std::clamp<int>(pitch, 0, 24)); }};
// The delay is kept in 16 bits. No spawner counts below the roll marker: at
// -200 the spin step would divide by zero and the spin would never come back
// under 360.
constexpr StoredAs<int16_t, int32_t> kSpawnDelay{
    [](int32_t delay) { return static_cast<int16_t>(std::clamp<int32_t>(delay, -32768, 32767)); },
    [](int16_t delay) -> std::optional<int32_t> { return std::max<int32_t>(delay, kSpawnerRollDelay); }};

// The fuel total is not among the stored fields; afterLoad works it out from the slots read here.
template <typename V> void walk(V& v, RecordOf<FurnaceTile> auto& t) {
    v("BurnTime", t.burnTime, kAsShort);
    v("CookTime", t.cookTime, kAsShort);
    walkItemList(v, t.slots);
}
template <typename V> void walk(V& v, RecordOf<ChestTile> auto& t) { walkItemList(v, t.slots); }
template <typename V> void walk(V& v, RecordOf<DispenserTile> auto& t) { walkItemList(v, t.slots); }
template <typename V> void walk(V& v, RecordOf<SignTile> auto& t) {
    v.text("Text1", t.lines[0], t.lineLengths[0]);
    v.text("Text2", t.lines[1], t.lineLengths[1]);
    v.text("Text3", t.lines[2], t.lineLengths[2]);
    v.text("Text4", t.lines[3], t.lineLengths[3]);
}
template <typename V> void walk(V& v, RecordOf<PistonMove> auto& t) {
    v("blockId", t.blockId, kMovedBlockId);
    v("blockData", t.metadata, kMovedMetadata);
    v("facing", t.facing, kMoveFacing);
    v("progress", t.progress);
    v("extending", t.extending);
}
template <typename V> void walk(V& v, RecordOf<JukeboxTile> auto& t) {
    v.ifPresent("Record", t.present, t.recordId, kRecordId);
}
template <typename V> void walk(V& v, RecordOf<NoteBlockTile> auto& t) { v("note", t.pitch, kNotePitch); }
template <typename V> void walk(V& v, RecordOf<SpawnerTile> auto& t) {
    // Kept as bytes: the spawner finds its mob kind by comparing names.
    v.text("EntityId", t.mobName, t.mobNameLength);
    // Saving clamps a delay that does not fit: 40000 is stored as 32767, where a plain cast to 16
    // bits would wrap it to -25536.
    v("Delay", t.delay, kSpawnDelay);
}

// What a loaded record derives from its stored fields.
template <typename Tile> void afterLoad(Tile&) {}
// The previous progress starts equal to the current one, so a freshly loaded move shows no step
// between them. The source flag comes from the block table and therefore needs the block id
// already read.
void afterLoad(PistonMove& move) {
    move.previousProgress = move.progress;
    move.source = blockInfo(move.blockId).pistonBase;
}
// Slot 1 is the fuel slot. The total reflects the item lying there now, and is 0 when the slot is
// empty even if burnTime is still running.
void afterLoad(FurnaceTile& furnace) { furnace.fuelTotal = furnace.slots[1].present ? fuelValue(furnace.slots[1]) : 0; }

template <typename Tile>
void writeKind(const TileKind<Tile>& kind, const TileMap<Tile>& map, int32_t cx, int32_t cz, TagList& out) {
    // The whole map is scanned for each chunk saved, so the cost grows with all the records of the
    // kind in the world, not just those in the chunk.
    for (const auto& [pos, tile] : map) {
        if (!inChunk(pos, cx, cz)) continue;
        Compound c;
        CompoundWriter w(c);
        // Header and record go into the same compound, so a kind's walk must not reuse the names
        // id, x, y or z.
        const TileHeader header{kind.saveId, pos};
        walk(w, header);
        walk(w, tile);
        out.items.push_back(Tag::compound(std::move(c)));
    }
}

// The record of the kind whose save id the header names.
std::optional<TileRecord> readRecord(CompoundReader& in, std::string_view id) {
    std::optional<TileRecord> record;
    forEachTileKind([&]<typename Tile>(const TileKind<Tile>& kind) {
        // Once a record is set the remaining kinds are skipped, so the reader is walked by one
        // kind at most. An id that matches no kind leaves the result empty.
        if (record || id != kind.saveId) return;
        Tile tile;
        walk(in, tile);
        afterLoad(tile);
        record = std::move(tile);
    });
    return record;
}

} // namespace

void writeTileEntityBase(Compound& out, std::string_view saveId, BlockPos pos) {
    CompoundWriter w(out);
    const TileHeader header{saveId, pos};
    walk(w, header);
}

void writeItemList(Compound& out, std::span<const ItemStack> slots) {
    CompoundWriter w(out);
    walkItemList(w, slots);
}

void readItemList(const Compound& tag, std::span<ItemStack> slots) {
    CompoundReader r(tag);
    walkItemList(r, slots);
}

void writeTileEntities(World& world, int32_t cx, int32_t cz, TagList& out) {
    // The element type is set even when no record lies in the chunk, so an empty list is still
    // marked as a list of compounds.
    out.elementType = TagType::Compound;
    // The kind holds a pointer to a World member, which picks the map of matching type. A kind
    // added to the table is thus saved without a change here.
    forEachTileKind([&](const auto& kind) { writeKind(kind, world.*kind.map, cx, cz, out); });
}

std::optional<ParsedTileEntity> parseTileEntity(const Compound& tag) {
    CompoundReader in(tag);
    TileHeader header;
    walk(in, header);
    // This stops before any kind is tried, so a record without a usable position is never built.
    if (in.missing) return std::nullopt;
    auto record = readRecord(in, header.id);
    if (!record) return std::nullopt;
    return ParsedTileEntity{header.pos, std::move(*record)};
}

void applyTileEntity(World& world, const ParsedTileEntity& parsed) {
    // The type held by the variant selects the kind and so the map. Records of other kinds at the
    // same position are left alone.
    std::visit([&]<typename Tile>(
                   const Tile& record) { (world.*tileKindOf<Tile>().map).insert_or_assign(parsed.pos, record); },
               parsed.record);
}

void tileEntityFromTag(World& world, const Compound& tag) {
    if (auto parsed = parseTileEntity(tag)) applyTileEntity(world, *parsed);
}

} // namespace quarrow
