// The animated tiles of the two atlases: still and flowing water and lava,
// two fire tiles, the nether portal, the compass and the clock. Each is a
// small simulation on float fields, a loop of frames made once, or a needle
// drawn over a base image. The simulations advance once per game tick; the
// frame then writes their 16 x 16 images into "terrain.png" and
// "gui/items.png", so every mesh that samples those tiles moves without
// being rebuilt. Nothing here allocates; the images depend only on the
// randoms they are given, never on the texture pack.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory_resource>
#include <optional>
#include <span>

#include "client/render/texture_set.h"
#include "core/error.h"
#include "core/random.h"

namespace quarrow {

// 16 x 16 RGBA, row by row: byte (y * 16 + x) * 4 is the red of pixel (x, y).
using TileImage = std::array<uint8_t, kIconTileBytes>;

struct FireTexture {
    static constexpr int kRows = 20; // rows 16..19 feed the flames and are never shown
    std::array<float, 16 * kRows> current{}, next{};
    TileImage pixels{};
};

struct FluidTexture {
    std::array<float, 256> current{}, next{}, heat{}, heatDelta{};
    uint32_t ticks = 0;
    bool flowing = false;
    TileImage pixels{};
};

struct CompassTexture {
    double angle = 0, velocity = 0; // radians
    TileImage base{};               // icon 54 of the built-in items image
    TileImage pixels{};
};

struct ClockTexture {
    double angle = 0, velocity = 0;
    TileImage base{}; // icon 70 of the built-in items image; its marker pixels show the dial
    TileImage dial{}; // the built-in dial image
    TileImage pixels{};
};

inline constexpr size_t kPortalFrames = 32;
struct PortalTexture {
    uint32_t frameCounter = 0; // the frame shown is frameCounter mod 32
    std::array<TileImage, kPortalFrames> frames{};
    TileImage pixels{};
};

struct AnimatedTextures {
    CompassTexture compass;
    ClockTexture clock;
    FluidTexture stillWater, flowingWater, stillLava, flowingLava;
    FireTexture fire1, fire2;
    PortalTexture portal;
};

// Every record zeroed, the flowing flags set and the portal frames made.
// The base images come later, from loadAnimatedTileBases.
void initAnimatedTextures(AnimatedTextures& textures);
// The 32 portal frames, the same on every run (their own random, seed 100).
void buildPortalFrames(PortalTexture& portal);
// The compass and clock bases from the built-in items image and the dial;
// a texture pack never replaces them.
Result<void> loadAnimatedTileBases(AnimatedTextures& textures);

// One tick of each generator.
void updateWaterTexture(FluidTexture& water, GameRandom& random);
void updateLavaTexture(FluidTexture& lava, GameRandom& random);
void updateFireTexture(FireTexture& fire, GameRandom& random);
// Swings the needle toward the target (radians) and draws it over the base.
void updateNeedle(CompassTexture& compass, double target);
// The same swing for the clock's angle, then the dial turned into its window.
void updateClockTexture(ClockTexture& clock, double target);

// One step of a needle: the way to the target taken the short way round,
// at most 1 a tick, with inertia.
void moveNeedle(double& angle, double& velocity, double target);

struct NeedleTargets {
    double compass = 0, clock = 0;
};
// One tick of every animation, in the order that keeps the shared random's
// draws the same: compass, clock, lava, water, flowing water, flowing lava,
// the two fires, the portal.
void tickAnimatedTextures(AnimatedTextures& textures, NeedleTargets targets, GameRandom& textureRandom);

// Where each image goes: its atlas and the pixel origin of each of its
// 16 x 16 writes in a 256-pixel atlas, in the order of the writes.
enum class AnimatedAtlas : uint8_t { Terrain, Items };
struct AnimatedTileWrite {
    AnimatedAtlas atlas;
    int x, y;
};
inline constexpr size_t kAnimatedTileWrites = 15;
// Row i with the image it writes.
struct AnimatedTileUpload {
    AnimatedTileWrite write;
    const TileImage* image;
};
std::array<AnimatedTileUpload, kAnimatedTileWrites> animatedTileUploads(const AnimatedTextures& textures);

// The factor k of an atlas k x 256 pixels square; none for any other size,
// whose animated tiles are not written (a 16 x 16 write would miss its tile
// or fall outside the texture).
std::optional<uint32_t> atlasScale(const Texture& atlas);

// The 15 writes of the frame, terrain first: each image (mixed for the
// anaglyph option, the state itself never) enlarged k times by repeating
// pixels and written at its origin times k. Leaves the items atlas bound.
void uploadAnimatedTextures(const AnimatedTextures& textures, const Texture& terrain, const Texture& items,
                            bool anaglyph, std::pmr::memory_resource* scratch);

// The image enlarged k times, each pixel a k x k square; out holds (16k)^2 pixels.
void enlargeTile(std::span<const uint8_t, kIconTileBytes> tile, uint32_t k, std::span<uint8_t> out);

} // namespace quarrow
