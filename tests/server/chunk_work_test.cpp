#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/blocks/block_update.h"
#include "core/registry/block_ids.h"
#include "core/stream/chunk_provider.h"
#include "core/stream/chunk_storage.h"
#include "core/world/compression.h"
#include "core/world/region_file.h"
#include "net/chunk_payload.h"
#include "offline_server.h"
#include "server/chunk_ahead.h"
#include "server/chunk_packets.h"
#include "server/chunk_streaming.h"
#include "ticked_server.h"

namespace quarrow {
namespace {

using test::OfflineServer;
using test::packetsOf;
using test::TickedServer;
using ChunkXZ = std::pair<int32_t, int32_t>;
using namespace std::chrono_literals;

ServerConfig chunkWork(size_t workers, std::optional<std::chrono::microseconds> budget) {
    ServerConfig config;
    config.chunkWorkers = workers;
    config.chunkWorkBudget = budget;
    return config;
}

// Every region file of both dimensions by its path in the world folder,
// without the table of times each record was written.
std::map<std::string, std::vector<char>> regionFiles(const std::filesystem::path& world) {
    std::map<std::string, std::vector<char>> files;
    for (const char* folder : {"region", "DIM-1/region"}) {
        if (!std::filesystem::exists(world / folder)) continue;
        for (const auto& entry : std::filesystem::directory_iterator(world / folder)) {
            std::ifstream in(entry.path(), std::ios::binary);
            std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
            const size_t times = std::min<size_t>(bytes.size(), 2 * kSectorBytes);
            std::fill(bytes.begin() + std::min<size_t>(times, kSectorBytes), bytes.begin() + times, 0);
            files[std::string(folder) + "/" + entry.path().filename().string()] = std::move(bytes);
        }
    }
    return files;
}

// Two players, one at the spawn and one far east who walks on, the world
// ticking all along; then the final save.
std::map<std::string, std::vector<char>> worldAfterMoves(ServerConfig config, int ticks) {
    TickedServer s({}, config);
    if (!s.ok()) return {};
    auto home = s.join("Home");
    const double y = s.locked([&] { return static_cast<double>(s.world().spawnY); });
    std::vector<PacketRecord> eastward; // steps a move may take
    for (double x = 96.5; x <= 480.5; x += 96) eastward.push_back(PlayerPositionPacket{x, y, y + 1.62, 8.5, false});
    auto away = s.join("Away", eastward);
    for (int i = 0; i < ticks; ++i) EXPECT_TRUE(s.tick());
    s.sendAndTick(away, "Away", {PlayerPositionPacket{528.5, y, y + 1.62, 8.5, false}});
    for (int i = 0; i < ticks; ++i) EXPECT_TRUE(s.tick());
    EXPECT_TRUE(s.server().stop());
    return regionFiles(s.server().worldFolder());
}

// The same moves make the same region files with no chunk workers (the
// tick makes everything itself), one and eight, whether each tick makes
// all its streaming asks for or only one step of chunk work.
TEST(ChunkWork, WorldIsTheSameWithAnyNumberOfWorkers) {
    const struct {
        const char* what;
        std::optional<std::chrono::microseconds> budget;
        int ticks;
    } paces[] = {{"every chunk streamed made in its tick", std::nullopt, 6}, {"one step a tick", 0us, 150}};
    for (const auto& pace : paces) {
        SCOPED_TRACE(pace.what);
        const auto alone = worldAfterMoves(chunkWork(0, pace.budget), pace.ticks);
        ASSERT_FALSE(alone.empty());
        for (size_t workers : {size_t{1}, size_t{8}}) {
            SCOPED_TRACE(::testing::Message() << workers << " workers");
            const auto pooled = worldAfterMoves(chunkWork(workers, pace.budget), pace.ticks);
            ASSERT_EQ(pooled.size(), alone.size());
            for (const auto& [name, bytes] : alone) {
                ASSERT_TRUE(pooled.contains(name)) << name;
                EXPECT_TRUE(pooled.at(name) == bytes) << name;
            }
        }
    }
}

// What a tick does to the chunks, without the world ticks: the finished
// packets kept, the connections streamed, the chunk work ahead.
struct StreamedPackets {
    std::vector<ChunkXZ> announced;
    std::map<ChunkXZ, MapChunkPacket> maps;
};

void streamOnce(OfflineServer& s, Connection& c, StreamedPackets& out) {
    streamChunks(*s.state, c);
    const auto packets = test::pendingPackets(c);
    c.pendingOutput.clear();
    for (size_t i = 0; i < packets.size(); ++i) {
        const auto* pre = std::get_if<PreChunkPacket>(&packets[i]);
        if (pre == nullptr || !pre->load) continue;
        out.announced.emplace_back(pre->chunkX, pre->chunkZ);
        ASSERT_LT(i + 1, packets.size());
        const auto* map = std::get_if<MapChunkPacket>(&packets[i + 1]);
        ASSERT_NE(map, nullptr) << "after the announcement of " << pre->chunkX << "," << pre->chunkZ;
        out.maps.emplace(ChunkXZ(pre->chunkX, pre->chunkZ), *map);
    }
}

// The square round chunk (0, 0) ring by ring, each ring x first, then z.
std::vector<ChunkXZ> ringOrder() {
    std::vector<ChunkXZ> chunks;
    for (int32_t x = -kStreamRadius; x <= kStreamRadius; ++x) {
        for (int32_t z = -kStreamRadius; z <= kStreamRadius; ++z) chunks.emplace_back(x, z);
    }
    std::stable_sort(chunks.begin(), chunks.end(), [](const ChunkXZ& a, const ChunkXZ& b) {
        return std::max(std::abs(a.first), std::abs(a.second)) < std::max(std::abs(b.first), std::abs(b.second));
    });
    return chunks;
}

// Two players at the spawn get every chunk of their square in ring order,
// at most eight a tick, whenever the work ahead has it ready; and each
// chunk's packet is compressed once per version, the two clients getting
// the same bytes.
TEST(ChunkWork, TwoClientsGetTheSameBytesOfOneCompressionInRingOrder) {
    const struct {
        const char* what;
        ServerConfig config;
        // Nothing runs beside the ticks. Otherwise a worker's packet of a
        // ready chunk may come back before or after a later population's
        // light moves the chunk on: kept, then kept again at the new version.
        bool alone;
    } paces[] = {
        {"made as streamed, compressed here", test::wholeCallConfig(), true},
        {"one step of work a tick, compressed by two workers", chunkWork(2, 0us), false},
        {"the program's budget, eight workers", chunkWork(8, kChunkWorkBudget), false},
    };
    for (const auto& pace : paces) {
        SCOPED_TRACE(pace.what);
        OfflineServer s(pace.config);
        ASSERT_TRUE(s.state);
        Connection* players[] = {&s.playerAt({8.5, 64, 8.5}), &s.playerAt({8.5, 64, 8.5})};
        StreamedPackets got[2];
        const std::vector<ChunkXZ> ring = ringOrder();
        const size_t square = ring.size();
        // Every version of a chunk ready to stream that a packet could have
        // been kept of: packets are kept only in the calls after which this
        // looks. A chunk that a later population's light reaches moves on
        // after it was ready; with workers, that may come after its packet.
        std::set<std::pair<ChunkXZ, uint32_t>> readyVersions;
        const auto noteReadyVersions = [&] {
            for (const ChunkXZ& xz : ring) {
                const Chunk* chunk = getChunk(s.state->overworld.world, xz.first, xz.second);
                if (chunk != nullptr && streamedChunkReady(s.state->overworld.world, xz.first, xz.second))
                    readyVersions.emplace(xz, chunk->version);
            }
        };
        const auto deadline = std::chrono::steady_clock::now() + 120s;
        while ((got[0].announced.size() < square || got[1].announced.size() < square) &&
               std::chrono::steady_clock::now() < deadline) {
            keepFinishedChunkPackets(*s.state);
            noteReadyVersions();
            for (int i = 0; i < 2; ++i) {
                const size_t before = got[i].announced.size();
                streamOnce(s, *players[i], got[i]);
                EXPECT_LE(got[i].announced.size() - before, static_cast<size_t>(kNewChunksPerTick));
                noteReadyVersions();
            }
            makeChunksAhead(*s.state);
        }
        for (const StreamedPackets& g : got) EXPECT_EQ(g.announced, ringOrder());
        for (const auto& [xz, map] : got[0].maps) {
            ASSERT_TRUE(got[1].maps.contains(xz));
            EXPECT_TRUE(got[1].maps.at(xz) == map) << xz.first << "," << xz.second;
        }
        if (pace.alone) {
            EXPECT_EQ(s.state->overworld.packets.made(), square);
        } else {
            EXPECT_GE(s.state->overworld.packets.made(), square);
            EXPECT_LE(s.state->overworld.packets.made(), readyVersions.size());
        }
    }
}

// A client that holds no chunk is sent the one it stands in by its first
// streaming, however little chunk work the budget allows: a newcomer, and
// one moved far from the chunks it held.
TEST(ChunkWork, ClientHoldingNoChunkGetsTheOneItStandsInAtOnce) {
    OfflineServer s(chunkWork(2, 0us));
    ASSERT_TRUE(s.state);
    Connection& c = s.playerAt({8.5, 64, 8.5});
    StreamedPackets got;
    streamOnce(s, c, got);
    ASSERT_FALSE(got.announced.empty());
    EXPECT_EQ(got.announced.front(), ChunkXZ(0, 0));
    c.player->base.pos = {40 * 16 + 8.5, 64, 8.5};
    StreamedPackets far;
    streamOnce(s, c, far);
    ASSERT_FALSE(far.announced.empty());
    EXPECT_EQ(far.announced.front(), ChunkXZ(40, 0));
}

// The cells a client was sent for a chunk.
std::vector<uint8_t> sentCells(const StreamedPackets& got, ChunkXZ xz) {
    auto cells = decompressBuffer(Container::Zlib, got.maps.at(xz).data, kChunkPayloadBytes);
    return cells ? *cells : std::vector<uint8_t>{};
}

std::vector<uint8_t> cellsNow(World& world, ChunkXZ xz) {
    std::vector<uint8_t> cells(kChunkPayloadBytes);
    fillChunkPayload(*getChunk(world, xz.first, xz.second), std::span<uint8_t, kChunkPayloadBytes>(cells));
    return cells;
}

// A chunk changed after its packet was made goes to the next client as it
// is now: changed while loaded, or changed, saved, unloaded and loaded again
// from its record, when it counts its versions from the start again.
TEST(ChunkWork, ChangedChunkGoesOutAsItIsNow) {
    constexpr ChunkXZ kChanged{1, 1};
    const BlockPos glass{20, 120, 20};
    const struct {
        const char* what;
        bool unload;
    } cases[] = {{"changed in place", false}, {"changed, unloaded and loaded again", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        OfflineServer s;
        ASSERT_TRUE(s.state);
        World& world = s.state->overworld.world;
        if (c.unload) {
            // First from its record, as a chunk whose versions start at none.
            ASSERT_TRUE(provideStreamedChunk(s.state->overworld, kChanged.first, kChanged.second));
            ASSERT_TRUE(saveAllChunks(world));
            for (int32_t x = 0; x <= 2; ++x) {
                for (int32_t z = 0; z <= 2; ++z) ASSERT_EQ(unloadChunk(world, x, z), true);
            }
        }
        Connection& first = s.playerAt({24.5, 64, 24.5});
        StreamedPackets before, after;
        for (int i = 0; i < 3; ++i) streamOnce(s, first, before);
        ASSERT_TRUE(before.maps.contains(kChanged));
        ASSERT_TRUE(setBlockAndMetadata(world, glass, block::kGlass, 0));
        const size_t made = s.state->overworld.packets.made();
        if (c.unload) {
            unregisterPlayer(world, *first.player);
            s.state->connections.clear();
            for (uint64_t tick = kUnloadSweepTicks; tick <= 2 * kUnloadAfterTicks; tick += kUnloadSweepTicks) {
                s.state->tickCount = tick;
                unloadIdleChunks(*s.state);
            }
            ASSERT_EQ(getChunk(world, kChanged.first, kChanged.second), nullptr);
        }
        Connection& second = s.playerAt({24.5, 64, 24.5});
        for (int i = 0; i < 3; ++i) streamOnce(s, second, after);
        ASSERT_TRUE(after.maps.contains(kChanged));
        EXPECT_TRUE(sentCells(after, kChanged) == cellsNow(world, kChanged));
        EXPECT_FALSE(sentCells(after, kChanged) == sentCells(before, kChanged));
        EXPECT_GT(s.state->overworld.packets.made(), made);
    }
}

// The kept packets stay within their bytes, the oldest going first; one of
// an older version of its chunk is never given out.
TEST(ChunkPackets, KeptPacketsStayWithinTheirBytesOldestFirst) {
    KeptChunkPackets kept(25);
    const std::vector<uint8_t> ten(10, 7);
    ASSERT_NE(kept.keep(1, 0, ten), nullptr);
    ASSERT_NE(kept.keep(2, 0, ten), nullptr);
    ASSERT_NE(kept.keep(3, 5, ten), nullptr);
    EXPECT_EQ(kept.find(1, 0), nullptr);
    EXPECT_NE(kept.find(2, 0), nullptr);
    EXPECT_EQ(kept.bytes(), 20u);
    EXPECT_EQ(kept.find(3, 6), nullptr); // the chunk changed: its packet goes
    EXPECT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept.find(3, 5), nullptr);
    ASSERT_NE(kept.keep(2, 1, std::vector<uint8_t>(5, 1)), nullptr); // a newer version replaces it
    EXPECT_EQ(kept.bytes(), 5u);
    // One packet larger than the bound is kept alone.
    ASSERT_NE(kept.keep(4, 0, std::vector<uint8_t>(40, 2)), nullptr);
    EXPECT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept.find(4, 0)->size(), 40u);
    EXPECT_EQ(kept.made(), 5u);
}

} // namespace
} // namespace quarrow
