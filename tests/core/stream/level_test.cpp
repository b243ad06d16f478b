/*
 * Exercises saving, loading and opening of a world's level data against real files in a temporary
 * folder. The fixture builds files by hand or cuts them short; the tests then call the save, load
 * and open functions and check both the returned values and what is left on disk. The state lives
 * in three names, level.dat, level.dat_old and level.dat_new, so the order of saves and opens
 * within a test decides what the next call finds. Two table tests reduce each file to one small
 * integer, the world time stored in it, so that a row can describe the whole folder before and
 * after a call.
 */
#include <gtest/gtest.h>

#include <limits>

#include "core/records/player_entity.h"
#include "core/stream/level_file.h"
#include "core/world/compression.h"
#include "core/world/storage_test_util.h"
#include "core/world/tag.h"
#include "core/world/world.h"
#include "core/world/world_dir.h"

namespace quarrow {
namespace {

using test::TempFolder;

// gtest builds a new fixture object for each test, so no test sees another's files. `tmp` is
// declared before `dir` and is therefore destroyed after it.
struct LevelFixture : ::testing::Test {
    TempFolder tmp;
    WorldDir dir;
    // The world sits in a subfolder "w", which leaves room beside it for files that are outside
    // the world, as the link tests need.
    void SetUp() override { dir = std::move(*openWorldDir(tmp.path() / "w")); }
    std::filesystem::path file(const char* name) { return tmp.path() / "w" / name; }
    // Writes straight to the named file and bypasses saveLevelDat, so nothing is rotated and the
    // root may lack what a real save would hold.
    void writeLevel(const char* name, const Compound& root) {
        auto packed = compressBuffer(Container::Gzip, *serializeRoot(root));
        test::writeBytes(file(name), *packed);
    }
    static Compound rootWith(Compound data) {
        Compound root;
        root.put("Data", Tag::compound(std::move(data)));
        return root;
    }
    // A level file holding a save of time `state`, none (0) or a damaged one (-1).
    void writeState(const char* name, int state) {
        // Removing first makes state 0 mean absent even when an earlier table row left a file
        // under this name.
        std::filesystem::remove(file(name));
        if (state == 0) return;
        Compound data;
        // A damaged file starts as a complete save of time 9, a time no table row expects. If the
        // cut file were ever read successfully, 9 would turn up in the comparison.
        data.putLong("Time", state < 0 ? 9 : state);
        writeLevel(name, rootWith(data));
        if (state < 0) {
            auto bytes = test::fileBytes(file(name));
            // Half of a gzip file still begins with a proper header but ends before the checksum
            // and length that close the stream, much like a write that was interrupted.
            bytes.resize(bytes.size() / 2);
            test::writeBytes(file(name), bytes);
        }
    }
    // The inverse of writeState: 0 for absent, -1 for a file that fails to load, else its time. A
    // save of time 0 would look absent, so the tables use positive times.
    int stateOf(const char* name) {
        if (!std::filesystem::exists(file(name))) return 0;
        auto info = loadLevelDat(dir, name);
        return info ? static_cast<int>(info->worldTime) : -1;
    }
};

// The values differ from what a reader fills in for missing keys (spawnY 70 against 64, health 17
// against 10), so a field lost on the way shows up. The seed needs more than 32 bits, which
// exposes a narrowing.
LevelInfo sampleInfo() {
    LevelInfo info;
    info.worldSeed = -1234567890123;
    info.worldTime = 6000;
    info.levelName = "Test World";
    info.spawnX = 10;
    info.spawnY = 70;
    info.spawnZ = -20;
    info.raining = true;
    info.rainTime = 500;
    LevelPlayer p;
    p.position = {1.5, 66, -3.25};
    p.health = 17;
    p.dimension = Dimension::Nether;
    p.spawnPoint = BlockPos{4, 5, 6};
    // The second entry has damage 12 and slot number 103, the first armour slot as numbered by
    // savedSlotsOf.
    p.inventory = {{"", 4, 0, 0, 64}, {"", 276, 12, 103, 1}};
    info.player = p;
    return info;
}

TEST_F(LevelFixture, SaveRotatesFilesAndLoadsBack) {
    LevelInfo first = sampleInfo();
    ASSERT_TRUE(saveLevelDat(dir, first).has_value()); // no level.dat yet: quiet
    EXPECT_TRUE(std::filesystem::exists(file("level.dat")));
    // The new data is written as level.dat_new and then renamed, so a finished save leaves nothing
    // under that name.
    EXPECT_FALSE(std::filesystem::exists(file("level.dat_new")));
    auto firstBytes = test::fileBytes(file("level.dat"));
    // 0x1F is the first of the two magic bytes of a gzip stream.
    EXPECT_EQ(firstBytes[0], 0x1F);
    LevelInfo second = first;
    second.worldTime = 7000;
    ASSERT_TRUE(saveLevelDat(dir, second).has_value());
    // Comparing bytes, not decoded values, shows that the previous file was moved aside as it was.
    EXPECT_EQ(test::fileBytes(file("level.dat_old")), firstBytes);

    auto loaded = loadLevelDat(dir, "level.dat");
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(loaded->worldTime, 7000);
    EXPECT_EQ(loaded->worldSeed, first.worldSeed);
    EXPECT_EQ(loaded->levelName, "Test World");
    EXPECT_TRUE(loaded->raining);
    ASSERT_TRUE(loaded->player.has_value());
    EXPECT_EQ(loaded->player->position.z, -3.25);
    EXPECT_EQ(loaded->player->health, 17);
    EXPECT_EQ(loaded->player->dimension, Dimension::Nether);
    EXPECT_EQ(loaded->player->spawnPoint, (BlockPos{4, 5, 6}));
    ASSERT_EQ(loaded->player->inventory.size(), 2u);
    EXPECT_EQ(loaded->player->inventory[1].slotNumber, 103);
    EXPECT_EQ(loaded->player->inventory[1].itemDamage, 12);
}

TEST_F(LevelFixture, KeyOrderOfTheFile) {
    Compound root = levelCompound(sampleInfo());
    const Compound& data = *root.getCompound("Data");
    const char* keys[] = {"RandomSeed", "SpawnX",  "SpawnY",  "SpawnZ",   "Time",       "LastPlayed",  "SizeOnDisk",
                          "LevelName",  "version", "raining", "rainTime", "thundering", "thunderTime", "Player"};
    // The size is asserted before the loop: it catches an additional key and keeps keyAt(i) within
    // range.
    ASSERT_EQ(data.size(), std::size(keys));
    for (size_t i = 0; i < std::size(keys); ++i) EXPECT_EQ(data.keyAt(i), keys[i]);
    EXPECT_EQ(data.getInt("version"), kLevelVersion);
    const Compound& player = *data.getCompound("Player");
    EXPECT_EQ(player.keyAt(0), "Pos");
    EXPECT_EQ(player.keyAt(player.size() - 1), "Inventory");
    // The Nether is stored as -1.
    EXPECT_EQ(player.getInt("Dimension"), -1);
}

// Missing keys are no error. Numbers become 0 except spawnY, which becomes 64, and a missing
// "Player" leaves the optional empty instead of giving a default player.
TEST_F(LevelFixture, DefaultsOfAnEmptyData) {
    writeLevel("level.dat", rootWith({}));
    auto info = loadLevelDat(dir, "level.dat");
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->worldSeed, 0);
    EXPECT_EQ(info->spawnX, 0);
    EXPECT_EQ(info->spawnY, 64);
    EXPECT_EQ(info->worldTime, 0);
    EXPECT_TRUE(info->levelName.empty());
    EXPECT_FALSE(info->raining);
    EXPECT_FALSE(info->player.has_value());
}

TEST_F(LevelFixture, PlayerDefaultsAndInventoryRules) {
    Compound player;
    // 1 is read back as the Overworld below, not refused.
    player.putInt("Dimension", 1);
    // Only two of the three spawn coordinates are stored. An incomplete spawn counts as none, so
    // spawnPoint must come back empty.
    player.putInt("SpawnX", 1);
    player.putInt("SpawnY", 2);
    // Starts from a complete entry, then lets `fill` put keys over it, so each case below differs
    // from a good entry only in what it names.
    auto entry = [](auto&& fill) {
        Compound e;
        e.putByte("Slot", 0);
        e.putShort("id", 1);
        e.putByte("Count", 1);
        fill(e);
        return Tag::compound(e);
    };
    // Of five entries the first and the fourth are lost and the others keep their order, so
    // results 0, 1 and 2 come from the second, third and fifth. A "Count" of the wrong tag type is
    // enough to lose an entry.
    TagList inventory{TagType::Compound,
                      {entry([](Compound& e) { e.putShort("Count", 1); }), // skipped
                       entry([](Compound& e) { e.putByte("Slot", 5); }),   // damage 0
                       entry([](Compound& e) {
                           e.putString("Key", "stone");
                           // The name wins over the number: "stone" with id 90 is read as item 1.
                           e.putShort("id", 90);
                       }),
                       entry([](Compound& e) {
                           e.putString("Key", "stone");
                           // The number still matters beside a name: with 300 the entry is lost,
                           // while 90 was accepted for the same name.
                           e.putShort("id", 300);
                       }), // dropped
                       entry([](Compound& e) {
                           e.putString("Key", "stick");
                           // Here the number is replaced too: "stick" with 999 becomes 280.
                           e.putShort("id", 999);
                       })}};
    player.put("Inventory", Tag::list(inventory));
    Compound data;
    data.put("Player", Tag::compound(player));
    writeLevel("level.dat", rootWith(data));
    auto info = loadLevelDat(dir, "level.dat");
    ASSERT_TRUE(info.has_value() && info->player.has_value());
    const LevelPlayer& p = *info->player;
    // The player has no "Pos", "Air" or "Health", so these three are the defaults.
    EXPECT_EQ(p.position.y, 64.0);
    EXPECT_EQ(p.air, 300);
    EXPECT_EQ(p.health, 10);
    EXPECT_EQ(p.dimension, Dimension::Overworld);
    EXPECT_FALSE(p.spawnPoint.has_value());
    ASSERT_EQ(p.inventory.size(), 3u);
    EXPECT_EQ(p.inventory[0].slotNumber, 5);
    EXPECT_EQ(p.inventory[0].itemDamage, 0);
    EXPECT_EQ(p.inventory[1].itemId, 1);   // "stone" by name
    EXPECT_EQ(p.inventory[2].itemId, 280); // "stick" by name
}

TEST_F(LevelFixture, RefusedFiles) {
    // One byte above the limit. The zeros are no gzip stream either, so getting StreamTooLong
    // shows that the length is judged before the content.
    test::writeBytes(file("level.dat"), std::vector<uint8_t>(kMaxLevelFileBytes + 1, 0));
    EXPECT_EQ(loadLevelDat(dir, "level.dat").error(), Error::StreamTooLong);
    // Zeros compress to a tiny file, but it inflates to 1048577 bytes, one more than 1 MiB. The
    // inflated size has to be bounded too, or a small file could claim a great deal of memory.
    std::vector<uint8_t> bomb = *compressBuffer(Container::Gzip, std::vector<uint8_t>((1u << 20) + 1, 0));
    test::writeBytes(file("level.dat"), bomb);
    EXPECT_EQ(loadLevelDat(dir, "level.dat").error(), Error::StreamTooLong);
    Compound noData;
    // "Data" exists but is an integer. A key of the wrong type is reported as missing.
    noData.putInt("Data", 1);
    writeLevel("level.dat", noData);
    EXPECT_EQ(loadLevelDat(dir, "level.dat").error(), Error::MissingField);
    EXPECT_EQ(loadLevelDat(dir, "level.dat_old").error(), Error::FileNotFound);
}

TEST_F(LevelFixture, OpeningFallsBackAndNeverTreatsDamageAsNew) {
    auto none = openLevel(dir);
    ASSERT_TRUE(none.has_value());
    // The result has two layers: the outer one tells failure from success, and an empty inner one
    // means that there is no level yet.
    EXPECT_FALSE(none->has_value()); // a new world
    ASSERT_TRUE(saveLevelDat(dir, sampleInfo()).has_value());
    // The second save is what creates level.dat_old, which the fallback below depends on.
    ASSERT_TRUE(saveLevelDat(dir, sampleInfo()).has_value());
    test::writeBytes(file("level.dat"), {1, 2, 3});
    auto fallback = openLevel(dir);
    ASSERT_TRUE(fallback.has_value() && fallback->has_value());
    EXPECT_EQ((*fallback)->levelName, "Test World");
    // Now neither file is readable. An empty success here would pass for a new world, so the
    // result has to be an error.
    test::writeBytes(file("level.dat_old"), {4, 5, 6});
    auto damaged = openLevel(dir);
    ASSERT_FALSE(damaged.has_value());
    EXPECT_EQ(damaged.error(), Error::DamagedData);
}

// A save killed between its renames leaves no "level.dat" and a complete
// "level.dat_new": that is the newest save, opened and renamed into place.
// Each file holds a save of its own time (1 old, 2 current, 3 new), is
// absent (0) or is damaged (-1).
TEST_F(LevelFixture, ThreeFileStates) {
    // The order of these names is the order of the columns in `files` and `after`.
    const char* names[] = {"level.dat", "level.dat_old", "level.dat_new"};
    const struct {
        int files[3];
        int opens; // the time opened; 0 a new world, -1 DamagedData
        int after[3];
    } cases[] = {
        {{0, 0, 0}, 0, {0, 0, 0}},    {{2, 0, 0}, 2, {2, 0, 0}},
        {{0, 1, 0}, 1, {0, 1, 0}},    {{0, 0, 3}, 3, {3, 0, 0}},   // killed at the first save's last rename
        {{2, 1, 0}, 2, {2, 1, 0}},    {{2, 0, 3}, 2, {2, 0, 3}},   // killed before the switch: the save did not happen
        {{0, 1, 3}, 3, {3, 1, 0}},                                 // killed between the renames
        {{2, 1, 3}, 2, {2, 1, 3}},    {{0, 1, -1}, 1, {0, 1, -1}}, // a cut level.dat_new is not a save
        {{0, 0, -1}, -1, {0, 0, -1}}, {{-1, 1, 3}, 1, {-1, 1, 3}}, // a damaged level.dat falls back to its backup first
    };
    // Opening changes the folder only when level.dat is absent and level.dat_new is readable. With
    // {0, 1, 3} the new file takes the name level.dat and the backup stays, giving {3, 1, 0}; with
    // {2, 1, 3} the current save opens and level.dat_new is left where it is.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.files[0] << " " << c.files[1] << " " << c.files[2]);
        for (int i = 0; i < 3; ++i) writeState(names[i], c.files[i]);
        auto opened = openLevel(dir);
        if (c.opens < 0) {
            ASSERT_FALSE(opened.has_value());
            EXPECT_EQ(opened.error(), Error::DamagedData);
        } else {
            ASSERT_TRUE(opened.has_value());
            EXPECT_EQ(opened->has_value() ? (*opened)->worldTime : 0, c.opens);
        }
        for (int i = 0; i < 3; ++i) EXPECT_EQ(stateOf(names[i]), c.after[i]) << names[i];
    }
}

