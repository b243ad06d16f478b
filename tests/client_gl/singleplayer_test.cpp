// Single-player worlds in the running program, driven by pushed events from
// the title: the world list, the create form, the loading screen and its
// bar, the world saved when the window closes, listed at the next start,
// renamed and deleted. The 854 x 480 window shows GUI scale 2: 427 x 240
// units, C = floor(W / 2) = 213, each unit 2 x 2 pixels.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "client/app/map_items.h"
#include "client/app/world_session.h"
#include "client/gui/world_list_screen.h"
#include "client_gl/client_harness.h"
#include "core/registry/block_ids.h"
#include "core/registry/item_ids.h"
#include "core/saturate.h"
#include "core/stream/level_file.h"
#include "core/world/compression.h"
#include "core/world/map_data.h"
#include "core/world/tag.h"

namespace quarrow::test {
namespace {

using Rgb = std::array<uint8_t, 3>;

constexpr float kCentre = 213;
constexpr Rgb kWhite{255, 255, 255};

// The pixel that samples GUI unit (gx, gy): its lower right quarter.
Rgb unitPixel(float gx, float gy) {
    const auto p = readPixel(int(2 * gx) + 1, 480 - 1 - (int(2 * gy) + 1));
    return {p[0], p[1], p[2]};
}

// Whether any pixel of the band of units [top, top + 8) between left and right is white.
bool whiteInBand(float left, float right, float top) {
    for (float y = top; y < top + 8; y += 0.5f)
        for (float x = left; x < right; x += 0.5f)
            if (unitPixel(x, y) == kWhite) return true;
    return false;
}

std::vector<uint8_t> fileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Generating a world's spawn area takes a while under the sanitizers.
constexpr int kMaxLoadingSteps = 2000;

class SingleplayerTest : public ::testing::Test {
protected:
    static void toTitle(ClientHarness& c) {
        ASSERT_EQ(c.start(), AppResult::Continue);
        c.passLogo();
        ASSERT_EQ(c.step(), AppResult::Continue);
        ASSERT_EQ(c.app().menuState, MenuState::Title);
    }
    // A left click at GUI unit (x, y), then one pass of the loop.
    static void click(ClientHarness& c, float x, float y) {
        const int px = int(2 * x), py = int(2 * y);
        c.push(motionTo(px, py));
        c.push(leftPress(px, py));
        c.push(leftRelease(px, py));
        ASSERT_EQ(c.step(), AppResult::Continue);
    }
    static void key(ClientHarness& c, SDL_Keycode k, int times = 1) {
        for (int i = 0; i < times; ++i) c.push(keyDown(k));
        ASSERT_EQ(c.step(), AppResult::Continue);
    }
    static void type(ClientHarness& c, std::string_view text) {
        c.push(typedText(text));
        ASSERT_EQ(c.step(), AppResult::Continue);
    }
    static void clickSingleplayer(ClientHarness& c) {
        click(c, kCentre - 100 + 5, 108 + 5);
        ASSERT_EQ(c.app().menuState, MenuState::SelectWorld);
    }
    // From the list: "Create New World", the name typed over "New World",
    // the seed, "Create New World" on the form.
    static void createWorld(ClientHarness& c, std::string_view name, std::string_view seed) {
        click(c, kCentre + 4 + 5, 240 - 52 + 5);
        ASSERT_EQ(c.app().menuState, MenuState::CreateWorld);
        key(c, SDLK_BACKSPACE, int(c.app().createWorld.name.length));
        type(c, name);
        if (!seed.empty()) {
            click(c, kCentre - 100 + 5, 116 + 5); // the seed field
            type(c, seed);
        }
        click(c, kCentre - 100 + 5, 60 + 108 + 5);
        // With no time passing the spawn area may be ready in the same frame.
        ASSERT_TRUE(c.app().menuState == MenuState::Loading || c.app().menuState == MenuState::InGame);
    }
    static void waitInGame(ClientHarness& c) {
        for (int i = 0; i < kMaxLoadingSteps && c.app().menuState == MenuState::Loading; ++i)
            ASSERT_EQ(c.step(), AppResult::Continue);
        ASSERT_EQ(c.app().menuState, MenuState::InGame);
    }
    static void selectRow(ClientHarness& c, const std::string& folder) {
        const WorldListState& list = c.app().worldList;
        for (size_t i = 0; i < list.entries.size(); ++i) {
            if (list.entries[i].folderName != folder) continue;
            click(c, kCentre, 36 + 36 * float(i) - list.scroll + 10);
            ASSERT_NE(list.selectedEntry(), nullptr);
            ASSERT_EQ(list.selectedEntry()->folderName, folder);
            return;
        }
        FAIL() << folder << " is not listed";
    }
    static std::vector<std::string> listed(ClientHarness& c) {
        std::vector<std::string> out;
        for (const WorldListEntry& e : c.app().worldList.entries) out.push_back(e.folderName);
        return out;
    }
};

// Title, "Singleplayer", "Create New World", a name and the seed "abc",
// "Create": the loading screen fills its bar frame by frame, the game
// starts, and closing the window leaves the level file and region files;
// the next start lists the world with its date and size.
TEST_F(SingleplayerTest, ANewWorldLoadsIsSavedOnCloseAndListedAtTheNextStart) {
    ClientHarness first;
    toTitle(first);
    clickSingleplayer(first);
    EXPECT_TRUE(first.app().worldList.entries.empty());
    // Each reading of the clock now costs 3 ms: a frame of loading takes
    // three chunks before its 8 ms are spent.
    first.clock().setStepPerReading(3'000'000);
    createWorld(first, "Meadow", "abc");
    AppState& app = first.app();
    ASSERT_EQ(app.menuState, MenuState::Loading);
    EXPECT_EQ(app.loading.text, "Generating level");
    EXPECT_EQ(app.worldDir->path, first.baseFolder() / "saves" / "Meadow");
    EXPECT_EQ(app.world.generator->seed, 96354u);

    // The track (C - 50, m + 16) to (C + 50, m + 18) with m = 120, its fill
    // `percent` units long: the unit before its end green, the one after grey.
    std::vector<uint64_t> shown;
    bool titled = false;
    for (int i = 0; i < kMaxLoadingSteps && app.menuState == MenuState::Loading; ++i) {
        ASSERT_EQ(first.step(), AppResult::Continue);
        if (app.menuState != MenuState::Loading) break;
        const uint64_t percent = app.loading.done * 100 / app.loading.total;
        shown.push_back(percent);
        if (percent > 0) {
            EXPECT_EQ(unitPixel(kCentre - 50 + float(percent) - 1, 136.5f), (Rgb{128, 255, 128})) << percent;
        }
        if (percent < 100) {
            EXPECT_EQ(unitPixel(kCentre - 50 + float(percent), 136.5f), (Rgb{128, 128, 128})) << percent;
        }
        if (!titled) {
            titled = true;
            EXPECT_TRUE(whiteInBand(kCentre - 60, kCentre + 60, 100)) << "the title at y m - 20";
            EXPECT_TRUE(whiteInBand(kCentre - 60, kCentre + 60, 124)) << "\"Building terrain\" at y m + 4";
        }
    }
    first.clock().setStepPerReading(0);
    ASSERT_EQ(app.menuState, MenuState::InGame);
    ASSERT_GE(shown.size(), 3u);
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
    EXPECT_LT(shown.front(), shown.back()) << "the bar grows";
    EXPECT_EQ(app.loading.done, 49u);

    // The world is drawn: the spawn area's inner 5 x 5 columns, whose
    // neighbourhoods are complete, are meshed within a few frames (with
    // any other column a block change of the generation marked), and the
    // ground under the horizon differs from the sky above it.
    for (int i = 0; i < 100 && !app.chunkRender.dirtyChunks.empty(); ++i) ASSERT_EQ(first.step(), AppResult::Continue);
    EXPECT_TRUE(app.chunkRender.dirtyChunks.empty());
    for (int32_t dx = -2; dx <= 2; ++dx)
        for (int32_t dz = -2; dz <= 2; ++dz) {
            const ChunkKey key = chunkKey((app.loading.centreX >> 4) + dx, (app.loading.centreZ >> 4) + dz);
            EXPECT_TRUE(app.chunkRender.chunkMeshes.contains(key)) << dx << "," << dz;
        }
    EXPECT_GT(app.chunksDrawn, 0u);
    const auto ground = readPixel(20, 60), sky = readPixel(20, 470);
    EXPECT_NE((Rgb{ground[0], ground[1], ground[2]}), (Rgb{sky[0], sky[1], sky[2]}));

    first.pushQuit();
    const AppResult last = first.runToEnd();
    ASSERT_EQ(last, AppResult::Success);
    EXPECT_EQ(first.finish(last), 0);
    const std::filesystem::path saves = first.baseFolder() / "saves";
    auto level = parseLevelFile(fileBytes(saves / "Meadow" / "level.dat"));
    ASSERT_TRUE(level.has_value()) << errorName(level.error());
    EXPECT_EQ(level->levelName, "Meadow");
    EXPECT_EQ(level->worldSeed, 96354);
    EXPECT_TRUE(level->player.has_value());
    size_t regionFiles = 0;
    for (const auto& e : std::filesystem::directory_iterator(saves / "Meadow" / "region"))
        regionFiles += e.is_regular_file() && e.file_size() > 0;
    EXPECT_GE(regionFiles, 1u);

    ClientHarness next;
    std::filesystem::copy(saves, next.baseFolder() / "saves", std::filesystem::copy_options::recursive);
    toTitle(next);
    clickSingleplayer(next);
    ASSERT_EQ(listed(next), (std::vector<std::string>{"Meadow"}));
    const WorldListEntry& entry = next.app().worldList.entries[0];
    EXPECT_EQ(entry.displayName, "Meadow");
    EXPECT_GT(entry.sizeOnDisk, 0u);
    const std::string line = worldDetailLine(entry);
    unsigned month = 0, day = 0, year = 0, hour = 0, minute = 0;
    char half = 0;
    float mb = 0;
    char end = 0;
    EXPECT_EQ(std::sscanf(line.c_str(), "Meadow (%u/%u/%2u %u:%2u %cM, %f MB%c", &month, &day, &year, &hour, &minute,
                          &half, &mb, &end),
              8)
        << line;
    EXPECT_TRUE(month >= 1 && month <= 12 && day >= 1 && day <= 31 && hour >= 1 && hour <= 12) << line;
    EXPECT_TRUE(half == 'A' || half == 'P') << line;
    EXPECT_EQ(end, ')') << line;
    // The selected row's frame: grey from C - 110, black inside from C - 109.
    selectRow(next, "Meadow");
    ASSERT_EQ(next.step(), AppResult::Continue);
    const float top = 36 - next.app().worldList.scroll;
    EXPECT_EQ(unitPixel(kCentre - 110, top + 28), (Rgb{128, 128, 128}));
    EXPECT_EQ(unitPixel(kCentre + 100, top + 28), (Rgb{0, 0, 0}));
    EXPECT_TRUE(whiteInBand(kCentre - 106, kCentre - 60, top + 1)) << "the name";
}

// "World" twice gives World and World-; a rename keeps the folder and
// changes the listed name; a delete removes the folder.
TEST_F(SingleplayerTest, TwoWorldsOfOneNameThenRenameAndDelete) {
    ClientHarness c;
    toTitle(c);
    const std::filesystem::path saves = c.baseFolder() / "saves";
    for (const char* folder : {"World", "World-"}) {
        clickSingleplayer(c);
        createWorld(c, "World", "");
        EXPECT_EQ(c.app().worldDir->path, saves / folder);
        EXPECT_EQ(c.app().levelName, "World");
        waitInGame(c);
        // The pause screen's "Save and Quit to Title" comes later; its step is this.
        auto quit = saveAndQuitToTitle(c.app());
        ASSERT_TRUE(quit.has_value()) << errorName(quit.error());
        ASSERT_EQ(c.step(), AppResult::Continue);
        ASSERT_EQ(c.app().menuState, MenuState::Title);
    }
    clickSingleplayer(c);
    ASSERT_EQ(listed(c), (std::vector<std::string>{"World-", "World"})) << "newest first";
    EXPECT_EQ(c.app().worldList.entries[0].displayName, "World");
    EXPECT_EQ(c.app().worldList.entries[1].displayName, "World");

    selectRow(c, "World");
    click(c, kCentre - 154 + 5, 240 - 28 + 5); // "Rename"
    ASSERT_EQ(c.app().menuState, MenuState::CreateWorld);
    EXPECT_TRUE(c.app().createWorld.renaming);
    key(c, SDLK_BACKSPACE, 5);
    type(c, "Renamed");
    key(c, SDLK_RETURN);
    ASSERT_EQ(c.app().menuState, MenuState::SelectWorld);
    ASSERT_EQ(listed(c), (std::vector<std::string>{"World-", "World"}));
    EXPECT_EQ(c.app().worldList.entries[1].displayName, "Renamed");
    EXPECT_TRUE(std::filesystem::exists(saves / "World" / "level.dat"));
    EXPECT_FALSE(std::filesystem::exists(saves / "Renamed"));

    selectRow(c, "World-");
    click(c, kCentre - 74 + 5, 240 - 28 + 5); // "Delete"
    ASSERT_EQ(c.app().menuState, MenuState::DeleteWorld);
    ASSERT_EQ(c.step(), AppResult::Continue);
    EXPECT_TRUE(whiteInBand(kCentre - 100, kCentre + 100, 90)) << "the warning line";
    click(c, kCentre - 155 + 5, 40 + 96 + 5); // "Delete" of the question, at floor(H / 6) + 96
    ASSERT_EQ(c.app().menuState, MenuState::SelectWorld);
    EXPECT_FALSE(std::filesystem::exists(saves / "World-"));
    EXPECT_EQ(listed(c), (std::vector<std::string>{"World"}));
    EXPECT_TRUE(std::filesystem::exists(saves / "World" / "level.dat"));
}

// A new map in the selected slot while the player walks 64 ticks: the map
// file written at the close holds a disc of coloured pixels around the
// player's pixel, and nothing far beyond the drawn radius.
TEST_F(SingleplayerTest, AMapCarriedOnAWalkIsSavedOnClose) {
    ClientHarness c;
    toTitle(c);
    clickSingleplayer(c);
    createWorld(c, "Atlas", "abc");
    waitInGame(c);
    AppState& app = c.app();
    PlayerEntity& player = *app.player;
    auto id = startNewMap(app.world, player.base.pos, Dimension::Overworld);
    ASSERT_TRUE(id.has_value());
    player.inventory[player.selectedSlot] = {item::kMap, true, *id, 1, true};
    for (int i = 0; i < 64; ++i) {
        player.base.pos.x += 0.1; // the walk
        ASSERT_TRUE(tickMapItems(app).has_value());
    }
    const MapData& held = **getMapData(app.world, *id);
    const int px = floorToInt(player.base.pos.x - held.xCenter) / 8 + 64;
    const int pz = floorToInt(player.base.pos.z - held.zCenter) / 8 + 64;
    c.pushQuit();
    const AppResult last = c.runToEnd();
    ASSERT_EQ(last, AppResult::Success);
    EXPECT_EQ(c.finish(last), 0);

    const std::vector<uint8_t> packed =
        fileBytes(c.baseFolder() / "saves" / "Atlas" / "data" / ("map_" + std::to_string(*id) + ".dat"));
    auto bytes = decompressBuffer(Container::Gzip, packed, 1u << 20);
    ASSERT_TRUE(bytes.has_value());
    auto root = readRootTag(*bytes);
    ASSERT_TRUE(root.has_value());
    const Tag* data = root->as<Compound>()->find("data");
    ASSERT_NE(data, nullptr);
    MapData saved;
    readMapData(saved, *data->as<Compound>());
    // The loaded 7 by 7 chunks reach about 6 pixels of 8 blocks from the player.
    int coloured = 0, far = 0;
    for (int x = 0; x < kMapSize; ++x) {
        for (int z = 0; z < kMapSize; ++z) {
            const int d2 = (x - px) * (x - px) + (z - pz) * (z - pz);
            const uint8_t v = saved.colors[static_cast<size_t>(z * kMapSize + x)];
            if (d2 <= 4 * 4) coloured += v >= 4; // a colour, not only a shade
            if (d2 >= 17 * 17) far += v != 0;
        }
    }
    EXPECT_EQ(coloured, 49); // every pixel within 4 of the player's, 49 of them
    EXPECT_EQ(far, 0);
}

// The player stands in a lit portal: after 80 ticks the loading screen
// says "Entering the Nether", the nether is loaded around the arrival, and
// closing the window leaves the nether's region files in "DIM-1/region".
TEST_F(SingleplayerTest, WalkingIntoALitPortalEntersTheNether) {
    ClientHarness c;
    toTitle(c);
    clickSingleplayer(c);
    createWorld(c, "Gate", "abc");
    waitInGame(c);
    AppState& app = c.app();
    PlayerEntity& player = *app.player;
    const BlockPos feet{floorToInt(player.base.pos.x), floorToInt(player.base.pos.y), floorToInt(player.base.pos.z)};
    for (int dy = 0; dy < 2; ++dy) {
        const BlockPos p = feet.offset(0, dy, 0);
        chunkAt(app.world, p)->setBlockId(blockIndexOf(p), block::kPortal);
    }
    player.portalCooldown = 0;
    // Each clock reading costs 3 ms, so the loading screen takes several frames.
    c.clock().setStepPerReading(3'000'000);
    constexpr uint64_t kTickNs = 50'000'000;
    for (int i = 0; i < 400 && app.menuState == MenuState::InGame; ++i) {
        c.clock().advance(kTickNs);
        ASSERT_EQ(c.step(), AppResult::Continue);
    }
    ASSERT_EQ(app.menuState, MenuState::Loading);
    EXPECT_EQ(app.loading.text, "Entering the Nether");
    ASSERT_EQ(c.step(), AppResult::Continue);
    ASSERT_EQ(app.menuState, MenuState::Loading);
    EXPECT_TRUE(whiteInBand(kCentre - 60, kCentre + 60, 100)) << "the title at y m - 20";
    c.clock().setStepPerReading(0);
    waitInGame(c);
    EXPECT_EQ(app.currentDimension, Dimension::Nether);
    EXPECT_EQ(app.world.generator->dimension, Dimension::Nether);

    c.pushQuit();
    const AppResult last = c.runToEnd();
    ASSERT_EQ(last, AppResult::Success);
    EXPECT_EQ(c.finish(last), 0);
    size_t regionFiles = 0;
    for (const auto& e : std::filesystem::directory_iterator(c.baseFolder() / "saves" / "Gate" / "DIM-1" / "region"))
        regionFiles += e.is_regular_file() && e.file_size() > 0;
    EXPECT_GE(regionFiles, 1u);
}

} // namespace
} // namespace quarrow::test
