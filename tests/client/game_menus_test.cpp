/*
 * Tests the menus over an open game: which button lies under a pixel, how the world is saved piece
 * by piece while paused, and where a dead player comes back. The fixture writes a level file,
 * starts a session from it and then drives the app with key presses and clicks, or calls the frame
 * and respawn functions directly. Clicks are given in GUI units and doubled to pixels. The respawn
 * tests mark the chunks around the spawn as complete first, so that no terrain is made, and then
 * compare the stored spawn with the player's position.
 */
#include "client/app/game_menus.h"

#include <gtest/gtest.h>

#include <optional>

#include "client/app/world_session.h"
#include "client/gui/game_screens.h"
#include "client/world_fixture.h"
#include "core/player/beds.h"
#include "core/registry/block_ids.h"

namespace quarrow::test {
namespace {

// 854 x 480 pixels: GUI scale 2, 427 x 240 units, b = 213, q = 60.
const GuiScale kScale = computeGuiScale(WindowSize{854, 480}, 0);

TEST(GameScreens, ButtonsAreHitAtTheirPixelsAndTheFirstHitWins) {
    struct PauseCase {
        float x, y; // GUI units
        std::optional<PauseButton> hit;
    };
    // Left and top edges belong to a button, right and bottom edges do not. The wide button starts
    // at x 113 and is hit at 312.5, but no longer at 313.
    const PauseCase pause[] = {
        {113, 68, PauseButton::BackToGame},
        {312.5f, 87.5f, PauseButton::BackToGame},
        {313, 68, std::nullopt},
        {113, 92, PauseButton::Achievements},
        {210.5f, 100, PauseButton::Achievements},
        {212, 100, std::nullopt}, // between the two half buttons
        {215, 100, PauseButton::Statistics},
        {200, 140, PauseButton::Options},
        {200, 120, std::nullopt},
        {200, 164, PauseButton::SaveAndQuit},
        {200, 184, std::nullopt},
    };
    for (const PauseCase& c : pause) EXPECT_EQ(pauseButtonAt(2 * c.x, 2 * c.y, kScale), c.hit) << c.x << "," << c.y;
    struct OverCase {
        float x, y;
        std::optional<GameOverButton> hit;
    };
    // The second button starts at y 156 and is 20 high, so 176 is the first row below it. At x 112
    // the point is one unit left of both.
    const OverCase over[] = {
        {113, 132, GameOverButton::Respawn},
        {312, 151, GameOverButton::Respawn},
        {113, 156, GameOverButton::TitleMenu},
        {113, 176, std::nullopt},
        {112, 140, std::nullopt},
    };
    for (const OverCase& c : over) EXPECT_EQ(gameOverButtonAt(2 * c.x, 2 * c.y, kScale), c.hit) << c.x << "," << c.y;
}

TEST(GameScreens, TheSavingLinePulsesEveryTenTicks) {
    EXPECT_EQ(savingTextGrey(0, 0), 204);
    EXPECT_EQ(savingTextGrey(10, 0), 204);
    // 2.5 of the ten ticks is the top of the wave and 7.5 the bottom. The grey swings by a fifth
    // around 0.8 * 255 = 204, up to 255 and down to 0.6 * 255 = 153.
    EXPECT_EQ(savingTextGrey(2, 0.5f), 255); // a quarter period
    EXPECT_EQ(savingTextGrey(7, 0.5f), 153); // three quarters
}

class GameMenuTest : public WorldFolderTest {
protected:
    // The level file has to exist before the session starts from it. The menu state is set by hand
    // afterwards, so that keys and clicks go to the game and not to the title screen.
    void open(const std::string& folder) {
        writeLevel(folder, namedLevel(folder, 5));
        auto r = startWorldSession(app, folder, folder, 0, UseSeed::No);
        ASSERT_TRUE(r.has_value()) << errorName(r.error());
        app.menuState = MenuState::InGame;
    }
    // The factor 2 is the GUI scale of the 854 x 480 window. The release follows the press, so no
    // button stays held for the next click.
    void click(float x, float y) { // GUI units
        app.mousePosition = {2 * x, 2 * y};
        handle(buttonEvent(EventTag::MouseButtonDown, kMouseLeft));
        handle(buttonEvent(EventTag::MouseButtonUp, kMouseLeft));
    }
    size_t modifiedChunks() const {
        size_t n = 0;
        for (const auto& [key, chunk] : app.world.chunks) n += chunk->modified;
        return n;
    }
    // The chunk has to be in the world already. A failed assertion leaves only this helper, not
    // the test that called it.
    void put(BlockPos p, uint8_t id) {
        Chunk* c = chunkAt(app.world, p);
        ASSERT_NE(c, nullptr);
        c->setBlockId(blockIndexOf(p), id);
    }
    // Chunks -2..2 present and complete, so no terrain is made.
    void flatWorld(uint8_t ground) {
        for (int cx = -2; cx <= 2; ++cx) {
            for (int cz = -2; cz <= 2; ++cz) {
                getOrCreateChunk(app.world, cx, cz);
                app.world.populatedChunks.insert(chunkKey(cx, cz));
            }
        }
        if (ground == block::kAir) return;
        // Blocks -32 to 47 are exactly the chunks -2 to 2. The ground's top is at y 64, the height
        // the spawns below use.
        for (int x = -32; x < 48; ++x)
            for (int z = -32; z < 48; ++z) put({x, 63, z}, ground);
    }
};

TEST_F(GameMenuTest, WhilePausedTheWorldSavesTwentyFourChunksAFrame) {
    open("Paused");
    for (int cx = 0; cx < 10; ++cx)
        for (int cz = 0; cz < 10; ++cz) getOrCreateChunk(app.world, cx, cz).modified = true;
    ASSERT_EQ(modifiedChunks(), 100u);
    // Opening the world wrote this file. With it gone, finding it after the first paused frame
    // shows that pausing wrote it again.
    std::filesystem::remove(world("Paused") / "level.dat");
    press(kKeyEscape);
    ASSERT_TRUE(app.overlays.paused);
    std::vector<size_t> written;
    for (int frame = 0; frame < 6; ++frame) {
        const size_t before = modifiedChunks();
        ASSERT_TRUE(runPausedFrame(app, 1).has_value());
        written.push_back(before - modifiedChunks());
        if (frame == 0) {
            EXPECT_TRUE(std::filesystem::exists(world("Paused") / "level.dat"));
        }
    }
    // Four frames of 24 make 96, the fifth writes the last 4 of the 100, and the sixth finds
    // nothing to do.
    EXPECT_EQ(written, (std::vector<size_t>{24, 24, 24, 24, 4, 0}));
    EXPECT_FALSE(app.overlays.saving);
    EXPECT_EQ(app.pauseTicks, 6u);
    // The count stops at its largest value.
    app.pauseTicks = 4'294'967'290u;
    // Ten more would pass the end of 32 bits and wrap around to 4.
    ASSERT_TRUE(runPausedFrame(app, 10).has_value());
    EXPECT_EQ(app.pauseTicks, 4'294'967'295u);
}

TEST_F(GameMenuTest, PauseButtonsResumeOpenTheirScreensAndSaveAndQuit) {
    open("Menu");
    press(kKeyEscape);
    click(212, 100); // the gap: nothing
    EXPECT_TRUE(app.overlays.paused);
    EXPECT_FALSE(app.overlays.achievementsOpen || app.overlays.statisticsOpen);
    click(150, 100);
    EXPECT_TRUE(app.overlays.achievementsOpen);
    EXPECT_TRUE(app.overlays.paused);
    // Each screen is closed through its flag before the next click, so that the click lands on the
    // pause menu again.
    app.overlays.achievementsOpen = false;
    click(250, 100);
    EXPECT_TRUE(app.overlays.statisticsOpen);
    app.overlays.statisticsOpen = false;
    click(200, 150);
    EXPECT_TRUE(app.overlays.optionsOpen);
    EXPECT_TRUE(app.overlays.optionsFromGame);
    app.overlays.optionsOpen = false;
    click(200, 70);
    EXPECT_FALSE(app.overlays.paused);
    press(kKeyEscape);
    click(200, 170);
    EXPECT_EQ(app.menuState, MenuState::Title);
    EXPECT_FALSE(worldOpen(app));
    EXPECT_TRUE(std::filesystem::exists(world("Menu") / "level.dat"));
}

TEST_F(GameMenuTest, RespawnComesBackAtTheWorldSpawnOrMovesItOffAColumnWithoutGround) {
    open("Respawn");
    flatWorld(block::kStone);
    app.world.spawnX = 3;
    app.world.spawnY = 0; // below 1: raised to 64
    app.world.spawnZ = 5;
    app.player->health = 0;
    app.overlays.gameOver = true;
    // The dead player's entries are switched off, so finding the first one active afterwards shows
    // that the respawn did it.
    for (PlayerEntry& e : app.world.players) e.active = false;
    click(200, 140);
    EXPECT_FALSE(app.overlays.gameOver);
    ASSERT_FALSE(app.world.players.empty());
    EXPECT_TRUE(app.world.players[0].active);
    EXPECT_EQ(app.world.spawnY, 64);
    // The expected position is worked out from the spawn with its height already raised to 64. A
    // respawn that lifted the player from the stored 0 could end elsewhere.
    EXPECT_EQ(app.player->base.pos, liftUntilFree(app.world, {3, 64, 5}));
    EXPECT_EQ(app.player->health, 20);

    // A hole down to the bottom under the spawn: the stored spawn moves by
    // steps of -7..7 until a column stands.
    for (int y = 0; y < 64; ++y) put({3, y, 5}, block::kAir);
    app.overlays.gameOver = true;
    ASSERT_TRUE(respawnPlayer(app).has_value());
    const BlockPos moved{app.world.spawnX, app.world.spawnY, app.world.spawnZ};
    EXPECT_NE((std::pair{moved.x, moved.z}), (std::pair{3, 5}));
    // The steps are not known to the test, so it checks only their bounds: no single step goes
    // further than 7 along an axis. The position is then compared with the spawn the search
    // stored.
    EXPECT_LE(std::abs(moved.x - 3), 7 * kMaxRespawnSteps);
    EXPECT_EQ(app.player->base.pos, liftUntilFree(app.world, moved));
}

TEST_F(GameMenuTest, WithNothingToStandOnTheSearchStopsAndLiftsThePlayerAtTheSpawn) {
    open("Void");
    // Every chunk the walk could reach counts as complete, and none is held.
    for (int cx = -40; cx <= 40; ++cx)
        for (int cz = -40; cz <= 40; ++cz) app.world.populatedChunks.insert(chunkKey(cx, cz));
    app.world.spawnX = 3;
    app.world.spawnY = 70;
    app.world.spawnZ = 5;
    app.overlays.gameOver = true;
    ASSERT_TRUE(respawnPlayer(app).has_value());
    // When the search gives up, the stored spawn has to be the one from before, not the last place
    // tried.
    EXPECT_EQ((BlockPos{app.world.spawnX, app.world.spawnY, app.world.spawnZ}), (BlockPos{3, 70, 5}));
    EXPECT_EQ(app.player->base.pos, liftUntilFree(app.world, {3, 70, 5}));
    EXPECT_FALSE(app.overlays.gameOver);
}

TEST_F(GameMenuTest, AMissingBedIsForgottenWithAMessageAndTheWorldSpawnUsed) {
    open("Bed");
    flatWorld(block::kStone);
    app.world.spawnX = 1;
    app.world.spawnY = 64;
    app.world.spawnZ = 1;
    // The place is plain air above the stone floor. The respawn has to notice that, clear the
    // point and say so once in the chat.
    app.player->spawnPoint = BlockPos{10, 64, 10}; // no bed there
    ASSERT_TRUE(respawnPlayer(app).has_value());
    EXPECT_FALSE(app.player->spawnPoint.has_value());
    ASSERT_EQ(app.chat.count, 1u);
    EXPECT_EQ(app.chat.lines[0].view(), kBedMissingMessage);
    EXPECT_EQ(app.player->base.pos, liftUntilFree(app.world, {1, 64, 1}));
    // The second death goes straight to the spawn, without the message.
    ASSERT_TRUE(respawnPlayer(app).has_value());
    EXPECT_EQ(app.chat.count, 1u);
}

} // namespace
} // namespace quarrow::test
