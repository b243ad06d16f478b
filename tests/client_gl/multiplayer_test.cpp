// The running client on the real server: the address typed on the
// multiplayer screen, the 17 x 17 columns streamed in, another player's
// chat arriving and the block it breaks changing this client's picture,
// and the server's stop sending the player back to the title. The other
// player is the codec's test client.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <optional>
#include <source_location>
#include <string>

#include "child_process.h"
#include "client/app/net_entities.h"
#include "client/app/server_session.h"
#include "client/render/camera.h"
#include "client/render/entity_pass.h"
#include "client/render/scene.h"
#include "client_gl/client_harness.h"
#include "core/blocks/container_click.h"
#include "core/blocks/tile_entity.h"
#include "core/registry/block_ids.h"
#include "core/registry/block_table.h"
#include "core/saturate.h"
#include "core/stream/chunk_storage.h"
#include "core/stream/level_file.h"
#include "core/world/light.h"
#include "core/world/storage_test_util.h"
#include "net/chunk_payload.h"
#include "test_client.h"

namespace quarrow::test {
namespace {
using testclient::Millis;

using testclient::TestClient;
using testclient::Transport;

constexpr uint64_t kTickNs = 50'000'000;
constexpr int kMaxSteps = 20'000; // the server makes its terrain meanwhile, under the sanitizers
constexpr uint64_t kStreamedColumns = 17 * 17;

// The running client and what it takes to drive it against a server.
class ClientOnServer : public ::testing::Test {
protected:
    static uint16_t portOf(ChildProcess& server) {
        if (!server.waitForLog(" listening on port ")) return 0;
        const std::string log = server.log();
        return uint16_t(std::stoi(log.substr(log.find(" listening on port ") + 19)));
    }
    // From the title: "Multiplayer", the address, Enter.
    void join(uint16_t port) {
        ASSERT_EQ(client.start(), AppResult::Continue);
        client.passLogo();
        ASSERT_EQ(client.step(), AppResult::Continue);
        click(213, 142); // "Multiplayer"
        ASSERT_EQ(client.app().menuState, MenuState::Multiplayer);
        client.push(typedText("127.0.0.1:" + std::to_string(port)));
        client.push(keyDown(SDLK_RETURN));
        ASSERT_EQ(client.step(), AppResult::Continue);
        ASSERT_EQ(client.app().menuState, MenuState::InGame) << client.app().serverJoinFailure;
    }

    // Steps a tick at a time until the condition holds; a wait that does not
    // end says where it stood, well before the test's own time runs out.
    bool stepUntil(const std::function<bool()>& condition,
                   std::source_location where = std::source_location::current()) {
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        int steps = 0;
        for (; steps < kMaxSteps && std::chrono::steady_clock::now() < deadline; ++steps) {
            if (condition()) return true;
            client.clock().advance(kTickNs);
            if (client.step() != AppResult::Continue) break;
        }
        if (condition()) return true;
        const AppState& app = client.app();
        ADD_FAILURE_AT(where.file_name(), int(where.line()))
            << "the wait ended after " << steps << " steps; menu " << int(app.menuState)
            << (app.server ? ", connected" : ", not connected") << ", last chat line \"" << lastChatLine() << '"';
        return false;
    }
    void click(float x, float y) {
        client.push(motionTo(int(2 * x), int(2 * y)));
        client.push(leftPress(int(2 * x), int(2 * y)));
        client.push(leftRelease(int(2 * x), int(2 * y)));
        ASSERT_EQ(client.step(), AppResult::Continue);
    }
    // The window pixel (from the bottom left) that a world point is drawn at.
    std::pair<int, int> project(Vec3 p) {
        AppState& app = client.app();
        const Camera camera = computeCamera(app, windowAspect(app));
        const float v[4] = {float(p.x - camera.eye.x), float(p.y - camera.eye.y), float(p.z - camera.eye.z), 1};
        float clip[4] = {};
        for (int r = 0; r < 4; ++r) {
            for (int c = 0; c < 4; ++c) clip[r] += camera.scene.at(r, c) * v[c];
        }
        return {int(std::lround((clip[0] / clip[3] + 1) / 2 * 854)),
                int(std::lround((clip[1] / clip[3] + 1) / 2 * 480))};
    }
    // Frames until every changed column is meshed again.
    bool settle() {
        for (int i = 0; i < 2000; ++i) {
            if (client.step() != AppResult::Continue) return false;
            if (client.app().chunkRender.dirtyChunks.empty()) return client.step() == AppResult::Continue;
        }
        return false;
    }
    std::string lastChatLine() {
        const ChatHistory& chat = client.app().chat;
        return chat.count == 0 ? std::string() : std::string(chat.lines[0].view()); // 0 is the newest
    }
    bool chatHas(std::string_view text) {
        const ChatHistory& chat = client.app().chat;
        for (uint64_t i = 0; i < chat.count && i < chat.lines.size(); ++i) {
            if (chat.lines[i].view().find(text) != std::string_view::npos) return true;
        }
        return false;
    }

