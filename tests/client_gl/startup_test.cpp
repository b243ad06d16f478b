// Start-up and shutdown of the whole program under an X server of its own.
#include <fcntl.h>

#include <string>

#include "client_gl/client_harness.h"
#include "core/stream/chunk_storage.h"
#include "core/stream/level_file.h"
#include "core/world/region_file.h"
#include "core/world/world_dir.h"

namespace quarrow::test {
namespace {

// The tests set up a base folder through ClientHarness, call start() and then look at the running
// AppState or at the captured log. To test shutdown they push a quit event, let runToEnd() go on
// to the last AppResult and pass that to finish(), whose value is compared with the expected exit
// status. The world tests fill the AppState's world directly, quit, and read the result back from
// disk through newly opened objects, so memory cannot stand in for saved data.
TEST(ClientStart, FirstStartMakesBothFoldersAndQuitEndsWithStatusZero) {
    ClientHarness client({.frameLimitOff = false, .baseFolderExists = false});
    ASSERT_EQ(client.start(), AppResult::Continue);
    EXPECT_TRUE(std::filesystem::is_directory(client.baseFolder() / "saves"));
    EXPECT_TRUE(std::filesystem::is_directory(client.baseFolder() / "texturepacks"));
    AppState& app = client.app();
    EXPECT_EQ(app.options, Options{}); // no options.txt yet
    EXPECT_EQ(app.menuState, MenuState::Title);
    EXPECT_FALSE(worldOpen(app));
    int width = 0, height = 0;
    SDL_GetWindowSize(app.window, &width, &height);
    EXPECT_EQ(width, 854);
    EXPECT_EQ(height, 480);
    EXPECT_STREQ(SDL_GetWindowTitle(app.window), "Quarrow");

    ASSERT_EQ(client.step(), AppResult::Continue); // one frame
    client.pushQuit();
    const AppResult last = client.runToEnd();
    EXPECT_EQ(last, AppResult::Success);
    EXPECT_EQ(client.finish(last), 0);
    EXPECT_TRUE(std::filesystem::is_regular_file(client.baseFolder() / "stats" / "stats_player.dat"));
    // SDL_WasInit returns the bits of the asked subsystems that are still up, so 0 means video was
    // shut down by now.
    EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
}

TEST(ClientStart, ContextIsCoreProfileOfAtLeast33) {
    ClientHarness client;
    ASSERT_EQ(client.start(), AppResult::Continue);
    GLint major = 0, minor = 0, profile = 0;
    gl().GetIntegerv(GL_MAJOR_VERSION, &major);
    gl().GetIntegerv(GL_MINOR_VERSION, &minor);
    gl().GetIntegerv(GL_CONTEXT_PROFILE_MASK, &profile);
    // Version 3.3 becomes 33 and 4.1 becomes 41, so one comparison covers both numbers.
    EXPECT_GE(major * 10 + minor, 33);
    EXPECT_NE(profile & GL_CONTEXT_CORE_PROFILE_BIT, 0);
    // A new GL context starts with GL_LESS, so reading GL_LEQUAL shows that start-up has set its
    // own state.
    GLint depthFunc = 0;
    gl().GetIntegerv(GL_DEPTH_FUNC, &depthFunc);
    EXPECT_EQ(depthFunc, GL_LEQUAL);
    EXPECT_EQ(client.app().options.fpsLimit, 0); // the harness's options.txt was read
}

// Whatever the platform allows, the option ends up saying what the window is.
TEST(ClientStart, FullscreenOptionMatchesTheWindow) {
    ClientHarness client;
    client.writeFile("options.txt", "fullscreen:true\n");
    ASSERT_EQ(client.start(), AppResult::Continue);
    EXPECT_EQ(windowIsFullscreen(client.app().window), client.app().options.fullscreen);
}

TEST(ClientStart, RandomsAreSeededFromTheClockOneApart) {
    ClientHarness client;
    ASSERT_EQ(client.start(), AppResult::Continue);
    // A first draw matches only if the seed is right and start-up has taken nothing from the
    // generator before. Both seeds come from the harness's fixed start time, the second being one
    // higher.
    GameRandom expected(static_cast<int64_t>(ClientHarness::kStartNs));
    GameRandom next(static_cast<int64_t>(ClientHarness::kStartNs + 1));
    EXPECT_EQ(client.app().textureRandom.nextLong(), expected.nextLong());
    EXPECT_EQ(client.app().needleRandom.nextLong(), next.nextLong());
}

TEST(ClientStart, SoundStartsWithTheOptionsVolumesAndTheResourcesFolder) {
    ClientHarness client;
    client.writeFile("options.txt", "fpsLimit:0\nsound:0.5\nmusic:0.0\n");
    // The content is plain text, not Ogg data, so start-up succeeds only while it lists sound
    // files without decoding them.
    client.writeFile("resources/sound/step/wood5.ogg", "read only when played");
    ASSERT_EQ(client.start(), AppResult::Continue);
    const SoundEngine* sound = client.app().sound.get();
    ASSERT_NE(sound, nullptr); // OpenAL's null output counts as a device
    EXPECT_FLOAT_EQ(sound->soundVolume, 0.5f);
    EXPECT_FLOAT_EQ(sound->musicVolume, 0.0f);
    // The file step/wood5.ogg counts under "step.wood": the slash becomes a dot and the number is
    // dropped, so numbered files are variants of one sound.
    EXPECT_EQ(sound->effectsPool.names.at("step.wood").size(), 5u);
    client.pushQuit();
    const AppResult last = client.runToEnd();
    EXPECT_EQ(client.finish(last), 0);
}

TEST(ClientStart, RegularFileNamedSavesFailsBeforeAnyWindowStays) {
    ClientHarness client;
    // A regular file under this name stops start-up from making the saves folder there.
    client.writeFile("saves", "not a folder");
    CaptureLog log;
    const AppResult r = client.start();
    const std::string text = log.text();
    EXPECT_EQ(r, AppResult::Failure);
    EXPECT_EQ(client.handle(), nullptr);
    EXPECT_NE(text.find("error: NotAFolder\n"), std::string::npos) << text;
    EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u); // the window went with the video subsystem
    EXPECT_EQ(client.finish(r), 1);
}

TEST(ClientStart, EveryMissingGlEntryPointIsNamedThenStartFails) {
    ClientHarness client;
    // Two names are withheld because a single one would not show that the lookup carries on after
    // its first miss. Every other name goes to SDL as usual.
    client.setGlLookup([](const char* name) -> void* {
        const std::string_view n = name;
        if (n == "glBindVertexArray" || n == "glWaitSync") return nullptr;
        return SDL_GL_GetProcAddress(name);
    });
    CaptureLog log;
    const AppResult r = client.start();
    const std::string text = log.text();
    EXPECT_EQ(r, AppResult::Failure);
    const size_t first = text.find("error: GL proc unavailable: glBindVertexArray\n");
    const size_t second = text.find("error: GL proc unavailable: glWaitSync\n");
    const size_t last = text.find("error: GlInitFailed\n");
    ASSERT_NE(first, std::string::npos) << text;
    ASSERT_NE(second, std::string::npos) << text;
    ASSERT_NE(last, std::string::npos) << text;
    // Both names must be logged before the final error, so the loader may not give up at the first
    // missing entry.
    EXPECT_LT(first, second);
    EXPECT_LT(second, last);
    EXPECT_EQ(client.finish(r), 1);
}

// A world made through the core, as a world session would leave it.
void openTestWorld(AppState& app, const std::filesystem::path& saves) {
    resetClientWorld(app);
    auto dir = openWorldDir(saves, "Kept");
    // ASSERT_TRUE leaves the function with a bare return, so this helper has to stay void.
    ASSERT_TRUE(dir.has_value());
    app.worldDir = std::move(*dir);
    app.levelName = "Kept";
    // The pointer is taken after the move, from the object the AppState owns. A pointer to the
    // local dir would dangle once this function returns.
    app.world.worldDir = &*app.worldDir;
    app.world.fileBacked = true;
    app.world.time = 1234;
    app.player->base.pos = {5.5, 70, -3.5};
    addPlayer(app.world, app.player);
    for (int32_t cx : {0, 1, 32}) { // chunk 32 lives in the region file of region (1, 0)
        // Chunks 0 and 1 share region (0, 0), so spoiling the file of region (1, 0) affects chunk
        // 32 alone.
        Chunk& chunk = getOrCreateChunk(app.world, cx, 0);
        chunk.setBlockId(blockIndexOf({1, 10, 2}), 4);
        // The block is set on the chunk itself, so the chunk is marked by hand as having something
        // to save.
        chunk.modified = true;
    }
}

// Loads the chunk into an empty World, so the block can only come from disk. A folder that does
// not open, a failed load and an absent chunk all give 255, which differs from the expected 4. For
// chunk 32 the block read is at x = 32 * 16 + 1 = 513.
uint8_t storedBlock(const std::filesystem::path& saves, int32_t cx) {
    auto dir = openWorldDir(saves, "Kept");
    if (!dir) return 255;
    World world;
    world.worldDir = &*dir;
    world.fileBacked = true;
    auto loaded = loadChunk(world, cx, 0);
    if (!loaded || !*loaded) return 255;
    return blockIdAt(world, {cx * 16 + 1, 10, 2});
}

struct WorldQuitCase {
    const char* name;
    bool breakFarRegion;
};

class ClientQuitWithWorld : public ::testing::TestWithParam<WorldQuitCase> {};

TEST_P(ClientQuitWithWorld, SavesChunksAndLevelFile) {
    ClientHarness client;
    ASSERT_EQ(client.start(), AppResult::Continue);
    const std::filesystem::path saves = client.baseFolder() / "saves";
    openTestWorld(client.app(), saves);
    // A directory under the region file's own name makes the save of that region fail with
    // NotRegularFile.
    if (GetParam().breakFarRegion)
        std::filesystem::create_directories(saves / "Kept" / "region" / regionFileName(1, 0));

    client.pushQuit();
    CaptureLog log;
    const AppResult last = client.runToEnd();
    // The status is 0 in both cases: a chunk that cannot be saved is a warning and does not make
    // the exit a failure.
    EXPECT_EQ(client.finish(last), 0);
    const std::string text = log.text();

    // These two must be on disk even when chunk 32 fails, so one failed chunk may not end the
    // saving of the others or of the level file.
    EXPECT_EQ(storedBlock(saves, 0), 4);
    EXPECT_EQ(storedBlock(saves, 1), 4);
    if (GetParam().breakFarRegion) {
        EXPECT_NE(text.find("warning: could not save chunk 32, 0: NotRegularFile\n"), std::string::npos) << text;
    } else {
        EXPECT_EQ(storedBlock(saves, 32), 4);
    }
    auto dir = openWorldDir(saves, "Kept");
    ASSERT_TRUE(dir.has_value());
    auto level = loadLevelDat(*dir, "level.dat");
    ASSERT_TRUE(level.has_value());
    EXPECT_EQ(level->levelName, "Kept");
    EXPECT_EQ(level->worldTime, 1234);
    ASSERT_TRUE(level->player.has_value());
    EXPECT_EQ(level->player->position.x, 5.5);
    EXPECT_TRUE(std::filesystem::is_regular_file(client.baseFolder() / "stats" / "stats_player.dat"));
}

INSTANTIATE_TEST_SUITE_P(Cases, ClientQuitWithWorld,
                         ::testing::Values(WorldQuitCase{"AllChunksSave", false},
                                           WorldQuitCase{"OneChunkCannotSave", true}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace quarrow::test
