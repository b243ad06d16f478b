#include "core/blocks/tile_entity.h"

#include <algorithm>

#include "core/registry/block_ids.h"
#include "core/registry/block_table.h"
#include "core/blocks/smelting.h"
#include "core/world/tag.h"
#include "core/world/world.h"

namespace quarrow {

namespace {


template <typename Tile>
Tile& getOrCreate(TileMap<Tile>& map, BlockPos pos) {
    return map.try_emplace(pos).first->second;
}

template <typename Tile>
Tile* find(TileMap<Tile>& map, BlockPos pos) {
    auto it = map.find(pos);
    return it == map.end() ? nullptr : &it->second;
}

bool inChunk(BlockPos pos, int32_t cx, int32_t cz) { return (pos.x >> 4) == cx && (pos.z >> 4) == cz; }

} // namespace

ChestTile& chestAt(World& world, BlockPos pos) { return getOrCreate(world.chestTiles, pos); }
DispenserTile& dispenserAt(World& world, BlockPos pos) { return getOrCreate(world.dispenserTiles, pos); }
FurnaceTile& furnaceAt(World& world, BlockPos pos) { return getOrCreate(world.furnaceTiles, pos); }
SignTile& signAt(World& world, BlockPos pos) { return getOrCreate(world.signTiles, pos); }
JukeboxTile& jukeboxAt(World& world, BlockPos pos) { return getOrCreate(world.jukeboxTiles, pos); }
NoteBlockTile& noteBlockAt(World& world, BlockPos pos) { return getOrCreate(world.noteBlockTiles, pos); }
SpawnerTile& spawnerAt(World& world, BlockPos pos) { return getOrCreate(world.spawnerTiles, pos); }

void pistonMoveAt(World& world, BlockPos pos, const PistonMove& move) { world.pistonMoves.insert_or_assign(pos, move); }

PistonMove* findPistonMove(World& world, BlockPos pos) { return find(world.pistonMoves, pos); }
SignTile* findSignAt(World& world, BlockPos pos) { return find(world.signTiles, pos); }

std::optional<SignTile> removeSign(TileMap<SignTile>& signs, BlockPos pos) {
    auto it = signs.find(pos);
    if (it == signs.end()) return std::nullopt;
    SignTile sign = it->second;
    signs.erase(it);
    return sign;
}

ChestPair findChestPartner(World& world, BlockPos pos) {
    if (!inHeightRange(pos.y)) return {pos, std::nullopt};
    if (blockIdAt(world, pos.offset(-1, 0, 0)) == block::kChest) return {pos.offset(-1, 0, 0), pos};
    if (blockIdAt(world, pos.offset(1, 0, 0)) == block::kChest) return {pos, pos.offset(1, 0, 0)};
    if (blockIdAt(world, pos.offset(0, 0, -1)) == block::kChest) return {pos.offset(0, 0, -1), pos};
    if (blockIdAt(world, pos.offset(0, 0, 1)) == block::kChest) return {pos, pos.offset(0, 0, 1)};
    return {pos, std::nullopt};
}

DispenserTile* dispenserAtSelection(World& world, std::optional<BlockPos> pos) {
    if (!pos || chunkAt(world, *pos) == nullptr || blockIdAt(world, *pos) != block::kDispenser) return nullptr;
    return find(world.dispenserTiles, *pos);
}

std::optional<ChestSelection> chestAtSelection(World& world, std::optional<BlockPos> pos) {
    if (!pos || chunkAt(world, *pos) == nullptr || blockIdAt(world, *pos) != block::kChest) return std::nullopt;
    ChestPair pair = findChestPartner(world, *pos);
    ChestSelection sel{find(world.chestTiles, pair.first), nullptr};
    if (sel.first == nullptr) return std::nullopt;
    if (pair.second) {
        sel.second = find(world.chestTiles, *pair.second);
        if (sel.second == nullptr) return std::nullopt;
    }
    return sel;
}

FurnaceTile* furnaceAtSelection(World& world, std::optional<BlockPos> pos) {
    return pos ? find(world.furnaceTiles, *pos) : nullptr;
}

// ---- Writing ----

void writeTileEntityBase(Compound& out, std::string_view saveId, BlockPos pos) {
    out.putString("id", saveId);
    out.putInt("x", pos.x);
    out.putInt("y", pos.y);
    out.putInt("z", pos.z);
}

void writeItemList(Compound& out, std::span<const ItemStack> slots) {
    TagList list{TagType::Compound, {}};
    for (size_t i = 0; i < slots.size(); ++i) {
        const ItemStack& s = slots[i];
        if (!s.present) continue;
        Compound item;
        item.putByte("Slot", static_cast<int8_t>(i));
        item.putShort("id", static_cast<int16_t>(s.id));
        item.putByte("Count", static_cast<int8_t>(s.count));
        item.putShort("Damage", static_cast<int16_t>(s.damage));
        list.items.push_back(Tag::compound(std::move(item)));
    }
    out.put("Items", Tag::list(std::move(list)));
}

namespace {

std::string_view signLine(const SignTile& s, int i) {
    return {reinterpret_cast<const char*>(s.lines[i].data()), std::min<size_t>(s.lineLengths[i], kSignLineBytes)};
}

void writeRecord(Compound& c, const FurnaceTile& t) {
    c.putShort("BurnTime", static_cast<int16_t>(t.burnTime));
    c.putShort("CookTime", static_cast<int16_t>(t.cookTime));
    writeItemList(c, t.slots);
}
void writeRecord(Compound& c, const ChestTile& t) { writeItemList(c, t.slots); }
void writeRecord(Compound& c, const DispenserTile& t) { writeItemList(c, t.slots); }
void writeRecord(Compound& c, const SignTile& t) {
    c.putString("Text1", signLine(t, 0));
    c.putString("Text2", signLine(t, 1));
    c.putString("Text3", signLine(t, 2));
    c.putString("Text4", signLine(t, 3));
}
void writeRecord(Compound& c, const PistonMove& t) {
    c.putInt("blockId", t.blockId);
    c.putInt("blockData", t.metadata);
    c.putInt("facing", t.facing);
    c.putFloat("progress", t.progress);
    c.putByte("extending", t.extending ? 1 : 0);
}
void writeRecord(Compound& c, const JukeboxTile& t) {
    if (t.present) c.putInt("Record", t.recordId);
}
void writeRecord(Compound& c, const NoteBlockTile& t) { c.putByte("note", static_cast<int8_t>(t.pitch)); }
void writeRecord(Compound& c, const SpawnerTile& t) {
    c.putString("EntityId", std::string_view(reinterpret_cast<const char*>(t.mobName.data()),
                                             std::min<size_t>(t.mobNameLength, kSpawnerMobNameBytes)));
    c.putShort("Delay", static_cast<int16_t>(std::clamp<int32_t>(t.delay, -32768, 32767)));
}

template <typename Tile>
void writeKind(const TileMap<Tile>& map, std::string_view saveId, int32_t cx, int32_t cz, TagList& out) {
    for (const auto& [pos, tile] : map) {
        if (!inChunk(pos, cx, cz)) continue;
        Compound c;
        writeTileEntityBase(c, saveId, pos);
        writeRecord(c, tile);
        out.items.push_back(Tag::compound(std::move(c)));
    }
}

} // namespace

void writeTileEntities(World& world, int32_t cx, int32_t cz, TagList& out) {
    out.elementType = TagType::Compound;
    writeKind(world.furnaceTiles, "Furnace", cx, cz, out);
    writeKind(world.chestTiles, "Chest", cx, cz, out);
    writeKind(world.signTiles, "Sign", cx, cz, out);
    writeKind(world.pistonMoves, "Piston", cx, cz, out);
    writeKind(world.jukeboxTiles, "RecordPlayer", cx, cz, out);
    writeKind(world.noteBlockTiles, "Music", cx, cz, out);
    writeKind(world.dispenserTiles, "Trap", cx, cz, out);
    writeKind(world.spawnerTiles, "MobSpawner", cx, cz, out);
}

// ---- Reading ----

void readItemList(const Compound& tag, std::span<ItemStack> slots) {
    const TagList* items = tag.getList("Items");
    if (items == nullptr) return;
    for (const Tag& element : items->items) {
        const Compound* item = element.as<Compound>();
        if (item == nullptr) continue;
        auto slot = item->getByte("Slot");
        if (!slot || static_cast<uint8_t>(*slot) >= slots.size()) continue;
        const auto id = static_cast<uint16_t>(item->getShort("id").value_or(0));
        const auto count = static_cast<uint8_t>(item->getByte("Count").value_or(0));
        ItemStack& s = slots[static_cast<uint8_t>(*slot)];
        if (count == 0) {
            s = kEmptyStack;
            continue;
        }
        s = ItemStack::of(id, count, static_cast<uint16_t>(item->getShort("Damage").value_or(0)));
    }
}

namespace {

void readLine(const Compound& tag, std::string_view key, SignTile& sign, int line) {
    std::string_view text = tag.getString(key).value_or("");
    const size_t n = std::min<size_t>(text.size(), kSignLineBytes);
    std::copy_n(reinterpret_cast<const uint8_t*>(text.data()), n, sign.lines[line].begin());
    sign.lineLengths[line] = static_cast<uint8_t>(n);
}

SignTile signFromTag(const Compound& tag) {
    SignTile sign;
    readLine(tag, "Text1", sign, 0);
    readLine(tag, "Text2", sign, 1);
    readLine(tag, "Text3", sign, 2);
    readLine(tag, "Text4", sign, 3);
    return sign;
}

PistonMove pistonFromTag(const Compound& tag) {
    PistonMove move;
    const int32_t id = tag.getInt("blockId").value_or(0);
    if (id >= 0 && id <= 255 && !blockInfo(static_cast<uint8_t>(id)).registryName.empty()) {
        move.blockId = static_cast<uint8_t>(id);
    }
    move.progress = tag.getFloat("progress").value_or(0.0f);
    move.previousProgress = move.progress;
    move.metadata = static_cast<uint8_t>(tag.getInt("blockData").value_or(0) & 15);
    const auto facing = static_cast<uint8_t>(tag.getInt("facing").value_or(0) & 7);
    move.facing = std::min<uint8_t>(facing, 5);
    move.extending = tag.getByte("extending").value_or(0) != 0;
    move.source = blockInfo(move.blockId).pistonBase;
    return move;
}

JukeboxTile jukeboxFromTag(const Compound& tag) {
    JukeboxTile jukebox;
    const int32_t record = tag.getInt("Record").value_or(0);
    if (record >= 1 && record <= 65535) {
        jukebox.recordId = static_cast<uint16_t>(record);
        jukebox.present = true;
    }
    return jukebox;
}

NoteBlockTile noteFromTag(const Compound& tag) {
    NoteBlockTile note;
    note.pitch = static_cast<uint8_t>(std::clamp<int>(tag.getByte("note").value_or(0), 0, 24));
    return note;
}

SpawnerTile spawnerFromTag(const Compound& tag) {
    SpawnerTile spawner;
    // No spawner counts below the roll marker; at -200 the spin step would
    // divide by zero and the spin would never come back under 360.
    spawner.delay = std::max<int32_t>(tag.getShort("Delay").value_or(20), kSpawnerRollDelay);
    if (auto name = tag.getString("EntityId")) {
        // Kept as bytes: the spawner finds its mob kind by comparing names.
        const size_t n = std::min<size_t>(name->size(), kSpawnerMobNameBytes);
        spawner.mobName.fill(0);
        std::copy_n(reinterpret_cast<const uint8_t*>(name->data()), n, spawner.mobName.begin());
        spawner.mobNameLength = static_cast<uint8_t>(n);
    }
    return spawner;
}

FurnaceTile furnaceFromTag(const Compound& tag) {
    FurnaceTile furnace;
    furnace.burnTime = static_cast<uint16_t>(tag.getShort("BurnTime").value_or(0));
    furnace.cookTime = static_cast<uint16_t>(tag.getShort("CookTime").value_or(0));
    readItemList(tag, furnace.slots);
    furnace.fuelTotal = furnace.slots[1].present ? fuelValue(furnace.slots[1]) : 0;
    return furnace;
}

std::optional<BlockPos> tilePosFromTag(const Compound& tag) {
    auto x = tag.getInt("x"), y = tag.getInt("y"), z = tag.getInt("z");
    if (!x || !y || !z) return std::nullopt;
    return BlockPos{*x, *y, *z};
}

std::optional<TileRecord> recordFromTag(const Compound& tag, std::string_view id) {
    if (id == "Sign") return signFromTag(tag);
    if (id == "Piston") return pistonFromTag(tag);
    if (id == "Chest") {
        ChestTile chest;
        readItemList(tag, chest.slots);
        return chest;
    }
    if (id == "RecordPlayer") return jukeboxFromTag(tag);
    if (id == "Music") return noteFromTag(tag);
    if (id == "Trap") {
        DispenserTile dispenser;
        readItemList(tag, dispenser.slots);
        return dispenser;
    }
    if (id == "MobSpawner") return spawnerFromTag(tag);
    if (id == "Furnace") return furnaceFromTag(tag);
    return std::nullopt;
}

template <typename Tile>
void store(TileMap<Tile>& map, BlockPos pos, const Tile& value) {
    getOrCreate(map, pos) = value;
}

} // namespace

std::optional<ParsedTileEntity> parseTileEntity(const Compound& tag) {
    auto id = tag.getString("id");
    if (!id) return std::nullopt;
    auto record = recordFromTag(tag, *id);
    if (!record) return std::nullopt;
    auto pos = tilePosFromTag(tag);
    if (!pos) return std::nullopt;
    return ParsedTileEntity{*pos, std::move(*record)};
}

void applyTileEntity(World& world, const ParsedTileEntity& parsed) {
    const BlockPos pos = parsed.pos;
    std::visit(
        [&](const auto& record) {
            using T = std::decay_t<decltype(record)>;
            if constexpr (std::is_same_v<T, SignTile>) store(world.signTiles, pos, record);
            if constexpr (std::is_same_v<T, PistonMove>) pistonMoveAt(world, pos, record);
            if constexpr (std::is_same_v<T, ChestTile>) store(world.chestTiles, pos, record);
            if constexpr (std::is_same_v<T, JukeboxTile>) store(world.jukeboxTiles, pos, record);
            if constexpr (std::is_same_v<T, NoteBlockTile>) store(world.noteBlockTiles, pos, record);
            if constexpr (std::is_same_v<T, DispenserTile>) store(world.dispenserTiles, pos, record);
            if constexpr (std::is_same_v<T, SpawnerTile>) store(world.spawnerTiles, pos, record);
            if constexpr (std::is_same_v<T, FurnaceTile>) store(world.furnaceTiles, pos, record);
        },
        parsed.record);
}

void tileEntityFromTag(World& world, const Compound& tag) {
    if (auto parsed = parseTileEntity(tag)) applyTileEntity(world, *parsed);
}

} // namespace quarrow