// A world opened from a backup says which one, and keeps it as level.dat_old
// until a save has written a good level.dat; then the saves rotate again.
// States as above; the save writes time 5, the next one time 6.
TEST_F(LevelFixture, BackupStaysUntilAGoodLevelFileIsSaved) {
    const char* names[] = {"level.dat", "level.dat_old", "level.dat_new"};
    // In the first row, level.dat is damaged and the backup holds time 1. Rotating as usual would
    // replace that backup with the damaged file, so the first save leaves {5, 1, 0}. By the next
    // save level.dat is good, and it moves to level.dat_old: {6, 5, 0}.
    const struct {
        int files[3];
        bool damaged; // level.dat is there but unreadable, else missing
        const char* from;
        int opens;
        int afterSave[3];
        int afterNext[3];
    } cases[] = {
        {{-1, 1, 0}, true, "level.dat_old", 1, {5, 1, 0}, {6, 5, 0}},
        {{-1, 1, 3}, true, "level.dat_old", 1, {5, 1, 0}, {6, 5, 0}},
        {{0, 1, 0}, false, "level.dat_old", 1, {5, 1, 0}, {6, 5, 0}},
        {{0, 1, -1}, false, "level.dat_old", 1, {5, 1, 0}, {6, 5, 0}},
        {{-1, -1, 3}, true, "level.dat_new", 3, {5, 3, 0}, {6, 5, 0}}, // the newest copy becomes the backup
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.files[0] << " " << c.files[1] << " " << c.files[2]);
        for (int i = 0; i < 3; ++i) writeState(names[i], c.files[i]);
        ::testing::internal::CaptureStderr();
        auto opened = openLevel(dir);
        const std::string log = ::testing::internal::GetCapturedStderr();
        ASSERT_TRUE(opened.has_value() && opened->has_value());
        EXPECT_EQ((*opened)->worldTime, c.opens);
        // The text is searched for within the captured output, so a prefix or further lines do not
        // matter.
        const std::string warning =
            std::string(c.damaged ? "cannot read level.dat: ReadFailed" : "level.dat is missing") +
            "; the world continues from " + c.from;
        EXPECT_NE(log.find(warning), std::string::npos) << log;
        LevelInfo info = **opened;
        info.worldTime = 5;
        ASSERT_TRUE(saveLevelDat(dir, info).has_value());
        for (int i = 0; i < 3; ++i) EXPECT_EQ(stateOf(names[i]), c.afterSave[i]) << names[i];
        info.worldTime = 6;
        ASSERT_TRUE(saveLevelDat(dir, info).has_value());
        for (int i = 0; i < 3; ++i) EXPECT_EQ(stateOf(names[i]), c.afterNext[i]) << names[i];
    }
}

