// The received-packet handler on a small world with a local player: what
// each packet the client acts on does, and that hostile values leave the
// client up with its memory bounded.
#include "client/app/server_packets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/player/player.h"
#include "core/world/compression.h"
#include "core/world/map_data.h"
#include "net/chunk_payload.h"

namespace quarrow {
namespace {

// Calls the handler directly, with no connection and no ticks. The hooks write what they are told
// into the vectors below, so a test can check effects outside the world as well as the world
// itself.
class ServerPacketsTest : public ::testing::Test {
protected:
    ServerPacketsTest() {
        player = newClientPlayer();
        addPlayer(world, player);
        // Both render hooks return success, because a failure here could come back as an error of
        // the packet being handled.
        world.renderHook.blockChanged = [this](BlockPos p) -> Result<void> {
            rendered.push_back(p);
            return kOk;
        };
        world.renderHook.allChanged = [] { return kOk; };
        world.soundHook.playSound = [this](std::string_view name, Vec3, float, float pitch) {
            sounds.emplace_back(name);
            lastPitch = pitch;
        };
        world.blockEventHook.blockEvent = [this](BlockPos, uint8_t a, uint8_t b) { blockEvents.push_back({a, b}); };
        world.worldEventHook.worldEvent = [this](uint32_t e, BlockPos, int32_t) { events.push_back(e); };
        // Starts after the login, since packets of play that arrive earlier count as speaking out
        // of turn.
        remote.loginState = LoginState::Playing;
    }

    // A failed ASSERT in here leaves only this helper, so the calling test still runs on to its
    // own checks.
    void handle(const PacketRecord& p) {
        auto r = handleServerPacket(remote, world, player.get(), p);
        ASSERT_TRUE(r.has_value()) << errorName(r.error());
    }

    // The sizes are plain block counts, and the cells are packed as a zlib stream, the form in
    // which the handler expects them.
    static MapChunkPacket chunkPacket(int32_t x, int16_t y, int32_t z, uint8_t sx, uint8_t sy, uint8_t sz,
                                      const std::vector<uint8_t>& cells) {
        return {x, y, z, sx, sy, sz, *compressBuffer(Container::Zlib, cells)};
    }
    // The first 32,768 bytes are the block ids, one for each of 16 x 128 x 16 blocks. The other
    // 49,152 bytes of the payload stay zero.
    static std::vector<uint8_t> wholeCells(uint8_t id) {
        std::vector<uint8_t> cells(kChunkPayloadBytes, 0);
        std::fill_n(cells.begin(), 32768, id);
        return cells;
    }

