// The HUD's layout rules without a window: which heart, armour and air
// icons are drawn where, the shake of low hearts, the portal tint and the
// sleep fade.
#include "client/app/hud.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/random.h"

namespace quarrow {
namespace {

constexpr float kCx = 213, kH = 240; // an 854 x 480 window at GUI scale 2

// The u of every icon drawn at x with row v, in drawing order.
std::vector<int> layersAt(const HudIcons& icons, float x, uint8_t v) {
    std::vector<int> us;
    for (size_t i = 0; i < icons.count; ++i) {
        if (icons.icons[i].x == x && icons.icons[i].v == v) us.push_back(icons.icons[i].u);
    }
    return us;
}
std::vector<int> heart(const HudIcons& icons, int i) { return layersAt(icons, kCx - 91 + 8 * float(i), 0); }
size_t countRow(const HudIcons& icons, uint8_t v) {
    size_t n = 0;
    for (size_t i = 0; i < icons.count; ++i) n += icons.icons[i].v == v;
    return n;
}

TEST(HudHearts, LostHealthFlashesOnlyWhileTheHurtTimeBlinks) {
    using V = std::vector<int>;
    const struct {
        int32_t health, prevHealth, hurtTime;
        std::array<V, 6> hearts; // hearts 1 to 6, bottom layer first
    } cases[] = {
        // 15 / 3 is odd: frames of the blink, the five lost-health flashes, then the
        // three full hearts and the half one over them.
        {7, 10, 15, {V{25, 70, 52}, V{25, 70, 52}, V{25, 70, 52}, V{25, 70, 61}, V{25, 70}, V{25}}},
        // 12 / 3 is even: no blink in this tick.
        {7, 10, 12, {V{16, 52}, V{16, 52}, V{16, 52}, V{16, 61}, V{16}, V{16}}},
        // Below 10 nothing blinks, whatever the parity.
        {7, 10, 9, {V{16, 52}, V{16, 52}, V{16, 52}, V{16, 61}, V{16}, V{16}}},
        // An odd previous health flashes its half heart.
        {1, 9, 15, {V{25, 70, 61}, V{25, 70}, V{25, 70}, V{25, 70}, V{25, 79}, V{25}}},
    };
    for (const auto& c : cases) {
        const HudIcons icons =
            statusIcons({.health = c.health, .prevHealth = c.prevHealth, .hurtTime = c.hurtTime}, kCx, kH);
        for (int i = 0; i < 6; ++i) EXPECT_EQ(heart(icons, i), c.hearts[size_t(i)]) << c.hurtTime << " heart " << i;
    }
}

TEST(HudHearts, ArmourRowRunsRightToLeftAndOnlyWithArmour) {
    EXPECT_EQ(countRow(statusIcons({.armor = 0}, kCx, kH), 9), 0u);
    const HudIcons full = statusIcons({.armor = 20}, kCx, kH);
    ASSERT_EQ(countRow(full, 9), 10u);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(layersAt(full, kCx + 91 - 9 - 8 * float(i), 9), std::vector<int>{34});
    const HudIcons seven = statusIcons({.armor = 7}, kCx, kH);
    EXPECT_EQ(layersAt(seven, kCx + 91 - 9 - 8 * 2, 9), std::vector<int>{34});
    EXPECT_EQ(layersAt(seven, kCx + 91 - 9 - 8 * 3, 9), std::vector<int>{25});
    EXPECT_EQ(layersAt(seven, kCx + 91 - 9 - 8 * 4, 9), std::vector<int>{16});
}

TEST(HudHearts, AirBubblesShowOnlyUnderWater) {
    const struct {
        int32_t air;
        size_t bubbles;
        size_t bursting;
    } cases[] = {{300, 10, 0}, {150, 5, 0}, {1, 1, 1}, {0, 0, 0}, {-20, 0, 0}, {30000, 10, 0}};
    for (const auto& c : cases) {
        const HudIcons icons = statusIcons({.air = c.air, .inWater = true}, kCx, kH);
        EXPECT_EQ(countRow(icons, 18), c.bubbles) << c.air;
        size_t bursting = 0;
        for (size_t i = 0; i < icons.count; ++i) {
            if (icons.icons[i].v != 18) continue;
            EXPECT_EQ(icons.icons[i].y, kH - 41);
            bursting += icons.icons[i].u == 25;
        }
        EXPECT_EQ(bursting, c.bursting) << c.air;
    }
    EXPECT_EQ(countRow(statusIcons({.air = 300, .inWater = false}, kCx, kH), 18), 0u);
}

TEST(HudHearts, LowHeartsShakeByTheTickCountsSeed) {
    // 6864 x 312871 has bit 31 set: the seed is negative.
    EXPECT_EQ(heartJitterSeed(6864), -2147420752);
    EXPECT_EQ(heartJitterSeed(1), 312871);
    EXPECT_EQ(heartJitterSeed((uint64_t(1) << 32) + 1), 312871) << "the tick count wraps at 32 bits";
    for (uint64_t tick : {uint64_t(6864), uint64_t(5)}) {
        const HudIcons low = statusIcons({.health = 4, .prevHealth = 4, .tickCount = tick}, kCx, kH);
        GameRandom expected(heartJitterSeed(tick));
        for (int i = 0; i < 10; ++i) {
            const float y = kH - 32 + float(expected.next(1));
            for (size_t k = 0; k < low.count; ++k) {
                if (low.icons[k].x == kCx - 91 + 8 * float(i) && low.icons[k].v == 0) {
                    EXPECT_EQ(low.icons[k].y, y);
                }
            }
        }
    }
    const HudIcons five = statusIcons({.health = 5, .prevHealth = 5, .tickCount = 6864}, kCx, kH);
    for (size_t k = 0; k < five.count; ++k) EXPECT_EQ(five.icons[k].y, kH - 32);
}

TEST(HudTints, PortalShowsAFifthAtOnceAndSleepFadesInThenOut) {
    EXPECT_FALSE(portalOverlayAlpha(0, 0, 0.5f));
    EXPECT_EQ(portalOverlayAlpha(0, 0.01f, 0.5f), 51);
    EXPECT_EQ(portalOverlayAlpha(0.5f, 1, 1), 255);
    EXPECT_EQ(portalOverlayAlpha(1, 1, 0), 255);
    const struct {
        int32_t timer;
        std::optional<uint8_t> alpha;
    } sleep[] = {{0, std::nullopt}, {50, 110}, {100, 220}, {105, 110}, {110, std::nullopt}, {200, std::nullopt}};
    for (const auto& c : sleep) EXPECT_EQ(sleepFadeAlpha(c.timer), c.alpha) << c.timer;
}

} // namespace
} // namespace quarrow
