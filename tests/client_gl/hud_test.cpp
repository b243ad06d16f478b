// The HUD, the achievement toast and the animated tiles in the running
// program: pixels of the window at named points, texels of the atlases,
// and the statistics that start-up reads. In game means here a player
// with a scripted inventory and the menu state set by the test; no world
// is drawn under the HUD.
#include <SDL.h>

#include <cmath>
#include <string>
#include <vector>

#include "art.h"
#include "client/app/frame.h"
#include "client/gui/item_icons.h"
#include "client/render/png_image.h"
#include "client/zip_fixture.h"
#include "client_gl/client_harness.h"
#include "core/player/stats_file.h"
#include "core/registry/block_ids.h"
#include "core/registry/item_ids.h"
#include "core/world/world.h"

namespace quarrow::test {
namespace {

using Rgb = std::array<uint8_t, 3>;
constexpr uint64_t kMs = 1'000'000;
constexpr int kScale = 2; // 854 x 480 is 427 x 240 units
constexpr float kGuiWidth = 427, kGuiHeight = 240;
constexpr float kCx = 213;

// The window's pixel under the centre of GUI point (x, y), read after the
// frame: the software renderer keeps the back buffer after the swap.
Rgb windowRgb(float x, float y) {
    const auto p = readPixel(int(x * kScale), 480 - 1 - int(y * kScale));
    return {p[0], p[1], p[2]};
}

struct Texel {
    int x, y;
    Rgb rgb;
};
// The opaque texel of a built-in sheet's w x h icon at (u, v) nearest to its
// point (cx, cy), looking only at rows first..last.
Texel opaqueTexel(std::string_view sheet, int u, int v, int w, int cx, int cy, int first, int last) {
    const auto image = decodePng(builtinImage(sheet));
    Texel best{-1, -1, {}};
    int bestDistance = 1 << 30;
    for (int y = first; y <= last; ++y) {
        for (int x = 0; x < w; ++x) {
            const uint8_t* p = image->pixel(uint32_t(u + x), uint32_t(v + y));
            const int d = (x - cx) * (x - cx) + (y - cy) * (y - cy);
            if (p[3] == 255 && d < bestDistance) best = {x, y, {p[0], p[1], p[2]}}, bestDistance = d;
        }
    }
    EXPECT_GE(best.x, 0) << sheet << " has no opaque texel there";
    return best;
}

// The texel of the top face of an isometric block in the slot at (x, y)
// that the pixel under GUI point p shows; the face is a parallelogram
// from its back corner c2 along the tile's rows and columns.
Texel isoTopTexel(uint8_t tile, float slotX, float slotY, float px, float py) {
    const float backX = slotX + 8, backY = slotY + 8 - 10 * (0.35355338f + 0.4330127f);
    const float ex = 7.071068f, ey = 10 * 0.35355338f; // both edges' extent
    // p - back = s * (ex, ey) + t * (-ex, ey)
    const float dx = px - backX, dy = py - backY;
    const float s = (dx / ex + dy / ey) / 2, t = (dy / ey - dx / ex) / 2;
    const int tx = int(16 * s), ty = int(16 * t);
    const auto image = decodePng(builtinImage("terrain.png"));
    const uint8_t* p = image->pixel(uint32_t(tile % 16 * 16 + tx), uint32_t(tile / 16 * 16 + ty));
    EXPECT_EQ(p[3], 255);
    return {tx, ty, {p[0], p[1], p[2]}};
}

// Past the logo, then in game with the player's stacks as given.
void enterGame(ClientHarness& client, const std::array<ItemStack, kHotbarSlots>& hotbar = {}) {
    ASSERT_EQ(client.start(), AppResult::Continue);
    client.passLogo();
    ASSERT_EQ(client.step(), AppResult::Continue);
    AppState& app = client.app();
    app.menuState = MenuState::InGame;
    // The view holds still from frame to frame: the fog as the ticks leave it
    // under the open sky, the player hovering where it is.
    app.fogBrightness = app.prevFogBrightness = 1;
    app.player->flying = true;
    for (int i = 0; i < kHotbarSlots; ++i) app.player->inventory[size_t(i)] = hotbar[size_t(i)];
}

void runFrameAfter(ClientHarness& client, uint64_t ns) {
    client.clock().advance(ns);
    ASSERT_EQ(client.step(), AppResult::Continue);
}

TEST(Hud, HotbarStacksDamageBarAndFirstHeartShowTheirColours) {
    ClientHarness client;
    const std::array<ItemStack, kHotbarSlots> hotbar = {
        ItemStack::of(item::kDiamondSword, 1, 780),
        ItemStack::of(block::kTorch, 1),
        ItemStack::of(block::kStone, 1),
        ItemStack::of(item::kApple, 1),
        ItemStack::of(item::kBread, 64),
        ItemStack::of(item::kDye, 1, 1),
        ItemStack::of(item::kBow, 1),
        ItemStack::of(block::kSapling, 1, 1),
        ItemStack::of(item::kStick, 2),
    };
    enterGame(client, hotbar);
    runFrameAfter(client, 50 * kMs);

    // Each flat icon: an opaque texel of its upper half, clear of count and bar.
    for (int slot = 0; slot < kHotbarSlots; ++slot) {
        const ItemStack& stack = hotbar[size_t(slot)];
        if (!stack.isItem && blockIconKind(blockInfo(uint8_t(stack.id)).renderType) != BlockIcon::Sprite) continue;
        const uint8_t tile = stack.isItem                  ? *itemIconTile(stack)
                             : stack.id == block::kSapling ? 63
                                                           : blockInfo(uint8_t(stack.id)).faceTextures[0];
        const char* sheet = stack.isItem ? "gui/items.png" : "terrain.png";
        const float x = kCx - 91 + 3 + 20 * float(slot), y = kGuiHeight - 22 + 3;
        const Texel t = opaqueTexel(sheet, tile % 16 * 16, tile / 16 * 16, 16, 8, 5, 1, 8);
        EXPECT_EQ(windowRgb(x + float(t.x) + 0.25f, y + float(t.y) + 0.25f), t.rgb) << "slot " << slot;
    }
    // The stone block's top face.
    const float stoneX = kCx - 91 + 3 + 40, stoneY = kGuiHeight - 22 + 3;
    const float px = stoneX + 8.25f, py = stoneY + 2.75f;
    EXPECT_EQ(windowRgb(px, py), isoTopTexel(blockInfo(block::kStone).faceTextures[1], stoneX, stoneY, px, py).rgb);

    // The sword's bar: 7 of 13 units in (127, 128, 0), the rest of its track
    // (31, 63, 0), a black row under both.
    const float barX = kCx - 91 + 3, barY = kGuiHeight - 22 + 3;
    EXPECT_EQ(windowRgb(barX + 2.25f, barY + 13.25f), (Rgb{127, 128, 0}));
    EXPECT_EQ(windowRgb(barX + 8.75f, barY + 13.25f), (Rgb{127, 128, 0}));
    EXPECT_EQ(windowRgb(barX + 9.25f, barY + 13.25f), (Rgb{31, 63, 0}));
    EXPECT_EQ(windowRgb(barX + 13.75f, barY + 13.25f), (Rgb{31, 63, 0}));
    EXPECT_EQ(windowRgb(barX + 8.25f, barY + 14.25f), (Rgb{0, 0, 0}));

    // Full health: the first heart is the full heart's icon.
    const Texel heart = opaqueTexel("gui/icons.png", 52, 0, 9, 4, 4, 0, 8);
    EXPECT_EQ(windowRgb(kCx - 91 + float(heart.x) + 0.25f, kGuiHeight - 32 + float(heart.y) + 0.25f), heart.rgb);

    // F1 hides it all; the inventory screen brings it back, under the screen's dim.
    client.app().actions.inventoryOpen = true;
    runFrameAfter(client, 50 * kMs);
    const Rgb shown = windowRgb(barX + 2.25f, barY + 13.25f);
    client.app().actions.inventoryOpen = false;
    client.push(keyDown(SDLK_F1));
    runFrameAfter(client, 50 * kMs);
    EXPECT_NE(windowRgb(barX + 2.25f, barY + 13.25f), (Rgb{127, 128, 0}));
    client.app().actions.inventoryOpen = true;
    runFrameAfter(client, 50 * kMs);
    EXPECT_EQ(windowRgb(barX + 2.25f, barY + 13.25f), shown);
}

// The tints lie over the whole view: a worn pumpkin unless in third person,
// the portal from its first touch.
TEST(Hud, PumpkinAndPortalTintTheView) {
    ClientHarness client;
    enterGame(client);
    runFrameAfter(client, 50 * kMs);
    const float x = 60, y = 60;
    const Rgb clear = windowRgb(x, y);
    const Rgb underPortal = windowRgb(60, 67.25f);
    AppState& app = client.app();
    app.player->inventory[kInventorySlots] = ItemStack::of(block::kPumpkin, 1);
    runFrameAfter(client, 50 * kMs);
    const Rgb pumpkin = windowRgb(x, y);
    EXPECT_NE(pumpkin, clear);
    app.overlays.thirdPerson = true;
    runFrameAfter(client, 50 * kMs);
    EXPECT_EQ(windowRgb(x, y), clear) << "not seen from behind";
    app.overlays.thirdPerson = false;
    app.player->inventory[kInventorySlots] = {};
    app.player->portalTime = app.player->prevPortalTime = 0.001f;
    runFrameAfter(client, 50 * kMs);
    // A fifth of the portal tile, as the animation last wrote it, over the
    // sky: GUI point (60, 67.25) shows its texel (2, 4).
    const uint8_t* portal = &app.animatedTextures.portal.pixels[(4 * 16 + 2) * 4];
    const double alpha = portal[3] / 255.0 * (51 / 255.0);
    const Rgb tint = windowRgb(60, 67.25f);
    for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(tint[size_t(c)], portal[c] * alpha + underPortal[size_t(c)] * (1 - alpha), 2) << c;
    }
    EXPECT_NE(tint, clear);
}

// With the eye in water (a column of still water in a chunk of the
// client's world), the view is tinted and the air shows as bubbles.
TEST(Hud, UnderWaterTheViewIsTintedAndAirShowsAsBubbles) {
    ClientHarness client;
    enterGame(client);
    AppState& app = client.app();
    app.player->base.pos = {8.5, 88, 8.5};
    runFrameAfter(client, 50 * kMs);
    const Rgb dry = windowRgb(60, 60);
    const float bubbleY = kGuiHeight - 41;
    const Texel bubble = opaqueTexel("gui/icons.png", 16, 18, 9, 4, 4, 0, 8);
    EXPECT_NE(windowRgb(kCx - 91 + float(bubble.x) + 0.25f, bubbleY + float(bubble.y) + 0.25f), bubble.rgb);

    Chunk& chunk = getOrCreateChunk(app.world, 0, 0);
    for (int y = 80; y < 100; ++y) chunk.setBlockId(blockIndex(8, y, 8), block::kStillWater);
    app.player->air = 150;
    runFrameAfter(client, 50 * kMs);
    EXPECT_NE(windowRgb(60, 60), dry);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(windowRgb(kCx - 91 + 8 * float(i) + float(bubble.x) + 0.25f, bubbleY + float(bubble.y) + 0.25f),
                  bubble.rgb)
            << i;
    }
    EXPECT_NE(windowRgb(kCx - 91 + 40 + float(bubble.x) + 0.25f, bubbleY + float(bubble.y) + 0.25f), bubble.rgb)
        << "half the air, five bubbles";
}

