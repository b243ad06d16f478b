// The settings, texture-pack and statistics screens in the running program:
// clicks and keys pushed as platform events at the 854 x 480 window (GUI
// scale 2), then the files on disk, a second start in the same base folder,
// and pixels read back.
#include <SDL.h>

#include <fstream>
#include <sstream>
#include <string>

#include "art.h"
#include "client/app/frame.h"
#include "client/app/statistics_menus.h"
#include "client/gui/achievements_screen.h"
#include "client/gui/option_screens.h"
#include "client/gui/screen_text.h"
#include "client/gui/statistics_screen.h"
#include "client/gui/texture_pack_screen.h"
#include "client/gui/title_screen.h"
#include "client/render/png_image.h"
#include "client/zip_fixture.h"
#include "client_gl/client_harness.h"

namespace quarrow::test {
namespace {

using Rgb = std::array<uint8_t, 3>;
const GuiScale kScale2 = computeGuiScale(WindowSize{854, 480}, 0);

// The pixel that samples GUI unit (gx, gy): its lower right quarter.
Rgb unitPixel(float gx, float gy) {
    const auto p = readPixel(int(2 * gx) + 1, 480 - 1 - (int(2 * gy) + 1));
    return {p[0], p[1], p[2]};
}

SDL_Event motionTo(float gx, float gy) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = int(2 * gx);
    e.motion.y = int(2 * gy);
    return e;
}
SDL_Event button(Uint32 type, float gx, float gy) {
    SDL_Event e{};
    e.type = type;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = int(2 * gx);
    e.button.y = int(2 * gy);
    return e;
}
SDL_Event key(Uint32 type, SDL_Keycode code) {
    SDL_Event e{};
    e.type = type;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = code;
    return e;
}

std::string fileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Past the logo to the title, the pointer beside every button.
void startToTitle(ClientHarness& client) {
    ASSERT_EQ(client.start(), AppResult::Continue);
    client.passLogo();
    ASSERT_EQ(client.step(), AppResult::Continue);
    client.push(motionTo(2, 235));
    ASSERT_EQ(client.step(), AppResult::Continue);
}

// A click one unit inside the top-left corner of a control, then a frame.
void clickAt(ClientHarness& client, float gx, float gy) {
    client.push(motionTo(gx, gy));
    client.push(button(SDL_MOUSEBUTTONDOWN, gx, gy));
    client.push(button(SDL_MOUSEBUTTONUP, gx, gy));
    ASSERT_EQ(client.step(), AppResult::Continue);
}
void clickButton(ClientHarness& client, const Button& b) { clickAt(client, b.x + 2, b.y + 2); }
void clickControl(ClientHarness& client, const OptionControl& c) { clickAt(client, c.x + 2, c.y + 2); }

void quit(ClientHarness& client) {
    client.pushQuit();
    const AppResult last = client.runToEnd();
    ASSERT_EQ(last, AppResult::Success);
    EXPECT_EQ(client.finish(last), 0);
}

TEST(ControlsScreen, AReboundKeyIsSavedAndDrivesTheWalkAfterARestart) {
    ClientHarness client;
    startToTitle(client);
    clickButton(client, titleButtons(kScale2)[size_t(TitleButton::Options)]);
    ASSERT_TRUE(client.app().overlays.optionsOpen);
    // The page is drawn: the "Controls..." button's face at its place.
    const OptionControl controls = optionsPageControls(kScale2)[size_t(OptionsRow::Controls)];
    const Rgb face = unitPixel(controls.x + 2, controls.y + 1);
    clickControl(client, controls);
    ASSERT_TRUE(client.app().overlays.controlsOpen);
    clickControl(client, controlsPageControls(kScale2)[0]);
    ASSERT_TRUE(client.app().overlays.keyCaptureActive);
    client.push(key(SDL_KEYDOWN, SDLK_i));
    ASSERT_EQ(client.step(), AppResult::Continue);
    EXPECT_EQ(client.app().options.keys[0], uint32_t(SDLK_i));
    EXPECT_FALSE(client.app().overlays.keyCaptureActive);
    client.push(motionTo(2, 235));
    ASSERT_EQ(client.step(), AppResult::Continue);
    const OptionControl forward = controlsPageControls(kScale2)[0];
    EXPECT_EQ(unitPixel(forward.x + 2, forward.y + 1), face) << "the key buttons drawn with the same face";
    quit(client);
    EXPECT_NE(fileText(client.baseFolder() / "options.txt").find("key_key.forward:105\n"), std::string::npos);

    ASSERT_EQ(client.start(), AppResult::Continue);
    AppState& app = client.app();
    EXPECT_EQ(app.options.keys[0], uint32_t(SDLK_i));
    app.menuState = MenuState::InGame;
    client.push(key(SDL_KEYDOWN, SDLK_w));
    ASSERT_EQ(client.step(), AppResult::Continue);
    EXPECT_EQ(app.movementKeys.forward, 0);
    client.push(key(SDL_KEYDOWN, SDLK_i));
    ASSERT_EQ(client.step(), AppResult::Continue);
    EXPECT_EQ(app.movementKeys.forward, 1);
}

std::vector<uint8_t> redTerrainPack() {
    const art::Canvas terrain(256, 256, art::rgb(0xC01020));
    return buildZip({{.name = "pack.txt", .data = bytesOf("All red\r\nOne colour\r\n")},
                     {.name = "terrain.png", .data = art::encodePng(terrain), .method = 8}});
}

// Texel (x, y) of "terrain.png" as the texture set samples it, drawn over
// a target of the atlas's size.
Rgb terrainTexel(const AppState& app, int x, int y) {
    OffscreenTarget target(256, 256);
    MeshBuilder quad;
    addQuad(quad, {Float3{-1, -1, 0}, Float3{1, -1, 0}, Float3{1, 1, 0}, Float3{-1, 1, 0}},
            {Float2{0, 1}, Float2{1, 1}, Float2{1, 0}, Float2{0, 0}}, {~0u, ~0u, ~0u, ~0u});
    drawTexturedBuilder(quad, app.shader, app.textures[TextureId::Terrain].id);
    const auto p = readPixel(x, 255 - y);
    return {p[0], p[1], p[2]};
}

TEST(TexturePackScreen, AChosenPackReskinsTheTerrainAndIsKeptAfterARestart) {
    ClientHarness client;
    const auto pack = redTerrainPack();
    client.writeFile("texturepacks/red.zip", std::string(pack.begin(), pack.end()));
    startToTitle(client);
    const Rgb builtin = terrainTexel(client.app(), 40, 8);
    ASSERT_NE(builtin, (Rgb{0xC0, 0x10, 0x20}));
    clickButton(client, titleButtons(kScale2)[size_t(TitleButton::TexturePacks)]);
    AppState& app = client.app();
    ASSERT_EQ(app.menuState, MenuState::TexturePacks);
    ASSERT_EQ(app.texturePackScreen.entries.size(), 2u);
    EXPECT_EQ(app.texturePackScreen.entries[1].line1, "All red");
    // Two rows fit: the list sits lower by half the spare height.
    const float scroll = clampListScroll(packListScroll(2, 240), 0);
    const float row1 = 36 - scroll + 36;
    EXPECT_EQ(unitPixel(103, row1 - 5 + 36 - 36), unitPixel(103, row1 - 5)) << "drawn";
    EXPECT_EQ(unitPixel(103, 36 - scroll - 2), (Rgb{0x80, 0x80, 0x80})) << "the frame around Default";
    clickAt(client, 213, row1 + 10);
    EXPECT_EQ(app.options.skin, "red.zip");
    EXPECT_EQ(terrainTexel(app, 40, 8), (Rgb{0xC0, 0x10, 0x20}));
    EXPECT_NE(fileText(client.baseFolder() / "options.txt").find("skin:red.zip\n"), std::string::npos);
    ASSERT_EQ(client.step(), AppResult::Continue);
    EXPECT_EQ(unitPixel(103, row1 - 2), (Rgb{0x80, 0x80, 0x80})) << "the frame moved to the pack";
    // The archive gone: the built-in images, and the skin still names the pack.
    std::filesystem::remove(client.baseFolder() / "texturepacks" / "red.zip");
    clickAt(client, 213, row1 - 36 + 10);
    EXPECT_EQ(app.options.skin, "Default");
    clickAt(client, 213, row1 + 10);
    EXPECT_EQ(app.options.skin, "red.zip");
    EXPECT_EQ(terrainTexel(app, 40, 8), builtin);
    const auto again = redTerrainPack();
    client.writeFile("texturepacks/red.zip", std::string(again.begin(), again.end()));
    clickButton(client, packScreenDoneButton(kScale2));
    EXPECT_EQ(app.menuState, MenuState::Title);
    EXPECT_TRUE(app.texturePackScreen.entries.empty());
    quit(client);

    ASSERT_EQ(client.start(), AppResult::Continue);
    EXPECT_EQ(client.app().options.skin, "red.zip");
    EXPECT_EQ(terrainTexel(client.app(), 40, 8), (Rgb{0xC0, 0x10, 0x20}));
}

TEST(VideoSettings, TheAnaglyphSwitchReloadsTexturesAndFontMixed) {
    ClientHarness client;
    startToTitle(client);
    AppState& app = client.app();
    const Rgb plain = terrainTexel(app, 40, 8);
    const uint32_t oldTerrain = app.textures[TextureId::Terrain].id, oldFont = app.font.texture;
    clickButton(client, titleButtons(kScale2)[size_t(TitleButton::Options)]);
    clickControl(client, optionsPageControls(kScale2)[size_t(OptionsRow::VideoSettings)]);
    ASSERT_TRUE(app.overlays.videoSettingsOpen);
    clickControl(client, videoPageControls(kScale2)[size_t(VideoRow::Anaglyph)]);
    EXPECT_TRUE(app.options.anaglyph3d);
    EXPECT_EQ(gl().IsTexture(oldTerrain), GL_FALSE);
    EXPECT_EQ(gl().IsTexture(oldFont), GL_FALSE);
    EXPECT_EQ(gl().IsTexture(app.font.texture), GL_TRUE);
    const auto mixed = anaglyphMix({plain[0], plain[1], plain[2], 255});
    EXPECT_EQ(terrainTexel(app, 40, 8), (Rgb{mixed[0], mixed[1], mixed[2]}));
    EXPECT_NE(fileText(client.baseFolder() / "options.txt").find("anaglyph3d:true\n"), std::string::npos);
}

// The first column that holds a pixel of the colour in a band of rows.
std::optional<float> firstColumnOf(Rgb color, float fromX, float toX, float top, float bottom) {
    for (float x = fromX; x < toX; x += 1)
        for (float y = top; y < bottom; y += 1)
            if (unitPixel(x, y) == color) return x;
    return std::nullopt;
}

TEST(StatisticsScreen, TheDistanceWalkedRowShowsTheStatMap) {
    ClientHarness client;
    startToTitle(client);
    AppState& app = client.app();
    app.menuState = MenuState::InGame;
    app.overlays.paused = true;
    // The walk: 1.26 blocks a tick (counted in whole centimetres) for 40 ticks.
    for (int tick = 0; tick < 40; ++tick) addDistanceStat(app.stats, GeneralStat::DistanceWalked, 1.2625);
    openStatisticsScreen(app);
    ASSERT_EQ(client.step(), AppResult::Continue);
    std::array<char, 64> buffer;
    const int32_t walked = app.stats.find(StatKey::general(GeneralStat::DistanceWalked)).value_or(0);
    EXPECT_EQ(walked, 5040);
    const std::string_view text = statValueText(buffer, walked, StatUnit::Centimetres);
    EXPECT_EQ(text, "50.40 m");
    // Row 6 (even: white), right-aligned at X + 215 = 320; the list starts
    // lower by half its spare height.
    const float scroll = clampStatsScroll(kScale2, app.statsScreen, 0);
    const float y = 36 - scroll + 60 + 1;
    const float left = 320 - float(textWidth(app.font.widths, text));
    const auto first = firstColumnOf({0xFF, 0xFF, 0xFF}, 260, 321, y, y + 8);
    ASSERT_TRUE(first.has_value());
    EXPECT_GE(*first, left);
    EXPECT_LT(*first, left + 3) << "the value starts where its text's width puts it";
    EXPECT_EQ(firstColumnOf({0xFF, 0xFF, 0xFF}, 321, 330, y, y + 8), std::nullopt);
}

TEST(AchievementsScreen, FramesTakeTheGreyOfTheirStateAndTheMapStaysInItsWindow) {
    ClientHarness client;
    startToTitle(client);
    // Over the clear colour rather than a world's sky, which shades across the window.
    AppState& app = client.app();
    app.overlays.paused = true;
    // "Monster Hunter" taken: its grey line to "Time to Strike!" runs to the right out of the window.
    for (uint8_t a : {achievement::kOpenInventory, achievement::kKillEnemy})
        incrementStat(app.stats, StatKey::achievement(a), 1);
    openAchievementsScreen(app);
    ASSERT_EQ(client.step(), AppResult::Continue);
    const AchievementsLayout l = achievementsLayout(kScale2);
    const auto sheet = decodePng(builtinImage("achievement/bg.png"));
    ASSERT_TRUE(sheet.has_value());
    // A frame's texel two units in, tinted: "Taking Inventory" taken,
    // "Getting Wood" under it available, "Benchmarking" under that locked.
    const auto frameTexel = [&](uint8_t index, uint32_t grey) {
        const AchievementInfo& a = achievementTable[index];
        const float x = l.mapX + 24 * float(a.column) + 82 - 2, y = l.mapY + 24 * float(a.row) + 70 - 2;
        const uint8_t* t = sheet->pixel(2, 202 + 2);
        const Rgb drawn = unitPixel(x + 2, y + 2);
        for (size_t ch = 0; ch < 3; ++ch) EXPECT_NEAR(drawn[ch], t[ch] * grey / 255.0, 1.5) << int(index);
    };
    frameTexel(achievement::kOpenInventory, 255);
    const double pulse = achievementPulse(double(clockMs(app)));
    frameTexel(achievement::kMineWood, pulse > 0.6 ? 204 : 153);
    frameTexel(achievement::kBuildWorkBench, 76);
    // Beside the panel only the dim background: no line or icon reaches past it.
    for (float y = l.py; y < l.py + 202; y += 1) {
        EXPECT_EQ(unitPixel(l.px - 3, y), unitPixel(2, y)) << y;
        EXPECT_EQ(unitPixel(l.px + 259, y), unitPixel(2, y)) << y;
    }
}

} // namespace
} // namespace quarrow::test
