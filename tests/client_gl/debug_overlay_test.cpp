// F3's overlay and graph and F2's screenshot in the running program: pixels
// of the window at named points, and the file the screenshot leaves.
#include <SDL.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "client/app/screenshot.h"
#include "client/render/png_image.h"
#include "client_gl/client_harness.h"

namespace quarrow::test {
namespace {

using Rgb = std::array<uint8_t, 3>;
constexpr int kHeight = 480;

// The pixel x from the left, y from the top.
Rgb windowRgb(int x, int y) {
    const auto p = readPixel(x, kHeight - 1 - y);
    return {p[0], p[1], p[2]};
}

bool anyPixel(int x0, int y0, int x1, int y1, Rgb colour) {
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (windowRgb(x, y) == colour) return true;
    return false;
}

void key(ClientHarness& client, SDL_Keycode code) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.keysym.sym = code;
    client.push(e);
}

void frame(ClientHarness& client) {
    client.clock().advance(50'000'000);
    ASSERT_EQ(client.step(), AppResult::Continue);
}

void enterGame(ClientHarness& client) {
    ASSERT_EQ(client.start(), AppResult::Continue);
    client.passLogo();
    ASSERT_EQ(client.step(), AppResult::Continue);
    client.app().menuState = MenuState::InGame;
    frame(client);
}

// The first line's glyphs at GUI (2, 2), scale 2: white with their grey shadow.
constexpr int kLineX0 = 4, kLineY0 = 4, kLineX1 = 120, kLineY1 = 22;

TEST(DebugOverlayWindow, F3DrawsTheFirstLineAndTheGraphBandAtTheBottomLeft) {
    ClientHarness client;
    enterGame(client);
    EXPECT_FALSE(anyPixel(kLineX0, kLineY0, kLineX1, kLineY1, {255, 255, 255}));
    key(client, SDLK_F3);
    frame(client);
    ASSERT_TRUE(client.app().overlays.debugOverlay);
    EXPECT_TRUE(anyPixel(kLineX0, kLineY0, kLineX1, kLineY1, {255, 255, 255}));
    EXPECT_TRUE(anyPixel(kLineX0, kLineY0, kLineX1, kLineY1, {63, 63, 63}));
    // Between the 1/60 and 1/30 lines the band is dark red, 512 pixels wide;
    // the slots there hold no samples yet.
    const int row = kHeight - 120;
    EXPECT_EQ(windowRgb(300, row), (Rgb{32, 0, 0}));
    EXPECT_EQ(windowRgb(511, row), (Rgb{32, 0, 0}));
    EXPECT_NE(windowRgb(512, row), (Rgb{32, 0, 0}));
    EXPECT_EQ(windowRgb(300, kHeight - 40), (Rgb{0, 0, 0}));
    // The newest column: 50 ms is 250 pixels of slow frame.
    EXPECT_EQ(windowRgb(0, kHeight - 200), (Rgb{251, 0, 0})) << "slot 0, the newest";

    key(client, SDLK_F3);
    frame(client);
    EXPECT_FALSE(anyPixel(kLineX0, kLineY0, kLineX1, kLineY1, {255, 255, 255}));
    EXPECT_NE(windowRgb(300, row), (Rgb{32, 0, 0}));
}

TEST(ScreenshotWindow, F2SavesTheFrameAsAPngUnderScreenshotsAndSaysSoInTheChat) {
    ClientHarness client;
    enterGame(client);
    key(client, SDLK_F3);
    frame(client);
    key(client, SDLK_F2);
    frame(client);
    AppState& app = client.app();
    EXPECT_FALSE(app.overlays.screenshotRequested);

    std::array<char, kScreenshotNameBytes> buffer{};
    const auto time = localDateTime(*client.clock().epochSeconds());
    ASSERT_TRUE(time.has_value());
    const std::string name(*screenshotFileName(buffer, *time, 1));
    ASSERT_GE(app.chat.count, 1u);
    EXPECT_EQ(app.chat.lines[0].view(), "Saved screenshot as " + name);

    const auto path = client.baseFolder() / "screenshots" / name;
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << path;
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const auto image = decodePng(bytes);
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->width, 854u);
    EXPECT_EQ(image->height, 480u);
    // The picture is the frame: the graph band, a glyph of the first line,
    // the HUD's hotbar, each where the window has it.
    struct Point {
        int x, y;
    };
    for (const Point p : {Point{300, kHeight - 120}, Point{0, kHeight - 200}, Point{427, kHeight - 20}, Point{0, 0}}) {
        const uint8_t* px = image->pixel(uint32_t(p.x), uint32_t(p.y));
        EXPECT_EQ((Rgb{px[0], px[1], px[2]}), windowRgb(p.x, p.y)) << p.x << "," << p.y;
    }
    int glyphs = 0;
    for (int y = kLineY0; y < kLineY1; ++y)
        for (int x = kLineX0; x < kLineX1; ++x) {
            const uint8_t* px = image->pixel(uint32_t(x), uint32_t(y));
            glyphs += (Rgb{px[0], px[1], px[2]}) == (Rgb{255, 255, 255}) ? 1 : 0;
        }
    EXPECT_GT(glyphs, 0);
}

} // namespace
} // namespace quarrow::test