// The panel's texel under GUI point (x, y) of a panel at (W - 160, 0).
Rgb panelTexel(float x, float y) {
    const auto image = decodePng(builtinImage("achievement/bg.png"));
    const uint8_t* p = image->pixel(uint32_t(96 + x - (kGuiWidth - 160)), uint32_t(202 + y));
    EXPECT_EQ(p[3], 255);
    return {p[0], p[1], p[2]};
}

TEST(AchievementToast, InventoryKeyGrantsItsAchievementAndThePanelShowsForThreeSeconds) {
    ClientHarness client;
    enterGame(client);
    runFrameAfter(client, 0); // no tick is due: the tick's inventory hint is not shown yet
    const float x = kGuiWidth - 80, y = 16.25f;
    const Rgb before = windowRgb(x, y);
    client.push(keyDown(SDLK_e));
    runFrameAfter(client, 50 * kMs);
    const AchievementToast& toast = client.app().achievementToast;
    ASSERT_TRUE(toast.present);
    EXPECT_FALSE(toast.isHint);
    EXPECT_EQ(toast.index, achievement::kOpenInventory);
    EXPECT_EQ(client.app().stats.find(StatKey::achievement(achievement::kOpenInventory)), 1);

    runFrameAfter(client, 1450 * kMs); // halfway: the panel is all in view
    EXPECT_EQ(windowRgb(x, y), panelTexel(x, y));
    EXPECT_NE(windowRgb(x, y), before);
    client.push(keyDown(SDLK_e)); // closed again, so that no screen dims the sky behind
    runFrameAfter(client, 3000 * kMs);
    EXPECT_FALSE(client.app().actions.inventoryOpen);
    EXPECT_EQ(windowRgb(x, y), before) << "gone three seconds later";
}

