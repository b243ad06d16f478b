/*
 * Checks which chunks the server sends to a player, in what order and with what contents, and when
 * it drops them from the client or unloads them from the world. Some tests let a client join a
 * server whose ticks the test runs, then read the packets that arrived. The others set up a
 * connection without a client, call the streaming or the unload sweep directly, and look at its
 * pending output and its set of loaded chunks. That set is the shared state behind the streaming
 * tests: a chunk goes out only if the set lacks it, and enters the set when it is sent.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

#include "core/blocks/tile_entity.h"
#include "core/records/entity_store.h"
#include "core/registry/block_ids.h"
#include "core/stream/chunk_provider.h"
#include "core/world/compression.h"
#include "net/chunk_payload.h"
#include "offline_server.h"
#include "server/chunk_streaming.h"
#include "ticked_server.h"

namespace quarrow {
namespace {

using test::OfflineServer;
using test::packetsOf;
using test::TickedServer;
using ChunkXZ = std::pair<int32_t, int32_t>;

// The chunks announced for loading, in order.
std::vector<ChunkXZ> announced(const std::vector<PacketRecord>& packets) {
    // Announcements to unload are left out, so a test that cares about dropped chunks has to look
    // at the packets itself.
    std::vector<ChunkXZ> chunks;
    for (const PreChunkPacket& p : packetsOf<PreChunkPacket>(packets)) {
        if (p.load) chunks.emplace_back(p.chunkX, p.chunkZ);
    }
    return chunks;
}

// x and z are block coordinates of the chunk's corner, as in the packet, so chunk (1, -1) is asked
// for as 16, -16. The result points into packets, which must outlive it; null when there is no
// such chunk.
const MapChunkPacket* mapChunkAt(const std::vector<PacketRecord>& packets, int32_t x, int32_t z) {
    for (const PacketRecord& p : packets) {
        const auto* map = std::get_if<MapChunkPacket>(&p);
        if (map != nullptr && map->x == x && map->z == z) return map;
    }
    return nullptr;
}

TEST(ChunkStreaming, FirstTickSendsEightChunksInRingOrderAndTheNextGoesOn) {
    TickedServer s;
    ASSERT_TRUE(s.ok());
    auto client = s.join("Ring");
    const auto first = s.sentSoFar(client, "Ring");
    // The player's own chunk comes first, then the ring around it by rising x and, within that,
    // rising z. Eight a tick covers the centre and seven of the ring's eight, which leaves (1, 1)
    // for the next tick.
    const std::vector<ChunkXZ> ringOne{{0, 0}, {-1, -1}, {-1, 0}, {-1, 1}, {0, -1}, {0, 1}, {1, -1}, {1, 0}};
    EXPECT_EQ(announced(first), ringOne);
    // Each announcement is followed by the whole chunk.
    for (size_t i = 0; i + 1 < first.size(); ++i) {
        const auto* pre = std::get_if<PreChunkPacket>(&first[i]);
        if (pre == nullptr) continue;
        const auto* map = std::get_if<MapChunkPacket>(&first[i + 1]);
        ASSERT_NE(map, nullptr) << "after the announcement of " << pre->chunkX << "," << pre->chunkZ;
        EXPECT_EQ(std::tuple(map->x, map->y, map->z), std::tuple(pre->chunkX * 16, int16_t{0}, pre->chunkZ * 16));
        EXPECT_EQ(std::tuple(map->sizeX, map->sizeY, map->sizeZ), std::tuple(16, 128, 16));
    }
    ASSERT_TRUE(s.tick());
    // sentSoFar hands out only what came since the last call, so this is the second tick's eight
    // alone.
    const auto next = announced(s.sentSoFar(client, "Ring"));
    ASSERT_EQ(next.size(), 8u);
    EXPECT_EQ(next[0], ChunkXZ(1, 1));
    EXPECT_EQ(next[1], ChunkXZ(-2, -2));
    // After (1, 1) come the five chunks of ring two with x -2, then x -1, where only z -2 and z 2
    // belong to that ring; z 2 is the eighth.
    EXPECT_EQ(next[7], ChunkXZ(-1, 2));
    s.locked([&] { EXPECT_EQ(s.connection("Ring")->loadedChunks.size(), 16u); });
}

// Each array of the chunk its own pattern, of blocks that no tick changes.
void paintChunk(Chunk& chunk) {
    constexpr uint8_t kStill[] = {block::kStone, block::kCobblestone, block::kBedrock, block::kObsidian};
    // i * 7 alone repeats every four blocks, and 128 is a multiple of four, so all runs of 128
    // would look alike. Adding i / 128 shifts each run by one: index 0 gives stone, index 128
    // gives (896 + 1) % 4 = 1, cobblestone.
    for (size_t i = 0; i < chunk.blocks.size(); ++i) chunk.setBlockId(i, kStill[(i * 7 + i / 128) % 4]);
    // One bound serves three arrays, which must be of equal size. Each has its own formula, so
    // index 0 already differs between them (0, 1 and 0xA5) and swapped arrays would be noticed.
    for (size_t i = 0; i < chunk.metadata.size(); ++i) {
        chunk.metadata[i] = static_cast<uint8_t>(i * 13);
        chunk.blockLight[i] = static_cast<uint8_t>(i * 5 + 1);
        chunk.skyLight[i] = static_cast<uint8_t>(i ^ 0xA5);
    }
}

TEST(ChunkStreaming, PayloadIsTheChunksArraysInOrder) {
    TickedServer s;
    ASSERT_TRUE(s.ok());
    std::vector<uint8_t> expected;
    s.locked([&] {
        ASSERT_TRUE(provideStreamedChunk(s.state().overworld, 0, 0)); // nothing later populates into it
        Chunk& chunk = *getChunk(s.world(), 0, 0);
        paintChunk(chunk);
        // This order is the payload's layout: blocks, metadata, block light, sky light. The casts
        // give all four pointers one type, which the braced list needs.
        for (const auto* part : {chunk.blocks.data(), static_cast<const uint8_t*>(chunk.metadata.data()),
                                 static_cast<const uint8_t*>(chunk.blockLight.data()),
                                 static_cast<const uint8_t*>(chunk.skyLight.data())}) {
            const size_t n = part == chunk.blocks.data() ? chunk.blocks.size() : chunk.metadata.size();
            expected.insert(expected.end(), part, part + n);
        }
    });
    // The chunk has to be painted before the join, because the first tick already sends it.
    auto client = s.join("Payload");
    const auto packets = s.sentSoFar(client, "Payload");
    const MapChunkPacket* map = mapChunkAt(packets, 0, 0);
    ASSERT_NE(map, nullptr);
    auto payload = decompressBuffer(Container::Zlib, map->data, kChunkPayloadBytes);
    ASSERT_TRUE(payload);
    ASSERT_EQ(payload->size(), kChunkPayloadBytes);
    EXPECT_TRUE(*payload == expected);
}

TEST(ChunkStreaming, PlayerAtXMinusHalfStandsInChunkMinusOne) {
    TickedServer s;
    ASSERT_TRUE(s.ok());
    const double y = s.locked([&] { return static_cast<double>(s.world().spawnY); });
    auto client = s.join("West", {PlayerPositionPacket{-0.5, y, y + 1.62, 0.5, true}});
    const auto chunks = announced(s.sentSoFar(client, "West"));
    ASSERT_FALSE(chunks.empty());
    // -0.5 must be rounded down to block -1, which lies in chunk -1. Cutting off the fraction
    // would give block 0 and chunk 0.
    EXPECT_EQ(chunks[0], ChunkXZ(-1, 0));
    // The ring starts at its lowest x and z, one less than the centre in each: (-1 - 1, 0 - 1).
    EXPECT_EQ(chunks[1], ChunkXZ(-2, -1));
}

TEST(ChunkStreaming, SignsFollowTheirChunkAndABrokenLineStopsNothing) {
    TickedServer s;
    ASSERT_TRUE(s.ok());
    s.locked([&] {
        // Block 17 lies in chunk 1 and block -3 in chunk -1, so both signs belong to chunk (1,
        // -1), the seventh one sent. One more chunk follows it in the same tick, which shows
        // whether the signs stopped the stream.
        SignTile& sign = signAt(s.world(), {17, 64, -3});
        sign.lines[0] = {'N', 'o', 'r', 't', 'h'};
        sign.lineLengths[0] = 5;
        // An older save cut this line inside a two-byte character.
        SignTile& cut = signAt(s.world(), {18, 70, -1});
        cut.lines[2] = {'a', 'b', 0xC3};
        cut.lineLengths[2] = 3;
    });
    auto client = s.join("Reader");
    const auto packets = s.sentSoFar(client, "Reader");
    size_t at = 0;
    while (at < packets.size() &&
           !(std::holds_alternative<MapChunkPacket>(packets[at]) && std::get<MapChunkPacket>(packets[at]).x == 16 &&
             std::get<MapChunkPacket>(packets[at]).z == -16)) {
        ++at;
    }
    ASSERT_LT(at + 2, packets.size()) << "chunk (1, -1) and its signs";
    std::vector<UpdateSignPacket> signs;
    // The signs must come directly after their chunk; the first packet of another kind ends the
    // run.
    for (size_t i = at + 1; i < packets.size() && std::holds_alternative<UpdateSignPacket>(packets[i]); ++i) {
        signs.push_back(std::get<UpdateSignPacket>(packets[i]));
    }
    ASSERT_EQ(signs.size(), 2u);
    // The order of signs within a chunk is not part of the test, so they are sorted by x, which is
    // 17 and 18 here.
    std::sort(signs.begin(), signs.end(), [](const auto& a, const auto& b) { return a.x < b.x; });
    EXPECT_EQ(std::tuple(signs[0].x, signs[0].y, signs[0].z, signs[0].line1), std::tuple(17, int16_t{64}, -3, "North"));
    // Three bytes are stored but two arrive: the lone first byte of the cut character is left off,
    // as it is not valid text by itself.
    EXPECT_EQ(std::tuple(signs[1].x, signs[1].line3), std::tuple(18, "ab"));
    // The chunk after it still came.
    EXPECT_EQ(announced(packets).back(), ChunkXZ(1, 0));
}

TEST(ChunkStreaming, ChunksFarBehindAreDroppedFromTheSetAndTheClient) {
    TickedServer s;
    ASSERT_TRUE(s.ok());
    auto client = s.join("Walker");
    (void)s.sentSoFar(client, "Walker");
    const Vec3 start = s.locked([&] { return s.connection("Walker")->player->base.pos; });
    // Twelve chunks east in two steps: the first chunks, at x -1 to 1, are then 11 to 13 away.
    s.sendAndTick(client, "Walker", {PlayerPositionPacket{start.x + 96, start.y, start.y + 1.62, start.z, false}});
    s.sendAndTick(client, "Walker", {PlayerPositionPacket{start.x + 192, start.y, start.y + 1.62, start.z, false}});
    std::vector<ChunkXZ> dropped;
    for (const PreChunkPacket& p : packetsOf<PreChunkPacket>(s.sentSoFar(client, "Walker"))) {
        if (!p.load) dropped.emplace_back(p.chunkX, p.chunkZ);
    }
    std::sort(dropped.begin(), dropped.end());
    // (1, 1) is missing because it was never sent: it was due on the second tick, and by then the
    // player stood in chunk 6.
    const std::vector<ChunkXZ> ringOne{{-1, -1}, {-1, 0}, {-1, 1}, {0, -1}, {0, 0}, {0, 1}, {1, -1}, {1, 0}};
    EXPECT_EQ(dropped, ringOne);
    s.locked([&] {
        // What was streamed around chunk 6 on the way is ten away at most: kept.
        for (ChunkKey key : s.connection("Walker")->loadedChunks) EXPECT_GE(chunkKeyX(key), 2);
        EXPECT_TRUE(s.connection("Walker")->loadedChunks.contains(chunkKey(6, 0)));
    });
}

TEST(ChunkStreaming, NothingIsSentWhileTheUnsentOutputHoldsFourMebibytes) {
    OfflineServer s;
    ASSERT_TRUE(s.state);
    Connection& c = s.playerAt({8.5, 64, 8.5});
    std::vector<uint8_t> unsent(kStreamPauseBytes, 0);
    // The pause begins at exactly this many bytes. The second half of the test queues one byte
    // less, and streaming goes on.
    ASSERT_EQ(c.outgoing.hand(unsent, kMaxUnsentOutputBytes), Handed::Queued);
    streamChunks(*s.state, c);
    EXPECT_TRUE(c.pendingOutput.empty());
    // A chunk held back must not enter the set either, or it would count as sent and never go out.
    EXPECT_TRUE(c.loadedChunks.empty());
    // The writer takes it all; one byte short of the pause comes after.
    std::vector<uint8_t> taken;
    std::optional<std::vector<uint8_t>> pong;
    (void)c.outgoing.take([] { return false; }, taken, pong);
    unsent.assign(kStreamPauseBytes - 1, 0);
    ASSERT_EQ(c.outgoing.hand(unsent, kMaxUnsentOutputBytes), Handed::Queued);
    streamChunks(*s.state, c);
    EXPECT_EQ(c.loadedChunks.size(), 8u);
    EXPECT_FALSE(c.pendingOutput.empty());
    // Neither a connection that is not playing nor one without a player gets any.
    Connection& other = s.playerAt({8.5, 64, 8.5});
    other.loginState = LoginState::Login;
    streamChunks(*s.state, other);
    EXPECT_TRUE(other.pendingOutput.empty());
}

// A client holding the whole square but for a few chunks: only those go
// out, in ring order, and then nothing while it stands still; whatever
// leaves its set later is sent again, and a step east sends the new edge.
TEST(ChunkStreaming, OnlyWhatTheSetLacksGoesOutAfterTheSquareWasWhole) {
    OfflineServer s;
    ASSERT_TRUE(s.state);
    Connection& c = s.playerAt({8.5, 64, 8.5});
    // Listed out of order on purpose: they lie in rings 8, 0 and 5, so sending them as 0, 5, 8
    // shows that the ring decides.
    const std::vector<ChunkXZ> holes{{-8, 8}, {0, 0}, {5, -2}};
    for (int32_t x = -kStreamRadius; x <= kStreamRadius; ++x) {
        for (int32_t z = -kStreamRadius; z <= kStreamRadius; ++z) {
            if (std::find(holes.begin(), holes.end(), ChunkXZ(x, z)) == holes.end())
                c.loadedChunks.insert(chunkKey(x, z));
        }
    }
    std::vector<ChunkXZ> eastEdge;
    for (int32_t z = -kStreamRadius; z <= kStreamRadius; ++z) eastEdge.emplace_back(kStreamRadius + 1, z);
    const auto firstOfEdge = [&](size_t from, size_t n) {
        // The end is clamped, so the last slice may be short: a radius of 8, for example, gives an
        // edge of 17 chunks, sent as 8, 8 and 1. from must not lie beyond the edge.
        return std::vector<ChunkXZ>(eastEdge.begin() + static_cast<std::ptrdiff_t>(from),
                                    eastEdge.begin() +
                                        static_cast<std::ptrdiff_t>(std::min(from + n, eastEdge.size())));
    };
    const size_t perTick = kNewChunksPerTick;
    struct Step {
        const char* what;
        std::function<void()> before;
        std::vector<ChunkXZ> sent;
    };
    // Each step goes on from the state the one before left, so their order matters. The player
    // stands still when a chunk leaves the set and when the set is cleared, so a shortcut for a
    // player who has not moved must still notice both.
    const Step steps[] = {
        {"the holes, ring by ring", [] {}, {{0, 0}, {5, -2}, {-8, 8}}},
        {"the square is whole", [] {}, {}},
        {"still whole", [] {}, {}},
        {"a chunk left the set", [&] { c.loadedChunks.erase(chunkKey(2, -3)); }, {{2, -3}}},
        {"a step east", [&] { c.player->base.pos.x += 16; }, firstOfEdge(0, perTick)},
        {"the edge goes on", [] {}, firstOfEdge(perTick, perTick)},
        {"the last of the edge", [] {}, firstOfEdge(2 * perTick, perTick)},
        {"whole again", [] {}, {}},
        {"back west: what is there is kept", [&] { c.player->base.pos.x -= 16; }, {}},
        {"the set emptied in place",
         [&] { c.loadedChunks.clear(); },
         {{0, 0}, {-1, -1}, {-1, 0}, {-1, 1}, {0, -1}, {0, 1}, {1, -1}, {1, 0}}},
    };
    ASSERT_LE(2 * perTick, eastEdge.size());
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.before();
        c.pendingOutput.clear();
        streamChunks(*s.state, c);
        const auto packets = test::pendingPackets(c);
        EXPECT_EQ(announced(packets), step.sent);
        // This counts announcements to unload as well, which announced passes over.
        EXPECT_EQ(packetsOf<PreChunkPacket>(packets).size(), step.sent.size()) << "no chunk was dropped";
    }
}

TEST(ChunkKeeping, ChunksNoPlayerComesNearAreSavedAndUnloaded) {
    OfflineServer s;
    ASSERT_TRUE(s.state);
    World& world = s.state->overworld.world;
    ASSERT_TRUE(provideStreamedChunk(s.state->overworld, 0, 0));
    ASSERT_TRUE(provideStreamedChunk(s.state->overworld, 40, 0));
    signAt(world, {3, 70, 3}).lineLengths[0] = 0;
    world.entities.fallingBlocks.push_back(FallingBlock{});
    world.entities.fallingBlocks.back().base.pos = {40 * 16 + 5.0, 70, 5}; // a falling block keeps chunk (40, 0)
    const auto spawnBlocks = getChunk(world, 0, 0)->blocks;
    s.playerAt({-300.5, 64, 8.5}); // chunk -19: near none of them

    // Sets the tick count by hand, so long idle times pass without a single tick being run.
    auto sweepAt = [&](uint64_t tick) {
        s.state->tickCount = tick;
        unloadIdleChunks(*s.state);
    };
    sweepAt(kUnloadSweepTicks);
    EXPECT_NE(getChunk(world, 0, 0), nullptr);          // not yet idle for long
    sweepAt(kUnloadSweepTicks + kUnloadAfterTicks - 1); // not a sweep tick
    EXPECT_NE(getChunk(world, 0, 0), nullptr);
    // The count goes back to the second sweep and then meets each sweep tick until twice the
    // unload time after the first one.
    for (uint64_t tick = kUnloadSweepTicks * 2; tick <= kUnloadSweepTicks + kUnloadAfterTicks * 2;
         tick += kUnloadSweepTicks) {
        sweepAt(tick);
    }
    EXPECT_EQ(getChunk(world, 0, 0), nullptr);
    EXPECT_FALSE(world.populatedChunks.contains(chunkKey(0, 0)));
    // The sign leaves memory with its chunk, so when it is found again below it must have come
    // from the disk.
    EXPECT_FALSE(world.signTiles.contains({3, 70, 3}));
    EXPECT_NE(getChunk(world, 40, 0), nullptr);
    // Back from its region file as it was, populated, with its sign.
    ASSERT_TRUE(provideStreamedChunk(s.state->overworld, 0, 0));
    EXPECT_TRUE(getChunk(world, 0, 0)->blocks == spawnBlocks);
    EXPECT_TRUE(world.signTiles.contains({3, 70, 3}));
}

TEST(ChunkKeeping, ChunksNearAPlayerStay) {
    OfflineServer s;
    ASSERT_TRUE(s.state);
    World& world = s.state->overworld.world;
    ASSERT_TRUE(provideStreamedChunk(s.state->overworld, 0, 0));
    ASSERT_TRUE(provideStreamedChunk(s.state->overworld, kKeepChunkRadius + 2, 0));
    s.playerAt({8.5, 64, 8.5});
    // Runs well past the unload time, so a chunk that is still there was kept because of the
    // player and not because it was too early.
    for (uint64_t tick = kUnloadSweepTicks; tick <= kUnloadAfterTicks * 2; tick += kUnloadSweepTicks) {
        s.state->tickCount = tick;
        unloadIdleChunks(*s.state);
    }
    EXPECT_NE(getChunk(world, kKeepChunkRadius, 0), nullptr);
    // Nobody asked for this chunk by itself; providing (0, 0) brought it in as a neighbour.
    EXPECT_NE(getChunk(world, -1, -1), nullptr);
    // Without this check the test would also pass if nothing were ever unloaded.
    EXPECT_EQ(getChunk(world, kKeepChunkRadius + 2, 0), nullptr);
}

} // namespace
} // namespace quarrow