TEST_F(LevelFixture, LockedSaveWritesNothing) {
    ASSERT_TRUE(saveLevelDat(dir, sampleInfo()).has_value());
    auto before = test::fileBytes(file("level.dat"));
    // Opening the folder a second time takes the save over, and from then on the first handle,
    // `dir`, is refused.
    auto other = openWorldDir(tmp.path() / "w");
    ASSERT_TRUE(other.has_value());
    LevelInfo changed = sampleInfo();
    changed.worldTime = 1;
    EXPECT_EQ(saveLevelDat(dir, changed).error(), Error::SaveInUse);
    EXPECT_EQ(test::fileBytes(file("level.dat")), before);
    // The only successful save had nothing to rotate, so a level.dat_old would show that the
    // refused one had begun renaming.
    EXPECT_FALSE(std::filesystem::exists(file("level.dat_old")));
    EXPECT_FALSE(std::filesystem::exists(file("level.dat_new")));
}

TEST_F(LevelFixture, NonRegularFilesAreRefused) {
    const char* names[] = {"level.dat", "level.dat_old", "level.dat_new"};
    // A plain blocking open of a fifo for reading waits until a writer appears, so a reader that
    // did not check the file's kind first would hang here.
    for (auto kind : {test::NotRegular::Fifo, test::NotRegular::Folder}) {
        SCOPED_TRACE(test::kindName(kind));
        for (const char* name : names) {
            test::makeNotRegular(file(name), kind);
            EXPECT_EQ(loadLevelDat(dir, name).error(), Error::NotRegularFile) << name;
        }
        auto opened = openLevel(dir); // present but unreadable: never a new world
        ASSERT_FALSE(opened.has_value());
        EXPECT_EQ(opened.error(), Error::DamagedData);
        EXPECT_EQ(saveLevelDat(dir, sampleInfo()).error(), Error::NotRegularFile);
        // The names have to be free again before the next kind is created; remove_all also takes a
        // folder that has contents.
        for (const char* name : names) std::filesystem::remove_all(file(name));
    }
}