// The statistics of earlier runs decide the hint: it shows only while
// openInventory has no count, and a grant already counted starts no toast.
TEST(AchievementToast, StatisticsReadAtStartDecideHintAndGrant) {
    const float x = kGuiWidth - 156, y = 4.25f; // beside the hint's text
    for (const bool opened : {true, false}) {
        ClientHarness client;
        if (opened) {
            StatMap earlier;
            incrementStat(earlier, StatKey::achievement(achievement::kOpenInventory), 1);
            incrementStat(earlier, StatKey::general(GeneralStat::Jumps), 12);
            std::filesystem::create_directories(client.baseFolder());
            ASSERT_TRUE(writeStatsFile(client.baseFolder(), earlier).has_value());
        }
        enterGame(client);
        AppState& app = client.app();
        EXPECT_FALSE(app.stats.changed);
        EXPECT_EQ(app.stats.find(StatKey::general(GeneralStat::Jumps)), opened ? std::optional(12) : std::nullopt);
        runFrameAfter(client, 50 * kMs);
        const Rgb before = windowRgb(x, y);
        // What the client tick does every tick until the inventory is opened once.
        showInventoryHint(app.stats, app.achievementToast, double(clockMs(app)));
        runFrameAfter(client, 50 * kMs);
        EXPECT_EQ(app.achievementToast.present, !opened);
        if (opened) {
            EXPECT_EQ(windowRgb(x, y), before);
            client.push(keyDown(SDLK_e));
            runFrameAfter(client, 50 * kMs);
            EXPECT_FALSE(app.achievementToast.present) << "not granted twice";
            // The file written at quit keeps the earlier runs' counts.
            client.pushQuit();
            const AppResult last = client.runToEnd();
            EXPECT_EQ(client.finish(last), 0);
            const StatMap kept = readStatsFile(client.baseFolder()).map;
            EXPECT_EQ(kept.find(StatKey::general(GeneralStat::Jumps)), 12);
            EXPECT_EQ(kept.find(StatKey::achievement(achievement::kOpenInventory)), 2);
        } else {
            EXPECT_TRUE(app.achievementToast.isHint);
            EXPECT_EQ(windowRgb(x, y), panelTexel(x, y));
        }
    }
}

