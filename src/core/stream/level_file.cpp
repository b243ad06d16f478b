/*
 * One set of walk templates describes the tag tree in both directions: a CompoundWriter fills the
 * tree from the records, a CompoundReader fills the records from the tree. Saving runs from
 * saveWorld, which copies the running game into a LevelInfo, to saveLevelDat, which packs it and
 * swaps files by renames. Opening runs from openLevel through loadLevelDat to parseLevelFile, one
 * file name after another. Both paths share WorldDir::levelBackup, which openLevel sets and
 * saveLevelDat reads to decide which file it must not overwrite.
 */
#include "core/stream/level_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>

#include "core/gen/terrain_generator.h"
#include "core/log.h"
#include "core/records/player_entity.h"
#include "core/registry/item_table.h"
#include "core/world/compression.h"
#include "core/world/file_io.h"
#include "core/world/tag.h"
#include "core/world/tag_fields.h"
#include "core/world/world.h"
#include "core/world/world_dir.h"
#include "core/world/world_limits.h"

namespace quarrow {

namespace {

// A stored name decides the id through the registries' one lookup; an
// entry whose name is unknown is refused. The id then stands as stored, so
// the key is dropped.
bool resolveStoredName(SavedSlot& s) {
    auto id = resolveStoredItemId(s.itemId, s.registryKey);
    if (!id) return false;
    s.itemId = *id;
    s.registryKey.clear();
    return true;
}

constexpr auto walkInventorySlot = [](auto& v, auto& slot) { walkSlot(v, slot, Need::Required); };

constexpr StoredAs<int32_t, Dimension> kDimensionCode{
    [](Dimension d) { return int32_t{dimensionCode(d)}; },
    [](int32_t code) -> std::optional<Dimension> { return dimensionFromCode(code); }};

// The attack cooldown does not outlast a session: it is stored as 0.
constexpr StoredAs<int16_t, int16_t> kNotKept{[](int16_t) { return int16_t{0}; },
                                              [](int16_t stored) -> std::optional<int16_t> { return stored; }};

// The writer comes here with a const player and the reader with one it may change, so a field
// added once is both saved and loaded. The tag names are the file's format: a renamed one would no
// longer match the files already saved.
template <typename V> void walkPlayer(V& v, RecordOf<LevelPlayer> auto& p) {
    v.numbers("Pos", p.position.x, p.position.y, p.position.z);
    v.numbers("Motion", p.motion.x, p.motion.y, p.motion.z);
    v.numbers("Rotation", p.yaw, p.pitch);
    v("FallDistance", p.fallDistance);
    v("Fire", p.fire);
    v("Air", p.air);
    v("OnGround", p.onGround);
    v("Health", p.health);
    v("HurtTime", p.hurtTime);
    v("DeathTime", p.deathTime);
    // Only the writing side drops the value: a file that holds 5 here is read as 5, and the next
    // write puts 0.
    v("AttackTime", p.attackTime, kNotKept);
    v("Dimension", p.dimension, kDimensionCode);
    v("Sleeping", p.sleeping);
    v("SleepTimer", p.sleepTimer);
    v.optionalPos({"SpawnX", "SpawnY", "SpawnZ"}, p.spawnPoint);
    v.list("Inventory", p.inventory, walkInventorySlot, resolveStoredName);
}

template <typename V> void walkLevelData(V& v, RecordOf<LevelInfo> auto& info) {
    v("RandomSeed", info.worldSeed);
    v("SpawnX", info.spawnX);
    v("SpawnY", info.spawnY);
    v("SpawnZ", info.spawnZ);
    v("Time", info.worldTime);
    v("LastPlayed", info.lastPlayed);
    v("SizeOnDisk", info.sizeOnDisk);
    v("LevelName", info.levelName);
    // LevelInfo has no field for the version, so one read from a file is not carried into the next
    // save.
    v.constant("version", kLevelVersion);
    v("raining", info.raining);
    v("rainTime", info.rainTime);
    v("thundering", info.thundering);
    v("thunderTime", info.thunderTime);
    v.compound("Player", info.player, [](auto& inner, auto& player) { walkPlayer(inner, player); });
}

// The root compound holds the level under "Data".
template <typename V> void walkLevelRoot(V& v, RecordOf<LevelInfo> auto& info) {
    // parseLevelFile looks at reader.missing after this walk; the Required mark is what makes a
    // tree without Data an error there instead of a level made of defaults.
    v.compound(
        "Data", info, [](auto& inner, auto& data) { walkLevelData(inner, data); }, Need::Required);
}

// A hand-edited or hostile file may put the spawn or the player anywhere in
// the 32-bit range; what it holds beyond the world's limit is moved to its edge.
void keepInsideWorld(LevelInfo& info) {
    info.spawnX = clampBlockToWorld(info.spawnX);
    info.spawnY = clampBlockToWorld(info.spawnY);
    info.spawnZ = clampBlockToWorld(info.spawnZ);
    if (!info.player) return;
    Vec3& at = info.player->position;
    at = {clampToWorld(at.x), clampToWorld(at.y), clampToWorld(at.z)};
    if (std::optional<BlockPos>& bed = info.player->spawnPoint) {
        *bed = {clampBlockToWorld(bed->x), clampBlockToWorld(bed->y), clampBlockToWorld(bed->z)};
    }
}

int64_t wallClockMillis() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

} // namespace

// The result is the root with Data inside it, whereas levelInfoFrom expects the compound found
// under Data. Passing this result straight to levelInfoFrom would look for the fields one level
// too high.
Compound levelCompound(const LevelInfo& info) {
    Compound root;
    CompoundWriter writer(root);
    walkLevelRoot(writer, info);
    return root;
}

LevelInfo levelInfoFrom(const Compound& data) {
    LevelInfo info;
    CompoundReader reader(data);
    walkLevelData(reader, info);
    keepInsideWorld(info);
    return info;
}

Result<void> saveLevelDat(WorldDir& dir, const LevelInfo& info) {
    if (auto lock = checkSessionLock(dir); !lock) return lock;
    auto bytes = serializeRoot(levelCompound(info));
    if (!bytes) return std::unexpected(bytes.error());
    auto packed = compressBuffer(Container::Gzip, *bytes);
    if (!packed) return std::unexpected(packed.error());
    const int folder = dir.worldFolder.get();
    // A world opened from its level.dat_new keeps that copy as level.dat_old
    // before the file is written again.
    if (dir.levelBackup == "level.dat_new") {
        // Opening level.dat_new below truncates it, so without this rename the only good copy
        // would be gone before the new one is written.
        if (renameat(folder, "level.dat_new", folder, "level.dat_old") != 0) {
            return std::unexpected(errorFromErrno(errno, Error::WriteFailed));
        }
        // Recorded at once: if the write below fails, the next save must not move a half-written
        // level.dat_new over the good level.dat_old.
        dir.levelBackup = "level.dat_old";
    }
    {
        auto f = openRegularFile(folder, "level.dat_new", O_WRONLY | O_CREAT | O_TRUNC);
        if (!f) {
            if (f.error() == Error::NotRegularFile) warnRefused(dir, "level.dat_new");
            return std::unexpected(f.error());
        }
        if (auto r = pwriteAll(f->get(), packed->data(), packed->size(), 0); !r) return r;
    }
    // An unreadable level.dat is never moved over the good backup: the new
    // file replaces it, and the backup stays.
    if (dir.levelBackup.empty()) {
        unlinkat(folder, "level.dat_old", 0);                   // there may be none
        // From here until the last rename there is no level.dat; openLevel takes a missing
        // level.dat with a whole level.dat_new as exactly this state.
        renameat(folder, "level.dat", folder, "level.dat_old"); // nor a first level file
    }
    if (renameat(folder, "level.dat_new", folder, "level.dat") != 0) {
        return std::unexpected(errorFromErrno(errno, Error::WriteFailed));
    }
    // Cleared only after the last rename: level.dat is good again, and the next save may turn it
    // into the backup.
    dir.levelBackup.clear();
    return kOk;
}

// The view need not end in a zero byte, so it is copied into a string for the call. The limit of 1
// << 20 bytes applies to the packed file; parseLevelFile caps the unpacked size separately.
Result<LevelInfo> loadLevelDat(WorldDir& dir, std::string_view fileName) {
    auto bytes = readWholeFile(dir.worldFolder.get(), std::string(fileName).c_str(), kMaxLevelFileBytes);
    if (!bytes) return std::unexpected(bytes.error());
    return parseLevelFile(*bytes);
}

Result<LevelInfo> parseLevelFile(std::span<const uint8_t> bytes) {
    auto unpacked = decompressBuffer(Container::Gzip, bytes, kStorageUnpackCap);
    if (!unpacked) return std::unexpected(unpacked.error());
    auto root = readRootTag(*unpacked);
    if (!root) return std::unexpected(root.error());
    const Compound* rootCompound = root->as<Compound>();
    if (rootCompound == nullptr) return std::unexpected(Error::MissingField);
    LevelInfo info;
    CompoundReader reader(*rootCompound);
    walkLevelRoot(reader, info);
    if (reader.missing) return std::unexpected(Error::MissingField);
    keepInsideWorld(info);
    return info;
}

namespace {

// The save's last rename, left undone by a save that was killed before it.
// Until it is done, level.dat_new is the world's only good copy.
void finishLevelRename(WorldDir& dir) {
    // Nothing is reported to openLevel, since the level is already read and the world can open
    // either way. While the lock is lost the files stay untouched, and a save stops at the same
    // check.
    if (!checkSessionLock(dir)) return; // another program holds the world now
    const int folder = dir.worldFolder.get();
    if (renameat(folder, "level.dat_new", folder, "level.dat") != 0) {
        logWarning("cannot rename level.dat_new to level.dat: " +
                   std::string(errorName(errorFromErrno(errno, Error::WriteFailed))));
        // Makes the next save move this copy to level.dat_old before it opens level.dat_new for
        // writing, which would otherwise empty it.
        dir.levelBackup = "level.dat_new";
    }
}

} // namespace

Result<std::optional<LevelInfo>> openLevel(WorldDir& dir) {
    dir.levelBackup.clear();
    // Set by a file that exists but cannot be read; it alone separates a damaged world from a new
    // one when every attempt has failed.
    bool anyPresent = false;
    auto attempt = [&](const char* name) -> Result<LevelInfo> {
        auto info = loadLevelDat(dir, name);
        if (!info && info.error() != Error::FileNotFound) anyPresent = true;
        return info;
    };
    auto warnUnreadable = [](const char* name, Error e) {
        logWarning(std::string("cannot read ") + name + ": " + std::string(errorName(e)));
    };
    auto current = attempt("level.dat");
    if (current) return std::optional<LevelInfo>(std::move(*current));
    // A save moves level.dat aside before it renames level.dat_new into its
    // place. With level.dat missing, a level.dat_new that reads whole is the
    // newest save; with level.dat present but damaged, the backup comes first.
    const bool currentMissing = current.error() == Error::FileNotFound;
    const std::string why =
        currentMissing ? "level.dat is missing" : "cannot read level.dat: " + std::string(errorName(current.error()));
    auto backup = [&](const char* name) -> std::optional<LevelInfo> {
        auto info = attempt(name);
        if (!info) {
            if (info.error() != Error::FileNotFound) warnUnreadable(name, info.error());
            return std::nullopt;
        }
        logWarning(why + "; the world continues from " + name + ", which is kept until a good level.dat is saved");
        // For level.dat_old the next save skips the step that replaces the backup; for
        // level.dat_new it first renames the file to level.dat_old.
        dir.levelBackup = name;
        return std::move(*info);
    };
    if (currentMissing) {
        if (auto info = attempt("level.dat_new")) {
            logWarning("level.dat is missing; the complete level.dat_new of an interrupted save is taken");
            finishLevelRename(dir);
            return std::optional<LevelInfo>(std::move(*info));
        } else if (info.error() != Error::FileNotFound) {
            warnUnreadable("level.dat_new", info.error());
        }
        if (auto info = backup("level.dat_old")) return info;
    } else {
        if (auto info = backup("level.dat_old")) return info;
        if (auto info = backup("level.dat_new")) return info;
    }
    if (!anyPresent) return std::optional<LevelInfo>();
    if (!currentMissing) warnUnreadable("level.dat", current.error());
    logError("the world's level file and its backups are damaged; the world is not opened");
    return std::unexpected(Error::DamagedData);
}

// Empty slots are left out, so the position in the list says nothing; the number stored with each
// stack does.
std::vector<SavedSlot> savedSlotsOf(const PlayerEntity& player) {
    std::vector<SavedSlot> slots;
    auto add = [&](const ItemStack& s, uint8_t number) {
        if (!s.present) return;
        // The built-in registries name every id a stack can hold, so no stack needs a key.
        slots.push_back({"", s.id, s.damage, number, s.count});
    };
    for (int i = 0; i < kInventorySlots; ++i) add(player.inventory[static_cast<size_t>(i)], static_cast<uint8_t>(i));
    for (int i = 0; i < kArmorSlots; ++i) {
        // Armour lies behind the 36 main slots and is numbered downwards: cell 36 is saved as 103,
        // cell 39 as 100.
        add(player.inventory[static_cast<size_t>(kInventorySlots + i)], static_cast<uint8_t>(103 - i));
    }
    return slots;
}

// Counts one folder, the current dimension's, without going into subfolders. A missing folder is
// no failure: it sets ec, the loop does not start and the result is 0.
int64_t regionFolderSize(const WorldDir& dir) {
    std::error_code ec;
    const auto folder = dir.dimension == Dimension::Nether ? dir.path / "DIM-1" / "region" : dir.path / "region";
    if (std::filesystem::is_symlink(folder, ec)) return 0; // another folder's files are not the world's
    int64_t total = 0;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        // Kept apart from ec, so one file that vanishes between listing and measuring is skipped
        // without ending the loop.
        std::error_code sizeError;
        if (it->is_symlink(sizeError) || !it->is_regular_file(sizeError)) continue; // what a link points at is not ours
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
        // A value of 40000 is stored as 32767, where a plain cast would turn it into -25536.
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

void applyLevel(World& world, const LevelInfo& level) {
    world.time = level.worldTime;
    world.raining = level.raining;
    world.rainTimer = level.rainTime;
    world.thundering = level.thundering;
    world.thunderTimer = level.thunderTime;
    // Current and previous strength start equal, so no fade from an older value shows after
    // loading.
    world.rainStrength = world.previousRainStrength = level.raining ? 1.0f : 0.0f;
    world.thunderStrength = world.previousThunderStrength = level.raining && level.thundering ? 1.0f : 0.0f;
    world.lightningFlash = 0;
    world.spawnX = level.spawnX;
    world.spawnY = level.spawnY;
    world.spawnZ = level.spawnZ;
}

} // namespace quarrow
