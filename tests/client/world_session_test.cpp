// Opening and leaving a single-player world, the loading step and the new
// world's spawn, headless: level files written by the test, worlds whose
// chunks the test makes (marked complete, so that nothing is generated).
#include <cmath>
#include <limits>

#include "client/app/world_loading.h"
#include "client/app/world_session.h"
#include "client/gui/world_dialogs.h"
#include "client/world_fixture.h"
#include "core/gen/terrain_generator.h"
#include "core/registry/block_ids.h"
#include "core/world/world_limits.h"

namespace quarrow::test {
namespace {

// Builds small worlds and level files by hand, runs the loading step, the spawn search and the
// session calls on them, then checks the state left in the app and on disk. Blocks go straight
// into their chunk, found with a shift that rounds down, so x = -20 lies in chunk -2. Loading
// starts with beginLoading and goes on with one step a frame for as long as the state is Loading.
// The session tests stop at that state or go straight on to saving and quitting, then read the
// folder back.
void put(World& w, BlockPos p, uint8_t id) { getOrCreateChunk(w, p.x >> 4, p.z >> 4).setBlockId(blockIndexOf(p), id); }

// Chunks from -r to r on both axes count as complete: the provider leaves them.
void markComplete(World& w, int32_t r) {
    // Only the set of populated chunks is filled, no chunk is created. The range takes in both
    // ends, so r = 4 marks 9 x 9 = 81 chunks.
    for (int32_t cx = -r; cx <= r; ++cx)
        for (int32_t cz = -r; cz <= r; ++cz) w.populatedChunks.insert(chunkKey(cx, cz));
}

// A record that passes the position check as long as the place does. The single stack, 64 of item
// 4, is what the restore tests look for in inventory[0].
LevelPlayer savedPlayer(Vec3 at, Dimension dimension = Dimension::Overworld) {
    LevelPlayer p;
    p.position = at;
    p.health = 20;
    p.dimension = dimension;
    p.inventory = {{"", 4, 0, 0, 64}};
    return p;
}

// The order is row by row over a 7 x 7 square, x running fastest: index 7 is the start of the
// second row. Index 24 = 3 * 7 + 3 is the centre itself. Block coordinates round down to their
// chunk, so (-16, -17) is chunk (-1, -2), and the last index, 48, adds 3 to both and gives (2, 1).
TEST(Loading, ChunkOrderAroundTheCentre) {
    const struct {
        int32_t x, z, index, cx, cz;
    } rows[] = {
        {0, 0, 0, -3, -3},   {0, 0, 6, 3, -3},     {0, 0, 7, -3, -2},  {0, 0, 48, 3, 3},
        {-1, -1, 0, -4, -4}, {-1, -1, 24, -1, -1}, {15, 16, 24, 0, 1}, {-16, -17, 48, 2, 1},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(loadingChunk(r.x, r.z, r.index), (std::pair{r.cx, r.cz})) << r.x << "," << r.z << " #" << r.index;
    }
}

class LoadingTest : public WorldFolderTest {
protected:
    // Loading covers chunks -3 to 3 around the origin. Marking up to 4 adds the ring outside,
    // which the outermost columns need for a complete neighbourhood.
    LoadingTest() {
        app.world.generator = makeTerrainGenerator(initTerrainGenerator(Dimension::Overworld, 1));
        markComplete(app.world, 4);
        app.world.spawnX = 0;
        app.world.spawnY = 64;
        app.world.spawnZ = 0;
    }
    // A failed ASSERT returns from this helper only; the test that called it runs on to its own
    // checks.
    void step() {
        auto r = runLoadingStep(app);
        ASSERT_TRUE(r.has_value()) << errorName(r.error());
    }
};

// The budget is looked at between chunks only: a chunk that takes 20 ms is
// the frame's only one; with time to spare all 49 are done in one frame.
TEST_F(LoadingTest, EightMillisecondsAFrameThenThePlayerAtTheSpawn) {
    put(app.world, {0, 64, 0}, block::kStone);
    put(app.world, {0, 65, 0}, block::kStone);
    // One corner of the outer ring is taken away again. It touches only column (-3, -3) of the
    // loaded square, which the count of dirty chunks at the end relies on.
    app.world.populatedChunks.erase(chunkKey(-4, -4));
    app.placeAtSpawn = true;
    beginLoading(app, 0, 0, kGeneratingLevelText);
    EXPECT_EQ(app.menuState, MenuState::Loading);
    EXPECT_EQ(app.loading.total, kLoadingChunks);
    // 20 ms in nanoseconds, well over the budget of 8 ms, so each of the next two frames ends
    // after one chunk.
    clock.step = 20'000'000;
    step();
    EXPECT_EQ(app.loading.done, 1u);
    step();
    EXPECT_EQ(app.loading.done, 2u);
    EXPECT_EQ(app.loading.index, 2);
    EXPECT_EQ(app.menuState, MenuState::Loading);
    // The clock stands still from here, so the budget never runs out and the remaining 47 chunks
    // fit in one frame.
    clock.step = 0;
    step();
    EXPECT_EQ(app.loading.done, 49u);
    EXPECT_EQ(app.menuState, MenuState::InGame);
    EXPECT_FALSE(app.placeAtSpawn);
    const Vec3 at = app.player->base.pos;
    EXPECT_EQ(at.x, 0.5);
    EXPECT_EQ(at.z, 0.5);
    // The stones at 64 and 65 end at height 66, so a player left at the spawn's own height of 64
    // would be inside them.
    EXPECT_TRUE(at.y >= 66 && at.y < 67) << at.y << ": lifted above the blocks at the spawn";
    // The previous position has to jump along with the current one, or code that reads both would
    // see the player travel from the old place to the spawn.
    EXPECT_EQ(app.player->base.prevPos, app.player->base.pos);
    EXPECT_EQ(input.relativeModes.back(), true) << "the game takes the mouse";
    // The columns with a complete neighbourhood go to the renderer: all of
    // -3..3 but the corner beside the one chunk left unpopulated.
    EXPECT_EQ(app.chunkRender.dirtyChunks.size(), 48u);
    EXPECT_FALSE(app.chunkRender.dirtyChunks.contains(chunkKey(-3, -3)));
    // The neighbours of (-2, -3) reach only to x = -3, so the missing chunk at (-4, -4) does not
    // hold this column back.
    EXPECT_TRUE(app.chunkRender.dirtyChunks.contains(chunkKey(-2, -3)));
}

// The portal is put well away from the arrival point and 24 blocks below it, so the test passes
// only if the search looks in other columns and at other heights.
TEST_F(LoadingTest, AfterADimensionChangeThePlayerStandsInAPortal) {
    markComplete(app.world, 9); // the portal search's area: nothing to generate
    for (int y = 40; y <= 42; ++y) put(app.world, {5, y, 5}, block::kPortal);
    app.player->base.pos = {2.3, 64, 7.9};
    // Motion and the ground flag are set to values that differ from the expected ones, so that
    // their reset shows.
    app.player->base.motion = {0.4, -0.2, 0.1};
    app.player->base.onGround = true;
    app.portalPending = true;
    beginLoading(app, 2, 7, kLoadingLevelText);
    step();
    EXPECT_EQ(app.menuState, MenuState::InGame);
    EXPECT_FALSE(app.portalPending);
    // The player is put in the middle of the lowest portal block: 5 + 0.5 on both horizontal axes
    // and 40 + 0.5 in height.
    EXPECT_EQ(app.player->base.pos, (Vec3{5.5, 40.5, 5.5}));
    EXPECT_EQ(app.player->base.motion, (Vec3{}));
    EXPECT_FALSE(app.player->base.onGround);
    EXPECT_EQ(blockIdAt(app.world, {2, 64, 7}), block::kAir) << "nothing was built";
}

TEST(Loading, ChunksBeyondTheWorldsEdgeAreCountedNotAsked) {
    auto owned = std::make_unique<AppState>();
    AppState& app = *owned;
    RecordingInput input;
    app.input = &input;
    SteppingClock clock;
    app.clock = &clock;
    app.world.generator = makeTerrainGenerator(initTerrainGenerator(Dimension::Overworld, 1));
    const int32_t edge = kWorldChunkLimit;
    // The centre chunk is the limit itself, so loading spans edge - 3 to edge + 3; the marks reach
    // one chunk further on each side, as in the fixture above.
    for (int32_t cx = edge - 4; cx <= edge + 4; ++cx)
        for (int32_t cz = -4; cz <= 4; ++cz) app.world.populatedChunks.insert(chunkKey(cx, cz));
    beginLoading(app, edge * 16, 0, kLoadingLevelText);
    auto r = runLoadingStep(app);
    ASSERT_TRUE(r.has_value()) << errorName(r.error());
    // The state changes once all 49 chunks are counted. If those past the edge were skipped
    // without counting, loading would never end; if they were asked for, the step could fail.
    EXPECT_EQ(app.menuState, MenuState::InGame);
}

// The two columns differ only in the height of their sand, 63 and 80, and both must give 64: the
// spawn's height is fixed and not taken from the surface.
TEST(Spawn, SandAtTheOriginIsTheSpawnAtHeight64) {
    for (int32_t top : {63, 80}) {
        World w;
        markComplete(w, 1);
        for (int32_t y = 0; y < top; ++y) put(w, {0, y, 0}, block::kStone);
        put(w, {0, top, 0}, block::kSand);
        TerrainGenerator g = initTerrainGenerator(Dimension::Overworld, 1);
        // The generator's state is copied before the search. Drawing from the copy and from the
        // world afterwards gives the same number only if the search drew nothing.
        const GameRandom before = w.random;
        auto spawn = searchNewWorldSpawn(w, g, nullptr);
        ASSERT_TRUE(spawn.has_value());
        EXPECT_EQ(*spawn, (BlockPos{0, 64, 0})) << top;
        GameRandom untouched = before;
        EXPECT_EQ(w.random.next(31), untouched.next(31)) << "no step was drawn";
    }
}

// No sand anywhere (the chunks of the walk are empty but the first): the
// search gives up after its candidates and takes the one dry surface.
TEST(Spawn, TheSearchIsBounded) {
    World w;
    // A candidate lies at most 63 blocks from the one before on either axis, the largest number
    // six bits hold. Dividing by 16 turns the longest walk into chunks, and 2 more cover the
    // rounding and the neighbours.
    markComplete(w, (kMaxSpawnCandidates * 63) / 16 + 2);
    put(w, {0, 63, 0}, block::kGrass);
    TerrainGenerator g = initTerrainGenerator(Dimension::Overworld, 1);
    GameRandom expected = w.random;
    auto spawn = searchNewWorldSpawn(w, g, nullptr);
    ASSERT_TRUE(spawn.has_value());
    EXPECT_EQ(*spawn, (BlockPos{0, 64, 0}));
    // Replays the search's draws on the copy, six bits each. One draw more or fewer would put the
    // two generators out of step and the next numbers would differ.
    for (int i = 0; i < 4 * kMaxSpawnCandidates; ++i) expected.next(6);
    EXPECT_EQ(w.random.next(31), expected.next(31)) << "four draws a candidate";

    World wet;
    markComplete(wet, (kMaxSpawnCandidates * 63) / 16 + 2);
    // Water at the origin is not a dry surface, so this world has nothing to fall back on. Where
    // the walk ends depends on the draws, hence only the height is checked.
    put(wet, {0, 63, 0}, block::kStillWater);
    spawn = searchNewWorldSpawn(wet, g, nullptr);
    ASSERT_TRUE(spawn.has_value());
    EXPECT_EQ(spawn->y, 64) << "the last candidate, at the spawn height";
}

// The limit itself is already outside, half a block less is inside. Each refused row has one bad
// number, in the position or in the motion, so a check that looks at only one of them fails here.
TEST(SavedPlayer, APlaceOutsideTheWorldOrNotFiniteIsNotKept) {
    constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
    constexpr double kInf = std::numeric_limits<double>::infinity();
    constexpr double kEdge = kWorldCoordinateLimit;
    const struct {
        Vec3 position, motion;
        bool usable;
    } rows[] = {
        {{10.5, 70, -3.5}, {0.1, -0.08, 0}, true},
        {{kEdge - 0.5, 70, 0}, {}, true},
        {{kEdge, 70, 0}, {}, false}, // where the level reader puts one from beyond the edge
        {{0, -kEdge, 0}, {}, false},
        {{kNan, 70, 0}, {}, false},
        {{0, 70, kInf}, {}, false},
        {{0, 70, 0}, {kNan, 0, 0}, false},
        {{0, 70, 0}, {0, -kInf, 0}, false},
    };
    for (const auto& r : rows) {
        LevelPlayer saved = savedPlayer(r.position);
        saved.motion = r.motion;
        // Set in every row so that the refused ones show it cleared: a player moved away from the
        // saved place must not go on sleeping.
        saved.sleeping = true;
        EXPECT_EQ(playerPositionUsable(saved), r.usable) << r.position.x << "," << r.position.y;
        PlayerEntity p;
        const SavedPlace place = restoreSavedPlayer(p, saved);
        EXPECT_EQ(place == SavedPlace::Kept, r.usable);
        EXPECT_EQ(p.inventory[0], ItemStack::of(4, 64)) << "the rest of the record is kept";
        if (!r.usable) {
            EXPECT_EQ(p.base.pos, kNewClientPlayerPos);
            EXPECT_EQ(p.base.motion, (Vec3{}));
            EXPECT_FALSE(p.sleeping);
        }
    }
}

class SessionTest : public WorldFolderTest {
protected:
    // The folder's name doubles as the level name, and the seed 0 is marked as not to be used. As
    // in the loading fixture, a failed ASSERT leaves only this helper.
    void start(const std::string& folder) {
        auto r = startWorldSession(app, folder, folder, 0, UseSeed::No);
        ASSERT_TRUE(r.has_value()) << errorName(r.error());
    }
    // A counter without an entry reads as 0, so a check for 0 also passes for a statistic that was
    // never touched.
    int32_t stat(GeneralStat s) { return statValue(app.stats, StatKey::general(s)).value_or(0); }
};

TEST_F(SessionTest, ALevelFileRestoresWorldAndPlayer) {
    LevelInfo info = namedLevel("Saved world", 5);
    info.worldSeed = -99;
    info.worldTime = 6000;
    info.raining = true;
    info.thundering = true;
    info.rainTime = 40;
    info.spawnX = 10;
    info.spawnY = 70;
    info.spawnZ = -20;
    info.player = savedPlayer({100.5, 72, -50.5});
    writeLevel("Saved", info);
    start("Saved");
    const World& w = app.world;
    EXPECT_TRUE(worldOpen(app));
    EXPECT_TRUE(w.fileBacked);
    EXPECT_EQ(w.worldDir, &*app.worldDir);
    // The signed seed is reinterpreted as unsigned, so -99 becomes 2^64 - 99 with its bits
    // unchanged.
    EXPECT_EQ(w.generator->seed, uint64_t(-99));
    // The name comes from the level file and not from the argument, which was "Saved".
    EXPECT_EQ(app.levelName, "Saved world");
    EXPECT_EQ(w.time, 6000);
    // Saved weather is back at full strength at once, with no fade from clear sky.
    EXPECT_EQ(w.rainStrength, 1.0f);
    EXPECT_EQ(w.thunderStrength, 1.0f);
    EXPECT_EQ(w.rainTimer, 40);
    EXPECT_EQ((std::array{w.spawnX, w.spawnY, w.spawnZ}), (std::array{10, 70, -20}));
    EXPECT_EQ(app.player->base.pos, (Vec3{100.5, 72, -50.5}));
    EXPECT_EQ(app.player->inventory[0], ItemStack::of(4, 64));
    ASSERT_EQ(w.players.size(), 1u);
    // The world's list must hold the very player the app holds; a copy would leave two players
    // drifting apart.
    EXPECT_EQ(w.players[0].player.get(), app.player.get());
    EXPECT_TRUE(w.soundHook.present());
    EXPECT_TRUE(w.renderHook.present());
    EXPECT_FALSE(app.placeAtSpawn);
    EXPECT_EQ(app.menuState, MenuState::Loading);
    EXPECT_EQ(app.loading.text, "Loading level");
    // Loading centres on the saved place in whole blocks, rounded down: -50.5 gives -51, where
    // cutting off the fraction would give -50.
    EXPECT_EQ((std::array{app.loading.centreX, app.loading.centreZ}), (std::array{100, -51}));
    EXPECT_EQ(stat(GeneralStat::SavesLoaded), 1);
    EXPECT_EQ(stat(GeneralStat::WorldsPlayed), 0);
    EXPECT_EQ(stat(GeneralStat::TimesPlayed), 1);
    EXPECT_EQ(input.relativeModes.back(), false);
}

TEST_F(SessionTest, AWorldSavedInTheNetherOpensThere) {
    LevelInfo info = namedLevel("Hot", 5);
    info.player = savedPlayer({-30.5, 40, 12.5}, Dimension::Nether);
    writeLevel("Hot", info);
    start("Hot");
    const World& w = app.world;
    EXPECT_EQ(app.currentDimension, Dimension::Nether);
    EXPECT_EQ(w.dimension, Dimension::Nether);
    EXPECT_EQ(w.generator->dimension, Dimension::Nether);
    // The test sets no seed, so 7 is the one namedLevel supplies; the nether's generator takes the
    // level's seed unchanged.
    EXPECT_EQ(w.generator->seed, 7u);
    EXPECT_EQ(app.worldDir->dimension, Dimension::Nether);
    EXPECT_TRUE(std::filesystem::is_directory(world("Hot") / "DIM-1" / "region"));
    EXPECT_EQ(w.brightness, brightnessTable(Dimension::Nether));
    ASSERT_EQ(w.players.size(), 1u) << "taken out of the overworld's lists and entered again";
    EXPECT_EQ(w.playerEntities[0], app.player.get());
    EXPECT_EQ((std::array{app.loading.centreX, app.loading.centreZ}), (std::array{-31, 12}));
}

TEST_F(SessionTest, OnlyTheBackupIsReadAndAPlaceOutsideTheWorldGoesToTheSpawn) {
    LevelInfo info = namedLevel("Backup", 5);
    info.spawnX = 33;
    info.spawnZ = -7;
    info.player = savedPlayer({5, 70, 5});
    // The position is a good one; the motion alone makes the saved place unusable, and loading
    // then centres on the spawn (33, -7) instead of (5, 5).
    info.player->motion = {std::numeric_limits<double>::quiet_NaN(), 0, 0};
    writeLevel("Old", info, "level.dat_old");
    start("Old");
    EXPECT_EQ(app.loading.text, "Loading level");
    EXPECT_EQ(app.levelName, "Backup");
    EXPECT_TRUE(app.placeAtSpawn);
    EXPECT_EQ(app.player->base.pos, kNewClientPlayerPos);
    EXPECT_EQ((std::array{app.loading.centreX, app.loading.centreZ}), (std::array{33, -7}));
    EXPECT_EQ(stat(GeneralStat::SavesLoaded), 1);
}

// A folder without a level file is a new world: its seed is the given one,
// or, from the list, the world random's next 64-bit draw; the spawn is
// searched, and the name kept is the first 64 bytes.
TEST_F(SessionTest, AFolderWithoutALevelFileIsANewWorld) {
    std::filesystem::create_directories(world("Fresh"));
    GameRandom expected = app.world.random;
    // The seed has to be the first thing drawn from the world's random. A spawn search that drew
    // before it would change this number.
    const int64_t drawn = expected.nextLong();
    auto r = startWorldSession(app, "Fresh", std::string(100, 'n'), 5, UseSeed::No);
    ASSERT_TRUE(r.has_value()) << errorName(r.error());
    EXPECT_EQ(app.world.generator->seed, uint64_t(drawn)) << "no seed from the list";
    EXPECT_EQ(app.levelName, std::string(64, 'n'));
    EXPECT_EQ(app.loading.text, "Generating level");
    EXPECT_TRUE(app.placeAtSpawn);
    EXPECT_EQ(app.world.spawnY, 64);
    EXPECT_EQ((std::array{app.loading.centreX, app.loading.centreZ}), (std::array{app.world.spawnX, app.world.spawnZ}));
    EXPECT_EQ(app.world.time, 0);
    EXPECT_EQ(stat(GeneralStat::WorldsPlayed), 1);
    EXPECT_EQ(stat(GeneralStat::SavesLoaded), 0);
    EXPECT_EQ(stat(GeneralStat::TimesPlayed), 1);

    // Starts a second world while the first is still open, in a folder the test never made. The
    // statistics belong to the app, so the count of times played goes on to 2.
    r = startWorldSession(app, "Seeded", "Seeded", 5, UseSeed::Yes);
    ASSERT_TRUE(r.has_value()) << errorName(r.error());
    EXPECT_EQ(app.world.generator->seed, 5u);
    EXPECT_EQ(stat(GeneralStat::TimesPlayed), 2);
    EXPECT_EQ(app.worldDir->path, world("Seeded"));
    EXPECT_TRUE(std::filesystem::exists(world("Seeded") / "session.lock"));
}

// A level file that is there but damaged is never taken for a new world,
// and no half-opened world is left for a later save to write over it.
TEST_F(SessionTest, ADamagedLevelFileOpensNothing) {
    writeLevel("Broken", namedLevel("x", 5));
    const std::vector<uint8_t> damaged = {0x1f, 0x8b, 8, 0, 1, 2, 3};
    // Overwrites a valid file, so the folder is otherwise a proper world and the content of
    // level.dat is the only thing wrong.
    writeBytes(world("Broken") / "level.dat", damaged);
    ::testing::internal::CaptureStderr();
    auto r = startWorldSession(app, "Broken", "Broken", 5, UseSeed::Yes);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("damaged"), std::string::npos);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), Error::DamagedData);
    EXPECT_FALSE(worldOpen(app));
    EXPECT_FALSE(app.world.fileBacked);
    // The damaged file must stay byte for byte, with no backup or half-written file beside it, so
    // that its owner can still try to recover it.
    EXPECT_EQ(fileBytes(world("Broken") / "level.dat"), damaged);
    EXPECT_FALSE(std::filesystem::exists(world("Broken") / "level.dat_old"));
    EXPECT_FALSE(std::filesystem::exists(world("Broken") / "level.dat_new"));
    EXPECT_EQ(stat(GeneralStat::TimesPlayed), 0);
}