    World world;
    std::shared_ptr<PlayerEntity> player;
    RemoteGameState remote;
    std::vector<BlockPos> rendered;
    std::vector<std::string> sounds;
    std::vector<std::pair<uint8_t, uint8_t>> blockEvents;
    std::vector<uint32_t> events;
    float lastPitch = 0;
};

// The limit is 119 bytes and a character is not split. With 118 letters the two-byte character
// would need 120 bytes, so all of it goes and 118 remain; with 117 letters it ends exactly at 119.
TEST_F(ServerPacketsTest, ChatIsQueuedCutToWholeCharacters) {
    struct Case {
        std::string text;
        size_t length;
    };
    const std::string twoByte = "\xC3\xA9"; // one character of two bytes
    const std::vector<Case> cases = {
        {std::string(200, 'a'), 119},
        {"", 0},
        {std::string(118, 'a') + twoByte, 118}, // the character would end at byte 120
        {std::string(117, 'a') + twoByte, 119},
    };
    for (const Case& c : cases) {
        remote.pendingChat.clear();
        handle(ChatPacket{c.text});
        ASSERT_EQ(remote.pendingChat.size(), 1u);
        EXPECT_EQ(remote.pendingChat[0].size(), c.length);
    }
}

// The steps share one player and no tick runs between them, so the timers hold just what the
// packets set. The repeated 18 at the end is neither a drop nor a rise and changes nothing.
TEST_F(ServerPacketsTest, HealthFollowsTheServer) {
    struct Step {
        int16_t value;
        int32_t hurtTime, resistance, health;
    };
    // The first only stores; a drop starts the timers; a rise gives 10 ticks of resistance.
    const std::vector<Step> steps = {{15, 0, 0, 15}, {11, 10, 20, 11}, {18, 10, 10, 18}, {18, 10, 10, 18}};
    for (const Step& s : steps) {
        handle(HealthUpdatePacket{s.value});
        EXPECT_EQ(player->hurtTime, s.hurtTime) << s.value;
        EXPECT_EQ(player->hurtResistance, s.resistance) << s.value;
        EXPECT_EQ(player->health, s.health) << s.value;
        EXPECT_EQ(remote.health, s.value);
    }
    // The drop from 15 to 11 set this to 4, and the later rise to 18 left it alone.
    EXPECT_EQ(player->lastDamage, 4);
}

// The value is kept for later, but healthKnown stays false while there is no player to apply it
// to.
TEST_F(ServerPacketsTest, HealthWithoutAPlayerIsOnlyStored) {
    auto r = handleServerPacket(remote, world, nullptr, HealthUpdatePacket{7});
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(remote.health, 7);
    EXPECT_FALSE(remote.healthKnown);
}

TEST_F(ServerPacketsTest, PositionLookPlacesThePlayerAndStartsThePositionPackets) {
    // A motion other than zero, so the check below can tell that the packet cleared it.
    player->base.motion = {1, 2, 3};
    // From the server the stance field carries y.
    handle(PlayerPositionLookPacket{10.5, 71.62, 70, -3.5, 90, 10, true});
    // The height is the packet's third number, 70, and not the 71.62 before it.
    EXPECT_EQ(player->base.pos, (Vec3{10.5, 70, -3.5}));
    // Old and new position are equal, so the player is not drawn sliding from where they stood
    // before.
    EXPECT_EQ(player->base.prevPos, player->base.pos);
    EXPECT_EQ(player->base.motion, (Vec3{}));
    EXPECT_EQ(player->prevYaw, 90);
    EXPECT_TRUE(remote.sendPosition);
}

TEST_F(ServerPacketsTest, HostileNumbersAreIgnored) {
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    // 1e300 is finite, so a test for NaN and infinity alone would let it through; the position
    // needs a range check as well.
    for (double bad : {nan, inf, -inf, 1e300}) {
        // Set again for each value, so that one value getting through cannot hide behind the state
        // left by another.
        player->base.pos = {1, 2, 3};
        remote.sendPosition = false;
        handle(PlayerPositionLookPacket{bad, 0, 64, 0, 0, 0, false});
        handle(PlayerPositionLookPacket{0, 0, bad, 0, 0, 0, false});
        EXPECT_EQ(player->base.pos, (Vec3{1, 2, 3})) << bad;
        EXPECT_FALSE(remote.sendPosition);
        handle(ExplosionPacket{bad, 64, 0, 3, {{1, 0, 0}}});
        handle(ExplosionPacket{0, 64, 0, float(bad), {{1, 0, 0}}});
        // The missing sound shows that the whole explosion was dropped, not only its particles.
        EXPECT_TRUE(sounds.empty()) << bad;
        EXPECT_TRUE(world.entities.particles.empty());
    }
}

TEST_F(ServerPacketsTest, ExplosionAtItsCentreDrawsOnlyThePositions) {
    // A centre whose fractions are the three position draws: the record lands on it.
    GameRandom ahead = world.random;
    // The handler takes two floats before the positions, so the copy of the generator has to pass
    // over the same two.
    ahead.nextFloat();
    ahead.nextFloat();
    // Declarators in one declaration are evaluated from left to right, which keeps the draws in
    // the order x, y, z.
    const double dx = ahead.nextDouble(), dy = ahead.nextDouble(), dz = ahead.nextDouble();
    // The record's offset is zero, so its block is (0, 64, 0). Adding the drawn fractions gives
    // the centre itself, a distance of zero with no direction to throw a particle in.
    handle(ExplosionPacket{dx, 64 + dy, dz, 3, {{0, 0, 0}}});
    EXPECT_TRUE(sounds == std::vector<std::string>{"random.explode"});
    EXPECT_TRUE(world.entities.particles.empty());
    // Equal next values prove that the handler drew exactly two floats and three doubles, and
    // nothing more for the skipped particles.
    EXPECT_EQ(world.random.nextLong(), ahead.nextLong());
    // Away from the centre, one record makes two particles.
    handle(ExplosionPacket{0.5, 64.5, 0.5, 3, {{1, 0, 0}}});
    EXPECT_EQ(world.entities.particles.size(), 2u);
}

TEST_F(ServerPacketsTest, ExplosionRecordsStopAtTheParticleCap) {
    ExplosionPacket p{0.5, 64.5, 0.5, 4, std::vector<ExplosionRecord>(size_t{1} << 20, ExplosionRecord{1, 1, 1})};
    handle(p);
    EXPECT_LE(world.entities.particles.size(), kMaxParticles);
    // Particles come two to a record, so filling may stop one short of the cap. Both kMaxParticles
    // - 1 and kMaxParticles pass.
    EXPECT_GT(world.entities.particles.size(), kMaxParticles - 2);
}

TEST_F(ServerPacketsTest, NotesAndWorldEffects) {
    handle(BlockActionPacket{1, 2, 3, 1, 12});
    handle(BlockActionPacket{1, 2, 3, 9, 12}); // no such instrument: no sound, the hook still hears
    EXPECT_TRUE(sounds == std::vector<std::string>{"note.bd"});
    // Note 12 is the middle of the range and plays at the sound's own pitch.
    EXPECT_FLOAT_EQ(lastPitch, 1.0f);
    EXPECT_TRUE((blockEvents == std::vector<std::pair<uint8_t, uint8_t>>{{1, 12}, {9, 12}}));
    // Of the four ids only 1000 and 2001 reach the hook; 1006 and 1999 are dropped without an
    // error.
    for (int32_t id : {1000, 1006, 1999, 2001}) handle(WorldEffectPacket{id, 0, 64, 0, 0});
    EXPECT_TRUE((events == std::vector<uint32_t>{1000, 2001}));
}

TEST_F(ServerPacketsTest, StateChangesAndStatistics) {
    handle(StateChangePacket{StateChangeReason::RainStarts});
    EXPECT_TRUE(world.raining);
    handle(StateChangePacket{StateChangeReason::RainStops});
    EXPECT_FALSE(world.raining);
    handle(StateChangePacket{StateChangeReason::BedMissing});
    ASSERT_EQ(remote.pendingChat.size(), 1u);
    EXPECT_EQ(remote.pendingChat[0], kBedMissingText);
    // The amount is a signed byte, so 0xFF counts as -1.
    handle(StatisticPacket{2022, int8_t(0xFF)});
    handle(StatisticPacket{12345678, 1}); // unknown: ignored
    ASSERT_EQ(remote.pendingStats.size(), 1u);
    EXPECT_EQ(remote.pendingStats[0].amount, -1);
    handle(TimeUpdatePacket{123456});
    EXPECT_EQ(world.time, 123456);
    handle(SpawnPositionPacket{5, 70, -5});
    EXPECT_EQ(remote.spawnPoint, (BlockPos{5, 70, -5}));
}

TEST_F(ServerPacketsTest, MapDataColumnsAndMarkers) {
    // The leading 0 selects colours, followed by column 4 and first row 120. Of the 20 colours
    // only 8 fit into rows 120 to 127, so row 127 holds the value 8 and the rest are dropped.
    std::vector<uint8_t> column = {0, 4, 120};
    for (uint8_t i = 1; i <= 20; ++i) column.push_back(i);
    handle(MapDataPacket{int16_t(kMapItemId), 3, column});
    handle(MapDataPacket{359, 4, column}); // not a map item
    ASSERT_EQ(world.mapCache.size(), 1u);
    const MapData& map = *world.mapCache.at(3);
    EXPECT_TRUE(map.modified);
    // Colours are stored row by row, 128 to a row, so the row is multiplied and the column added.
    EXPECT_EQ(map.colors[120 * 128 + 4], 1);
    EXPECT_EQ(map.colors[127 * 128 + 4], 8);
    // The leading 1 selects markers of three bytes each. In 0x21 the low half is the kind, 1, and
    // the high half the rotation, 2; the two bytes after it are x and y.
    handle(
        MapDataPacket{int16_t(kMapItemId), 3, {1, 0x21, 5, 6, 0x42, 7, 9, 0x10}}); // the last byte is no whole marker
    ASSERT_EQ(map.decorations.size(), 2u);
    EXPECT_EQ(map.decorations[0].kind, 1);
    EXPECT_EQ(map.decorations[0].rotation, 2);
    EXPECT_EQ(map.decorations[1].x, 7);
}

TEST_F(ServerPacketsTest, FullChunkLandsInItsColumnWithHeights) {
    // Block x -16 lies in chunk -1 and block z 31 in chunk 1. The z is not a multiple of 16, yet a
    // packet of full size still fills the chunk that contains it.
    handle(chunkPacket(-16, 0, 31, 16, 128, 16, wholeCells(1)));
    const Chunk* chunk = getChunk(world, -1, 1);
    ASSERT_NE(chunk, nullptr);
    EXPECT_EQ(chunk->blockAt(blockIndex(3, 127, 4)), 1);
    EXPECT_EQ(chunk->heightMap[0], 127); // filled to the top
    EXPECT_TRUE(world.populatedChunks.contains(chunkKey(-1, 1)));
    EXPECT_EQ(remote.loadedChunkCount, 1u);
    EXPECT_FALSE(rendered.empty());

    std::vector<uint8_t> shortCells = wholeCells(2);
    shortCells.pop_back(); // 81,919 bytes: nothing changes
    handle(chunkPacket(-16, 0, 31, 16, 128, 16, shortCells));
    // Block 0 still has id 1 and not 2, so the short payload was refused before anything was
    // written.
    EXPECT_EQ(getChunk(world, -1, 1)->blockAt(0), 1);
    EXPECT_EQ(remote.loadedChunkCount, 1u);
}

TEST_F(ServerPacketsTest, Regions) {
    // This chunk covers x 16 to 31 and z 0 to 15, so the region at (30, 14) of 2 x 2 columns just
    // fits into its corner.
    getOrCreateChunk(world, 1, 0);
    // Odd y, odd height, a region without its chunk: ignored.
    handle(chunkPacket(30, 3, 14, 2, 2, 2, std::vector<uint8_t>(20, 5)));
    // Each block takes two and a half bytes: 12 blocks need 30, and the 8 blocks of the other
    // regions need 20. The payloads have the right length, so only the place or the height can be
    // the reason for refusal.
    handle(chunkPacket(30, 10, 14, 2, 3, 2, std::vector<uint8_t>(30, 5)));
    handle(chunkPacket(100, 10, 14, 2, 2, 2, std::vector<uint8_t>(20, 5)));
    EXPECT_TRUE(world.changedPositions.empty());
    handle(chunkPacket(30, 10, 14, 2, 2, 2, std::vector<uint8_t>(20, 5)));
    // One position is noted for each column, at the region's lowest y, with z running fastest.
    EXPECT_TRUE(
        (world.changedPositions == std::vector<BlockPos>{{30, 10, 14}, {30, 10, 15}, {31, 10, 14}, {31, 10, 15}}));
    EXPECT_EQ(blockIdAt(world, {31, 11, 15}), 5);
    // A region changes a chunk that is already held, so it does not count as a loaded chunk.
    EXPECT_EQ(remote.loadedChunkCount, 0u);
}

TEST_F(ServerPacketsTest, BlockChanges) {
    getOrCreateChunk(world, 2, -1);
    // In 0x3A45 the top digit is x 3, the next is z 10 and the low byte is y 0x45. Chunk (2, -1)
    // starts at (32, -16), which gives x 35 and z -6. Metadata 0x1F keeps its low four bits, 15.
    handle(MultiBlockChangePacket{2, -1, {0x3A45}, {4}, {0x1F}});
    EXPECT_EQ(blockIdAt(world, {35, 0x45, -6}), 4);
    EXPECT_EQ(blockMetadataAt(world, {35, 0x45, -6}), 15);
    rendered.clear();
    world.changedPositions.clear();
    // Height 200 is above the 128 blocks of a chunk, but the position is still noted and passed to
    // the renderer.
    handle(BlockChangePacket{35, 200, -6, 1, 0});
    EXPECT_TRUE((world.changedPositions == std::vector<BlockPos>{{35, 200, -6}}));
    EXPECT_TRUE((rendered == std::vector<BlockPos>{{35, 200, -6}}));
}

TEST_F(ServerPacketsTest, PreChunksAreBoundedAndUnloadsCount) {
    // Gives 100,000 different chunks, 400 by 250, far more than may be held. Those past the cap
    // are ignored without an error.
    for (int32_t i = 0; i < 100'000; ++i) handle(PreChunkPacket{i % 400, i / 400, true});
    EXPECT_EQ(world.chunks.size(), kMaxServerChunks);
    // Set to 1 by hand: the first unload brings it to 0, and the second must leave it there, since
    // an unsigned count would wrap to a huge number.
    remote.loadedChunkCount = 1;
    world.populatedChunks.insert(chunkKey(9999, 9999));
    handle(PreChunkPacket{9999, 9999, false}); // never loaded: still counted down
    handle(PreChunkPacket{0, 0, false});
    EXPECT_EQ(remote.loadedChunkCount, 0u);
    EXPECT_FALSE(world.populatedChunks.contains(chunkKey(9999, 9999)));
    EXPECT_EQ(getChunk(world, 0, 0), nullptr);
    handle(PreChunkPacket{0, 0, true}); // room again
    EXPECT_NE(getChunk(world, 0, 0), nullptr);
}

TEST_F(ServerPacketsTest, MapsAndSignsAreBounded) {
    // The id is cut to 16 bits, so the loop passes through all 65,536 values and the last 4,464
    // rounds repeat earlier ones.
    for (int32_t id = 0; id < 70'000; ++id) handle(MapDataPacket{int16_t(kMapItemId), int16_t(id), {0, 0, 0, 1}});
    EXPECT_EQ(world.mapCache.size(), kMaxServerMaps);
    getOrCreateChunk(world, 0, 0);
    // The chunk is held here, so it is the height of 300 that gets the sign refused.
    handle(UpdateSignPacket{1, 300, 1, "a", "b", "c", "d"});
    handle(UpdateSignPacket{40, 64, 1, "a", "b", "c", "d"}); // chunk not held
    EXPECT_TRUE(world.signTiles.empty());
    handle(UpdateSignPacket{1, 64, 1, std::string(20, 'x'), "", "c", "d"});
    ASSERT_EQ(world.signTiles.size(), 1u);
    // A line of 20 characters is cut to the 15 that a sign line holds.
    EXPECT_EQ(world.signTiles.begin()->second.lineLengths[0], 15);
}

} // namespace
} // namespace quarrow