    TempFolder folder;
    ClientHarness client;
};

class MultiplayerTest : public ClientOnServer {
protected:
    MultiplayerTest() : server(QUARROW_SERVER_BINARY, folder.path(), {"--port", "0", "--seed", "3"}) {}

    ChildProcess server;
};

// Seed 3 spawns its players at the water's edge: the block under them,
// once broken, fills with water within a few ticks, and a client stepping
// slower than that never sees the air. Seed 5 spawns them inland, on a
// block that stays broken.
class LandSpawnTest : public ClientOnServer {
protected:
    LandSpawnTest() : server(QUARROW_SERVER_BINARY, folder.path(), {"--port", "0", "--seed", "5"}) {}

    ChildProcess server;
};

TEST_F(LandSpawnTest, JoinsStreamsFollowsAnotherPlayerAndLeavesWhenTheServerStops) {
    const uint16_t port = portOf(server);
    ASSERT_NE(port, 0);
    ASSERT_NO_FATAL_FAILURE(join(port));
    AppState& app = client.app();
    ASSERT_TRUE(stepUntil([&] { return app.server && app.server->remote.loadedChunkCount >= kStreamedColumns; }));
    EXPECT_EQ(app.server->remote.loginState, LoginState::Playing);

    // The other player chats and breaks the block under its feet.
    auto other = TestClient::connect(port, Transport::Raw);
    ASSERT_TRUE(other.has_value());
    auto first = other->logIn("Other");
    ASSERT_TRUE(first.has_value());
    std::optional<BlockPos> below;
    std::optional<Vec3> start;
    for (const PacketRecord& p : *first) {
        if (const auto* look = std::get_if<PlayerPositionLookPacket>(&p)) {
            // From the server the stance comes second and y third.
            below = BlockPos{int32_t(std::floor(look->x)), int32_t(std::floor(look->stance)) - 1,
                             int32_t(std::floor(look->z))};
            start = Vec3{look->x, look->stance, look->z};
        }
    }
    ASSERT_TRUE(below.has_value());
    // The other player reads what it is sent, as a real client does: a peer
    // that never reads is dropped once its unsent output passes the
    // server's limit, and a failed wait says what this one was told.
    std::string otherEnd;
    int otherHealth = -1;
    bool otherSawBreak = false;
    const auto drainOther = [&] {
        while (otherEnd.empty()) {
            auto p = other->receive(Millis(0));
            if (!p) {
                if (p.error() != Error::ReadFailed) otherEnd = errorName(p.error());
                return;
            }
            if (const auto* d = std::get_if<DisconnectPacket>(&*p)) otherEnd = "kicked: " + d->reason;
            if (const auto* h = std::get_if<HealthUpdatePacket>(&*p)) otherHealth = h->health;
            if (const auto* b = std::get_if<BlockChangePacket>(&*p)) {
                otherSawBreak = otherSawBreak || (BlockPos{b->x, b->y, b->z} == *below && b->blockId == block::kAir);
            }
            // A break that changed its neighbours in the same tick comes as one of several.
            if (const auto* m = std::get_if<MultiBlockChangePacket>(&*p)) {
                for (size_t i = 0; i < m->positions.size() && i < m->blockIds.size(); ++i) {
                    otherSawBreak = otherSawBreak || (unpackPosition(m->chunkX, m->chunkZ, m->positions[i]) == *below &&
                                                      m->blockIds[i] == block::kAir);
                }
            }
        }
    };
    const auto otherState = [&] {
        return "other player: " + (otherEnd.empty() ? std::string("connected") : otherEnd) + ", health " +
               std::to_string(otherHealth) + (otherSawBreak ? ", saw the break" : ", did not see the break");
    };
    ASSERT_TRUE(other->send(ChatPacket{"hello from the other side"}));
    ASSERT_TRUE(stepUntil([&] {
        drainOther();
        return chatHas("hello from the other side");
    }));
    // Both spawned on one spot: the other player steps aside, so that its
    // model stands clear of this player's eye.
    const Vec3 aside{start->x + 2, start->y, start->z};
    ASSERT_TRUE(other->send(PlayerPositionLookPacket{aside.x, aside.y, aside.y + 1.62, aside.z, 0, 0, true}));
    ASSERT_TRUE(stepUntil([&] {
        drainOther();
        for (const RemotePlayer& r : app.server->remote.remotePlayers)
            if (r.player.name.view() == "Other") return std::abs(r.player.base.pos.x - aside.x) < 0.05;
        return false;
    }));
    ASSERT_TRUE(isSolidMaterial(blockInfo(blockIdAt(app.world, *below)).material)) << int(blockIdAt(app.world, *below));
    // This player looks straight down: the top of the other player's block is on the screen.
    app.player->pitch = app.player->prevPitch = 90;
    ASSERT_TRUE(settle());
    drainOther();
    ASSERT_TRUE(otherEnd.empty()) << otherState();
    const auto [px, py] = project({below->x + 0.5, below->y + 1.0, below->z + 0.5});
    ASSERT_TRUE(px >= 0 && px < 854 && py >= 0 && py < 480) << px << ", " << py;
    const auto before = readPixel(px, py);
    for (DigStatus status : {DigStatus::Started, DigStatus::Finished}) {
        ASSERT_TRUE(other->send(DiggingPacket{status, below->x, uint8_t(below->y), below->z, 1}));
    }
    EXPECT_TRUE(stepUntil([&] {
        drainOther();
        return blockIdAt(app.world, *below) == block::kAir;
    })) << otherState();
    ASSERT_TRUE(settle());
    EXPECT_NE(readPixel(px, py), before);

    server.signal(SIGINT);
    EXPECT_TRUE(stepUntil([&] { return app.menuState == MenuState::Title; }));
    EXPECT_EQ(app.server, nullptr);
    EXPECT_FALSE(app.world.remote);
    EXPECT_EQ(server.wait(), std::optional<int>(0));
}

// B is this client, A the codec's test client: B sees A come and walk, and
// both are shown the server's mobs.
TEST_F(MultiplayerTest, AnotherPlayerIsMirroredAndServerMobsReachBothClients) {
    const uint16_t port = portOf(server);
    ASSERT_NE(port, 0);
    ASSERT_NO_FATAL_FAILURE(join(port));
    AppState& app = client.app();
    ASSERT_TRUE(stepUntil([&] { return app.server && app.server->remote.loadedChunkCount >= kStreamedColumns; }));
    auto a = TestClient::connect(port, Transport::Raw);
    ASSERT_TRUE(a.has_value());
    auto first = a->logIn("Walker");
    ASSERT_TRUE(first.has_value());
    std::optional<Vec3> start;
    bool aSawMob = false;
    const auto read = [&](const std::vector<PacketRecord>& packets) {
        for (const PacketRecord& p : packets) {
            if (const auto* look = std::get_if<PlayerPositionLookPacket>(&p))
                start = Vec3{look->x, look->stance, look->z};
            aSawMob = aSawMob || std::holds_alternative<SpawnMobPacket>(p);
        }
    };
    read(*first);
    ASSERT_TRUE(start.has_value());
    const auto drainA = [&] {
        std::vector<PacketRecord> got;
        while (auto p = a->receive(Millis(0))) got.push_back(std::move(*p));
        read(got);
    };
    const auto walker = [&]() -> const PlayerEntity* {
        for (const RemotePlayer& r : app.server->remote.remotePlayers) {
            if (r.player.name.view() == "Walker") return &r.player;
        }
        return nullptr;
    };
    ASSERT_TRUE(stepUntil([&] { return walker() != nullptr; }));
    EXPECT_NEAR(walker()->base.pos.x, start->x, 0.05);
    EXPECT_NEAR(walker()->base.pos.z, start->z, 0.05);
    EXPECT_EQ(remotePlayersToDraw(app).size(), app.server->remote.remotePlayers.size());

    const Vec3 to{start->x + 5, start->y, start->z};
    // B's pixel at A's middle shows A's model in place of what stands behind.
    const auto atA = [&] { return project({to.x, to.y + 0.9, to.z}); };
    app.player->yaw = app.player->prevYaw = -90; // toward +x
    app.player->pitch = app.player->prevPitch = 0;
    ASSERT_TRUE(settle());
    const auto [bx, by] = atA();
    ASSERT_TRUE(bx >= 0 && bx < 854 && by >= 0 && by < 480) << bx << ", " << by;
    const std::array<uint8_t, 4> behind = readPixel(bx, by);
    ASSERT_TRUE(a->send(PlayerPositionLookPacket{to.x, to.y, to.y + 1.62, to.z, 0, 0, true}));
    ASSERT_TRUE(stepUntil([&] {
        drainA();
        return walker() != nullptr && std::abs(walker()->base.pos.x - to.x) < 0.05;
    }));
    EXPECT_NEAR(walker()->base.pos.z, to.z, 0.05);

    ASSERT_TRUE(settle());
    const auto [px, py] = atA();
    EXPECT_NE(readPixel(px, py), behind);

    ASSERT_TRUE(stepUntil([&] {
        drainA();
        return aSawMob && !app.world.entities.mobs.empty();
    }));
    EXPECT_TRUE(app.world.entities.mobs.front().mob->base.remote);
}

// A world made before the server starts: a stone floor below y 60 in
// chunk (0, 0), the spawn at (8, 60, 8), a chest beside it holding a stack
// and two portal blocks a few steps away.
constexpr BlockPos kChest{10, 60, 8};
constexpr BlockPos kPortal{8, 60, 11};
const ItemStack kStack = ItemStack::of(264, 5);

void prepareWorld(const std::filesystem::path& saves) {
    std::filesystem::create_directories(saves);
    auto dir = openWorldDir(saves, "prepared");
    ASSERT_TRUE(dir.has_value());
    World world;
    world.worldDir = &*dir;
    world.fileBacked = true;
    Chunk& chunk = getOrCreateChunk(world, 0, 0);
    for (size_t i = 0; i < chunk.blocks.size(); ++i) chunk.setBlockId(i, (i & 127) < 60 ? block::kStone : block::kAir);
    chunk.setBlockId(blockIndexOf(kChest), block::kChest);
    chunk.setBlockId(blockIndexOf(kPortal), block::kPortal);
    chunk.setBlockId(blockIndexOf(kPortal.offset(0, 1, 0)), block::kPortal);
    recomputeHeightMap(chunk);
    chunk.modified = true;
    world.populatedChunks.insert(chunkKey(0, 0));
    chestAt(world, kChest).slots[0] = kStack;
    ASSERT_TRUE(saveAllChunks(world).has_value());
    LevelInfo level;
    level.levelName = "prepared";
    level.worldSeed = 3;
    level.spawnX = 8;
    level.spawnY = 60;
    level.spawnZ = 8;
    ASSERT_TRUE(saveLevelDat(*dir, level).has_value());
    closeRegionFiles(*dir);
}

class PreparedServerTest : public ClientOnServer {
protected:
    void SetUp() override {
        prepareWorld(folder.path() / "saves");
        server.emplace(QUARROW_SERVER_BINARY, folder.path(),
                       std::vector<std::string>{"--port", "0", "--world", "prepared"});
    }
    std::optional<ChildProcess> server;
};

// Another player moves the chest's stack; this client opens the chest and
// finds it where it was put, then walks into the portal and arrives in the
// nether the server sends it to.
TEST_F(PreparedServerTest, AStackMovedByAnotherIsInTheChestAndThePortalLeadsToTheNether) {
    const uint16_t port = portOf(*server);
    ASSERT_NE(port, 0);
    join(port);
    AppState& app = client.app();
    ASSERT_TRUE(stepUntil([&] { return app.server && app.server->remote.sendPosition && getChunk(app.world, 0, 0); }));

    auto other = TestClient::connect(port, Transport::Raw);
    ASSERT_TRUE(other.has_value());
    ASSERT_TRUE(other->logIn("Other").has_value());
    const PacketItem stack{264, 0, 5, true};
    ASSERT_TRUE(other->send(PlaceBlockPacket{kChest.x, uint8_t(kChest.y), kChest.z, 1, {}}));
    // The server's answers, read until one of the kind the test waits for.
    const auto awaitPacket = [&](const std::function<bool(const PacketRecord&)>& wanted) {
        for (int i = 0; i < 5000; ++i) {
            auto p = other->receive();
            if (!p) return false;
            if (wanted(*p)) return true;
        }
        return false;
    };
    uint8_t window = 0;
    ASSERT_TRUE(awaitPacket([&](const PacketRecord& p) {
        const auto* open = std::get_if<OpenWindowPacket>(&p);
        if (open != nullptr) window = open->windowId;
        return open != nullptr;
    }));
    ASSERT_TRUE(other->send(WindowClickPacket{window, 0, 0, 1, false, stack})); // onto the cursor
    ASSERT_TRUE(other->send(WindowClickPacket{window, 5, 0, 2, false, {}}));    // into slot 5
    ASSERT_TRUE(other->send(CloseWindowPacket{window}));
    ASSERT_TRUE(awaitPacket([](const PacketRecord& p) {
        const auto* t = std::get_if<WindowTransactionPacket>(&p);
        return t != nullptr && t->action == 2 && t->accepted;
    }));

    // This client's right click on the chest, as the item-use action sends it.
    ServerSession& session = *app.server;
    session.link.setLastPlacementTarget(kChest);
    session.link.setLastClickedMinecart(0);
    ASSERT_TRUE(session.link.sendPlaceBlock(kChest, 1, kEmptyStack).has_value());
    ASSERT_TRUE(stepUntil([&] { return app.actions.containers.openChest.has_value(); }));
    EXPECT_EQ(*app.actions.containers.openChest, kChest);
    ASSERT_TRUE(stepUntil([&] {
        const ChestTile* chest = findTile(app.world.chestTiles, kChest);
        return chest != nullptr && chest->slots[5] == kStack;
    }));
    EXPECT_FALSE(findTile(app.world.chestTiles, kChest)->slots[0].present);
    // The chest's screen shows the stack's icon in slot 5, where slot 0 shows
    // the bare slot. At scale 2 the panel's corner is (125, floor((240 - h) / 2)).
    const SlotLayout layout = chestSlots(3, SlotSource::Chest);
    const auto iconPixel = [&](uint64_t index) {
        for (const SlotPlacement& s : layout.placements())
            if (s.source == SlotSource::Chest && s.index == index) {
                const float x = 125 + s.x + 8;
                const float y = std::floor((240 - layout.panelHeight) / 2) + s.y + 8;
                return readPixel(int(2 * x), 480 - int(2 * y));
            }
        ADD_FAILURE() << "no chest slot " << index;
        return std::array<uint8_t, 4>{};
    };
    ASSERT_TRUE(settle());
    EXPECT_EQ(iconPixel(1), iconPixel(0));
    EXPECT_NE(iconPixel(5), iconPixel(0));
    client.push(keyDown(SDLK_ESCAPE));
    ASSERT_EQ(client.step(), AppResult::Continue);
    EXPECT_FALSE(app.actions.containers.openChest.has_value());

    // A few steps into the portal; the server counts the ticks in it.
    PlayerEntity& p = *app.player;
    ASSERT_TRUE(stepUntil([&] {
        if (p.base.pos.z < kPortal.z + 0.5) p.base.pos.z = std::min(p.base.pos.z + 0.2, kPortal.z + 0.5);
        p.base.pos.x = kPortal.x + 0.5;
        return app.currentDimension == Dimension::Nether;
    }));
    EXPECT_EQ(app.world.dimension, Dimension::Nether);
    EXPECT_EQ(app.world.generator->dimension, Dimension::Nether);
    // The next tick takes what came after the respawn: the place the server gave.
    client.clock().advance(kTickNs);
    ASSERT_EQ(client.step(), AppResult::Continue);
    const BlockPos at{floorToInt(p.base.pos.x), floorToInt(p.base.pos.y), floorToInt(p.base.pos.z)};
    ASSERT_TRUE(stepUntil([&] { return app.world.populatedChunks.contains(chunkKey(at.x >> 4, at.z >> 4)); }));
    bool portal = false;
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 2; ++dy)
            for (int dz = -1; dz <= 1; ++dz) portal |= blockIdAt(app.world, at.offset(dx, dy, dz)) == block::kPortal;
    EXPECT_TRUE(portal) << "the server's arrival stands in a portal at " << at.x << ", " << at.y << ", " << at.z;
}

} // namespace
} // namespace quarrow::test
