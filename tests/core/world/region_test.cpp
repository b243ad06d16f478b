/*
 * Checks the world folder on disk: opening it and holding its session lock, refusing links and
 * other files that are not regular, making folder names, and storing chunks in region files. A
 * region file is laid out in 4096-byte sectors, two of header and then the records, and a location
 * entry holds the first sector shifted left by 8 with the sector count in the low byte. The region
 * tests prepare or damage a file as raw bytes, open it through regionFileFor, and then check both
 * the tables in memory and the bytes on disk. Opened region files stay cached in the WorldDir, so
 * a file must be prepared before its region is first asked for, or after the cache is dropped.
 */
#include <fcntl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/world/file_io.h"
#include "core/world/region_file.h"
#include "core/world/storage_test_util.h"
#include "core/world/world_dir.h"

namespace quarrow {
namespace {

using test::TempFolder;
namespace fs = std::filesystem;

// Writes v with its high byte first, as region files store numbers: 4096 becomes 0, 0, 16, 0. The
// four bytes from at on must already exist, since the vector is not grown.
void putBig32(std::vector<uint8_t>& file, size_t at, uint32_t v) {
    for (size_t b = 0; b < 4; ++b) file[at + b] = static_cast<uint8_t>(v >> (24 - 8 * b));
}

// The location table starts the file with four bytes an entry, so entry 3 is at bytes 12 to 15.
void putEntry(std::vector<uint8_t>& file, uint32_t i, uint32_t v) { putBig32(file, 4 * i, v); }

// Reads back what putEntry writes, shifting in one byte at a time from the high end.
uint32_t entryOf(const std::vector<uint8_t>& file, uint32_t i) {
    uint32_t v = 0;
    for (int b = 0; b < 4; ++b) v = v << 8 | file[4 * i + static_cast<uint32_t>(b)];
    return v;
}

// A payload that takes exactly `sectors` sectors.
std::vector<uint8_t> payloadOf(uint32_t sectors, uint8_t fill) {
    // A record adds 4 length bytes and 1 compression byte, so one sector gets 4086 + 5 = 4091
    // bytes, short of the 4096 at which a further sector is taken. sectors must be at least 1, or
    // the unsigned size wraps.
    return std::vector<uint8_t>(sectors * 4096 - 10, fill);
}

TEST(WorldFolder, OpenCreatesRegionAndLock) {
    TempFolder tmp;
    auto dir = openWorldDir(tmp.path(), "New World");
    ASSERT_TRUE(dir.has_value());
    EXPECT_TRUE(fs::is_directory(tmp.path() / "New World" / "region"));
    EXPECT_TRUE(fs::is_empty(tmp.path() / "New World" / "region"));
    // The lock is one 64-bit time and nothing else.
    EXPECT_EQ(fs::file_size(tmp.path() / "New World" / "session.lock"), 8u);
    EXPECT_TRUE(checkSessionLock(*dir).has_value());
}

TEST(WorldFolder, SecondOpenTakesTheLock) {
    TempFolder tmp;
    auto first = openWorldDir(tmp.path(), "w");
    ASSERT_TRUE(first.has_value());
    // Even within one millisecond the second open must write a different time, because the time is
    // what tells the two handles apart.
    auto second = openWorldDir(tmp.path(), "w"); // may be within the same millisecond
    ASSERT_TRUE(second.has_value());
    // The file now holds the second handle's time, so the first finds that it has lost the folder.
    EXPECT_EQ(checkSessionLock(*first).error(), Error::SaveInUse);
    EXPECT_TRUE(checkSessionLock(*second).has_value());
}

TEST(WorldFolder, ShortOrMissingLockIsInUse) {
    TempFolder tmp;
    auto dir = openWorldDir(tmp.path(), "w");
    ASSERT_TRUE(dir.has_value());
    auto lock = tmp.path() / "w" / "session.lock";
    auto bytes = test::fileBytes(lock);
    // Seven bytes are no longer a whole time. A lock that cannot be read counts as taken by
    // someone else, so a session does not go on writing without proof that it holds the folder.
    bytes.pop_back();
    test::writeBytes(lock, bytes);
    EXPECT_EQ(checkSessionLock(*dir).error(), Error::SaveInUse);
    fs::remove(lock);
    EXPECT_EQ(checkSessionLock(*dir).error(), Error::SaveInUse);
}

// The system clock in milliseconds, the unit and starting point of the lock time.
int64_t clockMillis() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// Writes the lock as openWorldDir reads it, high byte first. The cast to unsigned keeps the shifts
// free of the sign.
void writeLockTime(const fs::path& lock, int64_t t) {
    std::vector<uint8_t> bytes(8);
    for (size_t i = 0; i < 8; ++i) bytes[i] = static_cast<uint8_t>(static_cast<uint64_t>(t) >> (56 - 8 * i));
    test::writeBytes(lock, bytes);
}

// A lock time far ahead of the clock is damage and gives way to the clock; one
// a little ahead (a clock set back) is still stepped past, so the older
// handle is told apart.
TEST(WorldFolder, LockTimeAheadOfTheClock) {
    TempFolder tmp;
    const auto lock = tmp.path() / "w" / "session.lock";
    fs::create_directories(lock.parent_path());
    // INT64_MAX cannot be stepped past without overflow, and the last value is 30 days ahead. That
    // product is 2,592,000,000, too large for a 32-bit int, hence the int64_t.
    for (int64_t ahead : {INT64_MAX, INT64_MAX - 1, clockMillis() + int64_t{30} * 86'400'000}) {
        writeLockTime(lock, ahead);
        // Clock readings before and after the open bracket the new lock time, which shows that it
        // came from the clock and not from the file.
        const int64_t before = clockMillis();
        auto dir = openWorldDir(tmp.path() / "w");
        ASSERT_TRUE(dir.has_value()) << ahead;
        EXPECT_GE(dir->lockTime, before) << ahead;
        EXPECT_LE(dir->lockTime, clockMillis()) << ahead;
        EXPECT_TRUE(checkSessionLock(*dir).has_value()) << ahead;
    }
    // One minute ahead is still believed, so the new time is the old one plus 1 although the clock
    // is behind both.
    const int64_t setBack = clockMillis() + 60'000;
    writeLockTime(lock, setBack);
    auto dir = openWorldDir(tmp.path() / "w");
    ASSERT_TRUE(dir.has_value());
    EXPECT_EQ(dir->lockTime, setBack + 1);
}

TEST(FileOpening, OnlyRegularFilesOpen) {
    TempFolder tmp;
    test::writeBytes(tmp.path() / "plain", {1, 2, 3});
    test::makeNotRegular(tmp.path() / "fifo", test::NotRegular::Fifo);
    test::makeNotRegular(tmp.path() / "folder", test::NotRegular::Folder);
    fs::create_symlink(tmp.path() / "plain", tmp.path() / "link");
    // The target does not exist. An open with O_CREAT that followed this link would create it,
    // which the last line of the test rules out.
    fs::create_symlink(tmp.path() / "made-through-a-link", tmp.path() / "dangling");
    // The names in the table are opened relative to this folder handle.
    FileHandle folder(::open(tmp.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    ASSERT_TRUE(folder.valid());
    // Reading, updating in place and replacing. Only the last truncates, so "plain" must still
    // have its three bytes after the table has run.
    const int kRead = O_RDONLY, kUpdate = O_RDWR | O_CREAT, kReplace = O_WRONLY | O_CREAT | O_TRUNC;
    const struct {
        const char* name;
        int flags;
        std::optional<Error> error;
    } cases[] = {
        {"plain", kRead, std::nullopt},
        {"plain", kUpdate, std::nullopt},
        {"new", kReplace, std::nullopt},
        {"missing", kRead, Error::FileNotFound},
        {"fifo", kRead, Error::NotRegularFile},
        {"fifo", kUpdate, Error::NotRegularFile},
        {"fifo", kReplace, Error::NotRegularFile},
        {"folder", kRead, Error::NotRegularFile},
        {"folder", kUpdate, Error::NotRegularFile},
        {"folder", kReplace, Error::NotRegularFile},
        {"/dev/null", kRead, Error::NotRegularFile}, // a device; a path of the process's own
        {"link", kRead, Error::NotRegularFile},      // a symbolic link is never followed
        {"link", kUpdate, Error::NotRegularFile},
        {"link", kReplace, Error::NotRegularFile},
        {"dangling", kUpdate, Error::NotRegularFile},
        {"dangling", kReplace, Error::NotRegularFile},
    };
    for (const auto& c : cases) {
        // An absolute path does not depend on a folder handle, so AT_FDCWD is passed for it.
        const int at = c.name[0] == '/' ? AT_FDCWD : folder.get();
        auto f = openRegularFile(at, c.name, c.flags);
        if (!c.error) {
            ASSERT_TRUE(f.has_value()) << c.name << " " << c.flags;
            EXPECT_TRUE(f->valid());
            // The handle must come back in blocking mode, whatever the open did to avoid waiting
            // on a FIFO.
            EXPECT_EQ(fcntl(f->get(), F_GETFL) & O_NONBLOCK, 0) << c.name;
        } else {
            ASSERT_FALSE(f.has_value()) << c.name << " " << c.flags;
            EXPECT_EQ(f.error(), *c.error) << c.name << " " << c.flags;
        }
    }
    // The 16 is the most bytes the caller accepts; the file has 3.
    auto bytes = readWholeFile(folder.get(), "plain", 16);
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(*bytes, (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(readWholeFile(folder.get(), "fifo", 16).error(), Error::NotRegularFile);
    EXPECT_FALSE(fs::exists(tmp.path() / "made-through-a-link"));
}

// A symbolic link in place of a file or folder of a world is refused by its
// name wherever the folder keeps one, as any other file that is not ours,
// and what it points at outside the world folder is never read or written.
TEST(WorldFolder, LinksAreNotFollowed) {
    TempFolder tmp;
    const fs::path outsideFile = tmp.path() / "outside-file", outsideFolder = tmp.path() / "outside-folder";
    const std::vector<uint8_t> outsideBytes{'m', 'i', 'n', 'e'};
    test::writeBytes(outsideFile, outsideBytes);
    fs::create_directories(outsideFolder);
    // Run after the stages below, so that a write through a link is caught near the step that made
    // it.
    auto untouched = [&] {
        EXPECT_EQ(test::fileBytes(outsideFile), outsideBytes);
        EXPECT_TRUE(fs::is_empty(outsideFolder));
    };
    // Opening: the lock and the region folder.
    for (const char* name : {"session.lock", "region"}) {
        SCOPED_TRACE(name);
        const fs::path world = tmp.path() / (std::string("w-") + name);
        fs::create_directories(world);
        // The name is turned into a std::string so that the text is compared and not two pointers.
        fs::create_symlink(name == std::string("region") ? outsideFolder : outsideFile, world / name);
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(openWorldDir(world).error(), Error::NotRegularFile);
        // The message names the link inside the world folder, which is what a user has to remove.
        EXPECT_NE(::testing::internal::GetCapturedStderr().find((world / name).string()), std::string::npos);
        untouched();
    }
    // An open world: its lock, a region file, the nether's folders.
    auto dir = openWorldDir(tmp.path() / "v");
    ASSERT_TRUE(dir.has_value());
    const fs::path v = tmp.path() / "v";
    fs::remove(v / "session.lock");
    fs::create_symlink(outsideFile, v / "session.lock");
    // The lock check has one answer for a lock it cannot confirm, so a link gives SaveInUse here
    // and not NotRegularFile.
    EXPECT_EQ(checkSessionLock(*dir).error(), Error::SaveInUse);
    fs::create_symlink(outsideFile, v / "region" / "r.0.0.shr");
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(regionFileFor(*dir, 0, 0).error(), Error::NotRegularFile);
    // Chunks (0, 0) and (31, 31) are opposite corners of the same region of 32 by 32 chunks, so
    // this is a second try at the same file. It fails again but must not be reported again.
    EXPECT_EQ(regionFileFor(*dir, 31, 31).error(), Error::NotRegularFile);
    const std::string reports = ::testing::internal::GetCapturedStderr();
    const std::string regionName = (v / "region" / "r.0.0.shr").string();
    EXPECT_NE(reports.find(regionName), std::string::npos) << reports;
    // The first and last place of the name are the same, so it occurs once.
    EXPECT_EQ(reports.find(regionName), reports.rfind(regionName)) << "reported once: " << reports;
    // A refused file leaves no cache entry that later calls could take for an open region.
    EXPECT_TRUE(dir->regions.empty());
    // First the dimension's folder is the link, then the region folder inside a real one: both
    // levels of the path are checked.
    fs::create_symlink(outsideFolder, v / "DIM-1");
    EXPECT_EQ(switchRegionDir(*dir, Dimension::Nether).error(), Error::NotRegularFile);
    fs::remove(v / "DIM-1");
    fs::create_directories(v / "DIM-1");
    fs::create_symlink(outsideFolder, v / "DIM-1" / "region");
    EXPECT_EQ(switchRegionDir(*dir, Dimension::Nether).error(), Error::NotRegularFile);
    untouched();
}

// A FIFO would block an open for ever and a folder cannot be read: both are
// refused by name wherever the world folder keeps a file.
TEST(WorldFolder, NonRegularFilesAreRefused) {
    for (auto kind : {test::NotRegular::Fifo, test::NotRegular::Folder}) {
        SCOPED_TRACE(test::kindName(kind));
        TempFolder tmp;
        fs::create_directories(tmp.path() / "w");
        // This world has no lock of its own yet, so the obstacle is met while opening. The second
        // world below is opened first and has its lock replaced afterwards.
        test::makeNotRegular(tmp.path() / "w" / "session.lock", kind);
        EXPECT_EQ(openWorldDir(tmp.path() / "w").error(), Error::NotRegularFile);

        auto dir = openWorldDir(tmp.path() / "v");
        ASSERT_TRUE(dir.has_value());
        test::makeNotRegular(tmp.path() / "v" / "session.lock", kind);
        EXPECT_EQ(checkSessionLock(*dir).error(), Error::SaveInUse);
        test::makeNotRegular(tmp.path() / "v" / "region" / "r.0.0.shr", kind);
        EXPECT_EQ(regionFileFor(*dir, 0, 0).error(), Error::NotRegularFile);
        EXPECT_TRUE(dir->regions.empty());
    }
}

// Spaces and tabs are trimmed, other characters outside the permitted ones become "_", the name is
// cut to 32 characters, and dots and spaces at the end go. A name with nothing left becomes
// "World". The work is done by bytes, so the two-byte accented letter gives two underscores.
TEST(WorldFolder, FolderNameTable) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"  My World  ", "My World"},
        {"Hi!", "Hi_"},
        {"a/b", "a_b"},
        {"....", "World"},
        {" \t \t", "World"},
        {"", "World"},
        {"World.", "World"},
        {"end. . ", "end"},
        {"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMN", "abcdefghijklmnopqrstuvwxyzABCDEF"},
        {"caf\xC3\xA9", "caf__"},
        {"ok-1_2.x", "ok-1_2.x"},
    };
    for (const auto& c : cases) EXPECT_EQ(worldFolderName(c.in), c.out) << c.in;
}

// An open world folder whose region files the tests reach by chunk position, through the same
// cache that the storage code uses.
struct RegionFixture : ::testing::Test {
    TempFolder tmp;
    WorldDir dir;
    void SetUp() override {
        auto d = openWorldDir(tmp.path(), "w");
        ASSERT_TRUE(d.has_value());
        dir = std::move(*d);
    }
    fs::path regionPath(const char* name) { return tmp.path() / "w" / "region" / name; }
    // The reference points into the cache of dir. After switchRegionDir or regions.clear() it must
    // be fetched again.
    RegionFile& region(int cx, int cz) {
        auto r = regionFileFor(dir, cx, cz);
        EXPECT_TRUE(r.has_value());
        return **r;
    }
};

TEST_F(RegionFixture, FileNamesAndEntryIndices) {
    EXPECT_EQ(regionFileName(-1, 0), "r.-1.0.shr");
    // Negative positions wrap within the region: chunk (-1, -1) is column 31, row 31 of region
    // (-1, -1), and 31 * 32 + 31 = 1023.
    EXPECT_EQ(regionEntryIndex(-1, -1), 1023u);
    EXPECT_EQ(regionEntryIndex(32, 0), 0u);
    // Ten bytes, which with the compression byte give the record's stored length of 11; the four
    // length bytes are not counted in it.
    std::vector<uint8_t> payload(10, 0xAB);
    ASSERT_TRUE(storeChunkData(region(-1, -1), -1, -1, payload).has_value());
    auto bytes = test::fileBytes(regionPath("r.-1.-1.shr"));
    // Two header sectors and one for the record, padded to its full size.
    ASSERT_EQ(bytes.size(), 3u * 4096);
    // Entry 1023: sector 2, one sector.
    EXPECT_EQ(bytes[4092], 0);
    EXPECT_EQ(bytes[4093], 0);
    EXPECT_EQ(bytes[4094], 2);
    EXPECT_EQ(bytes[4095], 1);
    // The record: length 11, compression 2, payload.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 8192, bytes.begin() + 8197), (std::vector<uint8_t>{0, 0, 0, 11, 2}));
    ASSERT_TRUE(storeChunkData(region(32, 0), 32, 0, payload).has_value());
    // The fourth byte is the low byte of entry 0, its sector count.
    EXPECT_EQ(test::fileBytes(regionPath("r.1.0.shr"))[3], 1); // entry 0
}

TEST_F(RegionFixture, OpeningRoundsTheFileUp) {
    // An empty or short file grows to the two header sectors. 12289 is one byte over three sectors
    // and becomes four, while a size that is already a multiple stays.
    const struct { size_t before, after; } cases[] = {{0, 8192}, {5000, 8192}, {12289, 16384}, {16384, 16384}};
    int cx = 0;
    for (const auto& c : cases) {
        std::string name = regionFileName(cx, 0);
        if (c.before > 0) test::writeBytes(regionPath(name.c_str()), std::vector<uint8_t>(c.before, 0));
        // Each case has a region of its own, so none meets a cached file. Multiplying by 32 turns
        // the region's number into a chunk position.
        auto& r = region(cx * 32, 0);
        EXPECT_EQ(fs::file_size(regionPath(name.c_str())), c.after) << c.before;
        EXPECT_EQ(r.sectorCount(), c.after / 4096);
        ++cx;
    }
}

TEST_F(RegionFixture, SectorCountsAndSizeLimit) {
    const struct {
        size_t payload;
        uint32_t sectors;
    } cases[] = {{1, 1}, {4090, 1}, {4091, 2}, {4096, 2}, {kMaxChunkPayload, 255}};
    // Five bytes come on top of the payload. 4090 + 5 = 4095 takes one sector, but 4091 + 5 = 4096
    // already takes two: a record that would fill its last sector exactly gets one more. The
    // largest payload reaches 255, the most that the low byte of an entry can hold.
    int cz = 0;
    for (const auto& c : cases) {
        auto& r = region(0, 0);
        ASSERT_TRUE(storeChunkData(r, 0, cz, std::vector<uint8_t>(c.payload, 1)).has_value());
        EXPECT_EQ(r.locations[regionEntryIndex(0, cz)] & 255, c.sectors) << c.payload;
        ++cz;
    }
    auto& r = region(0, 0);
    // Copies, because a refused store must leave the table and the file's length as they were.
    auto before = r.locations;
    uint32_t sectors = r.sectorCount();
    auto tooBig = storeChunkData(r, 0, 31, std::vector<uint8_t>(kMaxChunkPayload + 1, 1));
    ASSERT_FALSE(tooBig.has_value());
    EXPECT_EQ(tooBig.error(), Error::ChunkTooLarge);
    EXPECT_EQ(r.locations, before);
    EXPECT_EQ(r.sectorCount(), sectors);
}

TEST_F(RegionFixture, FirstFitAndAppend) {
    // A file of 5 sectors with sectors 2 to 4 free.
    test::writeBytes(regionPath("r.0.0.shr"), std::vector<uint8_t>(5 * 4096, 0));
    auto& r = region(0, 0);
    // Three sectors fit the free run exactly, so the file keeps its length.
    ASSERT_TRUE(storeChunkData(r, 1, 0, std::vector<uint8_t>(3 * 4096 - 10, 1)).has_value());
    EXPECT_EQ(r.locations[1], (2u << 8) | 3u);
    EXPECT_EQ(fs::file_size(regionPath("r.0.0.shr")), 5u * 4096);
    // No run of four is free any more, so the record goes to the end at sector 5 and the file
    // grows to nine sectors.
    ASSERT_TRUE(storeChunkData(r, 2, 0, std::vector<uint8_t>(4 * 4096 - 10, 1)).has_value());
    EXPECT_EQ(r.locations[2], (5u << 8) | 4u);
    EXPECT_EQ(fs::file_size(regionPath("r.0.0.shr")), 9u * 4096);
}

TEST_F(RegionFixture, RestoreNeverOverwritesTheCurrentRecord) {
    auto& r = region(0, 0);
    ASSERT_TRUE(storeChunkData(r, 0, 0, std::vector<uint8_t>(100, 1)).has_value());
    // The records go to sector 2, then 3, then 2 again. The old record stays whole until the new
    // one is in place, so a store that breaks off halfway still leaves a readable chunk.
    const uint32_t first = r.locations[0];
    ASSERT_TRUE(storeChunkData(r, 0, 0, std::vector<uint8_t>(100, 2)).has_value());
    const uint32_t second = r.locations[0];
    EXPECT_NE(first >> 8, second >> 8);    // written beside the old record
    EXPECT_EQ(r.sectorUse[first >> 8], 0); // whose sectors were then released
    ASSERT_TRUE(storeChunkData(r, 0, 0, std::vector<uint8_t>(100, 3)).has_value());
    EXPECT_EQ(r.locations[0] >> 8, first >> 8); // and are reused: the file does not grow
    // Two header sectors and the two that the records take in turns.
    EXPECT_EQ(r.sectorCount(), 4u);
    auto rec = readRegionChunk(r, 0, 0);
    ASSERT_TRUE(rec.has_value() && rec->has_value());
    EXPECT_EQ((*rec)->compression, 2);
    EXPECT_EQ((*rec)->payload, std::vector<uint8_t>(100, 3));
}

TEST_F(RegionFixture, EntriesAreReadBackAfterReopen) {
    ASSERT_TRUE(storeChunkData(region(3, 4), 3, 4, std::vector<uint8_t>(5000, 7)).has_value());
    // Copied out before the cache is dropped, so the comparison below is with a value read from
    // the file.
    auto stamp = region(3, 4).timestamps[regionEntryIndex(3, 4)];
    EXPECT_NE(stamp, 0u);
    ASSERT_TRUE(switchRegionDir(dir, Dimension::Overworld).has_value()); // drops the cache
    auto& r = region(3, 4);
    EXPECT_EQ(r.timestamps[regionEntryIndex(3, 4)], stamp);
    auto rec = readRegionChunk(r, 3, 4);
    ASSERT_TRUE(rec.has_value() && rec->has_value());
    EXPECT_EQ((*rec)->payload.size(), 5000u);
    // A chunk that was never stored is a success holding nothing, which callers must keep apart
    // from the error for a damaged one.
    auto absent = readRegionChunk(r, 5, 5);
    ASSERT_TRUE(absent.has_value());
    EXPECT_FALSE(absent->has_value());
}

TEST_F(RegionFixture, DamagedEntriesReadAsDamaged) {
    // Five sectors, 0 to 4. Each of the four entries below breaks a different rule and must be
    // found out when it is read, since opening the file succeeds.
    std::vector<uint8_t> file(5 * 4096, 0);
    putEntry(file, 0, (9u << 8) | 1); // beyond the end
    putEntry(file, 1, (2u << 8) | 1); // length 0
    putEntry(file, 2, (0u << 8) | 1); // claims the header
    putEntry(file, 3, (3u << 8) | 1); // a record that runs into the next sector:
    putBig32(file, 3 * 4096, 4096);   // 4 length bytes and 4096 more
    test::writeBytes(regionPath("r.0.0.shr"), file);
    auto& r = region(0, 0);
    for (int cx : {0, 1, 2, 3}) {
        auto rec = readRegionChunk(r, cx, 0);
        ASSERT_FALSE(rec.has_value()) << cx;
        EXPECT_EQ(rec.error(), Error::DamagedData) << cx;
    }
    // The run beyond the end is not counted as used; a store replaces it.
    ASSERT_TRUE(storeChunkData(r, 0, 0, std::vector<uint8_t>(10, 1)).has_value());
    // The new record must not inherit the place that the bad entry named.
    EXPECT_NE(r.locations[0] >> 8, 9u);
    EXPECT_GE(r.locations[0] >> 8, 2u);
    // A store never lands in the header sectors.
    ASSERT_TRUE(storeChunkData(r, 2, 0, std::vector<uint8_t>(10, 1)).has_value());
    EXPECT_GE(r.locations[2] >> 8, 2u);
}

// What entry i reads as: its payload, or nothing when absent or damaged.
std::optional<std::vector<uint8_t>> payloadAt(RegionFile& r, uint32_t i) {
    // Undoes regionEntryIndex for region (0, 0): entry 35 is chunk (3, 1).
    auto rec = readRegionChunk(r, static_cast<int32_t>(i & 31), static_cast<int32_t>(i >> 5));
    if (!rec || !rec->has_value()) return std::nullopt;
    return (*rec)->payload;
}

// Damaged and short files, each followed by enough stores to grow the file
// over the damaged runs: no store may take sectors that another record
// holds, and an entry the session did not store reads as it did before.
TEST_F(RegionFixture, DamagedFilesNeverLoseOtherRecords) {
    // Chunks (0..5, 0) in sectors 2, 3-4, 5, 6-8, 9, 10-11: a 12-sector file.
    const uint32_t sizes[] = {1, 2, 1, 3, 1, 2};
    for (uint32_t k = 0; k < std::size(sizes); ++k) {
        ASSERT_TRUE(storeChunkData(region(0, 0), static_cast<int32_t>(k), 0, payloadOf(sizes[k], 0xA0 + k)));
    }
    // An intact copy of the file; each case below damages its own copy of it.
    const auto good = test::fileBytes(regionPath("r.0.0.shr"));
    ASSERT_EQ(good.size(), 12u * 4096);

    const struct {
        const char* name;
        void (*damage)(std::vector<uint8_t>& file);
    } cases[] = {
        {"cut in the location table", [](std::vector<uint8_t>& f) { f.resize(2000); }},
        {"cut in the timestamp table", [](std::vector<uint8_t>& f) { f.resize(6000); }},
        {"cut inside a record", [](std::vector<uint8_t>& f) { f.resize(7 * 4096 + 100); }},
        {"entry past the end", [](std::vector<uint8_t>& f) { putEntry(f, 6, (14u << 8) | 2); }},
        {"entry inside the header", [](std::vector<uint8_t>& f) { putEntry(f, 7, (1u << 8) | 2); }},
        {"two entries sharing a run", [](std::vector<uint8_t>& f) { putEntry(f, 8, entryOf(f, 1)); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto file = good;
        c.damage(file);
        // Without this, region() would return the file cached from the round before and the damage
        // would not be read.
        dir.regions.clear();
        test::writeBytes(regionPath("r.0.0.shr"), file);
        RegionFile& r = region(0, 0);
        std::vector<std::optional<std::vector<uint8_t>>> expected(kRegionEntries);
        // Taken before any store: entries that the damage has made unreadable are expected to stay
        // unreadable, and the others to keep their payload.
        for (uint32_t i = 0; i < kRegionEntries; ++i) expected[i] = payloadAt(r, i);

        // Every store in a case gets its own byte, 1 to 25, below the 0xA0 and up of the first
        // records, so a payload in the wrong place is recognised.
        uint8_t fill = 1;
        auto store = [&](int32_t cx, int32_t cz, uint32_t sectors) {
            auto payload = payloadOf(sectors, fill++);
            ASSERT_TRUE(storeChunkData(r, cx, cz, payload).has_value()) << cx << ", " << cz;
            expected[regionEntryIndex(cx, cz)] = std::move(payload);
        };
        // Ten stores of two sectors each. The furthest damaged run is sectors 14 and 15, so it
        // ends up inside the file, where a careless reader would take it for a valid record.
        for (int32_t cx = 0; cx < 10; ++cx) store(cx, 1, 2); // grows the file past every damaged run
        ASSERT_GT(r.sectorCount(), 16u);
        // Where entry 8 shares its run with entry 1, replacing 8 must not free those sectors,
        // because entry 1 still reads from them.
        for (int32_t cx = 0; cx <= 8; cx += 2) store(cx, 0, 1); // the odd ones keep their old entries
        // If sectors were freed wrongly, these one-sector stores would overwrite them and the
        // comparison below would show it.
        for (int32_t cx = 0; cx < 10; ++cx) store(cx, 2, 1);    // first fit takes whatever was freed

        for (uint32_t i = 0; i < kRegionEntries; ++i) EXPECT_TRUE(payloadAt(r, i) == expected[i]) << "entry " << i;
        // The header sectors are still marked as in use, so no search for free space can return
        // them.
        for (uint32_t s = 0; s < 2; ++s) EXPECT_EQ(r.sectorUse[s], 255) << s;
    }
}

TEST_F(RegionFixture, NetherRegionFolder) {
    ASSERT_TRUE(switchRegionDir(dir, Dimension::Nether).has_value());
    ASSERT_TRUE(storeChunkData(region(0, 0), 0, 0, std::vector<uint8_t>(10, 1)).has_value());
    EXPECT_TRUE(fs::exists(tmp.path() / "w" / "DIM-1" / "region" / "r.0.0.shr"));
    // The switch moves all later stores to the nether's folder; the overworld's region folder gets
    // no file.
    EXPECT_FALSE(fs::exists(regionPath("r.0.0.shr")));
}

} // namespace
} // namespace quarrow
