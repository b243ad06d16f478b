/*
 * Tests how block changes, dig effects and block events in a server world reach connected clients
 * as packets. The server cases change the world or raise an event under the server's lock, then
 * read what a client was sent since the last read. Reads made during setup throw away the login
 * and streaming traffic, so the counts that follow cover just the tested change. One case needs no
 * server and marks changes in a bare world to look at the record kept for a chunk.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/blocks/block_update.h"
#include "core/blocks/mechanisms.h"
#include "core/registry/block_ids.h"
#include "core/stream/chunk_provider.h"
#include "core/world/compression.h"
#include "server/block_changes.h"
#include "server/chunk_streaming.h"
#include "ticked_server.h"

namespace quarrow {
namespace {

using test::packetsOf;
using test::TickedServer;
using namespace block;

// Chunk-local position in 16 bits: x in the top four, z in the next four, y in the low eight. x
// and z must be 0 to 15 or they spill out of their bits; packed(1, 101, 1) is 4096 + 256 + 101 =
// 4453.
constexpr uint16_t packed(int x, int y, int z) { return static_cast<uint16_t>(x << 12 | z << 8 | y); }

// Chunk (0, 0) as stone below y 60 and air above: nothing in it ticks, so
// its only changes are the test's.
void quietSpawnChunk(TickedServer& s) {
    s.locked([&] {
        // The chunk has to exist before getChunk hands out the pointer dereferenced next.
        ASSERT_TRUE(provideStreamedChunk(s.state().overworld, 0, 0));
        Chunk& chunk = *getChunk(s.world(), 0, 0);
        // The low seven bits of a cell's index are its y, as columns are 128 high: index 128 + 59
        // is stone at y 59 of the second column, and the index after it is air.
        for (size_t i = 0; i < chunk.blocks.size(); ++i) chunk.setBlockId(i, (i & 127) < 60 ? kStone : kAir);
        chunk.metadata.fill(0);
    });
}

// The changes of chunk (0, 0) among what was sent: streamed chunks are whole columns at y 0.
std::vector<PacketRecord> spawnChunkChanges(const std::vector<PacketRecord>& packets) {
    std::vector<PacketRecord> changes;
    for (const PacketRecord& p : packets) {
        // The shift rounds down, so x -1 gives chunk -1; a division by 16 would give 0 and count
        // it as this chunk.
        if (const auto* b = std::get_if<BlockChangePacket>(&p); b && (b->x >> 4) == 0 && (b->z >> 4) == 0) {
            changes.push_back(p);
        } else if (const auto* m = std::get_if<MultiBlockChangePacket>(&p); m && m->chunkX == 0 && m->chunkZ == 0) {
            changes.push_back(p);
        } else if (const auto* r = std::get_if<MapChunkPacket>(&p);
                   r && (r->x >> 4) == 0 && (r->z >> 4) == 0 && !(r->y == 0 && r->sizeY == 128)) {
            changes.push_back(p);
        }
    }
    return changes;
}

struct Change {
    BlockPos pos;
    uint8_t id;
};

TEST(BlockChanges, OneTwoToNineAndTenChangesOfAChunkTravelAsOnePacket) {
    TickedServer s;
    ASSERT_TRUE(s.ok());
    quietSpawnChunk(s);
    auto client = s.join("Watcher");
    (void)s.sentSoFar(client, "Watcher");
    std::vector<Change> nine, topTen, lowTen;
    for (int i = 0; i < 9; ++i) nine.push_back({{i, 102, 0}, kGlass});
    // i / 5 puts five blocks at y 126 and five at y 127, so the changes span 5 by 2 by 1.
    for (int i = 0; i < 10; ++i) topTen.push_back({{i % 5, 126 + i / 5, 7}, kObsidian});
    for (int i = 0; i < 10; ++i) lowTen.push_back({{i, 5, 9}, kObsidian});
    struct Case {
        const char* what;
        std::vector<Change> changes;
        PacketRecord expected;
    };
    // The cases share one world and run in order, each at heights of its own, so none touches a
    // block another has set. The block set twice appears once, in its first place with its last
    // id. For ten blocks at y 5 the region starts at 4 and is 4 high; from y 126 only 2 layers fit
    // below 128.
    const Case cases[] = {
        {"one", {{{3, 100, 4}, kObsidian}}, BlockChangePacket{3, 100, 4, kObsidian, 0}},
        {"one block twice and another",
         {{{1, 101, 1}, kGlass}, {{2, 101, 2}, kGlass}, {{1, 101, 1}, kObsidian}},
         MultiBlockChangePacket{0, 0, {packed(1, 101, 1), packed(2, 101, 2)}, {kObsidian, kGlass}, {0, 0}}},
        {"nine", nine,
         MultiBlockChangePacket{0,
                                0,
                                {packed(0, 102, 0), packed(1, 102, 0), packed(2, 102, 0), packed(3, 102, 0),
                                 packed(4, 102, 0), packed(5, 102, 0), packed(6, 102, 0), packed(7, 102, 0),
                                 packed(8, 102, 0)},
                                std::vector<uint8_t>(9, kGlass),
                                std::vector<uint8_t>(9, 0)}},
        // Regions start at an even y and are at least four high, but never past the top.
        {"ten at the top", topTen, MapChunkPacket{0, 126, 7, 5, 2, 1, {}}},
        {"ten at y 5", lowTen, MapChunkPacket{0, 4, 9, 10, 4, 1, {}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        s.locked([&] {
            for (const Change& change : c.changes)
                ASSERT_TRUE(setBlockAndMetadata(s.world(), change.pos, change.id, 0));
        });
        // A case's changes are all made before this tick, so they go out together; a tick in
        // between would split them.
        ASSERT_TRUE(s.tick());
        const auto changes = spawnChunkChanges(s.sentSoFar(client, "Watcher"));
        ASSERT_EQ(changes.size(), 1u);
        // The expected region carries no data, so its fields are compared one by one and its cells
        // checked after decompression. Other packets are compared whole.
        if (const auto* want = std::get_if<MapChunkPacket>(&c.expected)) {
            const auto* got = std::get_if<MapChunkPacket>(&changes[0]);
            ASSERT_NE(got, nullptr);
            EXPECT_EQ(std::tuple(got->x, got->y, got->z), std::tuple(want->x, want->y, want->z));
            EXPECT_EQ(std::tuple(got->sizeX, got->sizeY, got->sizeZ),
                      std::tuple(want->sizeX, want->sizeY, want->sizeZ));
            const size_t cells = size_t{want->sizeX} * want->sizeY * want->sizeZ;
            auto raw = decompressBuffer(Container::Zlib, got->data, cells * 3);
            ASSERT_TRUE(raw);
            // Two and a half bytes a cell: 10 * 4 * 1 cells at y 5 make 100 bytes, 5 * 2 * 1 at
            // the top make 25.
            ASSERT_EQ(raw->size(), cells * 5 / 2);
            // The ids of the first column, from y0 up, are what the world holds now.
            for (int dy = 0; dy < want->sizeY; ++dy) {
                const uint8_t id = s.locked([&] { return blockIdAt(s.world(), {want->x, want->y + dy, want->z}); });
                EXPECT_EQ((*raw)[static_cast<size_t>(dy)], id) << "y " << want->y + dy;
            }
        } else {
            EXPECT_EQ(changes[0], c.expected);
        }
    }
}

TEST(BlockChanges, OnlyPlayersWhoHaveTheChunkAreTold) {
    TickedServer s;
    ASSERT_TRUE(s.ok());
    quietSpawnChunk(s);
    auto client = s.join("Near");
    (void)s.sentSoFar(client, "Near");
    s.locked([&] {
        // The chunk is made in the world directly, so the change at x and z 97 has a block to land
        // on although the client was not sent the chunk.
        ASSERT_TRUE(provideChunkFully(s.world(), *s.world().generator, 6, 6));
        ASSERT_TRUE(setBlockAndMetadata(s.world(), {6 * 16 + 1, 120, 6 * 16 + 1}, kGlass, 0));
    });
    ASSERT_TRUE(s.tick());
    // A lone change in a chunk travels as a BlockChangePacket, so looking at that kind is enough.
    for (const auto& change : packetsOf<BlockChangePacket>(s.sentSoFar(client, "Near"))) {
        EXPECT_FALSE(change.x == 6 * 16 + 1 && change.z == 6 * 16 + 1);
    }
}

TEST(BlockChanges, RecordsKeepChunkLocalPositionsAndIgnoreOutsideTheHeight) {
    ServerWorld w;
    // -1 is local 15 in chunk -1, and -17 is local 15 in chunk -2, since -2 * 16 + 15 = -17. The
    // two marks after it lie just outside heights 0 to 127 and must not even create a record for
    // chunk (0, 0).
    markBlockChanged(w, {-1, 64, -17});
    markBlockChanged(w, {0, 128, 0});
    markBlockChanged(w, {0, -1, 0});
    ASSERT_EQ(w.changedChunks.size(), 1u);
    const ChunkChangeRecord& r = w.changedChunks.at(chunkKey(-1, -2));
    EXPECT_EQ(r.count, 1u);
    EXPECT_EQ(r.positions[0], packed(15, 64, 15));
    EXPECT_EQ(std::tuple(r.minX, r.maxX, r.minY, r.maxY, r.minZ, r.maxZ), std::tuple(15, 15, 64, 64, 15, 15));
    // Past ten the box still grows.
    for (int i = 0; i < 12; ++i) markBlockChanged(w, {i, 70 + i, 0});
    // The twelve marks end at x 11 and y 70 + 11 = 81. The list of positions stops at its limit,
    // but the bounds must also take in the marks that are no longer listed.
    const ChunkChangeRecord& full = w.changedChunks.at(chunkKey(0, 0));
    EXPECT_EQ(full.count, kMaxRecordedChanges);
    EXPECT_EQ(std::tuple(full.maxX, full.maxY), std::tuple(11, 81));
}

// Two players on one server and the block under the spawn. The server is declared first, so the
// clients are destroyed before it.
struct Pair {
    TickedServer s;
    test::TestClient al, bo;
    BlockPos dug;

    Pair() {
        al = s.join("Al");
        bo = s.join("Bo");
        s.locked([&] { dug = {s.world().spawnX, s.world().spawnY - 1, s.world().spawnZ}; });
    }
    void drain() {
        (void)s.sentSoFar(al, "Al");
        (void)s.sentSoFar(bo, "Bo");
    }
    // Bo stands this far east of the centre of the dug block.
    void moveBo(double east) {
        // Y and z are those of the block's centre, so the distance to it is exactly `east`.
        s.sendAndTick(bo, "Bo",
                      {PlayerPositionPacket{dug.x + 0.5 + east, dug.y + 0.5, dug.y + 2.12, dug.z + 0.5, false}});
        drain();
    }
};

TEST(WorldEvents, ADigReachesTheOthersAsABlockChangeAndABreakEffect) {
    Pair p;
    ASSERT_TRUE(p.s.ok());
    // The dirt is placed and its own change drained first, so that the packets counted below come
    // from the dig alone.
    p.s.locked([&] { ASSERT_TRUE(setBlockAndMetadata(p.s.world(), p.dug, kDirt, 0)); });
    ASSERT_TRUE(p.s.tick());
    p.drain();
    p.s.sendAndTick(p.al, "Al",
                    {DiggingPacket{DigStatus::Started, p.dug.x, static_cast<uint8_t>(p.dug.y), p.dug.z, 1},
                     DiggingPacket{DigStatus::Finished, p.dug.x, static_cast<uint8_t>(p.dug.y), p.dug.z, 1}});
    const BlockChangePacket gone{p.dug.x, static_cast<uint8_t>(p.dug.y), p.dug.z, kAir, 0};
    const auto toBo = p.s.sentSoFar(p.bo, "Bo");
    // The effect carries the id of the broken block, although the world holds air by then.
    const std::vector<WorldEffectPacket> effects{
        WorldEffectPacket{2001, p.dug.x, static_cast<uint8_t>(p.dug.y), p.dug.z, kDirt}};
    EXPECT_EQ(packetsOf<WorldEffectPacket>(toBo), effects);
    EXPECT_EQ(packetsOf<BlockChangePacket>(toBo), std::vector{gone});
    const auto toAl = p.s.sentSoFar(p.al, "Al");
    EXPECT_TRUE(packetsOf<WorldEffectPacket>(toAl).empty()); // the digger shows its own
    EXPECT_EQ(packetsOf<BlockChangePacket>(toAl), std::vector{gone});
    EXPECT_EQ(p.s.locked([&] { return blockIdAt(p.s.world(), p.dug); }), kAir);
}

TEST(WorldEvents, EffectsReachCloserThanSixtyFourBlocksNoteBlocksAtSixtyFour) {
    Pair p;
    ASSERT_TRUE(p.s.ok());
    p.drain();
    struct Case {
        double east;
        bool effect;
        bool note;
    };
    // At exactly 64 the two ranges differ: effects need a smaller distance, block actions accept
    // it.
    for (const Case c : {Case{63.99, true, true}, Case{64, false, true}, Case{64.01, false, false}}) {
        SCOPED_TRACE(c.east);
        p.moveBo(c.east);
        p.s.locked([&] {
            p.s.world().worldEventHook.worldEvent(kEventDoorToggled, p.dug, 0);
            p.s.world().blockEventHook.blockEvent(p.dug, 1, 12);
        });
        const auto toBo = p.s.sentSoFar(p.bo, "Bo");
        EXPECT_EQ(packetsOf<WorldEffectPacket>(toBo).size(), c.effect ? 1u : 0u);
        EXPECT_EQ(packetsOf<BlockActionPacket>(toBo).size(), c.note ? 1u : 0u);
    }
}

} // namespace
} // namespace quarrow