std::vector<uint8_t> textureImage(uint32_t texture, uint32_t size) {
    std::vector<uint8_t> rgba(size_t(size) * size * 4);
    gl().BindTexture(GL_TEXTURE_2D, texture);
    gl().PixelStorei(GL_PACK_ALIGNMENT, 1);
    gl().GetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return rgba;
}

// The square of the image at (x0, y0), `side` pixels wide.
std::vector<uint8_t> region(const std::vector<uint8_t>& image, uint32_t size, int x0, int y0, int side) {
    std::vector<uint8_t> out;
    for (int y = y0; y < y0 + side; ++y) {
        const auto row = image.begin() + std::ptrdiff_t((size_t(y) * size + size_t(x0)) * 4);
        out.insert(out.end(), row, row + side * 4);
    }
    return out;
}

TEST(AnimatedTiles, StillWaterMovesEveryTickOnTheTitleScreen) {
    ClientHarness client;
    ASSERT_EQ(client.start(), AppResult::Continue);
    client.passLogo();
    ASSERT_EQ(client.step(), AppResult::Continue);
    const AppState& app = client.app();
    const uint32_t terrain = app.textures[TextureId::Terrain].id;
    const auto first = region(textureImage(terrain, 256), 256, 208, 192, 16);
    const TileImage& water = app.animatedTextures.stillWater.pixels;
    EXPECT_EQ(first, std::vector<uint8_t>(water.begin(), water.end()));
    runFrameAfter(client, 50 * kMs); // one tick
    const auto second = region(textureImage(terrain, 256), 256, 208, 192, 16);
    EXPECT_NE(first, second);
    EXPECT_EQ(second, std::vector<uint8_t>(water.begin(), water.end()));
    // The clock on the title screen: the needle swings back toward 0.
    EXPECT_EQ(region(textureImage(app.textures[TextureId::Items].id, 256), 256, 96, 64, 16),
              std::vector<uint8_t>(app.animatedTextures.clock.pixels.begin(), app.animatedTextures.clock.pixels.end()));
}

