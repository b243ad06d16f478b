// The images and texts built into the client. The art generator
// (tools/assets/art) draws them at build time and embeds them as PNG files;
// the sizes below are the ones it must produce and the loaders may rely on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "client/app/embedded_files.h"

namespace quarrow {

// Every built-in image by its path name ("terrain.png", "gui/gui.png"),
// sorted by name for findEmbeddedFile.
std::span<const EmbeddedFile> builtinImages();

// The built-in texts by path name, sorted likewise.
std::span<const EmbeddedFile> builtinTexts();

struct BuiltinImageSize {
    std::string_view name;
    uint16_t width;
    uint16_t height;
};

// The textures of the texture set, in its order, at the size of their
// built-in image. A texture pack may replace any of them at any size.
inline constexpr BuiltinImageSize kTextureImageSizes[] = {
    {"terrain.png", 256, 256},
    {"gui/gui.png", 256, 256},
    {"gui/icons.png", 256, 256},
    {"gui/items.png", 256, 256},
    {"gui/inventory.png", 256, 256},
    {"gui/crafting.png", 256, 256},
    {"gui/furnace.png", 256, 256},
    {"gui/container.png", 256, 256},
    {"gui/trap.png", 256, 256},
    {"gui/slot.png", 128, 128},
    {"gui/background.png", 16, 16},
    {"title/shlogo.png", 256, 256},
    {"title/vremun.png", 128, 128},
    {"particles.png", 128, 128},
    {"art/vu.png", 256, 256},
    {"achievement/bg.png", 256, 256},
    {"item/arrows.png", 32, 32},
    {"item/boat.png", 64, 32},
    {"item/cart.png", 64, 32},
    {"item/sign.png", 64, 32},
    {"mob/pig.png", 64, 32},
    {"mob/saddle.png", 64, 32},
    {"mob/sheep.png", 64, 32},
    {"mob/sheep_fur.png", 64, 32},
    {"mob/cow.png", 64, 32},
    {"mob/chicken.png", 64, 32},
    {"mob/slime.png", 64, 32},
    {"mob/squid.png", 64, 32},
    {"mob/ghast.png", 64, 32},
    {"mob/ghast_fire.png", 64, 32},
    {"mob/wolf.png", 64, 32},
    {"mob/wolf_tame.png", 64, 32},
    {"mob/wolf_angry.png", 64, 32},
    {"mob/creeper.png", 64, 32},
    {"mob/skeleton.png", 64, 32},
    {"mob/spider.png", 64, 32},
    {"mob/spider_eyes.png", 64, 32},
    {"mob/zombie.png", 64, 32},
    {"mob/pigzombie.png", 64, 32},
    {"mob/char.png", 64, 32},
    {"armor/cloth_1.png", 64, 32},
    {"armor/cloth_2.png", 64, 32},
    {"armor/chain_1.png", 64, 32},
    {"armor/chain_2.png", 64, 32},
    {"armor/iron_1.png", 64, 32},
    {"armor/iron_2.png", 64, 32},
    {"armor/diamond_1.png", 64, 32},
    {"armor/diamond_2.png", 64, 32},
    {"armor/gold_1.png", 64, 32},
    {"armor/gold_2.png", 64, 32},
    {"terrain/sun.png", 32, 32},
    {"terrain/moon.png", 32, 32},
    {"environment/clouds.png", 256, 256},
    {"environment/rain.png", 64, 256},
    {"environment/snow.png", 64, 256},
    {"misc/water.png", 16, 16},
    {"misc/mapbg.png", 64, 64},
    {"misc/mapicons.png", 32, 32},
    {"misc/pumpkinblur.png", 256, 256},
    {"misc/shadow.png", 64, 64},
};
static_assert(std::size(kTextureImageSizes) == 60);

// Images that only the program itself reads (packs never replace them).
inline constexpr BuiltinImageSize kGrassColorMapImage{"misc/grass_colors.png", 256, 256};
inline constexpr BuiltinImageSize kFoliageColorMapImage{"misc/foliage_colors.png", 256, 256};
inline constexpr BuiltinImageSize kClockDialImage{"misc/clock_dial.png", 16, 16};
inline constexpr BuiltinImageSize kFontSheetImage{"font/glyphs.png", 128, 128};
inline constexpr BuiltinImageSize kWindowIconImage{"icon/window.png", 96, 96};
inline constexpr BuiltinImageSize kDefaultPackIconImage{"pack/default_icon.png", 128, 128};
inline constexpr BuiltinImageSize kGenericPackIconImage{"pack/generic_icon.png", 128, 128};

inline constexpr BuiltinImageSize kProgramImageSizes[] = {
    kGrassColorMapImage, kFoliageColorMapImage, kClockDialImage,       kFontSheetImage,
    kWindowIconImage,    kDefaultPackIconImage, kGenericPackIconImage,
};

// The title's splash lines, one per line, and the maker line it shows.
inline constexpr std::string_view kSplashTextName = "title/splashes.txt";
inline constexpr std::string_view kMakerTextName = "title/maker.txt";
inline constexpr size_t kSplashLineCount = 226; // the splash draw picks next-int(226)
// The widest splash line, in font units: drawn tilted by 20 degrees from
// (W/2 + 90, 70) at up to 180 / (w + 32) times its size, a line of 137 still
// ends inside a 320-unit title screen.
inline constexpr uint64_t kMaxSplashWidth = 137;

// The pixel of "gui/gui.png" that solid rectangles sample; it must be opaque white.
inline constexpr int kGuiWhiteTexelX = 201;
inline constexpr int kGuiWhiteTexelY = 65;

} // namespace quarrow
