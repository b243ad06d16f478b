/*
 * Checks what a server sends its clients about players, items, mobs and objects, and how one
 * server tick changes a player. The server tests join one or two clients to a server that ticks
 * only on request, set the world up by hand under the state lock, run a counted number of ticks
 * and compare the packets or the state with exact expectations. A read returns what was sent since
 * the previous read, so old packets have to be read away before the action under test. Reads
 * happen outside the lock, because reading takes it. Two tests need no server: one drives the
 * table of tracked entities through passes over ids, the other checks how numbers are rounded and
 * limited for the wire.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <set>
#include <vector>

#include "core/blocks/block_update.h"
#include "core/entity/mob_kinds.h"
#include "core/random.h"
#include "core/records/entity_store.h"
#include "core/registry/block_ids.h"
#include "core/registry/item_ids.h"
#include "server/entity_tracking.h"
#include "server/player_update.h"
#include "ticked_server.h"

namespace quarrow {
namespace {

using test::packetsOf;
using test::TestClient;
using test::TickedServer;
using namespace block;

// The packets of one kind about one entity: mobs near the spawn move too.
template <typename T> std::vector<T> of(const std::vector<PacketRecord>& packets, int32_t entityId) {
    // Keeps the order in which the packets were sent. T needs an entityId member, and an empty
    // result means that nothing of this kind was sent about the entity.
    std::vector<T> found;
    for (const T& t : packetsOf<T>(packets)) {
        if (t.entityId == entityId) found.push_back(t);
    }
    return found;
}

// Two players at the world's spawn, who see each other from their second tick on.
struct Pair {
    // The server is declared before the clients, so the clients are destroyed first and the server
    // outlives them.
    TickedServer s;
    TestClient al, bo;
    int32_t alId = 0, boId = 0;

    // Each join runs one tick, so Al has lived through two ticks and Bo through one when the ids
    // are read. The ids are taken under the lock and kept as int32_t, the form in which they are
    // compared with packets.
    Pair() {
        al = s.join("Al");
        bo = s.join("Bo");
        s.locked([&] {
            alId = static_cast<int32_t>(s.connection("Al")->player->base.entityId);
            boId = static_cast<int32_t>(s.connection("Bo")->player->base.entityId);
        });
    }
    // Call under the lock, and only for a name that is playing, since the connection is
    // dereferenced at once.
    PlayerEntity& player(const std::string& name) { return *s.connection(name)->player; }
    // Ticks n times; what Bo was sent meanwhile.
    std::vector<PacketRecord> ticksForBo(int n) {
        // The read also covers ticks made before this call if Bo was not read since. After moveAl,
        // which ticks once itself, ticksForBo(1) returns the packets of two ticks.
        for (int i = 0; i < n; ++i) EXPECT_TRUE(s.tick());
        return s.sentSoFar(bo, "Bo");
    }
    // Reads away what both were sent so far, so that the next read holds only what the test causes
    // from here on.
    void drain() {
        (void)s.sentSoFar(al, "Al");
        (void)s.sentSoFar(bo, "Bo");
    }
    // Runs one tick by itself. The packet carries y twice, as it is and 1.62 higher, and claims
    // that Al is not on the ground.
    void moveAl(Vec3 to) { s.sendAndTick(al, "Al", {PlayerPositionPacket{to.x, to.y, to.y + 1.62, to.z, false}}); }
};

// Follows one player through the eyes of another, from the spawn packet to the destroy packet.
// Positions on the wire count 32 units to a block, so the expected numbers are worked out from
// Al's start.
TEST(EntityTracking, PlayersSeeEachOtherSpawnMoveTeleportAndGo) {
    Pair p;
    ASSERT_TRUE(p.s.ok());
    const Vec3 start = p.s.locked([&] { return p.player("Al").base.pos; });
    const auto spawned = packetsOf<SpawnPlayerPacket>(p.s.sentSoFar(p.bo, "Bo"));
    ASSERT_EQ(spawned.size(), 1u);
    EXPECT_EQ(spawned[0].entityId, p.alId);
    EXPECT_EQ(spawned[0].name, "Al");
    EXPECT_EQ(spawned[0].x, wirePosition(start.x));
    EXPECT_EQ(packetsOf<SpawnPlayerPacket>(p.s.sentSoFar(p.al, "Al")).size(), 1u); // Al sees Bo, not itself
    // Both update ticks of the interval pass before the tally.
    p.moveAl({start.x + 127.0 / 32, start.y, start.z});
    auto sent = p.ticksForBo(1);
    // 127/32 of a block is 127 units, the largest step that fits a signed byte, so it still goes
    // out as a relative move.
    EXPECT_EQ(of<EntityMovePacket>(sent, p.alId), (std::vector{EntityMovePacket{p.alId, 127, 0, 0}}));
    EXPECT_TRUE(of<EntityTeleportPacket>(sent, p.alId).empty());
    // Four more blocks are 128 units, one more than a signed byte holds. The move must go out as a
    // teleport with the absolute position, which lies 127 + 128 = 255 units from the start.
    p.moveAl({start.x + 127.0 / 32 + 4, start.y, start.z});
    sent = p.ticksForBo(1);
    const auto teleports = of<EntityTeleportPacket>(sent, p.alId);
    ASSERT_EQ(teleports.size(), 1u);
    EXPECT_EQ(teleports[0].x, wirePosition(start.x) + 127 + 128);
    EXPECT_TRUE(of<EntityMovePacket>(sent, p.alId).empty());
    // A small turn waits below 8/256 of a turn.
    p.s.sendAndTick(p.al, "Al", {PlayerLookPacket{5, 0, false}});
    // 5 degrees are 5 * 256 / 360, about 3.6 steps of 256, and so stay under the limit of 8. The
    // 90 degrees that follow are 64 steps and are sent.
    EXPECT_TRUE(of<EntityLookPacket>(p.ticksForBo(1), p.alId).empty());
    p.s.sendAndTick(p.al, "Al", {PlayerLookPacket{90, 0, false}});
    EXPECT_EQ(of<EntityLookPacket>(p.ticksForBo(1), p.alId), (std::vector{EntityLookPacket{p.alId, 64, 0}}));
    p.s.sendAndTick(p.al, "Al", {DisconnectPacket{"bye"}});
    // No further tick is run here: the tick that handles the disconnect must already tell Bo, and
    // only once.
    EXPECT_EQ(of<DestroyEntityPacket>(p.s.sentSoFar(p.bo, "Bo"), p.alId), (std::vector{DestroyEntityPacket{p.alId}}));
}

TEST(EntityTracking, AKeepAliveEveryTwentyOneTicksInPlay) {
    TickedServer s;
    ASSERT_TRUE(s.ok());
    auto client = s.join("Idle"); // its first tick in play
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // The join's tick counts as the first, so 1 + 19 ticks are quiet and the 21st sends the
        // packet. The second round starts right after a packet and needs the full 20 quiet ticks
        // before the next.
        for (int i = 0; i < (round == 0 ? 19 : 20); ++i) ASSERT_TRUE(s.tick());
        EXPECT_TRUE(packetsOf<NoopPacket>(s.sentSoFar(client, "Idle")).empty());
        ASSERT_TRUE(s.tick());
        EXPECT_EQ(packetsOf<NoopPacket>(s.sentSoFar(client, "Idle")).size(), 1u);
    }
}

// One item stays at Al's start while Bo is moved around it. The 60 blocks of height in the first
// case must not count, 64 blocks along one axis are still inside, and 64.01 are outside.
TEST(EntityTracking, AnItemIsSeenUpToSixtyFourBlocksAcrossWhateverTheHeight) {
    Pair p;
    ASSERT_TRUE(p.s.ok());
    const Vec3 start = p.s.locked([&] { return p.player("Al").base.pos; });
    // The id is taken from the world's store before the item is added, because the packets and
    // Bo's tracking table are searched by it.
    const int32_t itemId = p.s.locked([&] {
        ItemEntity item = newItemEntity(start, ItemStack::of(kCobblestone, 3), {}, 0, 10);
        item.base.entityId = p.s.world().entities.takeEntityId();
        p.s.world().entities.items.push_back(item);
        return static_cast<int32_t>(item.base.entityId);
    });
    p.drain();
    struct Case {
        const char* what;
        Vec3 bo;
        bool seen;
    };
    const Case cases[] = {
        {"64 blocks west and 60 up", {start.x - 64, start.y + 60, start.z}, true},
        {"64.01 blocks west", {start.x - 64.01, start.y, start.z}, false},
        {"64 blocks north", {start.x, start.y, start.z - 64}, true},
    };
    bool tracked = false; // made after the last tick
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // One tick both applies the new position and decides what Bo sees from there, so the
        // packets can be read straight away.
        p.s.sendAndTick(p.bo, "Bo", {PlayerPositionPacket{c.bo.x, c.bo.y, c.bo.y + 1.62, c.bo.z, false}});
        const auto sent = p.s.sentSoFar(p.bo, "Bo");
        const auto spawns = packetsOf<SpawnItemPacket>(sent);
        const auto destroys = of<DestroyEntityPacket>(sent, itemId);
        // A packet is due only when the view changes: case one spawns the item, case two destroys
        // it, case three spawns it again. The spawns are not filtered by id, so a packet for some
        // other item would fail the count too.
        EXPECT_EQ(spawns.size(), c.seen && !tracked ? 1u : 0u);
        EXPECT_EQ(destroys,
                  !c.seen && tracked ? std::vector{DestroyEntityPacket{itemId}} : std::vector<DestroyEntityPacket>{});
        if (!spawns.empty()) {
            EXPECT_EQ(std::tuple(spawns[0].entityId, spawns[0].count), std::tuple(itemId, 3));
        }
        tracked = c.seen;
        // The server's own table must agree with what the client was told, or the next change
        // would be judged from the wrong state.
        p.s.locked([&] { EXPECT_EQ(p.s.connection("Bo")->tracking.entities.contains(itemId), c.seen); });
    }
}

// Ten cobblestones lie where both players stand, and neither has room for them all. Together they
// have room for exactly 4 + 6, so both slots end at 64 and no item is left over.
TEST(EntityTracking, AStackTooBigForOnePlayerIsSharedAndNothingIsLost) {
    Pair p;
    ASSERT_TRUE(p.s.ok());
    // Room for 4 with Al and 6 with Bo: the first offered takes its room, the other the rest.
    const std::pair<std::string, int> rooms[] = {{"Al", 4}, {"Bo", 6}};
    const Vec3 at = p.s.locked([&] {
        const Vec3 pos = p.player("Al").base.pos;
        // Bo is put on Al's spot so that both touch the item in the same tick. Position, previous
        // position and lastPlayerY are set together, so that no movement is left between them.
        p.player("Bo").base.pos = p.player("Bo").base.prevPos = pos;
        p.s.connection("Bo")->lastPlayerY = pos.y;
        for (const auto& [name, room] : rooms) {
            PlayerEntity& player = p.player(name);
            // Full stacks of stone leave no free slot, so cobblestone fits only on the stack in
            // slot 0, which starts at 64 - 4 = 60 for Al and 64 - 6 = 58 for Bo.
            for (size_t i = 0; i < kInventorySlots; ++i) player.inventory[i] = ItemStack::of(kStone, 64);
            player.inventory[0] = ItemStack::of(kCobblestone, static_cast<uint8_t>(64 - room));
        }
        return pos;
    });
    // This tick and the drain get the packets caused by the setup out of the way. Those read at
    // the end then belong to the item alone.
    ASSERT_TRUE(p.s.tick());
    p.drain();
    const int32_t itemId = p.s.locked([&] {
        ItemEntity item = newItemEntity(at, ItemStack::of(kCobblestone, 10), {}, 0, 2);
        item.base.entityId = p.s.world().entities.takeEntityId();
        p.s.world().entities.items.push_back(item);
        return static_cast<int32_t>(item.base.entityId);
    });
    ASSERT_TRUE(p.s.tick()); // seen
    ASSERT_TRUE(p.s.tick()); // taken
    // The pickup is told once, for the one who took the last of it.
    const auto collector = p.s.locked([&] {
        EXPECT_TRUE(p.s.world().entities.items.empty());
        const auto& players = p.s.world().playerEntities;
        EXPECT_EQ(players.size(), 2u);
        // The player at the back of the list is the one offered the item last, and so the one who
        // takes the rest. Reading it from the list keeps the test independent of whether that is
        // Al or Bo.
        return static_cast<int32_t>(players.back()->base.entityId);
    });
    for (const auto& [name, room] : rooms) {
        SCOPED_TRACE(name);
        TestClient& client = name == "Al" ? p.al : p.bo;
        const auto sent = p.s.sentSoFar(client, name);
        // Inventory slot 0 goes out as slot 36 of window 0. Each player gets just one such packet,
        // for its own slot, while the collect packet is the same for both.
        EXPECT_EQ(packetsOf<SetSlotPacket>(sent), (std::vector{SetSlotPacket{0, 36, {kCobblestone, 0, 64, true}}}));
        EXPECT_EQ(packetsOf<CollectItemPacket>(sent), (std::vector{CollectItemPacket{itemId, collector}}));
        EXPECT_EQ(p.s.locked([&] { return p.player(name).inventory[0]; }), ItemStack::of(kCobblestone, 64));
    }
}

// Health is set directly and the next tick has to notice the difference. The player gets its
// health, the statistics and the status; the watcher is checked for the status.
TEST(EntityTracking, HurtAndDeathReachThePlayerAndItsWatchersWithTheStatistics) {
    Pair p;
    ASSERT_TRUE(p.s.ok());
    p.drain();
    p.s.locked([&] {
        p.player("Al").health = 14;
        p.player("Al").hurtTime = 10;
    });
    ASSERT_TRUE(p.s.tick());
    auto toAl = p.s.sentSoFar(p.al, "Al");
    EXPECT_EQ(packetsOf<HealthUpdatePacket>(toAl), (std::vector{HealthUpdatePacket{14}}));
    // Statistic 2021 grows by the health lost: 20 - 14 = 6 here, and 14 - 0 = 14 at the death
    // below, where statistic 2022 also grows by one.
    EXPECT_EQ(packetsOf<StatisticPacket>(toAl), (std::vector{StatisticPacket{2021, 6}}));
    EXPECT_EQ(of<EntityStatusPacket>(toAl, p.alId), (std::vector{EntityStatusPacket{p.alId, EntityStatus::Hurt}}));
    EXPECT_EQ(of<EntityStatusPacket>(p.s.sentSoFar(p.bo, "Bo"), p.alId),
              (std::vector{EntityStatusPacket{p.alId, EntityStatus::Hurt}}));
    p.s.locked([&] { p.player("Al").health = 0; });
    ASSERT_TRUE(p.s.tick());
    toAl = p.s.sentSoFar(p.al, "Al");
    EXPECT_EQ(packetsOf<StatisticPacket>(toAl), (std::vector{StatisticPacket{2021, 14}, StatisticPacket{2022, 1}}));
    EXPECT_EQ(of<EntityStatusPacket>(toAl, p.alId), (std::vector{EntityStatusPacket{p.alId, EntityStatus::Dead}}));
    EXPECT_EQ(of<EntityStatusPacket>(p.s.sentSoFar(p.bo, "Bo"), p.alId),
              (std::vector{EntityStatusPacket{p.alId, EntityStatus::Dead}}));
    ASSERT_TRUE(p.s.tick()); // dying is told once
    EXPECT_TRUE(of<EntityStatusPacket>(p.s.sentSoFar(p.al, "Al"), p.alId).empty());
    EXPECT_TRUE(of<EntityStatusPacket>(p.s.sentSoFar(p.bo, "Bo"), p.alId).empty());
}

// Call under the lock. The random source starts from the same seed on each call, so the same kind
// is made with the same rolls in every run.
int32_t addMob(World& world, MobKind kind, Vec3 at) {
    GameRandom random(7);
    MobHandle mob = createMob(kind, at, random);
    mob->base.entityId = world.entities.takeEntityId();
    // The id is read here because the next line moves the mob into the store, after which the
    // handle must not be used.
    const auto id = static_cast<int32_t>(mob->base.entityId);
    world.entities.mobs.push_back({std::move(mob)});
    return id;
}

// Call under the lock. The cast is not checked, so Record has to be the type the mob was made as,
// such as WolfMob for MobKind::Wolf. An unknown id gives nullptr.
template <typename Record> Record* mobOf(World& world, int32_t id) {
    for (MobEntry& m : world.entities.mobs) {
        if (static_cast<int32_t>(m.mob->base.entityId) == id) return static_cast<Record*>(m.mob.get());
    }
    return nullptr;
}

// Returns a pointer into the list, valid only as long as the list is, or nullptr if no entry has
// that index.
const MetadataValue* valueAt(const std::vector<MetadataEntry>& list, uint8_t index) {
    for (const MetadataEntry& e : list) {
        if (e.index == index) return &e.value;
    }
    return nullptr;
}

// A pig's saddle, and a tamed wolf whose owner's name, while it has one,
// makes a metadata packet too long to keep inside the client's entry. Bo
// starts watching them later than Al, after a change; each change then
// reaches both once.
TEST(EntityTracking, MetadataChangesReachEachWatcherOnceWheneverItStartedWatching) {
    Pair p;
    ASSERT_TRUE(p.s.ok());
    const Vec3 start = p.s.locked([&] { return p.player("Al").base.pos; });
    // Moves Bo on the server without a packet from the client. Call it under the lock.
    const auto placeBo = [&](Vec3 at) {
        PlayerEntity& bo = p.player("Bo");
        bo.base.pos = bo.base.prevPos = at;
        p.s.connection("Bo")->lastPlayerY = at.y;
    };
    p.s.locked([&] { placeBo({start.x + 300, start.y, start.z}); }); // past a mob's 160 blocks
    // Lets the server act on Bo's new place before the mobs exist, so Bo cannot be sent their
    // spawn in the first step.
    ASSERT_TRUE(p.s.tick());
    p.drain();
    const std::string owners[] = {"", "Keeper of wolf 1", "Keeper of wolf 2"};
    int32_t pig = 0, wolf = 0;
    p.s.locked([&] {
        pig = addMob(p.s.world(), MobKind::Pig, start);
        wolf = addMob(p.s.world(), MobKind::Wolf, {start.x + 1, start.y, start.z});
        WolfMob& w = *mobOf<WolfMob>(p.s.world(), wolf);
        w.tamed = w.sitting = true; // sits still where it is
    });
    // The counts are those of a single tick and hold for the pig and for the wolf alike. Bo's
    // spawn in the third step must bring the current values with no change packet beside it. Going
    // from round 2 back to round 1 counts as a change, because the comparison is with what was
    // sent last, not with what was ever sent.
    struct Step {
        const char* what;
        int round; // the pig is saddled in odd rounds; the wolf's owner is owners[round]
        bool boNear;
        int alSpawns, alChanges, boSpawns, boChanges; // per mob
    };
    // clang-format off
    const Step steps[] = {
        {"made while Bo is away",                        0, false, 1, 0, 0, 0},
        {"changed while only Al watches",                1, false, 0, 1, 0, 0},
        {"Bo comes near: its spawn carries the change",  1, true,  0, 0, 1, 0},
        {"nothing changed",                              1, true,  0, 0, 0, 0},
        {"changed for both",                             2, true,  0, 1, 0, 1},
        {"changed back to what both were sent before",   1, true,  0, 1, 0, 1},
        {"back to a packet that fits the entry",         0, true,  0, 1, 0, 1},
    };
    // clang-format on
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        p.s.locked([&] {
            // Whenever the round changes between steps it changes by one, so the saddle flips and
            // the owner's name differs each time. Both mobs therefore change in the same steps.
            mobOf<PigMob>(p.s.world(), pig)->saddled = step.round % 2 == 1;
            mobOf<WolfMob>(p.s.world(), wolf)->ownerName.assign(owners[step.round]);
            if (step.boNear) placeBo({start.x + 2, start.y, start.z});
        });
        ASSERT_TRUE(p.s.tick());
        const auto toAl = p.s.sentSoFar(p.al, "Al");
        const auto toBo = p.s.sentSoFar(p.bo, "Bo");
        const auto expectRound = [&](const std::vector<MetadataEntry>& list, int32_t id) {
            // The saddle is looked up at index 16 of the pig's metadata and the owner's name at
            // index 17 of the wolf's.
            const MetadataValue* v = valueAt(list, id == pig ? 16 : 17);
            // A failed ASSERT here leaves only the lambda, so the other packets are still checked.
            ASSERT_NE(v, nullptr) << id;
            if (id == pig) {
                EXPECT_EQ(*v, MetadataValue(int8_t{step.round % 2 == 1 ? int8_t{1} : int8_t{0}}));
            } else {
                EXPECT_EQ(*v, MetadataValue(owners[step.round]));
            }
        };
        for (const int32_t id : {pig, wolf}) {
            SCOPED_TRACE(id == pig ? "pig" : "wolf");
            const auto alSpawns = of<SpawnMobPacket>(toAl, id), boSpawns = of<SpawnMobPacket>(toBo, id);
            const auto alChanges = of<EntityMetadataPacket>(toAl, id), boChanges = of<EntityMetadataPacket>(toBo, id);
            ASSERT_EQ(alSpawns.size(), static_cast<size_t>(step.alSpawns));
            ASSERT_EQ(alChanges.size(), static_cast<size_t>(step.alChanges));
            ASSERT_EQ(boSpawns.size(), static_cast<size_t>(step.boSpawns));
            ASSERT_EQ(boChanges.size(), static_cast<size_t>(step.boChanges));
            for (const auto& spawn : alSpawns) expectRound(spawn.metadata, id);
            for (const auto& spawn : boSpawns) expectRound(spawn.metadata, id);
            for (const auto& change : alChanges) expectRound(change.metadata, id);
            if (!alChanges.empty() && !boChanges.empty()) {
                // Both must get equal packets for a change, although one began watching later and
                // was given an earlier change inside its spawn.
                EXPECT_EQ(alChanges, boChanges);
            }
        }
    }
}

// Passes over ids in changing orders: each id finds its own entry, new
// ones are added, and the sweep drops exactly those a pass did not see.
TEST(TrackedEntities, EachPassFindsItsOwnEntriesWhateverTheOrderAndDropsTheRest) {
    struct Pass {
        const char* what;
        std::vector<int32_t> ids;
        bool clearFirst = false;
    };
    const Pass passes[] = {
        {"the first", {1, 2, 3, 4, 5, 6}},
        {"the same again", {1, 2, 3, 4, 5, 6}},
        {"one gone from the middle", {1, 2, 4, 5, 6}},
        {"one new in the middle, two gone in a row", {1, 7, 2, 6}},
        {"reversed", {6, 2, 7, 1}},
        {"shuffled, with new ones", {2, 8, 6, 9, 1, 7}},
        {"none", {}},
        {"after none", {3, 1}},
        {"emptied between passes", {1, 3, 4}, true},
    };
    // The table is checked against held, a plain set of the ids that should be in it after the
    // previous pass.
    TrackedEntities entities;
    std::set<int32_t> held;
    for (const Pass& pass : passes) {
        SCOPED_TRACE(pass.what);
        // After a clear, id 1 must be new again although the pass before held it, and the sweep
        // must not report the cleared ids as dropped.
        if (pass.clearFirst) {
            entities.clear();
            held.clear();
        }
        entities.startPass();
        for (const int32_t id : pass.ids) {
            // A pass asks for each id with see, which gives the entry or null; after null the
            // caller adds one. sentX carries the id itself, so an entry handed out for the wrong
            // id shows at once.
            if (TrackedEntity* e = entities.see(id)) {
                EXPECT_EQ(e->sentX, id);
                EXPECT_TRUE(held.contains(id));
                ++e->ticksSinceUpdate;
            } else {
                EXPECT_FALSE(held.contains(id));
                TrackedEntity fresh;
                fresh.sentX = id;
                entities.add(id, std::move(fresh));
            }
        }
        std::set<int32_t> dropped;
        // The callback runs for each id that is dropped. The insert fails the test if the same id
        // is reported twice.
        ASSERT_TRUE(entities.dropUnseen([&](int32_t id) -> Result<void> {
            EXPECT_TRUE(dropped.insert(id).second) << id;
            return kOk;
        }));
        const std::set<int32_t> now(pass.ids.begin(), pass.ids.end());
        std::set<int32_t> gone;
        // The expected drops are the ids held before but not in this pass. For the fourth pass
        // that is {1, 2, 4, 5, 6} without {1, 2, 6, 7}, so 4 and 5. Both inputs are sets, which
        // gives set_difference the sorted ranges it needs.
        std::set_difference(held.begin(), held.end(), now.begin(), now.end(), std::inserter(gone, gone.end()));
        EXPECT_EQ(dropped, gone);
        std::set<int32_t> kept;
        for (const auto& [id, e] : entities) {
            kept.insert(id);
            EXPECT_EQ(e.sentX, id);
        }
        EXPECT_EQ(kept, now);
        held = now;
    }
}

// The type byte each kind of object spawns with, the owner an arrow names
// and the fireball's owner, whose velocity travels behind it.
TEST(EntityTracking, EachObjectSpawnsWithTheTypeByteOfItsKind) {
    TickedServer s;
    ASSERT_TRUE(s.ok());
    auto client = s.join("Eye");
    (void)s.sentSoFar(client, "Eye");
    struct Expected {
        const char* what;
        uint8_t type;
        int32_t owner = 0;
    };
    std::vector<std::pair<int32_t, Expected>> made;
    s.locked([&] {
        EntityStore& e = s.world().entities;
        const Vec3 near = s.connection("Eye")->player->base.pos;
        // Gives the object an id and a place near the player, and notes what its packet should
        // say. Only the id is kept, not a reference, because the lists go on growing.
        const auto place = [&](EntityBase& base, Expected expected) {
            base.entityId = e.takeEntityId();
            base.pos = {near.x + 2, near.y + 20, near.z};
            made.emplace_back(static_cast<int32_t>(base.entityId), expected);
        };
        place(e.boats.emplace_back().base, {"boat", 1});
        place(e.minecarts.emplace_back().base, {"minecart", 10});
        e.minecarts.emplace_back().kind = MinecartKind::Chest;
        place(e.minecarts.back().base, {"chest minecart", 11});
        e.minecarts.emplace_back().kind = MinecartKind::Furnace;
        place(e.minecarts.back().base, {"furnace minecart", 12});
        place(e.primedTnt.emplace_back().base, {"primed TNT", 50});
        // The arrow and the fireball get different shooter ids, so an owner taken from the wrong
        // object would show. Objects without an expected owner must send 0.
        e.arrows.emplace_back().shooterId = 77;
        place(e.arrows.back().base, {"arrow", 60, 77});
        e.throwables.emplace_back().isSnowball = true;
        place(e.throwables.back().base, {"snowball", 61});
        place(e.throwables.emplace_back().base, {"egg", 62});
        e.fireballs.emplace_back().shooterId = 78;
        place(e.fireballs.back().base, {"fireball", 63, 78});
        e.fallingBlocks.emplace_back().blockId = kSand;
        place(e.fallingBlocks.back().base, {"falling sand", 70});
        e.fallingBlocks.emplace_back().blockId = kGravel;
        place(e.fallingBlocks.back().base, {"falling gravel", 71});
        place(e.fishingHooks.emplace_back().base, {"fishing hook", 90});
        // Tracking is called directly and under the same lock, so no world tick can move or remove
        // the objects between their making and their spawn packets.
        EXPECT_TRUE(trackEntities(s.state(), s.state().overworld));
    });
    const auto sent = s.sentSoFar(client, "Eye");
    for (const auto& [id, expected] : made) {
        SCOPED_TRACE(expected.what);
        const auto spawned = of<SpawnObjectPacket>(sent, id);
        ASSERT_EQ(spawned.size(), 1u);
        EXPECT_EQ(static_cast<int>(spawned[0].type), expected.type);
        EXPECT_EQ(spawned[0].ownerId, expected.owner);
    }
}

TEST(EntityTracking, WireFormsSaturateInsteadOfWrapping) {
    struct Case {
        double motion;
        int16_t wire;
    };
    // The scale is 8000 to one block per tick: 0.5 gives 4000, and -0.0001 gives -0.8, which is
    // cut to 0. 5 would give 40000 and stops at the int16_t limit; 1e300 must be limited before it
    // is converted to an integer.
    for (const Case c : {Case{0.5, 4000}, Case{-0.0001, 0}, Case{5, 32767}, Case{-5, -32768}, Case{1e300, 32767}}) {
        EXPECT_EQ(wireVelocity(c.motion), c.wire) << c.motion;
    }
    struct Angle {
        float degrees;
        int8_t wire;
    };
    // Angles wrap where velocities stop at a limit, since a full turn is 256 steps: 270 degrees
    // are 192 steps, which reads as -64 in a signed byte, and 360 degrees come back to 0. 1.3
    // degrees are about 0.9 of a step and give 0.
    for (const Angle a :
         {Angle{0, 0}, Angle{90, 64}, Angle{-90, -64}, Angle{270, -64}, Angle{360, 0}, Angle{1.3f, 0}}) {
        EXPECT_EQ(angleByte(a.degrees), a.wire) << a.degrees;
    }
    // Positions round down, not towards zero: -0.01 * 32 is -0.32 and becomes -1. Cutting it to 0
    // would put it on the wrong side of the block border.
    EXPECT_EQ(wirePosition(-0.01), -1);
}

TEST(ServerWorldTick, AnEmptyNetherStandsStillAndKeepsNoParticles) {
    TickedServer s;
    ASSERT_TRUE(s.ok());
    auto client = s.join("Home");
    const auto times = [&] {
        return s.locked([&] { return std::pair(s.state().overworld.world.time, s.state().nether.world.time); });
    };
    const auto before = times();
    // The particles go into the overworld, which does tick, while the Nether is checked only for
    // its time.
    s.locked([&] { s.world().entities.particles.resize(3); });
    ASSERT_TRUE(s.tick());
    const auto after = times();
    EXPECT_EQ(after.first, before.first + 1);
    EXPECT_EQ(after.second, before.second);
    EXPECT_TRUE(s.locked([&] { return s.world().entities.particles.empty(); }));
}

// The player's own step, one tick at a time: falls, breath and fire.
TEST(ServerPlayerUpdate, FallsHurtPastThreeBlocks) {
    TickedServer s;
    ASSERT_TRUE(s.ok());
    auto client = s.join("Faller");
    const Vec3 ground = s.locked([&] { return s.connection("Faller")->player->base.pos; });
    struct Case {
        double height;
        int32_t health;
    };
    // The damage is the height beyond three blocks, rounded up: 3.5 gives 1, 3 gives 0, and 5.2
    // gives 2.2 and so 3.
    for (const Case c : {Case{3.5, 19}, Case{3, 20}, Case{5.2, 17}}) {
        SCOPED_TRACE(c.height);
        s.locked([&] {
            PlayerEntity& p = *s.connection("Faller")->player;
            p.health = 20;
            // The cases share one player, so the protection left by the previous hit is cleared
            // along with the lost health.
            p.hurtResistance = 0;
        });
        const auto at = [&](double y, bool onGround) {
            return PlayerPositionPacket{ground.x, y, y + 1.62, ground.z, onGround};
        };
        // Each packet gets a tick of its own: up, down while still in the air, then landed at the
        // same height. The drop builds up the fall distance, and the landing turns it into damage
        // and sets it back to 0.
        s.sendAndTick(client, "Faller", {at(ground.y + c.height, false)});
        s.sendAndTick(client, "Faller", {at(ground.y, false)});
        s.sendAndTick(client, "Faller", {at(ground.y, true)});
        s.locked([&] {
            EXPECT_EQ(s.connection("Faller")->player->health, c.health);
            EXPECT_EQ(s.connection("Faller")->player->fallDistance, 0);
        });
    }
}

TEST(ServerPlayerUpdate, HeldBreathRunsOutThenTwoDamageEveryTwentyTicks) {
    TickedServer s;
    ASSERT_TRUE(s.ok());
    auto client = s.join("Diver");
    s.locked([&] {
        const PlayerEntity& p = *s.connection("Diver")->player;
        // floor is needed because a plain cast rounds towards zero: x = -0.5 lies in block -1, but
        // the cast would give 0.
        const BlockPos feet{static_cast<int>(std::floor(p.base.pos.x)), static_cast<int>(std::floor(p.base.pos.y)),
                            static_cast<int>(std::floor(p.base.pos.z))};
        for (int dy = 0; dy < 3; ++dy)
            ASSERT_TRUE(setBlockAndMetadata(s.world(), feet.offset(0, dy, 0), kStillWater, 0));
        // Starting at -18 skips the wait for the breath to run out. The first tick gives -19; the
        // second reaches -20, which costs 2 health and sets the air back to 0.
        s.connection("Diver")->player->air = -18;
    });
    const auto state = [&] {
        return s.locked([&] {
            const PlayerEntity& p = *s.connection("Diver")->player;
            return std::pair(p.air, p.health);
        });
    };
    ASSERT_TRUE(s.tick());
    EXPECT_EQ(state(), std::pair(-19, 20));
    ASSERT_TRUE(s.tick());
    EXPECT_EQ(state(), std::pair(0, 18));
    // From 0, 19 ticks lead to -19 without damage and the 20th hurts again, so health goes from 18
    // to 16.
    for (int i = 0; i < 19; ++i) ASSERT_TRUE(s.tick());
    EXPECT_EQ(state(), std::pair(-19, 18));
    ASSERT_TRUE(s.tick());
    EXPECT_EQ(state(), std::pair(0, 16));
}

// High above the spawn, where nothing flows in.
TEST(ServerPlayerUpdate, StandingInFireCatchesFireTwentyTicksLater) {
    TickedServer s;
    ASSERT_TRUE(s.ok());
    auto client = s.join("Stoker");
    s.locked([&] {
        PlayerEntity& p = *s.connection("Stoker")->player;
        const BlockPos feet{static_cast<int>(std::floor(p.base.pos.x)), 120,
                            static_cast<int>(std::floor(p.base.pos.z))};
        // Netherrack under the fire keeps it burning for as long as the test runs.
        ASSERT_TRUE(setBlockAndMetadata(s.world(), feet.offset(0, -1, 0), kNetherrack, 0));
        ASSERT_TRUE(setBlockAndMetadata(s.world(), feet, kFire, 0));
        p.base.pos = p.base.prevPos = {feet.x + 0.5, 120.0, feet.z + 0.5};
        s.connection("Stoker")->lastPlayerY = 120;
        s.world().raining = false;
        // Keeps the sky clear for far longer than the 20 ticks, since rain could put the fire out.
        s.world().rainTimer = 100000;
        // The counter rises by one for each tick in the fire. From -20 it is at -1 after 19 ticks,
        // and on the 20th it reaches 0 and jumps to 300, the player now burning.
        p.fire = -20;
    });
    const auto fire = [&] { return s.locked([&] { return s.connection("Stoker")->player->fire; }); };
    for (int i = 0; i < 19; ++i) ASSERT_TRUE(s.tick());
    EXPECT_EQ(fire(), -1);
    ASSERT_TRUE(s.tick());
    EXPECT_EQ(fire(), 300);
    EXPECT_LT(s.locked([&] { return s.connection("Stoker")->player->health; }), 20);
}

// A full portal timer carries the player across on this tick.
void readyToCross(PlayerEntity& p, Vec3 at) {
    p.base.pos = p.base.prevPos = at;
    p.inPortal = true;
    // Just short of full, so the next tick completes it. The player must also count as inside a
    // portal and have no cooldown left.
    p.portalTime = 0.99f;
    p.portalCooldown = 0;
}

// Looks through 5 x 6 x 5 blocks around the position. The height is checked before the block is
// read, so a place near the top or bottom of the world is no problem. Call under the lock.
bool portalNear(World& world, Vec3 at) {
    for (int dx = -2; dx <= 2; ++dx) {
        for (int dy = -2; dy <= 3; ++dy) {
            for (int dz = -2; dz <= 2; ++dz) {
                const BlockPos b{static_cast<int>(std::floor(at.x)) + dx, static_cast<int>(std::floor(at.y)) + dy,
                                 static_cast<int>(std::floor(at.z)) + dz};
                if (inHeightRange(b.y) && blockIdAt(world, b) == kPortal) return true;
            }
        }
    }
    return false;
}

TEST(ServerPlayerUpdate, PortalsCarryThePlayerAcrossAtAnEighthAndBackToTheSamePortal) {
    Pair p;
    ASSERT_TRUE(p.s.ok());
    p.drain();
    p.s.locked([&] { readyToCross(p.player("Al"), {800, 64, -160}); });
    ASSERT_TRUE(p.s.tick());
    const auto toAl = p.s.sentSoFar(p.al, "Al");
    const Vec3 inNether = p.s.locked([&] {
        Connection& c = *p.s.connection("Al");
        EXPECT_EQ(c.dimension, Dimension::Nether);
        EXPECT_TRUE(c.tracking.entities.empty());
        const Vec3 at = c.player->base.pos;
        // 800 / 8 = 100 and -160 / 8 = -20. The portal's exact spot is not fixed in advance, hence
        // the room of 18 blocks either way.
        EXPECT_NEAR(at.x, 100, 18);
        EXPECT_NEAR(at.z, -20, 18);
        EXPECT_TRUE(portalNear(p.s.state().nether.world, at));
        EXPECT_EQ(p.s.state().overworld.world.playerEntities.size(), 1u);
        EXPECT_EQ(p.s.state().nether.world.playerEntities.size(), 1u);
        return at;
    });
    // What the client knew goes first, then the new dimension, place, time and inventory.
    std::vector<PacketId> order;
    for (const PacketRecord& r : toAl) {
        const PacketId id = packetIdOf(r);
        // Repeats in a row are folded into one, and a destroy packet is noted only as the very
        // first entry. Other kinds are skipped, so chunks and the like do not disturb the order.
        if (id == PacketId::Respawn || id == PacketId::PlayerPositionLook || id == PacketId::TimeUpdate ||
            id == PacketId::WindowItems || (id == PacketId::DestroyEntity && order.empty())) {
            if (order.empty() || order.back() != id) order.push_back(id);
        }
    }
    EXPECT_EQ(order, (std::vector{PacketId::DestroyEntity, PacketId::Respawn, PacketId::PlayerPositionLook,
                                  PacketId::TimeUpdate, PacketId::WindowItems}));
    EXPECT_EQ(packetsOf<RespawnPacket>(toAl), (std::vector{RespawnPacket{-1}}));
    EXPECT_EQ(of<DestroyEntityPacket>(p.s.sentSoFar(p.bo, "Bo"), p.alId), (std::vector{DestroyEntityPacket{p.alId}}));

    // Al is set to the exact eighth, not left where the portal put it: an offset of 18 blocks here
    // would become 144 in the overworld.
    p.s.locked([&] { readyToCross(p.player("Al"), {100, 64, -20}); });
    ASSERT_TRUE(p.s.tick());
    const Vec3 home = p.s.locked([&] {
        Connection& c = *p.s.connection("Al");
        EXPECT_EQ(c.dimension, Dimension::Overworld);
        const Vec3 at = c.player->base.pos;
        EXPECT_NEAR(at.x, 800, 18);
        EXPECT_NEAR(at.z, -160, 18);
        EXPECT_TRUE(portalNear(p.s.world(), at));
        return at;
    });
    EXPECT_EQ(packetsOf<RespawnPacket>(p.s.sentSoFar(p.al, "Al")), (std::vector{RespawnPacket{0}}));
    // Back through the new portal: the first one is found, no second is built.
    p.s.locked([&] { readyToCross(p.player("Al"), home); });
    ASSERT_TRUE(p.s.tick());
    p.s.locked([&] {
        const Vec3 again = p.player("Al").base.pos;
        // home may lie up to 18 blocks from 800 and -160, which is only 2.25 blocks in the Nether,
        // so the search must end at the same portal.
        EXPECT_LT(std::hypot(again.x - inNether.x, again.z - inNether.z), 3.0);
    });
}

// Both dimensions hand out ids from one counter: a player who crosses keeps
// its id, and no entity made on either side before or after takes it.
TEST(ServerPlayerUpdate, ATravellerKeepsAnIdNoOtherEntityHolds) {
    Pair p;
    ASSERT_TRUE(p.s.ok());
    std::set<EntityId> ids = {static_cast<EntityId>(p.alId), static_cast<EntityId>(p.boId)};
    // Takes three ids on each side in turn, under one lock so that nothing else can take one in
    // between. The set keeps ids from earlier calls, so a repeat at any point of the journey fails
    // the insert.
    const auto takeOnBothSides = [&] {
        p.s.locked([&] {
            for (int i = 0; i < 3; ++i) {
                const EntityId here = p.s.state().overworld.world.entities.takeEntityId();
                const EntityId there = p.s.state().nether.world.entities.takeEntityId();
                EXPECT_EQ(there, here + 1); // one counter
                EXPECT_TRUE(ids.insert(here).second);
                EXPECT_TRUE(ids.insert(there).second);
            }
        });
    };
    takeOnBothSides();
    p.s.locked([&] {
        Connection& c = *p.s.connection("Al");
        ASSERT_TRUE(moveToDimension(p.s.state(), c, Dimension::Nether, {0.5, 70, 0.5}, false));
        EXPECT_EQ(c.player->base.entityId, static_cast<EntityId>(p.alId));
        const PlayerEntity* there = findPlayer(p.s.state().nether.world, c.player->base.entityId);
        // The same object must be listed in the Nether, not a copy of the player.
        EXPECT_EQ(there, c.player.get());
    });
    takeOnBothSides();
    ASSERT_TRUE(p.s.tick());
    p.s.locked([&] {
        Connection& c = *p.s.connection("Al");
        ASSERT_TRUE(moveToDimension(p.s.state(), c, Dimension::Overworld, {0.5, 70, 0.5}, false));
        EXPECT_EQ(c.player->base.entityId, static_cast<EntityId>(p.alId));
    });
    takeOnBothSides();
}

TEST(ServerPlayerUpdate, ADeathDropsEverythingOnceAndTheNetherDeadComeHome) {
    Pair p;
    ASSERT_TRUE(p.s.ok());
    p.s.locked([&] {
        Connection& c = *p.s.connection("Al");
        // Al dies with three stacks in three different places: two inventory slots and the cursor
        // of the open window. Each has to become an item in the Nether, where the death happens.
        ASSERT_TRUE(moveToDimension(p.s.state(), c, Dimension::Nether, {0.5, 70, 0.5}, false));
        c.player->inventory[0] = ItemStack::of(kCobblestone, 5);
        c.player->inventory[38] = ItemStack::of(item::kIronSword, 1);
        c.window.cursor = ItemStack::of(kDirt, 2);
        c.player->health = 0;
    });
    ASSERT_TRUE(p.s.tick());
    // The player is still dead in this second tick, and the count of three below shows that
    // nothing is dropped again.
    ASSERT_TRUE(p.s.tick());
    p.s.locked([&] {
        EXPECT_EQ(p.s.state().nether.world.entities.items.size(), 3u);
        for (const ItemEntity& item : p.s.state().nether.world.entities.items) EXPECT_NE(item.base.entityId, 0u);
        EXPECT_FALSE(p.player("Al").inventory[0].present);
        EXPECT_FALSE(p.s.connection("Al")->window.cursor.present);
    });
    (void)p.s.sentSoFar(p.al, "Al");
    // The client names the Nether in its request, yet the server must bring the player back in the
    // overworld.
    p.s.sendAndTick(p.al, "Al", {RespawnPacket{-1}});
    p.s.locked([&] {
        Connection& c = *p.s.connection("Al");
        EXPECT_EQ(c.dimension, Dimension::Overworld);
        EXPECT_EQ(c.player->health, 20);
        const World& home = p.s.world();
        // The player stands in the middle of the spawn block, hence the half block on x and z but
        // not on y.
        EXPECT_EQ(c.player->base.pos, (Vec3{home.spawnX + 0.5, static_cast<double>(home.spawnY), home.spawnZ + 0.5}));
        EXPECT_EQ(p.s.state().nether.world.playerEntities.size(), 0u);
    });
    // The packets of the earlier move into the Nether were read away before the request, so only
    // the respawn for the way home may appear.
    EXPECT_EQ(packetsOf<RespawnPacket>(p.s.sentSoFar(p.al, "Al")), (std::vector{RespawnPacket{0}}));
}

} // namespace
} // namespace quarrow
