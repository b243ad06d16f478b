#include "client/app/client_tick.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "client/app/autosave.h"
#include "client/app/world_session.h"
#include "client/play_fixture.h"
#include "client/world_fixture.h"
#include "core/player/stats.h"
#include "core/registry/item_table.h"
#include "core/stream/chunk_storage.h"
#include "core/world/world.h"
#include "core/world/world_dir.h"

namespace quarrow::test {
namespace {

using ClientTickTest = PlayTest;

void tick(AppState& app) {
    auto r = clientTick(app);
    ASSERT_TRUE(r.has_value()) << errorName(r.error());
}

// A player at 0 health opens the game-over screen and scatters all 40 slots
// once: the next tick finds the screen open and drops nothing more.
TEST_F(ClientTickTest, DeathDropsEverySlotOnce) {
    PlayerEntity& p = player();
    for (int slot = 0; slot < kPlayerSlots; ++slot) {
        const auto id = static_cast<uint16_t>(256 + slot); // each its own kind: no two merge on the ground
        ASSERT_TRUE(isKnownItemId(id)) << id;
        p.inventory[size_t(slot)] = ItemStack::of(id, 1);
    }
    p.health = 0;
    app.movementKeys.forward = 1;
    app.attackHeld = true;
    tick(app);
    EXPECT_TRUE(app.overlays.gameOver);
    EXPECT_EQ(app.world.entities.items.size(), size_t(kPlayerSlots));
    for (const ItemStack& s : p.inventory) EXPECT_FALSE(s.present);
    EXPECT_EQ(app.movementKeys.forward, 0);
    EXPECT_FALSE(app.attackHeld);
    EXPECT_FALSE(app.world.players[0].active);
    tick(app);
    EXPECT_EQ(app.world.entities.items.size(), size_t(kPlayerSlots));
    EXPECT_EQ(app.stats.find(StatKey::general(GeneralStat::NumberOfDeaths)), 1);
}

// Holding the attack button from tick t attacks again at t + 5 and t + 10
// of the world's tick count, each time with a new swing of the arm.
TEST_F(ClientTickTest, HeldAttackRepeatsEveryFiveTicks) {
    PlayerEntity& p = player();
    p.pitch = 90; // at the floor under the feet, so the clicks hit a block
    app.attackHeld = true;
    const uint64_t t = app.world.tickCount;
    app.attackRepeatTick = t;
    std::vector<uint64_t> attacks;
    for (int i = 0; i < 12; ++i) {
        const uint64_t before = app.attackRepeatTick;
        tick(app);
        if (app.attackRepeatTick != before) {
            attacks.push_back(app.attackRepeatTick);
            EXPECT_TRUE(p.swinging);
            EXPECT_EQ(p.swingProgress, 0);
        }
    }
    EXPECT_EQ(attacks, (std::vector<uint64_t>{t + 5, t + 10}));
    EXPECT_EQ(app.world.tickCount, t + 12);
}

class AutosaveTest : public WorldFolderTest {
protected:
    // The client's world backed by the folder of that name, as an opened session has it.
    bool openFileBackedWorld(const std::string& name) {
        auto dir = openWorldDir(world(name));
        if (!dir) return false;
        app.worldDir = std::move(*dir);
        resetWorld(app.world);
        app.world.worldDir = &*app.worldDir;
        app.world.fileBacked = true;
        app.levelName = name;
        return true;
    }
};

// The world saves itself on every 40th tick: the level file comes with it.
TEST_F(AutosaveTest, EveryFortiethTickSaves) {
    ASSERT_TRUE(openFileBackedWorld("w"));
    const auto level = world("w") / "level.dat";
    for (int round = 0; round < 2; ++round) {
        for (uint32_t i = 1; i < kAutosaveTicks; ++i) ASSERT_TRUE(autosaveTick(app).has_value());
        EXPECT_FALSE(std::filesystem::exists(level)) << round;
        ASSERT_TRUE(autosaveTick(app).has_value());
        EXPECT_TRUE(std::filesystem::exists(level)) << round;
        std::filesystem::remove(level);
    }
}

// A quit right after an autosave stores the records still in flight and then
// every chunk changed since: blocks set while the records were packed reach
// the disk.
TEST_F(AutosaveTest, QuitRightAfterAnAutosaveKeepsTheLaterChanges) {
    ASSERT_TRUE(openFileBackedWorld("w"));
    constexpr int kChunks = 30;
    const int cell = blockIndex(1, 70, 2);
    for (int i = 0; i < kChunks; ++i) getOrCreateChunk(app.world, i, 0).markModified();
    for (uint32_t i = 0; i < kAutosaveTicks; ++i) ASSERT_TRUE(autosaveTick(app).has_value());
    ASSERT_NE(app.autosave, nullptr);
    ASSERT_GT(app.autosave->recordsInFlight(), 0u);
    for (int i = 0; i < kChunks; ++i) {
        Chunk& c = *getChunk(app.world, i, 0);
        c.setBlockId(cell, 1);
        c.markModified();
    }
    ASSERT_TRUE(saveOpenWorldNow(app).has_value());
    resetClientWorld(app);

    auto reopened = openWorldDir(world("w"));
    ASSERT_TRUE(reopened.has_value());
    World w;
    resetWorld(w);
    w.worldDir = &*reopened;
    w.fileBacked = true;
    for (int i = 0; i < kChunks; ++i) {
        ASSERT_EQ(loadChunk(w, i, 0), true) << i;
        EXPECT_EQ(getChunk(w, i, 0)->blockAt(cell), 1) << i;
    }
}

} // namespace
} // namespace quarrow::test
