// The title screen in the running program: its pixels read back at named
// points of the 854 x 480 window (GUI scale 2: 427 x 240 units, each unit
// 2 x 2 pixels), and clicks pushed as platform events.
#include <optional>
#include <string>

#include "client/gui/title_screen.h"
#include "client/render/png_image.h"
#include "client_gl/client_harness.h"

namespace quarrow::test {
namespace {

using Rgb = std::array<uint8_t, 3>;

// The pixel that samples GUI unit (gx, gy): its lower right quarter.
Rgb unitPixel(float gx, float gy) {
    const auto p = readPixel(int(2 * gx) + 1, 480 - 1 - (int(2 * gy) + 1));
    return {p[0], p[1], p[2]};
}

std::optional<Rgb> opaqueTexel(const Image& image, uint32_t x, uint32_t y) {
    const uint8_t* p = image.pixel(x, y);
    if (p[3] != 255) return std::nullopt;
    return Rgb{p[0], p[1], p[2]};
}

// The first fully white, opaque pixel of a glyph's 8 x 8 cell.
std::optional<std::pair<int, int>> solidGlyphPixel(const Image& sheet, char c) {
    const auto b = static_cast<uint8_t>(c);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const uint8_t* p = sheet.pixel(uint32_t(8 * (b % 16) + x), uint32_t(8 * (b / 16) + y));
            if (p[0] == 255 && p[1] == 255 && p[2] == 255 && p[3] == 255) return std::pair{x, y};
        }
    return std::nullopt;
}

Image builtin(std::string_view name) {
    auto image = decodePng(builtinImage(name));
    EXPECT_TRUE(image.has_value()) << name;
    return image ? std::move(*image) : Image{};
}

class TitleScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(client.start(), AppResult::Continue);
        client.passLogo();
        ASSERT_EQ(client.step(), AppResult::Continue);
        ASSERT_EQ(client.app().menuState, MenuState::Title);
        // The X server's own pointer may rest over the window; put ours beside every button.
        client.push(motionTo(4, 470));
        ASSERT_EQ(client.step(), AppResult::Continue);
    }
    // A click at window pixel (x, y): the pointer moves there, then presses.
    AppResult clickAt(int x, int y) {
        client.push(motionTo(x, y));
        client.push(leftPress(x, y));
        return client.step();
    }
    uint64_t voicesStarted() { return client.app().sound ? client.app().sound->nextVoice : 0; }

    ClientHarness client;
    // W 427, H 240: floor(W/2) 213, T = floor(H/4) + 48 = 108.
    static constexpr float kCentre = 213, kTop = 108;
};

TEST_F(TitleScreenTest, BothLogoHalvesStandAtTheirPlace) {
    const Image logo = builtin("title/shlogo.png");
    constexpr float left = kCentre - 137; // 76
    // The splash line and its shadow lie over the right half's lower right.
    auto splash = [](Rgb p) { return p == Rgb{0xFF, 0xFF, 0x00} || p == Rgb{0x3F, 0x3F, 0x00}; };
    int checked = 0, underSplash = 0;
    for (uint32_t ty = 0; ty < 44; ty += 3) {
        for (uint32_t tx = 0; tx < 155; tx += 7) {
            if (auto texel = opaqueTexel(logo, tx, ty)) {
                EXPECT_EQ(unitPixel(left + float(tx), 30 + float(ty)), *texel) << "left half " << tx << "," << ty;
                ++checked;
            }
            const Rgb right = unitPixel(left + 155 + float(tx), 30 + float(ty));
            if (auto texel = opaqueTexel(logo, tx, 45 + ty); texel && !splash(right)) {
                EXPECT_EQ(right, *texel) << "right half " << tx << "," << ty;
                ++checked;
            } else if (texel) {
                ++underSplash;
            }
        }
    }
    EXPECT_GT(checked, 100);
    EXPECT_LT(underSplash, checked / 4);
}

