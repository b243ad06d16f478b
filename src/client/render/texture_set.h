// The textures the client draws with: one fixed table of 60 named images,
// each looked up in the selected texture pack and, when the pack has no
// usable image of that name, taken from the built-in one. Also the two
// colour maps of block tinting and the 16 x 16 icon tiles, which always come
// from the built-in images.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "client/render/builtin_images.h"
#include "client/render/png_image.h"
#include "client/render/texel_opacity.h"
#include "core/error.h"

namespace quarrow {

// The rows of the texture set, in table order; the name of each is its
// row's in kTextureImageSizes.
enum class TextureId : uint8_t {
    Terrain,   // "terrain.png", the block atlas
    Gui,       // "gui/gui.png": buttons, the hotbar, the white texel of solid rectangles
    Icons,     // "gui/icons.png": the crosshair, hearts, armour, bubbles
    Items,     // "gui/items.png", the item atlas
    Inventory, // the container panels
    Crafting,
    Furnace,
    Container,
    Trap, // the dispenser's panel
    Slot,
    Background,  // the menu background tile, repeated
    TitleLogo,   // "title/shlogo.png"
    StartupLogo, // "title/vremun.png", the logo screen's
    Particles,
    Paintings,     // "art/vu.png"
    AchievementBg, // "achievement/bg.png"
    Arrows,
    Boat,
    Cart,
    Sign,
    Pig,
    Saddle,
    Sheep,
    SheepFur,
    Cow,
    Chicken,
    Slime,
    Squid,
    Ghast,
    GhastFire,
    Wolf,
    WolfTame,
    WolfAngry,
    Creeper,
    Skeleton,
    Spider,
    SpiderEyes,
    Zombie,
    PigZombie,
    Player, // "mob/char.png"
    Cloth1,
    Cloth2,
    Chain1,
    Chain2,
    Iron1,
    Iron2,
    Diamond1,
    Diamond2,
    Gold1,
    Gold2,
    Sun,
    Moon,
    Clouds, // repeated
    Rain,   // repeated
    Snow,   // repeated
    Water,  // "misc/water.png", the under-water overlay, repeated
    MapBackground,
    MapIcons,
    PumpkinBlur, // linear
    Shadow,
};
inline constexpr size_t kTextureCount = 60;

// How a row's texture samples: nearest and clamped unless it says otherwise.
enum class TextureSampling : uint8_t { NearestClamp, NearestRepeat, LinearClamp };

struct TextureRow {
    TextureId id;
    TextureSampling sampling;
};

inline constexpr TextureRow kTextureRows[] = {
    {TextureId::Terrain, TextureSampling::NearestClamp},
    {TextureId::Gui, TextureSampling::NearestClamp},
    {TextureId::Icons, TextureSampling::NearestClamp},
    {TextureId::Items, TextureSampling::NearestClamp},
    {TextureId::Inventory, TextureSampling::NearestClamp},
    {TextureId::Crafting, TextureSampling::NearestClamp},
    {TextureId::Furnace, TextureSampling::NearestClamp},
    {TextureId::Container, TextureSampling::NearestClamp},
    {TextureId::Trap, TextureSampling::NearestClamp},
    {TextureId::Slot, TextureSampling::NearestClamp},
    {TextureId::Background, TextureSampling::NearestRepeat},
    {TextureId::TitleLogo, TextureSampling::NearestClamp},
    {TextureId::StartupLogo, TextureSampling::NearestClamp},
    {TextureId::Particles, TextureSampling::NearestClamp},
    {TextureId::Paintings, TextureSampling::NearestClamp},
    {TextureId::AchievementBg, TextureSampling::NearestClamp},
    {TextureId::Arrows, TextureSampling::NearestClamp},
    {TextureId::Boat, TextureSampling::NearestClamp},
    {TextureId::Cart, TextureSampling::NearestClamp},
    {TextureId::Sign, TextureSampling::NearestClamp},
    {TextureId::Pig, TextureSampling::NearestClamp},
    {TextureId::Saddle, TextureSampling::NearestClamp},
    {TextureId::Sheep, TextureSampling::NearestClamp},
    {TextureId::SheepFur, TextureSampling::NearestClamp},
    {TextureId::Cow, TextureSampling::NearestClamp},
    {TextureId::Chicken, TextureSampling::NearestClamp},
    {TextureId::Slime, TextureSampling::NearestClamp},
    {TextureId::Squid, TextureSampling::NearestClamp},
    {TextureId::Ghast, TextureSampling::NearestClamp},
    {TextureId::GhastFire, TextureSampling::NearestClamp},
    {TextureId::Wolf, TextureSampling::NearestClamp},
    {TextureId::WolfTame, TextureSampling::NearestClamp},
    {TextureId::WolfAngry, TextureSampling::NearestClamp},
    {TextureId::Creeper, TextureSampling::NearestClamp},
    {TextureId::Skeleton, TextureSampling::NearestClamp},
    {TextureId::Spider, TextureSampling::NearestClamp},
    {TextureId::SpiderEyes, TextureSampling::NearestClamp},
    {TextureId::Zombie, TextureSampling::NearestClamp},
    {TextureId::PigZombie, TextureSampling::NearestClamp},
    {TextureId::Player, TextureSampling::NearestClamp},
    {TextureId::Cloth1, TextureSampling::NearestClamp},
    {TextureId::Cloth2, TextureSampling::NearestClamp},
    {TextureId::Chain1, TextureSampling::NearestClamp},
    {TextureId::Chain2, TextureSampling::NearestClamp},
    {TextureId::Iron1, TextureSampling::NearestClamp},
    {TextureId::Iron2, TextureSampling::NearestClamp},
    {TextureId::Diamond1, TextureSampling::NearestClamp},
    {TextureId::Diamond2, TextureSampling::NearestClamp},
    {TextureId::Gold1, TextureSampling::NearestClamp},
    {TextureId::Gold2, TextureSampling::NearestClamp},
    {TextureId::Sun, TextureSampling::NearestClamp},
    {TextureId::Moon, TextureSampling::NearestClamp},
    {TextureId::Clouds, TextureSampling::NearestRepeat},
    {TextureId::Rain, TextureSampling::NearestRepeat},
    {TextureId::Snow, TextureSampling::NearestRepeat},
    {TextureId::Water, TextureSampling::NearestRepeat},
    {TextureId::MapBackground, TextureSampling::NearestClamp},
    {TextureId::MapIcons, TextureSampling::NearestClamp},
    {TextureId::PumpkinBlur, TextureSampling::LinearClamp},
    {TextureId::Shadow, TextureSampling::NearestClamp},
};
static_assert(std::size(kTextureRows) == kTextureCount);
static_assert(std::size(kTextureImageSizes) == kTextureCount);

// The skins of mobs, the player and armour, drawn with culling off.
constexpr bool isModelSkin(TextureId id) { return id >= TextureId::Pig && id <= TextureId::Gold2; }

// The file name a pack supplies the texture under, and its built-in image.
constexpr std::string_view textureFileName(TextureId id) { return kTextureImageSizes[size_t(id)].name; }

// A GL texture and the size of the image it was made from.
struct Texture {
    uint32_t id = 0; // the GL texture name
    uint32_t width = 0;
    uint32_t height = 0;
};

struct TextureSet {
    std::array<Texture, kTextureCount> textures{};
    // Every tile of "terrain.png" that opaque cubes wear passes the alpha
    // test: the terrain's line-of-sight culling takes them to hide what is
    // behind them.
    bool opaqueCubesOpaque = true;
    // Filled for the model skins only.
    std::array<TexelOpacity, kTextureCount> opacity{};