std::string packWithTerrain(int side) {
    art::Canvas terrain(side, side, art::rgb(0x808080));
    const auto archive = buildZip({{.name = "terrain.png", .data = art::encodePng(terrain)}});
    return {archive.begin(), archive.end()};
}

std::vector<uint8_t> packGrey(int side) {
    std::vector<uint8_t> v(size_t(side) * size_t(side) * 4, 0x80);
    for (size_t i = 3; i < v.size(); i += 4) v[i] = 255;
    return v;
}

TEST(AnimatedTiles, APackAtlasTwiceAsLargeGetsEachTileTwiceAsLarge) {
    ClientHarness client;
    client.writeFile("options.txt", "fpsLimit:0\nskin:big.zip\n");
    client.writeFile("texturepacks/big.zip", packWithTerrain(512));
    ASSERT_EQ(client.start(), AppResult::Continue);
    client.passLogo();
    ASSERT_EQ(client.step(), AppResult::Continue);
    const AppState& app = client.app();
    ASSERT_EQ(app.textures[TextureId::Terrain].width, 512u);
    const auto image = textureImage(app.textures[TextureId::Terrain].id, 512);
    std::vector<uint8_t> expected(32 * 32 * 4);
    enlargeTile(app.animatedTextures.stillWater.pixels, 2, expected);
    EXPECT_EQ(region(image, 512, 416, 384, 32), expected);
    EXPECT_EQ(region(image, 512, 0, 0, 32), packGrey(32)) << "the rest is the pack's";
    EXPECT_EQ(gl().GetError(), GLenum(GL_NO_ERROR));
}

TEST(AnimatedTiles, AnAtlasOfAnyOtherSizeKeepsThePacksPixels) {
    ClientHarness client;
    client.writeFile("options.txt", "fpsLimit:0\nskin:odd.zip\n");
    client.writeFile("texturepacks/odd.zip", packWithTerrain(300));
    ASSERT_EQ(client.start(), AppResult::Continue);
    client.passLogo();
    ASSERT_EQ(client.step(), AppResult::Continue);
    const AppState& app = client.app();
    ASSERT_EQ(app.textures[TextureId::Terrain].width, 300u);
    EXPECT_EQ(textureImage(app.textures[TextureId::Terrain].id, 300), packGrey(300));
    EXPECT_EQ(gl().GetError(), GLenum(GL_NO_ERROR));
    EXPECT_GT(app.animatedTextures.stillWater.ticks, 0u) << "the state moves all the same";
}

TEST(AnimatedTiles, AnaglyphMixesTheUploadNotTheState) {
    ClientHarness client;
    client.writeFile("options.txt", "fpsLimit:0\nanaglyph3d:true\n");
    ASSERT_EQ(client.start(), AppResult::Continue);
    client.passLogo();
    ASSERT_EQ(client.step(), AppResult::Continue);
    AppState& app = client.app();
    for (size_t i = 0; i < kIconTileBytes; i += 4) {
        app.animatedTextures.fire1.pixels[i] = 255;
        app.animatedTextures.fire1.pixels[i + 1] = app.animatedTextures.fire1.pixels[i + 2] = 0;
        app.animatedTextures.fire1.pixels[i + 3] = 255;
    }
    uploadAnimatedTextures(app.animatedTextures, app.textures[TextureId::Terrain], app.textures[TextureId::Items], true,
                           app.frameArena.memory());
    const auto fire = region(textureImage(app.textures[TextureId::Terrain].id, 256), 256, 240, 16, 16);
    EXPECT_EQ((std::array<uint8_t, 4>{fire[0], fire[1], fire[2], fire[3]}), (std::array<uint8_t, 4>{76, 76, 76, 255}));
    EXPECT_EQ(app.animatedTextures.fire1.pixels[0], 255);
}

} // namespace
} // namespace quarrow::test