TEST_F(TitleScreenTest, FiveButtonFacesAndTheLitLabelUnderTheMouse) {
    const Image gui = builtin("gui/gui.png");
    const auto buttons = titleButtons(computeGuiScale(WindowSize{854, 480}, 0));
    auto faceAt = [&](const Button& b, uint32_t faceRow) {
        // Two units in from each end, one down: outside every label.
        const auto leftTexel = opaqueTexel(gui, 2, faceRow + 1);
        const auto rightTexel = opaqueTexel(gui, 197, faceRow + 1);
        ASSERT_TRUE(leftTexel && rightTexel);
        EXPECT_EQ(unitPixel(b.x + 2, b.y + 1), *leftTexel) << b.label;
        EXPECT_EQ(unitPixel(b.x + b.width - 3, b.y + 1), *rightTexel) << b.label;
    };
    for (const Button& b : buttons) faceAt(b, 66);

    const Image sheet = builtin("font/glyphs.png");
    const auto glyph = solidGlyphPixel(sheet, 'S');
    ASSERT_TRUE(glyph.has_value());
    const Button& single = buttons[0];
    const uint64_t width = textWidth(client.app().font.widths, single.label);
    const float labelX = single.x + 100 - float(width / 2), labelY = single.y + 6;
    EXPECT_EQ(unitPixel(labelX + float(glyph->first), labelY + float(glyph->second)), (Rgb{0xE0, 0xE0, 0xE0}));

    client.push(motionTo(int(2 * single.x) + 20, int(2 * single.y) + 10));
    ASSERT_EQ(client.step(), AppResult::Continue);
    faceAt(single, 86);
    EXPECT_EQ(unitPixel(labelX + float(glyph->first), labelY + float(glyph->second)), (Rgb{0xFF, 0xFF, 0xA0}));
    faceAt(buttons[1], 66);
}

TEST_F(TitleScreenTest, TheSplashIsYellowBesideTheLogoAndTheEditionLineGrey) {
    // The line is centred on (W/2 + 90, 70): some of its glyph pixels lie near.
    int yellow = 0;
    for (float gy = 60; gy < 80; gy += 0.5f)
        for (float gx = kCentre + 70; gx < kCentre + 110; gx += 0.5f)
            if (unitPixel(gx, gy) == Rgb{0xFF, 0xFF, 0x00}) ++yellow;
    EXPECT_GT(yellow, 4) << client.app().splashText;

    const Image sheet = builtin("font/glyphs.png");
    const auto glyph = solidGlyphPixel(sheet, kEditionLine[0]);
    ASSERT_TRUE(glyph.has_value());
    EXPECT_EQ(unitPixel(2 + float(glyph->first), 2 + float(glyph->second)), (Rgb{0x50, 0x50, 0x50}));
}

TEST_F(TitleScreenTest, ClicksBesideTheButtonsDoNothingAndQuitGameEndsWithStatusZero) {
    const uint64_t voices = voicesStarted();
    // The gap under "Mods and Texture Packs" and the right edge of the first three.
    for (auto [x, y] : {std::pair{300, int(2 * (kTop + 70))}, std::pair{int(2 * (kCentre + 100)), int(2 * kTop) + 4},
                        std::pair{int(2 * (kCentre + 100)), int(2 * (kTop + 24)) + 4},
                        std::pair{int(2 * (kCentre + 100)), int(2 * (kTop + 48)) + 4}}) {
        ASSERT_EQ(clickAt(x, y), AppResult::Continue);
        EXPECT_EQ(client.app().menuState, MenuState::Title);
    }
    EXPECT_EQ(voicesStarted(), voices) << "a miss is silent";

    // "Singleplayer" clicks and opens the world list; Escape comes back.
    ASSERT_EQ(clickAt(int(2 * (kCentre - 100)) + 2, int(2 * kTop) + 2), AppResult::Continue);
    EXPECT_EQ(client.app().menuState, MenuState::SelectWorld);
    ASSERT_NE(client.app().sound, nullptr) << "OpenAL's null output counts as a device";
    EXPECT_NE(voicesStarted(), voices) << "a hit plays the click";
    client.push(keyDown(SDLK_ESCAPE));
    ASSERT_EQ(client.step(), AppResult::Continue);
    ASSERT_EQ(client.app().menuState, MenuState::Title);

    const AppResult last = clickAt(int(2 * (kCentre + 2)) + 2, int(2 * (kTop + 84)) + 2);
    ASSERT_EQ(last, AppResult::Success);
    EXPECT_EQ(client.finish(last), 0);
}

} // namespace
} // namespace quarrow::test