    const Texture& operator[](TextureId id) const { return textures[size_t(id)]; }
};

// The grass and foliage colour maps: 256 x 256 RGB triples, row-major.
struct ColorMaps {
    static constexpr size_t kBytes = 256 * 256 * 3;
    std::vector<uint8_t> grass;
    std::vector<uint8_t> foliage;
};

// The anaglyph mode's colour change of one RGBA pixel, alpha kept.
std::array<uint8_t, 4> anaglyphMix(std::array<uint8_t, 4> rgba);

// A built-in image by its path name; a name the generator does not write is a bug.
std::span<const uint8_t> builtinImage(std::string_view name);
using BuiltinImageSource = std::span<const uint8_t> (*)(std::string_view name);

// The 60 textures; a row the pack has no usable image for (missing,
// unreadable, not an archive, not a PNG) takes the built-in image without a
// word. Only a failing built-in image fails the load, and then every
// texture made before it is deleted again.
Result<TextureSet> loadTextureSet(std::optional<std::span<const uint8_t>> pack, bool anaglyph,
                                  BuiltinImageSource builtin = builtinImage);
void deleteTextureSet(TextureSet& set);

// A GL texture of a PNG image, with the row's sampling; the texture stays bound.
Result<Texture> createTextureFromPng(std::span<const uint8_t> png, TextureSampling sampling, bool anaglyph);
Texture createTextureFromImage(Image image, TextureSampling sampling, bool anaglyph);

// A 256 x 256 colour map's RGB triples; UnexpectedColorTableSize for any other size.
Result<std::vector<uint8_t>> decodeColorMap(std::span<const uint8_t> png);
// Both built-in maps, grass first.
Result<ColorMaps> loadColorMaps();
void freeColorMaps(ColorMaps& maps);

// The 16 x 16 tile `index` of an atlas (16 tiles a row) as RGBA rows of 64 bytes.
inline constexpr size_t kIconTileBytes = 16 * 16 * 4;
Result<void> extractIconTile(std::span<const uint8_t> png, uint8_t index, std::span<uint8_t, kIconTileBytes> out);

} // namespace quarrow