TEST_F(SessionTest, AFailureAfterTheFolderOpenedLeavesNoWorldOpen) {
    LevelInfo info = namedLevel("Nether blocked", 5);
    info.player = savedPlayer({0, 64, 0}, Dimension::Nether);
    writeLevel("Blocked", info);
    // An ordinary file takes the name of the nether's folder, so that folder cannot be made. The
    // level file itself reads well, which puts the failure after the world's folder was opened.
    writeBytes(world("Blocked") / "DIM-1", {1});
    ::testing::internal::CaptureStderr();
    auto r = startWorldSession(app, "Blocked", "Blocked", 0, UseSeed::No);
    ::testing::internal::GetCapturedStderr();
    ASSERT_FALSE(r.has_value());
    EXPECT_FALSE(worldOpen(app));
    // The world points into the app's own folder object, so the pointer has to be cleared when
    // that object goes.
    EXPECT_EQ(app.world.worldDir, nullptr);
}

TEST_F(SessionTest, SaveAndQuitSavesEverythingAndShowsTheTitle) {
    writeLevel("Q", namedLevel("Quitting", 5));
    start("Q");
    Chunk& chunk = getOrCreateChunk(app.world, 0, 0);
    chunk.setBlockId(blockIndex(1, 70, 1), block::kStone);
    // Marks the chunk as changed, so that the save has something to write to the region folder.
    chunk.modified = true;
    app.player->base.pos = {1.5, 71, 1.5};
    app.chat.count = 3;
    app.overlays.paused = true;
    app.menuState = MenuState::InGame;
    auto r = saveAndQuitToTitle(app);
    ASSERT_TRUE(r.has_value()) << errorName(r.error());
    EXPECT_EQ(app.menuState, MenuState::Title);
    EXPECT_EQ(app.chat.count, 0u);
    EXPECT_FALSE(app.overlays.paused);
    EXPECT_FALSE(worldOpen(app));
    EXPECT_EQ(stat(GeneralStat::GamesQuit), 1);
    EXPECT_TRUE(std::filesystem::exists(tmp.path() / "stats"));
    EXPECT_FALSE(std::filesystem::is_empty(world("Q") / "region"));
    // Opens the folder afresh, so the checks below see what reached the disk and not what the app
    // still holds.
    WorldDir dir = *openWorldDir(world("Q"));
    auto level = loadLevelDat(dir, "level.dat");
    ASSERT_TRUE(level.has_value());
    EXPECT_EQ(level->levelName, "Quitting");
    // The file was written with 5; a larger number shows that saving stamped a new time.
    EXPECT_GT(level->lastPlayed, 5);
    ASSERT_TRUE(level->player.has_value());
    EXPECT_EQ(level->player->position, (Vec3{1.5, 71, 1.5}));

    // Without an open world (a server's) nothing is saved.
    app.menuState = MenuState::InGame;
    ASSERT_TRUE(saveAndQuitToTitle(app).has_value());
    EXPECT_EQ(app.menuState, MenuState::Title);
    EXPECT_EQ(stat(GeneralStat::GamesQuit), 2);
}

} // namespace
} // namespace quarrow::test
