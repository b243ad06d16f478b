/*
 * Checks that a chunk's cells survive the trip from the server's chunk, through a compressed
 * packet, into the client's chunk, and that bad packets are turned down. The round-trip tests run
 * both sides in order through one helper: pack an area, encode, decode as a client, find the
 * target, inflate, write the cells. One test sends generated chunks whole; another sends smaller
 * areas of patterned chunks and compares with an untouched twin to catch stray writes. The rest
 * call the target, inflate and position functions directly on hand-made numbers.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/gen/terrain_generator.h"
#include "core/stream/chunk_provider.h"
#include "core/world/chunk.h"
#include "core/world/compression.h"
#include "core/world/world.h"
#include "net/chunk_payload.h"
#include "net/packet_codec.h"

namespace quarrow {
namespace {

// A chunk as it travels: the server's packet encoded, decoded on the other
// side and written into the client's chunk.
Result<MapChunkTarget> travel(const Chunk& from, const ChunkArea& area, Chunk& to) {
    auto sent = mapChunkOf(from, area);
    if (!sent) return std::unexpected(sent.error());
    std::vector<uint8_t> bytes;
    ByteWriter out(bytes);
    if (auto r = encodePacket(out, *sent); !r) return std::unexpected(r.error());
    auto received = decodeReceivedPacket(bytes, PacketReceiver::Client);
    if (!received) return std::unexpected(received.error());
    // The bytes hold just the packet encoded above, so the record is a map chunk. This is a
    // reference into received, which has to outlive the inflating below.
    const auto& packet = std::get<MapChunkPacket>(received->record);
    auto target = mapChunkTarget(packet);
    if (!target) return target;
    auto cells = inflateMapChunk(packet, target->area);
    if (!cells) return std::unexpected(cells.error());
    writeMapChunkCells(*cells, target->area, to);
    return target;
}

bool sameCells(const Chunk& a, const Chunk& b) {
    return a.blocks == b.blocks && a.metadata == b.metadata && a.blockLight == b.blockLight && a.skyLight == b.skyLight;
}

// Every array its own pattern, so a section in the wrong place shows.
std::unique_ptr<Chunk> patterned(int32_t cx, int32_t cz, uint8_t salt) {
    auto c = std::make_unique<Chunk>(cx, cz);
    // The odd factors make a byte pattern run through all 256 values before it repeats. Salts 0
    // and 101 put equal indexes 0x65 apart, so the low four bits always differ by 5 and the high
    // four by 6 or 7: a cell from the wrong chunk shows even in half a byte.
    for (size_t i = 0; i < kChunkBlocks; ++i) c->setBlockId(static_cast<int>(i), static_cast<uint8_t>(i * 7 + salt));
    for (size_t i = 0; i < c->metadata.size(); ++i) {
        c->metadata[i] = static_cast<uint8_t>(i * 13 + salt);
        c->blockLight[i] = static_cast<uint8_t>(i * 5 + 1 + salt);
        c->skyLight[i] = static_cast<uint8_t>((i ^ 0xA5) + salt);
    }
    return c;
}

TEST(ChunkPayload, GeneratedChunksComeBackWhole) {
    struct Case {
        Dimension dimension;
        int32_t cx, cz;
    };
    for (const Case c :
         {Case{Dimension::Overworld, 0, 0}, Case{Dimension::Overworld, -3, 5}, Case{Dimension::Nether, 1, -2}}) {
        // One number tells the cases apart: 0, -295 and 98.
        SCOPED_TRACE(c.cx * 100 + c.cz);
        World world;
        resetWorld(world);
        world.dimension = c.dimension;
        world.generator = makeTerrainGenerator(initTerrainGenerator(c.dimension, 5));
        // An assertion, because the chunk fetched next is dereferenced without a check.
        ASSERT_TRUE(provideChunkFully(world, *world.generator, c.cx, c.cz));
        const Chunk& sent = *getChunk(world, c.cx, c.cz);
        // The receiver sits at 0, 0 in every case; the sender's coordinates are looked for in the
        // target, not in this chunk.
        Chunk received(0, 0);
        received.heightMap.fill(7);
        auto target = travel(sent, kWholeChunk, received);
        ASSERT_TRUE(target) << errorName(target.error());
        EXPECT_EQ(*target, (MapChunkTarget{c.cx, c.cz, kWholeChunk}));
        EXPECT_TRUE(sameCells(sent, received));
        EXPECT_TRUE(received.blocks.marksAgree());
        EXPECT_EQ(received.heightMap[0], 7); // only the cells travel
        EXPECT_FALSE(received.modified);
    }
}

// Regions at the chunk's corners and edges: what lies inside comes across,
// what lies outside stays as the receiver had it.
TEST(ChunkPayload, EdgeRegionsComeBackAndNothingAroundThem) {
    const auto sent = patterned(-2, 3, 0);
    // Every y and height is even, since odd ones are refused. The sixth area ends at the upper
    // limit on all three axes (3 + 13, 40 + 88, 9 + 7), and the last is a full chunk without its
    // two bottom layers, so it has to go as a region.
    const ChunkArea areas[] = {
        {0, 0, 0, 1, 2, 1},     {15, 126, 15, 1, 2, 1}, {0, 0, 0, 16, 2, 16},   {0, 0, 0, 1, 128, 1},
        {15, 0, 0, 1, 128, 16}, {3, 40, 9, 13, 88, 7},  {0, 2, 0, 16, 126, 16},
    };
    for (const ChunkArea& area : areas) {
        SCOPED_TRACE(testing::Message() << area.x << "," << area.y << "," << area.z << " " << area.sizeX << "x"
                                        << area.sizeY << "x" << area.sizeZ);
        // Starts out equal to the receiver and is never written, so it tells what each cell
        // outside the area must still hold.
        const auto before = patterned(-2, 3, 101);
        auto received = patterned(-2, 3, 101);
        auto target = travel(*sent, area, *received);
        ASSERT_TRUE(target) << errorName(target.error());
        EXPECT_EQ(*target, (MapChunkTarget{-2, 3, area}));
        for (int x = 0; x < 16; ++x) {
            for (int z = 0; z < 16; ++z) {
                for (int y = 0; y < kWorldHeight; ++y) {
                    const bool inside = x >= area.x && x < area.x + area.sizeX && y >= area.y &&
                                        y < area.y + area.sizeY && z >= area.z && z < area.z + area.sizeZ;
                    const Chunk& want = inside ? *sent : *before;
                    const int i = blockIndex(x, y, z);
                    // Asserting stops at the first wrong cell instead of reporting thousands.
                    ASSERT_EQ(received->blockAt(i), want.blockAt(i)) << x << "," << y << "," << z;
                    ASSERT_EQ(received->metadataAt(i), want.metadataAt(i)) << x << "," << y << "," << z;
                    ASSERT_EQ(received->blockLightAt(i), want.blockLightAt(i)) << x << "," << y << "," << z;
                    ASSERT_EQ(received->skyLightAt(i), want.skyLightAt(i)) << x << "," << y << "," << z;
                }
            }
        }
    }
}

// World coordinates round down to a chunk and leave a place from 0 to 15 in it, also below zero: x
// -1 is place 15 of chunk -1, and z -17 is place 15 of chunk -2.
TEST(ChunkPayload, RegionTargetsFromWorldCoordinates) {
    // A full chunk's y does not matter, nor whether x and z are a chunk's corner.
    EXPECT_EQ(mapChunkTarget(MapChunkPacket{-16, 0, 31, 16, 128, 16, {}}), (MapChunkTarget{-1, 1, kWholeChunk}));
    EXPECT_EQ(mapChunkTarget(MapChunkPacket{5, 77, -1, 16, 128, 16, {}}), (MapChunkTarget{0, -1, kWholeChunk}));
    // 30 is place 14 of chunk 1, and 14 + 2 = 16 just reaches the chunk's edge, which is still
    // allowed.
    const auto region = mapChunkTarget(MapChunkPacket{30, 10, 14, 2, 2, 2, {}});
    ASSERT_TRUE(region);
    EXPECT_EQ(*region, (MapChunkTarget{1, 0, {14, 10, 14, 2, 2, 2}}));
    // Eight cells take 8 bytes of block ids and 4 bytes in each of the three half-byte arrays: 8 +
    // 3 * 4 = 20.
    EXPECT_EQ(areaCellBytes(region->area), 20u);
    EXPECT_EQ(mapChunkTarget(MapChunkPacket{-1, 0, -17, 1, 2, 1, {}}), (MapChunkTarget{-1, -2, {15, 0, 15, 1, 2, 1}}));
}

// A valid zlib stream that unpacks to exactly this many bytes. For 0 it still has a header and
// checksum, so it differs from a packet with no data.
std::vector<uint8_t> packed(size_t bytes) {
    auto data = compressBuffer(Container::Zlib, std::vector<uint8_t>(bytes, 9));
    EXPECT_TRUE(data);
    return *data;
}

TEST(ChunkPayload, MalformedMapChunksAreRefusedBeforeAnythingIsWritten) {
    struct Case {
        const char* what;
        MapChunkPacket packet;
        Error error;
    };
    // In the cases with a bad place or size the data has the length the area would need, such as
    // 30 bytes for 2x3x2, so only the geometry can be at fault. Too little data is malformed, too
    // much is a stream too long, and a broken stream is a failed read.
    const Case cases[] = {
        {"odd y", {0, 3, 0, 2, 2, 2, packed(20)}, Error::MalformedPacket},
        {"odd height", {0, 4, 0, 2, 3, 2, packed(30)}, Error::MalformedPacket},
        {"below the world", {0, -2, 0, 2, 2, 2, packed(20)}, Error::MalformedPacket},
        {"past the top", {0, 126, 0, 1, 4, 1, packed(10)}, Error::MalformedPacket},
        {"past the chunk's x edge", {15, 0, 0, 2, 2, 1, packed(10)}, Error::MalformedPacket},
        {"past the chunk's z edge", {0, 0, 31, 1, 2, 2, packed(10)}, Error::MalformedPacket},
        {"a size of 256, kept as 0", {0, 0, 0, 0, 2, 1, packed(10)}, Error::MalformedPacket},
        {"one byte short", {0, 0, 0, 2, 2, 2, packed(19)}, Error::MalformedPacket},
        {"a full chunk one byte short", {0, 0, 0, 16, 128, 16, packed(kChunkPayloadBytes - 1)}, Error::MalformedPacket},
        {"one byte long", {0, 0, 0, 2, 2, 2, packed(21)}, Error::StreamTooLong},
        {"a stream that would unpack to a megabyte", {0, 0, 0, 2, 2, 2, packed(1u << 20)}, Error::StreamTooLong},
        {"a stream of nothing", {0, 0, 0, 2, 2, 2, packed(0)}, Error::MalformedPacket},
        {"nothing", {0, 0, 0, 2, 2, 2, {}}, Error::ReadFailed},
        {"not a zlib stream", {0, 0, 0, 2, 2, 2, std::vector<uint8_t>(40, 0xAB)}, Error::ReadFailed},
        {"a stream cut short",
         {0, 0, 0, 2, 2, 2,
          [] {
              // Five bytes take away the four-byte checksum and the last byte of the compressed
              // data.
              auto data = packed(20);
              data.resize(data.size() - 5);
              return data;
          }()},
         Error::ReadFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto target = mapChunkTarget(c.packet);
        // Bad geometry is refused here, before any inflating; a packet that passes has to fail on
        // its data instead.
        if (!target) {
            EXPECT_EQ(target.error(), c.error);
            continue;
        }
        auto cells = inflateMapChunk(c.packet, target->area);
        ASSERT_FALSE(cells);
        EXPECT_EQ(cells.error(), c.error);
    }
}

// The packed value holds x in the top four bits, z in the next four and y in the low byte: 0x3A45
// in chunk 2, -1 gives x 32 + 3, z -16 + 10 and y 0x45. At the extremes, INT32_MIN * 16 wraps to 0
// and INT32_MAX * 16 to -16, hence 15 and -1.
TEST(ChunkPayload, PackedPositionsNameTheirBlock) {
    EXPECT_EQ(unpackPosition(2, -1, 0x3A45), (BlockPos{35, 0x45, -6}));
    for (int x = 0; x < 16; ++x) {
        for (int z = 0; z < 16; ++z) {
            for (int y : {0, 1, 64, 127, 255}) {
                ASSERT_EQ(unpackPosition(-3, 7, packPosition(x, y, z)), (BlockPos{-48 + x, y, 112 + z}));
            }
        }
    }
    // A peer's coordinates far outside any world wrap instead of overflowing.
    EXPECT_EQ(unpackPosition(INT32_MIN, INT32_MAX, 0xFFFF), (BlockPos{15, 255, -1}));
}

} // namespace
} // namespace quarrow