// A link in place of a level file is not followed: a linked level.dat
// reads as a damaged one (the backup is taken), a linked level.dat_new is
// refused by its name before anything is written or renamed, and the file
// outside the world folder is never changed.
TEST_F(LevelFixture, LinksAreNotFollowed) {
    const std::filesystem::path outside = tmp.path() / "outside.dat";
    LevelInfo theirs = sampleInfo();
    // The outside file is a valid level with another name. Following the link would therefore
    // succeed, and only the name would give it away.
    theirs.levelName = "not this world";
    const auto theirBytes = *compressBuffer(Container::Gzip, *serializeRoot(levelCompound(theirs)));
    test::writeBytes(outside, theirBytes);
    ASSERT_TRUE(saveLevelDat(dir, sampleInfo()).has_value());
    ASSERT_TRUE(saveLevelDat(dir, sampleInfo()).has_value()); // the first becomes level.dat_old
    std::filesystem::remove(file("level.dat"));
    std::filesystem::create_symlink(outside, file("level.dat"));
    auto opened = openLevel(dir);
    ASSERT_TRUE(opened.has_value() && opened->has_value());
    EXPECT_EQ((*opened)->levelName, "Test World");

    std::filesystem::create_symlink(outside, file("level.dat_new"));
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(saveLevelDat(dir, sampleInfo()).error(), Error::NotRegularFile);
    const std::string report = ::testing::internal::GetCapturedStderr();
    // The report has to name the path that is in the way.
    EXPECT_NE(report.find(file("level.dat_new").string()), std::string::npos) << report;
    // The link still being in place shows that no rename happened before the refusal.
    EXPECT_TRUE(std::filesystem::is_symlink(file("level.dat")));
    EXPECT_TRUE(std::filesystem::exists(file("level.dat_old")));
    EXPECT_EQ(test::fileBytes(outside), theirBytes);
}

