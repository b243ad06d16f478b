#include <gtest/gtest.h>

#include <signal.h>

#include <map>
#include <string>

#include "core/entity/chunk_entities.h"
#include "core/entity/mob_kinds.h"
#include "core/entity/paintings.h"
#include "core/entity/projectile_aim.h"
#include "core/gen/terrain_generator.h"
#include "core/random.h"
#include "core/records/entity_store.h"
#include "core/saturate.h"
#include "core/stream/chunk_provider.h"
#include "core/stream/chunk_storage.h"
#include "core/stream/level_file.h"
#include "core/world/tag.h"
#include "core/world/world_dir.h"
#include "offline_server.h"
#include "server/chunk_streaming.h"
#include "server_fixture.h"

namespace quarrow {
namespace {

using test::Millis;
using test::OfflineServer;
using test::RunningServer;
using test::ServerProcess;
using test::TempFolder;
using test::TestClient;
using test::Ticking;
using test::Transport;

constexpr int64_t kSeed = 1;
// The entities stand in chunk (5, 0), more than 64 blocks from the spawn:
// no mob there takes the player for a target in the short play.
constexpr int32_t kEntityChunkX = 5;
// The chunks around it, where the stored entities may have wandered.
constexpr int32_t kAreaMinX = kEntityChunkX - 2, kAreaMaxX = kEntityChunkX + 2, kAreaRadiusZ = 2;

using Counts = std::map<std::string, size_t, std::less<>>;

// What the chunks around the entity chunk hold as a load gives it: stored
// entities by id, and the chest carts' and tamed wolves' own state.
struct Stored {
    Counts ids;
    size_t fullChestCarts = 0;
    size_t sittingTamedWolves = 0;
};

Stored storedAround(World& world) {
    Stored s;
    for (int32_t cx = kAreaMinX; cx <= kAreaMaxX; ++cx) {
        for (int32_t cz = -kAreaRadiusZ; cz <= kAreaRadiusZ; ++cz) {
            std::vector<Tag> entities;
            EXPECT_TRUE(writeEntityListTag(world.entities, cx, cz, entities));
            for (const Tag& tag : entities) ++s.ids[std::string(tag.as<Compound>()->getString("id").value_or("?"))];
        }
    }
    for (const MinecartEntity& cart : world.entities.minecarts) {
        if (cart.kind == MinecartKind::Chest && cart.slots[26] == ItemStack::of(264, 64)) ++s.fullChestCarts;
    }
    for (const MobEntry& m : world.entities.mobs) {
        if (m.kind() != MobKind::Wolf) continue;
        const auto& wolf = static_cast<const WolfMob&>(*m.mob);
        if (wolf.tamed && wolf.sitting && wolf.ownerName.view() == "Player") ++s.sittingTamedWolves;
    }
    return s;
}

// The world folder opened again: what its stored chunks around the entity chunk hold.
Stored reopened(const std::filesystem::path& folder) {
    auto dir = openWorldDir(folder);
    EXPECT_TRUE(dir);
    if (!dir) return {};
    World world;
    resetWorld(world);
    installEntityStoreHook(world);
    world.worldDir = &*dir;
    world.fileBacked = true;
    for (int32_t cx = kAreaMinX; cx <= kAreaMaxX; ++cx) {
        for (int32_t cz = -kAreaRadiusZ; cz <= kAreaRadiusZ; ++cz) EXPECT_TRUE(loadChunk(world, cx, cz));
    }
    return storedAround(world);
}

// A world of seed 1 at night whose chunk (5, 0) holds on its ground one
// stored entity of every kind: each mob kind (the wolf tamed and sitting),
// a dropped item, an arrow in the ground, a painting on a wall, a boat, a
// full chest cart and a furnace cart. What generation placed around it is
// stored too. Returns what the folder holds.
Stored writeEntityWorld(const std::filesystem::path& folder) {
    auto dir = openWorldDir(folder);
    EXPECT_TRUE(dir);
    if (!dir) return {};
    World world;
    resetWorld(world);
    installEntityStoreHook(world);
    world.worldDir = &*dir;
    world.fileBacked = true;
    TerrainGenerator generator = initTerrainGenerator(Dimension::Overworld, kSeed);
    for (int32_t cx = kAreaMinX; cx <= kAreaMaxX; ++cx) {
        for (int32_t cz = -kAreaRadiusZ; cz <= kAreaRadiusZ; ++cz) {
            EXPECT_TRUE(provideChunkFully(world, generator, cx, cz));
        }
    }
    Chunk& chunk = *getChunk(world, kEntityChunkX, 0);
    int next = 0;
    // Block x, z and the height above the ground of the next free column, two apart.
    auto column = [&](double& x, double& z) {
        const int lx = 1 + 2 * (next % 7), lz = 1 + 2 * (next / 7);
        ++next;
        x = kEntityChunkX * 16 + lx + 0.5;
        z = lz + 0.5;
        return static_cast<double>(chunk.heightMap[static_cast<size_t>(lz << 4 | lx)]);
    };
    auto ground = [&] {
        Vec3 p;
        p.y = column(p.x, p.z);
        return p;
    };
    EntityStore& store = world.entities;
    GameRandom random(9);
    for (size_t k = 0; k < kMobKindCount; ++k) {
        MobHandle mob = createMob(static_cast<MobKind>(k), ground(), random);
        mob->base.entityId = store.takeEntityId();
        if (static_cast<MobKind>(k) == MobKind::Wolf) {
            auto& wolf = static_cast<WolfMob&>(*mob);
            wolf.tamed = wolf.sitting = true;
            wolf.ownerName.assign("Player");
        }
        store.mobs.push_back({std::move(mob)});
    }
    ItemEntity item;
    item.base = newEntityBase(ground(), 0.25, 0.25);
    item.stack = ItemStack::of(4, 17);
    store.items.push_back(item);
    ArrowEntity arrow;
    const Vec3 arrowAt = ground();
    arrow.base = newEntityBase({arrowAt.x, arrowAt.y + 0.1, arrowAt.z}, kArrowSize, kArrowSize);
    arrow.tile = {floorToInt(arrowAt.x), static_cast<int32_t>(arrowAt.y) - 1, floorToInt(arrowAt.z)};
    arrow.inTile = blockIdAt(world, arrow.tile);
    arrow.inGround = true;
    store.arrows.push_back(arrow);
    BoatEntity boat;
    boat.base = newEntityBase(ground(), kBoatWidth, kBoatHeight);
    store.boats.push_back(boat);
    for (MinecartKind kind : {MinecartKind::Chest, MinecartKind::Furnace}) {
        MinecartEntity cart;
        cart.base = newEntityBase(ground(), kMinecartWidth, kMinecartHeight);
        cart.kind = kind;
        if (kind == MinecartKind::Chest) {
            for (auto& slot : cart.slots) slot = ItemStack::of(264, 64);
        }
        store.minecarts.push_back(cart);
    }
    // A stone on the ground, and a painting on whichever of its sides it may hang.
    const Vec3 wallAt = ground();
    const BlockPos wall{floorToInt(wallAt.x), static_cast<int32_t>(wallAt.y), floorToInt(wallAt.z)};
    chunk.setBlockId(blockIndexOf(wall), 1);
    bool hung = false;
    for (uint8_t direction = 0; direction < 4 && !hung; ++direction) {
        PaintingEntity painting;
        paintingSetFacing(painting, wall, direction, *findPaintingArt("Kebab"));
        if (!canPaintingStay(painting, world, store.paintings, std::nullopt)) continue;
        painting.entityId = store.takeEntityId();
        store.paintings.push_back(painting);
        hung = true;
    }
    EXPECT_TRUE(hung);
    chunk.modified = true;
    EXPECT_TRUE(saveAllChunks(world));
    LevelInfo level;
    level.worldSeed = kSeed;
    level.worldTime = 18000; // midnight: nothing burns
    level.levelName = "world";
    level.spawnX = 8;
    level.spawnY = 100;
    level.spawnZ = 8;
    EXPECT_TRUE(saveLevelDat(*dir, level));
    return storedAround(world);
}

// Everything the folder held is still there after play, with what play made.
void expectKept(const Stored& before, const Stored& after, const Counts& made = {}) {
    for (const auto& [id, n] : before.ids) {
        const auto it = made.find(id);
        const size_t want = n + (it == made.end() ? 0 : it->second);
        EXPECT_GE(after.ids.contains(id) ? after.ids.at(id) : 0, want) << id;
    }
    EXPECT_EQ(after.fullChestCarts, 1u);
    EXPECT_EQ(after.sittingTamedWolves, 1u);
}

// Reads packets until the chunk at block (x, z) has come; false when it did not.
bool receivedChunk(TestClient& client, int32_t x, int32_t z) {
    for (;;) {
        auto packet = client.receive(Millis(120'000));
        if (!packet) return false;
        const auto* map = std::get_if<MapChunkPacket>(&*packet);
        if (map != nullptr && map->x == x && map->z == z) return true;
    }
}

TEST(ServerEntityStorage, StoredEntitiesOfEveryKindOutliveServingAndEntitiesMadeInPlayToo) {
    Stored before;
    RunningServer server({}, {}, Ticking::Automatic,
                         [&](const std::filesystem::path& saves) { before = writeEntityWorld(saves / "world"); });
    ASSERT_TRUE(server.ok());
    ASSERT_EQ(before.ids.size(), kMobKindCount + 5) << "every kind is in the world";
    auto client = server.connect();
    ASSERT_TRUE(client && client->logIn("Keeper"));
    ASSERT_TRUE(receivedChunk(*client, kEntityChunkX * 16, 0));
    {
        std::lock_guard guard(server.state().lock);
        World& world = server.state().overworld.world;
        EXPECT_EQ(storedAround(world).sittingTamedWolves, 1u); // loaded with its chunk
        BoatEntity boat;                                       // one made while the server runs
        boat.base = newEntityBase({kEntityChunkX * 16 + 8.5, 120, 12.5}, kBoatWidth, kBoatHeight);
        world.entities.boats.push_back(boat);
    }
    ASSERT_TRUE(server.stop());
    expectKept(before, reopened(server.worldFolder()), {{"Boat", 1}});
}

TEST(ServerEntityStorage, TheProgramKeepsStoredEntitiesOfEveryKind) {
    TempFolder folder;
    const Stored before = writeEntityWorld(folder.path() / "saves" / "world");
    ASSERT_EQ(before.ids.size(), kMobKindCount + 5);
    {
        ServerProcess server(folder.path(), {"--port", "0"});
        const uint16_t port = server.port();
        ASSERT_NE(port, 0) << server.log();
        auto client = TestClient::connect(port, Transport::Raw);
        ASSERT_TRUE(client && client->logIn("Keeper"));
        ASSERT_TRUE(receivedChunk(*client, kEntityChunkX * 16, 0)) << server.log();
        server.signal(SIGTERM);
        ASSERT_EQ(server.wait(), 0) << server.log();
    }
    expectKept(before, reopened(folder.path() / "saves" / "world"));
}

// The entities stored in an idle chunk leave the world with it and come
// back with it.
TEST(ServerEntityStorage, IdleChunksUnloadWithTheirEntities) {
    OfflineServer s;
    ASSERT_TRUE(s.state);
    World& world = s.state->overworld.world;
    ASSERT_TRUE(provideStreamedChunk(s.state->overworld, 40, 0));
    GameRandom random(2);
    world.entities.mobs.push_back({createMob(MobKind::Cow, {40 * 16 + 5.5, 90, 5.5}, random)});
    world.entities.items.push_back(ItemEntity{});
    world.entities.items.back().base = newEntityBase({40 * 16 + 7.5, 90, 5.5}, 0.25, 0.25);
    world.entities.items.back().stack = ItemStack::of(264, 3);
    auto inChunk40 = [&] {
        std::vector<Tag> entities;
        EXPECT_TRUE(writeEntityListTag(world.entities, 40, 0, entities));
        return entities.size();
    };
    const size_t held = inChunk40();
    s.playerAt({-300.5, 64, 8.5}); // near none of them
    for (uint64_t tick = kUnloadSweepTicks; tick <= kUnloadSweepTicks + kUnloadAfterTicks * 2;
         tick += kUnloadSweepTicks) {
        s.state->tickCount = tick;
        unloadIdleChunks(*s.state);
    }
    EXPECT_EQ(getChunk(world, 40, 0), nullptr);
    EXPECT_EQ(inChunk40(), 0u);
    ASSERT_TRUE(provideStreamedChunk(s.state->overworld, 40, 0));
    EXPECT_EQ(inChunk40(), held);
    size_t diamonds = 0;
    for (const ItemEntity& item : world.entities.items) diamonds += item.stack == ItemStack::of(264, 3) ? 1 : 0;
    EXPECT_EQ(diamonds, 1u);
}

} // namespace
} // namespace quarrow
