#include "core/stream/level_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <chrono>
#include <filesystem>

#include "core/registry/block_table.h"
#include "core/registry/item_table.h"
#include "core/gen/terrain_generator.h"
#include "core/log.h"
#include "core/records/player_entity.h"
#include "core/world/compression.h"
#include "core/world/tag.h"
#include "core/world/world.h"
#include "core/world/world_dir.h"

namespace quarrow {

namespace {

Tag doubleList(std::initializer_list<double> values) {
    TagList list{TagType::Double, {}};
    for (double v : values) list.items.push_back(Tag::doubleTag(v));
    return Tag::list(std::move(list));
}

Compound playerCompound(const LevelPlayer& p) {
    Compound c;
    c.put("Pos", doubleList({p.position.x, p.position.y, p.position.z}));
    c.put("Motion", doubleList({p.motion.x, p.motion.y, p.motion.z}));
    c.put("Rotation", Tag::list(TagList{TagType::Float, {Tag::floatTag(p.yaw), Tag::floatTag(p.pitch)}}));
    c.putFloat("FallDistance", p.fallDistance);
    c.putShort("Fire", p.fire);
    c.putShort("Air", p.air);
    c.putByte("OnGround", p.onGround ? 1 : 0);
    c.putShort("Health", p.health);
    c.putShort("HurtTime", p.hurtTime);
    c.putShort("DeathTime", p.deathTime);
    c.putShort("AttackTime", 0);
    c.putInt("Dimension", dimensionCode(p.dimension));
    c.putByte("Sleeping", p.sleeping ? 1 : 0);
    c.putShort("SleepTimer", p.sleepTimer);
    if (p.spawnPoint) {
        c.putInt("SpawnX", p.spawnPoint->x);
        c.putInt("SpawnY", p.spawnPoint->y);
        c.putInt("SpawnZ", p.spawnPoint->z);
    }
    TagList inventory{TagType::Compound, {}};
    for (const SavedSlot& s : p.inventory) {
        Compound e;
        e.putByte("Slot", static_cast<int8_t>(s.slotNumber));
        e.putShort("id", static_cast<int16_t>(s.itemId));
        e.putByte("Count", static_cast<int8_t>(s.itemCount));
        e.putShort("Damage", static_cast<int16_t>(s.itemDamage));
        if (!s.registryKey.empty()) e.putString("Key", s.registryKey);
        inventory.items.push_back(Tag::compound(std::move(e)));
    }
    c.put("Inventory", Tag::list(std::move(inventory)));
    return c;
}

double listDouble(const TagList* list, size_t i, double fallback) {
    if (list == nullptr || i >= list->items.size()) return fallback;
    const double* v = list->items[i].as<double>();
    return v ? *v : fallback;
}

float listFloat(const TagList* list, size_t i) {
    if (list == nullptr || i >= list->items.size()) return 0;
    const float* v = list->items[i].as<float>();
    return v ? *v : 0;
}

// A stored name decides the id: blocks among block names, items among item names.
std::optional<SavedSlot> slotFromTag(const Compound& e) {
    auto slot = e.getByte("Slot");
    auto id = e.getShort("id");
    auto count = e.getByte("Count");
    if (!slot || !id || !count) return std::nullopt;
    SavedSlot s;
    s.slotNumber = static_cast<uint8_t>(*slot);
    s.itemId = static_cast<uint16_t>(*id);
    s.itemCount = static_cast<uint8_t>(*count);
    s.itemDamage = static_cast<uint16_t>(e.getShort("Damage").value_or(0));
    auto named = resolveStoredItemId(s.itemId, e.getString("Key").value_or(""));
    if (!named) return std::nullopt;
    s.itemId = *named;
    return s;
}

LevelPlayer playerFrom(const Compound& c) {
    LevelPlayer p;
    const TagList* pos = c.getList("Pos");
    p.position = {listDouble(pos, 0, 0), listDouble(pos, 1, 64.0), listDouble(pos, 2, 0)};
    const TagList* motion = c.getList("Motion");
    p.motion = {listDouble(motion, 0, 0), listDouble(motion, 1, 0), listDouble(motion, 2, 0)};
    const TagList* rotation = c.getList("Rotation");
    p.yaw = listFloat(rotation, 0);
    p.pitch = listFloat(rotation, 1);
    p.fallDistance = c.getFloat("FallDistance").value_or(0);
    p.fire = c.getShort("Fire").value_or(0);
    p.air = c.getShort("Air").value_or(300);
    p.onGround = c.getByte("OnGround").value_or(0) != 0;
    p.health = c.getShort("Health").value_or(10);
    p.hurtTime = c.getShort("HurtTime").value_or(0);
    p.deathTime = c.getShort("DeathTime").value_or(0);
    p.attackTime = c.getShort("AttackTime").value_or(0);
    p.dimension = dimensionFromCode(c.getInt("Dimension").value_or(0));
    p.sleeping = c.getByte("Sleeping").value_or(0) != 0;
    p.sleepTimer = c.getShort("SleepTimer").value_or(0);
    if (c.find("SpawnX") && c.find("SpawnY") && c.find("SpawnZ")) {
        p.spawnPoint = BlockPos{c.getInt("SpawnX").value_or(0), c.getInt("SpawnY").value_or(0),
                                c.getInt("SpawnZ").value_or(0)};
    }
    if (const TagList* inventory = c.getList("Inventory")) {
        for (const Tag& t : inventory->items) {
            const Compound* e = t.as<Compound>();
            if (e == nullptr) continue;
            if (auto s = slotFromTag(*e)) p.inventory.push_back(std::move(*s));
        }
    }
    return p;
}

int64_t wallClockMillis() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

} // namespace

Compound levelCompound(const LevelInfo& info) {
    Compound data;
    data.putLong("RandomSeed", info.worldSeed);
    data.putInt("SpawnX", info.spawnX);
    data.putInt("SpawnY", info.spawnY);
    data.putInt("SpawnZ", info.spawnZ);
    data.putLong("Time", info.worldTime);
    data.putLong("LastPlayed", info.lastPlayed);
    data.putLong("SizeOnDisk", info.sizeOnDisk);
    data.putString("LevelName", info.levelName);
    data.putInt("version", kLevelVersion);
    data.putByte("raining", info.raining ? 1 : 0);
    data.putInt("rainTime", info.rainTime);
    data.putByte("thundering", info.thundering ? 1 : 0);
    data.putInt("thunderTime", info.thunderTime);
    if (info.player) data.put("Player", Tag::compound(playerCompound(*info.player)));
    Compound root;
    root.put("Data", Tag::compound(std::move(data)));
    return root;
}

LevelInfo levelInfoFrom(const Compound& data) {
    LevelInfo info;
    info.worldSeed = data.getLong("RandomSeed").value_or(0);
    info.spawnX = data.getInt("SpawnX").value_or(0);
    info.spawnY = data.getInt("SpawnY").value_or(64);
    info.spawnZ = data.getInt("SpawnZ").value_or(0);
    info.worldTime = data.getLong("Time").value_or(0);
    info.lastPlayed = data.getLong("LastPlayed").value_or(0);
    info.sizeOnDisk = data.getLong("SizeOnDisk").value_or(0);
    info.levelName = std::string(data.getString("LevelName").value_or(""));
    info.raining = data.getByte("raining").value_or(0) != 0;
    info.rainTime = data.getInt("rainTime").value_or(0);
    info.thundering = data.getByte("thundering").value_or(0) != 0;
    info.thunderTime = data.getInt("thunderTime").value_or(0);
    if (const Compound* player = data.getCompound("Player")) info.player = playerFrom(*player);
    return info;
}

Result<void> saveLevelDat(WorldDir& dir, const LevelInfo& info) {
    if (auto lock = checkSessionLock(dir); !lock) return lock;
    auto bytes = serializeRoot(levelCompound(info));
    if (!bytes) return std::unexpected(bytes.error());
    auto packed = compressBuffer(Container::Gzip, *bytes);
    if (!packed) return std::unexpected(packed.error());
    const int folder = dir.worldFolder.get();
    {
        auto f = openRegularFile(folder, "level.dat_new", O_WRONLY | O_CREAT | O_TRUNC);
        if (!f) return std::unexpected(f.error());
        if (auto r = pwriteAll(f->get(), packed->data(), packed->size(), 0); !r) return r;
    }
    unlinkat(folder, "level.dat_old", 0);                     // there may be none
    renameat(folder, "level.dat", folder, "level.dat_old");   // nor a first level file
    if (renameat(folder, "level.dat_new", folder, "level.dat") != 0) {
        return std::unexpected(errorFromErrno(errno, Error::WriteFailed));
    }
    return kOk;
}

Result<LevelInfo> loadLevelDat(WorldDir& dir, std::string_view fileName) {
    auto bytes = readWholeFile(dir.worldFolder.get(), std::string(fileName).c_str(), kMaxLevelFileBytes);
    if (!bytes) return std::unexpected(bytes.error());
    auto unpacked = decompressBuffer(Container::Gzip, *bytes, kStorageUnpackCap);
    if (!unpacked) return std::unexpected(unpacked.error());
    auto root = readRootTag(*unpacked);
    if (!root) return std::unexpected(root.error());
    const Compound* rootCompound = root->as<Compound>();
    const Compound* data = rootCompound ? rootCompound->getCompound("Data") : nullptr;
    if (data == nullptr) return std::unexpected(Error::MissingField);
    return levelInfoFrom(*data);
}

namespace {

// The save's last rename, left undone by a save that was killed before it.
void finishLevelRename(WorldDir& dir) {
    if (!checkSessionLock(dir)) return; // another program holds the world now
    const int folder = dir.worldFolder.get();
    if (renameat(folder, "level.dat_new", folder, "level.dat") != 0) {
        logWarning("cannot rename level.dat_new to level.dat: " +
                   std::string(errorName(errorFromErrno(errno, Error::WriteFailed))));
    }
}

} // namespace

Result<std::optional<LevelInfo>> openLevel(WorldDir& dir) {
    bool anyPresent = false;
    auto attempt = [&](const char* name) -> std::optional<LevelInfo> {
        auto info = loadLevelDat(dir, name);
        if (info) return std::move(*info);
        if (info.error() != Error::FileNotFound) {
            anyPresent = true;
            logWarning(std::string("cannot read ") + name + ": " + std::string(errorName(info.error())));
        }
        return std::nullopt;
    };
    if (auto info = attempt("level.dat")) return info;
    // A save moves level.dat aside before it renames level.dat_new into its
    // place. With level.dat missing, a level.dat_new that reads whole is the
    // newest save; with level.dat present but damaged, the backup comes first.
    const bool currentMissing = !anyPresent; // only level.dat was tried so far
    if (currentMissing) {
        if (auto info = attempt("level.dat_new")) {
            logWarning("level.dat is missing; the complete level.dat_new of an interrupted save is taken");
            finishLevelRename(dir);
            return info;
        }
        if (auto info = attempt("level.dat_old")) return info;
    } else {
        if (auto info = attempt("level.dat_old")) return info;
        if (auto info = attempt("level.dat_new")) return info;
    }
    if (!anyPresent) return std::optional<LevelInfo>();
    logError("the world's level file and its backups are damaged; the world is not opened");
    return std::unexpected(Error::DamagedData);
}

std::vector<SavedSlot> savedSlotsOf(const PlayerEntity& player) {
    std::vector<SavedSlot> slots;
    auto add = [&](const ItemStack& s, uint8_t number) {
        if (!s.present) return;
        // The built-in registries name every id a stack can hold, so no stack needs a key.
        slots.push_back({"", s.id, s.damage, number, s.count});
    };
    for (int i = 0; i < kInventorySlots; ++i) add(player.inventory[static_cast<size_t>(i)], static_cast<uint8_t>(i));
    for (int i = 0; i < kArmorSlots; ++i) {
        add(player.inventory[static_cast<size_t>(kInventorySlots + i)], static_cast<uint8_t>(103 - i));
    }
    return slots;
}

int64_t regionFolderSize(const WorldDir& dir) {
    std::error_code ec;
    const auto folder = dir.dimension == Dimension::Nether ? dir.path / "DIM-1" / "region" : dir.path / "region";
    int64_t total = 0;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code sizeError;
        if (!it->is_regular_file(sizeError)) continue;
        auto size = it->file_size(sizeError);
        if (!sizeError) total += static_cast<int64_t>(size);
    }
    return total;
}

