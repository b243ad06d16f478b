// The frame driver in the running program: the logo second, the title
// screen after it, the game timer and the statistics the ticks write.
#include <string>

#include "client/app/frame.h"
#include "client/render/png_image.h"
#include "client_gl/client_harness.h"
#include "core/player/stats_file.h"

namespace quarrow::test {
namespace {

constexpr uint64_t kSecondNs = 1'000'000'000;

// The logo as the 854 x 480 window shows it at GUI scale 2: 427 x 240
// units, the 256-unit logo at (85, -8), one texel of the 128-pixel image
// every 4 pixels; the background is the texel at (1/256, 1/256), which the
// art keeps the same in the image's top-left 2 x 2 corner.
std::array<uint8_t, 4> logoTexelAt(const Image& logo, int x, int yFromTop) {
    const float gx = (float(x) + 0.5f) / 2, gy = (float(yFromTop) + 0.5f) / 2;
    if (gx < 85 || gx >= 341 || gy < -8 || gy >= 248)
        return {logo.pixel(0, 0)[0], logo.pixel(0, 0)[1], logo.pixel(0, 0)[2], 255};
    const uint8_t* p = logo.pixel(uint32_t((gx - 85) / 2), uint32_t((gy + 8) / 2));
    return {p[0], p[1], p[2], 255};
}

// What the window shows. The software renderer's swap copies the back
// buffer out and keeps it, so after the swap it still holds the frame.
std::array<uint8_t, 4> windowPixel(int x, int yFromTop) {
    auto rgba = readPixel(x, 480 - 1 - yFromTop);
    rgba[3] = 255; // the window's alpha is not part of the picture
    return rgba;
}

struct Point {
    int x, y;
};
constexpr Point kNamedPoints[] = {{427, 240}, {300, 100}, {600, 400}, {5, 5}, {848, 470}};

TEST(ClientFrame, LogoShowsForTheFirstSecondThenTheTitleScreen) {
    ClientHarness client;
    ASSERT_EQ(client.start(), AppResult::Continue);
    const auto logo = decodePng(builtinImage("title/vremun.png"));
    ASSERT_TRUE(logo.has_value());
    for (const Point& p : kNamedPoints) EXPECT_EQ(windowPixel(p.x, p.y), logoTexelAt(*logo, p.x, p.y)) << "start-up";

    const uint64_t timerStart = client.app().timer.lastNs;
    client.clock().advance(kSecondNs - 1'000'000); // 999 ms: still the logo
    ASSERT_EQ(client.step(), AppResult::Continue);
    for (const Point& p : kNamedPoints) EXPECT_EQ(windowPixel(p.x, p.y), logoTexelAt(*logo, p.x, p.y)) << "frame";
    EXPECT_EQ(client.app().timer.lastNs, timerStart) << "the logo second does not advance the timer";

    client.clock().advance(1'000'000);
    ASSERT_EQ(client.step(), AppResult::Continue);
    // The title screen covers the window (its pixels: title_screen_test.cpp).
    EXPECT_EQ(client.app().menuState, MenuState::Title);
    for (const Point& p : kNamedPoints) EXPECT_NE(windowPixel(p.x, p.y), logoTexelAt(*logo, p.x, p.y)) << p.x;
    // The whole logo second is due at once, clamped to the ten-tick limit.
    EXPECT_EQ(client.app().timer.ticks, 10);
    EXPECT_EQ(client.app().timer.lastNs, client.clock().nowNs());
}

TEST(ClientFrame, ChangedStatisticsAreWrittenByTheTicksOnlyOnce) {
    ClientHarness client;
    ASSERT_EQ(client.start(), AppResult::Continue);
    const auto statsFile = client.baseFolder() / "stats" / statsFileName(StatsFile::Current);
    client.passLogo();
    ASSERT_EQ(client.step(), AppResult::Continue);
    EXPECT_EQ(client.app().timer.ticks, 10);
    EXPECT_FALSE(std::filesystem::exists(statsFile)) << "unchanged statistics are not written";

    incrementStat(client.app().stats, StatKey::general(GeneralStat::Jumps), 1);
    client.clock().advance(kSecondNs / 10); // two ticks
    ASSERT_EQ(client.step(), AppResult::Continue);
    EXPECT_TRUE(std::filesystem::exists(statsFile));
    EXPECT_FALSE(client.app().stats.changed);
    EXPECT_EQ(client.app().statsFlushCountdown, 98);
}

} // namespace
} // namespace quarrow::test
