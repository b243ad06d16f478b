/*
 * Checks how a map's fields and picture are read from tag data, how a world loads, caches and
 * saves its maps in the "data" folder, and how new map ids are counted there. The reading tests
 * fill the picture with a known colour first, so that kept, cleared and copied pixels can be told
 * apart. The file tests work in a temporary world folder. Where they need to see what is on disk
 * they use a second World on the same WorldDir, because the first one would answer from its cache.
 */
#include <gtest/gtest.h>

#include "core/world/compression.h"
#include "core/world/map_data.h"
#include "core/world/storage_test_util.h"
#include "core/world/tag.h"
#include "core/world/world.h"
#include "core/world/world_dir.h"

namespace quarrow {
namespace {

using test::TempFolder;

// An open world folder with a World bound to it. The world points at dir, so dir is declared
// before it: members are destroyed in reverse order, world first, then dir, then the temporary
// folder.
struct MapFixture : ::testing::Test {
    TempFolder tmp;
    WorldDir dir;
    World world;
    void SetUp() override {
        dir = std::move(*openWorldDir(tmp.path() / "w"));
        world.worldDir = &dir;
        world.fileBacked = true;
    }
    std::filesystem::path dataPath(const char* name) { return tmp.path() / "w" / "data" / name; }
    // Puts the map's fields one level down, under "data" in the root, and gzips the file. A test
    // must call this before its first getMapData for that id, since the result is cached.
    void writeMapFile(uint16_t id, const Compound& data) {
        Compound root;
        root.put("data", Tag::compound(data));
        ASSERT_TRUE(writeDataFile(dir, mapDataName(id), root, Gzipped::Yes).has_value());
    }
};

// The id is an unsigned 16-bit number but is named by its signed value: 65535 becomes -1 and 32768
// becomes -32768.
TEST(MapData, NamesAndPaths) {
    EXPECT_EQ(mapDataName(5), "map_5");
    EXPECT_EQ(mapDataName(65535), "map_-1");
    EXPECT_EQ(mapDataName(32768), "map_-32768");
    EXPECT_EQ(dataFilePath("idcounts"), "data/idcounts.dat");
    // With "data/" and ".dat" the path would be 69 characters, more than a data path may hold; the
    // answer is an error, not a shortened name.
    EXPECT_EQ(dataFilePath(std::string(60, 'a')).error(), Error::NoSpaceLeft);
}

// A 64 by 64 picture gets a margin of (128 - 64) / 2 = 32 pixels on each side, and the margin is
// set to 0.
TEST(MapData, SmallPictureIsCentred) {
    Compound data;
    data.putShort("width", 64);
    data.putShort("height", 64);
    std::vector<uint8_t> colors(64 * 64);
    // The values run from 1 to 250, so a copied pixel is never 0, and their period differs from
    // the row width of 64, so a picture shifted by a row would show.
    for (size_t i = 0; i < colors.size(); ++i) colors[i] = static_cast<uint8_t>(1 + i % 250);
    data.putByteArray("colors", colors);
    MapData map;
    // Without this fill, a margin that was never written could not be told from one that was
    // cleared.
    map.colors.fill(9);
    readMapData(map, data);
    for (int row = 0; row < 128; ++row) {
        for (int col = 0; col < 128; ++col) {
            const bool inside = row >= 32 && row < 96 && col >= 32 && col < 96;
            const uint8_t want = inside ? colors[static_cast<size_t>((row - 32) * 64 + (col - 32))] : 0;
            ASSERT_EQ(map.colors[static_cast<size_t>(row * 128 + col)], want) << row << "," << col;
        }
    }
}

// Each row puts its fields into an empty compound and reads that into a map filled with 7. Scale
// is clamped to 0 to 4, and an unknown dimension becomes the overworld.
TEST(MapData, FieldRules) {
    const struct {
        const char* name;
        void (*put)(Compound&);
        void (*check)(const MapData&);
    } cases[] = {
        {"no scale is 0", [](Compound&) {}, [](const MapData& m) { EXPECT_EQ(m.scale, 0); }},
        {"scale 9 is 4", [](Compound& c) { c.putByte("scale", 9); }, [](const MapData& m) { EXPECT_EQ(m.scale, 4); }},
        {"scale -2 is 0", [](Compound& c) { c.putByte("scale", -2); }, [](const MapData& m) { EXPECT_EQ(m.scale, 0); }},
        {"dimension 5 is 0", [](Compound& c) { c.putByte("dimension", 5); },
         [](const MapData& m) { EXPECT_EQ(m.dimension, Dimension::Overworld); }},
        {"dimension -1 stays", [](Compound& c) { c.putByte("dimension", -1); },
         [](const MapData& m) { EXPECT_EQ(m.dimension, Dimension::Nether); }},
        {"100 bytes of a full picture change only those",
         [](Compound& c) {
             // At full size the offset is 0, so the 100 bytes land on pixels 0 to 99 of the first
             // row and pixel 100 keeps its 7.
             c.putShort("width", 128);
             c.putShort("height", 128);
             c.putByteArray("colors", std::vector<uint8_t>(100, 4));
         },
         [](const MapData& m) {
             EXPECT_EQ(m.colors[99], 4);
             EXPECT_EQ(m.colors[100], 7);
         }},
        {"zero width clears the picture", [](Compound& c) { c.putByteArray("colors", std::vector<uint8_t>(10, 4)); },
         [](const MapData& m) { EXPECT_EQ(m.colors[100], 0); }},
        {"colors of another type keep the picture", [](Compound& c) { c.putInt("colors", 1); },
         [](const MapData& m) { EXPECT_EQ(m.colors[100], 7); }},
        {"short colors of a wide picture stop early",
         [](Compound& c) {
             // The picture is wider than the map, so 36 columns are cut off on the left and 36 on
             // the right. The 250 bytes hold one whole row of 200 and 50 bytes of the second.
             c.putShort("width", 200);
             c.putShort("height", 2);
             c.putByteArray("colors", std::vector<uint8_t>(250, 5));
         },
         [](const MapData& m) {
             // (128 - 2) / 2 = 63 is the first row, (128 - 200) / 2 = -36 the first column.
             EXPECT_EQ(m.colors[63 * 128 + 0], 5);
             // Column 127 is source 127 + 36 = 163, still in the first row.
             EXPECT_EQ(m.colors[63 * 128 + 127], 5);
             EXPECT_EQ(m.colors[64 * 128 + 0], 5);  // source 236
             // This is 0 and not the earlier 7: a picture of another size than the map's clears
             // the map first, while a short full-size one does not.
             EXPECT_EQ(m.colors[64 * 128 + 14], 0); // source 250: beyond the bytes
         }},
    };
    for (const auto& c : cases) {
        Compound data;
        c.put(data);
        MapData map;
        map.colors.fill(7);
        readMapData(map, data);
        SCOPED_TRACE(c.name);
        c.check(map);
    }
}

TEST_F(MapFixture, CacheLoadsAndSavesOnlyModifiedMaps) {
    Compound data;
    data.putInt("xCenter", 640);
    data.putByte("scale", 2);
    writeMapFile(5, data);
    // The returned pointer goes to the world's own cached map, so a second request gives the same
    // address and changes made through it are what saveMapData sees.
    MapData* m = *getMapData(world, 5);
    EXPECT_EQ(m->xCenter, 640);
    EXPECT_EQ(m->scale, 2);
    EXPECT_EQ(*getMapData(world, 5), m);
    MapData* fresh = *getMapData(world, 6); // no file: creation values
    EXPECT_EQ(fresh->scale, 3);
    // A map made up for a missing file is not marked modified, so merely asking for an id leaves
    // no file behind.
    ASSERT_TRUE(saveMapData(world).has_value());
    EXPECT_FALSE(std::filesystem::exists(dataPath("map_6.dat")));
    // Writing to colors directly does not set the flag; whoever changes a map must set it or the
    // change is not saved.
    fresh->modified = true;
    fresh->colors[5] = 33;
    ASSERT_TRUE(saveMapData(world).has_value());
    EXPECT_FALSE(fresh->modified);
    auto bytes = test::fileBytes(dataPath("map_6.dat"));
    ASSERT_GE(bytes.size(), 2u);
    // First byte of the gzip signature: map files are compressed, unlike the id counter.
    EXPECT_EQ(bytes[0], 0x1F);
    World again;
    again.worldDir = &dir;
    again.fileBacked = true;
    EXPECT_EQ((*getMapData(again, 6))->colors[5], 33);
}

TEST_F(MapFixture, DamagedMapFileGivesBlankMap) {
    std::filesystem::create_directories(tmp.path() / "w" / "data");
    // A gzip header takes ten bytes and this file ends after six, so unpacking fails. getMapData
    // still returns a map, with the creation scale of 3.
    test::writeBytes(dataPath("map_2.dat"), {0x1F, 0x8B, 0x08, 0, 1, 2});
    MapData* m = *getMapData(world, 2);
    EXPECT_EQ(m->scale, 3);
    // One byte over the limit is refused for its length, whatever the content.
    test::writeBytes(dataPath("big.dat"), std::vector<uint8_t>(kMaxDataFileBytes + 1, 0));
    EXPECT_EQ(readDataFile(dir, "big", Gzipped::No).error(), Error::StreamTooLong);
}

TEST_F(MapFixture, NonRegularFilesAreRefused) {
    std::filesystem::create_directories(tmp.path() / "w" / "data");
    for (auto kind : {test::NotRegular::Fifo, test::NotRegular::Folder}) {
        SCOPED_TRACE(test::kindName(kind));
        test::makeNotRegular(dataPath("map_3.dat"), kind);
        test::makeNotRegular(dataPath("idcounts.dat"), kind);
        EXPECT_EQ(readDataFile(dir, "map_3", Gzipped::Yes).error(), Error::NotRegularFile);
        EXPECT_EQ(readDataFile(dir, "idcounts", Gzipped::No).error(), Error::NotRegularFile);
        // A new World for each kind, so that neither a map nor a counter from the round before
        // answers from memory.
        World fresh;
        fresh.worldDir = &dir;
        fresh.fileBacked = true;
        EXPECT_EQ((*getMapData(fresh, 3))->scale, 3); // a blank map
        EXPECT_EQ(takeNewMapId(fresh), 0);
        // Data files are written under a ".tmp" name first, so an obstacle at that name alone is
        // enough to refuse the write.
        test::makeNotRegular(dataPath("map_4.dat.tmp"), kind);
        EXPECT_EQ(writeDataFile(dir, "map_4", mapDataCompound(MapData{}), Gzipped::Yes).error(), Error::NotRegularFile);
        // The names are freed so that the next kind can take them.
        std::filesystem::remove_all(dataPath("map_3.dat"));
        std::filesystem::remove_all(dataPath("idcounts.dat"));
        std::filesystem::remove_all(dataPath("map_4.dat.tmp"));
    }
}

// A link in place of a map file or of the "data" folder is not followed:
// the map reads as missing, the write is refused, and what the link points
// at outside the world folder is left as it was.
TEST_F(MapFixture, LinksAreNotFollowed) {
    const std::filesystem::path outsideFile = tmp.path() / "outside.dat", outsideFolder = tmp.path() / "outside";
    std::filesystem::create_directories(outsideFolder);
    MapData theirMap;
    // The outside files are valid maps with a centre of 640. Had a link been followed, that number
    // would appear below in place of 0.
    theirMap.xCenter = 640;
    const auto theirBytes = *compressBuffer(Container::Gzip, *serializeRoot(mapDataCompound(theirMap)));
    test::writeBytes(outsideFile, theirBytes);
    test::writeBytes(outsideFolder / "map_3.dat", theirBytes);
    std::filesystem::create_directories(tmp.path() / "w" / "data");
    std::filesystem::create_symlink(outsideFile, dataPath("map_3.dat"));
    std::filesystem::create_symlink(outsideFile, dataPath("map_4.dat.tmp"));
    EXPECT_EQ(readDataFile(dir, "map_3", Gzipped::Yes).error(), Error::NotRegularFile);
    EXPECT_EQ((*getMapData(world, 3))->xCenter, 0); // a blank map
    EXPECT_EQ(writeDataFile(dir, "map_4", mapDataCompound(MapData{}), Gzipped::Yes).error(), Error::NotRegularFile);

    // remove_all deletes the links themselves and not their targets.
    std::filesystem::remove_all(tmp.path() / "w" / "data");
    std::filesystem::create_symlink(outsideFolder, tmp.path() / "w" / "data");
    // Behind this link map_3.dat is a regular file, so the refusal comes from the folder being a
    // link.
    EXPECT_EQ(readDataFile(dir, "map_3", Gzipped::Yes).error(), Error::NotRegularFile);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(writeDataFile(dir, "map_5", mapDataCompound(MapData{}), Gzipped::Yes).error(), Error::NotRegularFile);
    const std::string report = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(report.find((tmp.path() / "w" / "data").string()), std::string::npos) << report;
    World fresh;
    fresh.worldDir = &dir;
    fresh.fileBacked = true;
    EXPECT_EQ(takeNewMapId(fresh), 0);

    EXPECT_EQ(test::fileBytes(outsideFile), theirBytes);
    EXPECT_EQ(test::fileBytes(outsideFolder / "map_3.dat"), theirBytes);
    // The folder still holds just map_3.dat: neither a map, a counter nor a temporary file was
    // made through the link.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(outsideFolder), {}), 1);
}

TEST_F(MapFixture, IdCounter) {
    EXPECT_EQ(takeNewMapId(world), 0);
    auto bytes = test::fileBytes(dataPath("idcounts.dat"));
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(bytes[0], 0x0A); // a plain tag stream
    EXPECT_EQ(takeNewMapId(world), 1);
    World later; // a new session continues from the file
    later.worldDir = &dir;
    later.fileBacked = true;
    EXPECT_EQ(takeNewMapId(later), 2);
    // A compound tag's type byte and half of its two-byte name length: the stream ends too early
    // to be read, and counting starts again at 0.
    test::writeBytes(dataPath("idcounts.dat"), {0x0A, 0x00});
    World damaged;
    damaged.worldDir = &dir;
    damaged.fileBacked = true;
    EXPECT_EQ(takeNewMapId(damaged), 0);
    // The temporary file of the last write must not stay behind.
    EXPECT_FALSE(std::filesystem::exists(dataPath("idcounts.dat.tmp")));
}

} // namespace
} // namespace quarrow