namespace {

// The level file keeps these counters in 16 bits.
int16_t clampToShort(int32_t v) { return static_cast<int16_t>(std::clamp<int32_t>(v, INT16_MIN, INT16_MAX)); }

} // namespace

Result<void> saveWorld(World& world, const PlayerEntity* player, std::string_view levelName, Dimension dimension) {
    if (world.worldDir == nullptr || !world.worldDir->open()) return kOk;
    LevelInfo info;
    info.worldSeed = world.generator ? static_cast<int64_t>(world.generator->seed) : 0;
    info.worldTime = world.time;
    info.spawnX = world.spawnX;
    info.spawnY = world.spawnY;
    info.spawnZ = world.spawnZ;
    info.rainTime = world.rainTimer;
    info.thunderTime = world.thunderTimer;
    info.raining = world.raining;
    info.thundering = world.thundering;
    info.lastPlayed = wallClockMillis();
    info.sizeOnDisk = regionFolderSize(*world.worldDir);
    info.levelName = std::string(levelName);
    if (player != nullptr) {
        LevelPlayer p;
        p.position = player->base.pos;
        p.motion = player->base.motion;
        p.inventory = savedSlotsOf(*player);
        p.yaw = player->yaw;
        p.pitch = player->pitch;
        p.fallDistance = player->fallDistance;
        p.spawnPoint = player->spawnPoint;
        p.fire = clampToShort(player->fire);
        p.air = clampToShort(player->air);
        p.health = clampToShort(player->health);
        p.hurtTime = clampToShort(player->hurtTime);
        p.deathTime = clampToShort(player->deathTime);
        p.sleepTimer = clampToShort(player->sleepTimer);
        p.onGround = player->base.onGround;
        p.sleeping = player->sleeping;
        p.dimension = dimension;
        info.player = std::move(p);
    }
    return saveLevelDat(*world.worldDir, info);
}

} // namespace quarrow