// The size of a world is that of the plain files in its own region folder:
// a linked file there, or a linked region folder, counts nothing.
TEST_F(LevelFixture, RegionSizeCountsOnlyTheWorldsOwnFiles) {
    test::writeBytes(file("region/r.0.0.mcr"), std::vector<uint8_t>(3000, 1));
    test::writeBytes(tmp.path() / "big.bin", std::vector<uint8_t>(50000, 1));
    std::filesystem::create_symlink(tmp.path() / "big.bin", file("region/r.1.0.mcr"));
    // Following the link would give 53000.
    EXPECT_EQ(regionFolderSize(dir), 3000);

    std::filesystem::create_directories(tmp.path() / "elsewhere");
    test::writeBytes(tmp.path() / "elsewhere" / "r.0.0.mcr", std::vector<uint8_t>(7000, 1));
    std::filesystem::remove_all(file("region"));
    std::filesystem::create_directory_symlink(tmp.path() / "elsewhere", file("region"));
    EXPECT_EQ(regionFolderSize(dir), 0);
}

// A hand-edited or hostile file may hold any 32-bit spawn. The world
// reaches 2^25 blocks on every axis: a spawn beyond comes back as the block
// at its edge (the block's centre, where a player is placed, inside it), a
// player position beyond it at the edge itself; what lies inside stays.
TEST_F(LevelFixture, SpawnsAndPositionsBeyondTheWorldComeBackAtItsEdge) {
    // Blocks are clamped to -33554432..33554431 and positions to -33554432..33554432. The upper
    // bounds differ because block b covers b to b + 1: the last block inside is kLimit - 1, with
    // its centre at 33554431.5.
    constexpr int32_t kLimit = 1 << 25;
    const struct {
        int32_t stored;
        int32_t block;
        double position;
    } cases[] = {
        {INT32_MAX, kLimit - 1, kLimit}, {INT32_MIN, -kLimit, -kLimit},
        {kLimit, kLimit - 1, kLimit},    {kLimit - 1, kLimit - 1, kLimit - 1},
        {-kLimit - 1, -kLimit, -kLimit}, {-kLimit, -kLimit, -kLimit},
        {12345, 12345, 12345},           {-7, -7, -7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        LevelInfo stored = sampleInfo();
        stored.spawnX = stored.spawnY = stored.spawnZ = c.stored;
        stored.player->position = {static_cast<double>(c.stored), static_cast<double>(c.stored), 0.5};
        stored.player->spawnPoint = BlockPos{0, c.stored, c.stored};
        ASSERT_TRUE(saveLevelDat(dir, stored).has_value());
        auto opened = openLevel(dir);
        ASSERT_TRUE(opened.has_value() && opened->has_value());
        // The same data is read twice, once through the file and once from tags in memory, so both
        // routes have to clamp alike.
        for (const LevelInfo& read : {**opened, levelInfoFrom(*levelCompound(stored).getCompound("Data"))}) {
            EXPECT_EQ((BlockPos{read.spawnX, read.spawnY, read.spawnZ}), (BlockPos{c.block, c.block, c.block}));
            ASSERT_TRUE(read.player.has_value());
            EXPECT_EQ(read.player->position, (Vec3{c.position, c.position, 0.5}));
            EXPECT_EQ(read.player->spawnPoint, (BlockPos{0, c.block, c.block}));
        }
    }
    // A position that is not a number at all is no place either.
    LevelInfo stored = sampleInfo();
    // Comparisons with NaN are false, so an ordinary clamp would let it through. Only x becomes 0;
    // y and z keep their values.
    stored.player->position.x = std::numeric_limits<double>::quiet_NaN();
    ASSERT_TRUE(saveLevelDat(dir, stored).has_value());
    auto read = loadLevelDat(dir, "level.dat");
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->player->position, (Vec3{0, 66, -3.25}));
}

TEST(LevelSlots, StorageThenArmourFromSlot103) {
    PlayerEntity player;
    player.inventory[3] = ItemStack::of(5, 2);
    // Armour follows storage in the array but is numbered downwards from 103: offset 0 gives 103
    // and offset 3 gives 100. Empty stacks are left out, hence three slots in all.
    player.inventory[kInventorySlots] = ItemStack::of(310, 1);
    player.inventory[kInventorySlots + 3] = ItemStack::of(313, 1);
    auto slots = savedSlotsOf(player);
    ASSERT_EQ(slots.size(), 3u);
    EXPECT_EQ(slots[0].slotNumber, 3);
    EXPECT_EQ(slots[1].slotNumber, 103);
    EXPECT_EQ(slots[2].slotNumber, 100);
}

} // namespace
} // namespace quarrow
