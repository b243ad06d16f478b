/*
 * Computes 16 x 16 RGBA tiles on the CPU each tick and writes them into the terrain and item
 * atlases. Water, lava and fire are small cell simulations that read one buffer, fill a second and
 * swap; the compass and clock follow a damped needle; the portal plays frames built once.
 * initAnimatedTextures resets everything and so has to run before loadAnimatedTileBases, then
 * tickAnimatedTextures advances the tiles and uploadAnimatedTextures sends them. Ticking never
 * touches GL, and uploading leaves the simulation unchanged.
 */
#include "client/render/animated_textures.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "client/render/builtin_images.h"
#include "client/render/gl_procs.h"
#include "core/sine_table.h"

namespace quarrow {

namespace {

constexpr int64_t kPortalSeed = 100; // the frames are the same on every run
constexpr uint8_t kCompassIcon = 54;
constexpr uint8_t kClockIcon = 70;
constexpr float kPiF = 3.14159265358979323846f;
constexpr double kPi = std::numbers::pi;
constexpr double kTwoPi = 2 * std::numbers::pi;

int wrap16(int v) { return v & 15; }
// Both coordinates wrap, negative ones too (-1 becomes 15), so the fluids flow across the tile's
// edges and the index stays below 256.
size_t cell(int x, int y) { return size_t(wrap16(y) * 16 + wrap16(x)); }

// Unlike cell this does not wrap: x and y must lie in 0..15.
void setPixel(TileImage& image, int x, int y, std::array<uint8_t, 4> rgba) {
    std::copy(rgba.begin(), rgba.end(), image.begin() + (y * 16 + x) * 4);
}

// Low 8 bits of the truncated value, as a channel is stored.
uint8_t channel(float v) { return static_cast<uint8_t>(static_cast<int32_t>(v)); }

// The colour of one pixel of the loop of frame f (phase t).
std::array<uint8_t, 4> portalPixel(float t, int x, int y, GameRandom& random) {
    // Sums two spirals, one centred on pixel (0, 0) and one on (8, 8), which turn opposite ways
    // through the factor 2k - 1. Distances are folded into -1..1, so the pattern joins up when
    // tiles are laid side by side: x = 12 gives dx = 1.5 for the first spiral, folded to -0.5.
    float sum = 0;
    for (int k = 0; k < 2; ++k) {
        float dx = (float(x - 8 * k) * 0.0625f) * 2;
        float dy = (float(y - 8 * k) * 0.0625f) * 2;
        if (dx < -1.0f) dx += 2.0f;
        if (dy < -1.0f) dy += 2.0f;
        if (dx >= 1.0f) dx -= 2.0f;
        if (dy >= 1.0f) dy -= 2.0f;
        const float r2 = dx * dx + dy * dy;
        const auto angle = static_cast<float>(std::atan2(double(dy), double(dx)));
        const float a = (t + r2 * -10.0f + float(2 * k)) * float(2 * k - 1) + angle;
        const float s = tableSin(a);
        sum += ((s + 1) * 0.5f / (r2 + 1)) * 0.5f;
    }
    const float f = sum + random.nextFloat() * 0.1f;
    const float alpha = 100 * f + 155;
    return {channel(200 * f * f + 55), channel(255 * f * f * f * f), channel(alpha), channel(alpha)};
}

// Scrolling shifts only the cells that are read, not the simulation. With scroll 1 pixel 16 shows
// cell 0 and pixel 0 shows cell 240, so the picture moves one row on. Unsigned wrap-around does no
// harm, as 256 divides 2^32.
void fluidPixels(FluidTexture& fluid, uint32_t scroll, auto&& color) {
    for (uint32_t i = 0; i < 256; ++i) {
        const uint32_t source = (i - 16 * scroll) & 255;
        const std::array<uint8_t, 4> rgba = color(fluid.current[source]);
        std::copy(rgba.begin(), rgba.end(), fluid.pixels.begin() + i * 4);
    }
}

// The first failure sticks: once result holds an error, later calls leave it and their tile alone.
void copyTile(std::span<const uint8_t> png, uint8_t index, TileImage& out, Result<void>& result) {
    if (result) result = extractIconTile(png, index, out);
}

} // namespace

void buildPortalFrames(PortalTexture& portal) {
    portal = {};
    GameRandom random(kPortalSeed);
    for (size_t i = 0; i < kPortalFrames; ++i) {
        // A frame advances the phase by 1/32 of a turn, so frame 8 is a quarter turn in and the
        // loop closes without a jump when the frame count is a multiple of 32.
        const float t = (float(i) * 0.03125f * kPiF) * 2;
        // Each pixel draws one random number, so the order of these loops decides which pixel gets
        // which noise.
        for (int x = 0; x < 16; ++x) {
            for (int y = 0; y < 16; ++y) setPixel(portal.frames[i], x, y, portalPixel(t, x, y, random));
        }
    }
}

void initAnimatedTextures(AnimatedTextures& textures) {
    // The reset comes first because it also clears the flowing flags and any loaded base tiles.
    textures = {};
    textures.flowingWater.flowing = true;
    textures.flowingLava.flowing = true;
    buildPortalFrames(textures.portal);
}

// On an error the tiles extracted before it stay filled in.
Result<void> loadAnimatedTileBases(AnimatedTextures& textures) {
    Result<void> result = kOk;
    const auto items = builtinImage(textureFileName(TextureId::Items));
    copyTile(items, kCompassIcon, textures.compass.base, result);
    copyTile(items, kClockIcon, textures.clock.base, result);
    copyTile(builtinImage(kClockDialImage.name), 0, textures.clock.dial, result);
    return result;
}

void updateWaterTexture(FluidTexture& w, GameRandom& random) {
    ++w.ticks;
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            // Flowing water averages its own row with the two before it, still water its own
            // column with both neighbours.
            const float sum = w.flowing ? w.current[cell(x, y - 2)] + w.current[cell(x, y - 1)] + w.current[cell(x, y)]
                                        : w.current[cell(x - 1, y)] + w.current[cell(x, y)] + w.current[cell(x + 1, y)];
            // Dividing three cells by more than 3 makes the water fade unless heat feeds it: still
            // cells at 0.5 fall to 1.5 / 3.3 = 0.45. Writing to next keeps the neighbours' old
            // values readable.
            w.next[cell(x, y)] = sum / (w.flowing ? 3.2f : 3.3f) + 0.8f * w.heat[cell(x, y)];
        }
    }
    const float cooling = w.flowing ? 0.3f : 0.1f;
    const double spark = w.flowing ? 0.2 : 0.05;
    // A spark sets the rate to 0.5 and does not add to it. In still water the rate then falls by
    // 0.1 a tick, so heat climbs from 0 to about 0.075 and sinks again; the floor at 0 holds it
    // there however negative the rate gets before the next spark.
    for (int x = 0; x < 16; ++x) {
        for (int y = 0; y < 16; ++y) {
            const size_t c = cell(x, y);
            w.heat[c] = std::max(0.0f, w.heat[c] + 0.05f * w.heatDelta[c]);
            w.heatDelta[c] -= cooling;
            if (random.nextDouble() < spark) w.heatDelta[c] = 0.5f;
        }
    }
    // Swapped before the pixels are made, since fluidPixels reads current.
    std::swap(w.current, w.next);
    fluidPixels(w, w.flowing ? w.ticks : 0, [](float value) -> std::array<uint8_t, 4> {
        const float v = std::clamp(value, 0.0f, 1.0f), s = v * v;
        return {channel(32 + 32 * s), channel(50 + 64 * s), 255, channel(146 + 50 * s)};
    });
}

void updateLavaTexture(FluidTexture& l, GameRandom& random) {
    ++l.ticks;
    for (int x = 0; x < 16; ++x) {
        for (int y = 0; y < 16; ++y) {
            // The column shifts the rows it reads and the row the columns.
            const auto a = static_cast<int>(1.2f * tableSin(float(x) * kPiF * 2 / 16));
            // Truncation leaves only -1, 0 or 1: x = 4 gives 1.2 and shifts by one, x = 2 gives
            // 0.85 and does not shift.
            const auto b = static_cast<int>(1.2f * tableSin(float(y) * kPiF * 2 / 16));
            float sum = 0;
            for (int r = y + a - 1; r <= y + a + 1; ++r) {
                for (int c = x + b - 1; c <= x + b + 1; ++c) sum += l.current[cell(c, r)];
            }
            // The heat is updated in place: a neighbour reached by wrapping
            // already holds this tick's value.
            const float heat =
                l.heat[cell(x, y)] + l.heat[cell(x + 1, y)] + l.heat[cell(x + 1, y + 1)] + l.heat[cell(x, y + 1)];
            // Nine cells divided by 10 lose a tenth each tick, and 0.8 of the mean heat of four
            // cells makes up for it.
            l.next[cell(x, y)] = sum / 10 + heat * 0.25f * 0.8f;
            const size_t c = cell(x, y);
            l.heat[c] = std::max(0.0f, l.heat[c] + l.heatDelta[c] * 0.01f);
            l.heatDelta[c] -= 0.06f;
            // Sparks are rare but long: the rate needs 25 ticks to fall from 1.5 to 0, by which
            // time heat has risen by about 0.195.
            if (random.nextDouble() < 0.005) l.heatDelta[c] = 1.5f;
        }
    }
    std::swap(l.current, l.next);
    // Flowing lava moves one row every three ticks. Values are doubled before the clamp, so 0.5
    // already shows the brightest colour; 0.25 gives 205, 63, 8.
    fluidPixels(l, l.flowing ? l.ticks / 3 : 0, [](float value) -> std::array<uint8_t, 4> {
        const float v = std::clamp(value * 2, 0.0f, 1.0f), s = v * v;
        return {channel(100 * v + 155), channel(255 * s), channel(128 * s * s), 255};
    });
}

void updateFireTexture(FireTexture& f, GameRandom& random) {
    constexpr int kRows = FireTexture::kRows;
    for (int x = 0; x < 16; ++x) {
        for (int y = 0; y < kRows - 1; ++y) {
            // Heat moves from row y + 1 to row y. The weights add up to 24 and the divisor is 6%
            // larger, so an even row of 1 becomes 0.94 one row further; the edge columns miss two
            // cells and drop to 0.86, which narrows the flame.
            float sum = f.current[size_t((y + 1) * 16 + x)] * 18;
            for (int i = x - 1; i <= x + 1; ++i) {
                if (i < 0 || i > 15) continue; // the divisor stays the same at the edges
                sum += f.current[size_t(y * 16 + i)] + f.current[size_t((y + 1) * 16 + i)];
            }
            f.next[size_t(y * 16 + x)] = sum / (24 * 1.06f);
        }
    }
    for (int x = 0; x < 16; ++x) {
        const double r1 = random.nextDouble(), r2 = random.nextDouble(), r3 = random.nextDouble();
        const double r4 = random.nextDouble();
        // The last row is the source, redrawn every tick between 0.2 and 4.3. The product of three
        // numbers is mostly small, so hot spots are rare.
        f.next[size_t((kRows - 1) * 16 + x)] = static_cast<float>(r1 * r2 * r3 * 4 + r4 * 0.1 + 0.2);
    }
    std::swap(f.current, f.next);
    // Only rows 0 to 15 become pixels; later rows just feed them. Alpha is cut hard at v = 0.5, a
    // cell value of about 0.28.
    for (size_t i = 0; i < 256; ++i) {
        const float v = std::clamp(1.8f * f.current[i], 0.0f, 1.0f);
        const float v2 = v * v, v4 = v2 * v2, v8 = v4 * v4;
        const std::array<uint8_t, 4> rgba = {channel(155 * v + 100), channel(255 * v2), channel(255 * v8 * v2),
                                             uint8_t(v >= 0.5f ? 255 : 0)};
        std::copy(rgba.begin(), rgba.end(), f.pixels.begin() + std::ptrdiff_t(i * 4));
    }
}

void moveNeedle(double& angle, double& velocity, double target) {
    double d = target - angle;
    // A target many turns away (a huge yaw) is brought within one turn at
    // once; counting the turns off one by one would never end. Not a
    // number at all: the needle only coasts.
    if (!std::isfinite(d)) d = 0;
    // After this d is less than one turn either way, so each loop below runs at most once and the
    // needle takes the shorter way: 3 pi/2 becomes -pi/2.
    d = std::fmod(d, kTwoPi);
    while (d < -kPi) d += kTwoPi;
    while (d >= kPi) d -= kTwoPi;
    // Limits the pull, so the speed cannot build up past 0.4 radians a tick from rest. A needle at
    // rest with its target a quarter turn away first moves 0.08. It carries its speed along,
    // overshoots and swings back before it settles.
    d = std::clamp(d, -1.0, 1.0);
    velocity = (d * 0.1 + velocity) * 0.8;
    angle += velocity;
}

void updateNeedle(CompassTexture& compass, double target) {
    moveNeedle(compass.angle, compass.velocity, target);
    // Starting from the base each tick wipes the last needle. The crossbar is drawn first, so the
    // needle covers it at the centre.
    compass.pixels = compass.base;
    const double s = std::sin(compass.angle), c = std::cos(compass.angle);
    constexpr std::array<uint8_t, 4> kGrey = {100, 100, 100, 255};
    constexpr std::array<uint8_t, 4> kRed = {255, 20, 20, 255};
    for (int k = -4; k <= 4; ++k) {
        setPixel(compass.pixels, int(8.5 + 0.3 * k * c), int(7.5 - 0.15 * k * s), kGrey);
    }
    for (int j = -8; j <= 16; ++j) {
        // Steps in y are half those in x, which makes the needle sweep a flattened circle. The red
        // end has twice the reach of the grey one (16 steps against 8).
        setPixel(compass.pixels, int(8.5 + 0.3 * j * s), int(7.5 + 0.15 * j * c), j >= 0 ? kRed : kGrey);
    }
}

void updateClockTexture(ClockTexture& clock, double target) {
    moveNeedle(clock.angle, clock.velocity, target);
    const double s = std::sin(clock.angle), k = std::cos(clock.angle);
    for (int i = 0; i < 256; ++i) {
        const uint8_t* p = &clock.base[size_t(i) * 4];
        uint8_t* out = &clock.pixels[size_t(i) * 4];
        // Markers are pixels with equal, non-zero red and blue and no green; everything else is
        // copied from the icon as it is.
        if (!(p[2] != 0 && p[0] == p[2] && p[1] == 0)) {
            std::copy(p, p + 4, out);
            continue;
        }
        // A marker pixel: the dial turned by the angle shows through it,
        // darkened by the marker's red.
        const double dx = (i % 16) / 15.0 - 0.5, dy = (i / 16) / 15.0 - 0.5;
        // A turned corner can fall outside the dial, so the mask wraps it back to 0..15 and keeps
        // the index inside the tile.
        const int column = static_cast<int>((s * dy - k * dx + 0.5) * 16) & 15;
        const int row = static_cast<int>((k * dy + s * dx + 0.5) * 16) & 15;
        const uint8_t* d = &clock.dial[size_t(row * 16 + column) * 4];
        // A marker red of 255 shows the dial at full brightness; 128 turns a dial value of 200
        // into 100.
        for (int ch = 0; ch < 3; ++ch) out[ch] = uint8_t(d[ch] * p[0] / 255);
        out[3] = d[3];
    }
}

// The fluids and fires share one random source, so reordering these calls changes the numbers each
// of them gets.
void tickAnimatedTextures(AnimatedTextures& t, NeedleTargets targets, GameRandom& textureRandom) {
    updateNeedle(t.compass, targets.compass);
    updateClockTexture(t.clock, targets.clock);
    updateLavaTexture(t.stillLava, textureRandom);
    updateWaterTexture(t.stillWater, textureRandom);
    updateWaterTexture(t.flowingWater, textureRandom);
    updateLavaTexture(t.flowingLava, textureRandom);
    updateFireTexture(t.fire1, textureRandom);
    updateFireTexture(t.fire2, textureRandom);
    ++t.portal.frameCounter;
    t.portal.pixels = t.portal.frames[t.portal.frameCounter % kPortalFrames];
}

// The entries point into t, which must outlive them and stay in place. Positions are pixels of a
// 256-wide atlas: icon 54 is column 6 of row 3, hence 96, 48. Entries of one atlas stand together,
// so the upload binds each texture once.
std::array<AnimatedTileUpload, kAnimatedTileWrites> animatedTileUploads(const AnimatedTextures& t) {
    using enum AnimatedAtlas;
    return {{
        {{Terrain, 208, 192}, &t.stillWater.pixels},
        {{Terrain, 224, 192}, &t.flowingWater.pixels},
        {{Terrain, 224, 208}, &t.flowingWater.pixels},
        {{Terrain, 240, 192}, &t.flowingWater.pixels},
        {{Terrain, 240, 208}, &t.flowingWater.pixels},
        {{Terrain, 208, 224}, &t.stillLava.pixels},
        {{Terrain, 224, 224}, &t.flowingLava.pixels},
        {{Terrain, 224, 240}, &t.flowingLava.pixels},
        {{Terrain, 240, 224}, &t.flowingLava.pixels},
        {{Terrain, 240, 240}, &t.flowingLava.pixels},
        {{Terrain, 240, 16}, &t.fire1.pixels},
        {{Terrain, 240, 32}, &t.fire2.pixels},
        {{Terrain, 224, 0}, &t.portal.pixels},
        {{Items, 96, 48}, &t.compass.pixels},
        {{Items, 96, 64}, &t.clock.pixels},
    }};
}

// Accepts square atlases of a whole multiple of 256: 256 gives 1, 512 gives 2, 384 gives none.
std::optional<uint32_t> atlasScale(const Texture& atlas) {
    if (atlas.width == 0 || atlas.width != atlas.height || atlas.width % 256 != 0) return std::nullopt;
    return atlas.width / 256;
}

// Repeats each pixel as a k x k block with no blending; at k = 2 output columns 0 and 1 both read
// tile column 0.
void enlargeTile(std::span<const uint8_t, kIconTileBytes> tile, uint32_t k, std::span<uint8_t> out) {
    const size_t side = 16 * size_t(k);
    QUARROW_CHECK(out.size() == side * side * 4, "an enlarged tile is (16k)^2 pixels");
    for (size_t y = 0; y < side; ++y) {
        for (size_t x = 0; x < side; ++x) {
            const uint8_t* p = &tile[((y / k) * 16 + x / k) * 4];
            std::copy(p, p + 4, out.begin() + std::ptrdiff_t((y * side + x) * 4));
        }
    }
}

void uploadAnimatedTextures(const AnimatedTextures& textures, const Texture& terrain, const Texture& items,
                            bool anaglyph, std::pmr::memory_resource* scratch) {
    const GlProcs& g = gl();
    // Indexed by the value of AnimatedAtlas, so both arrays must follow the order of that enum.
    const std::optional<uint32_t> scales[] = {atlasScale(terrain), atlasScale(items)};
    const uint32_t ids[] = {terrain.id, items.id};
    std::pmr::vector<uint8_t> enlarged(scratch);
    TileImage mixed;
    int bound = -1;
    for (const AnimatedTileUpload& u : animatedTileUploads(textures)) {
        const auto atlas = size_t(u.write.atlas);
        if (!scales[atlas]) continue; // an atlas of another size keeps the pack's own pixels
        if (bound != int(atlas)) {
            g.BindTexture(GL_TEXTURE_2D, ids[atlas]);
            bound = int(atlas);
        }
        const TileImage* image = u.image;
        if (anaglyph) {
            // Mixed into a separate buffer and before enlarging, so the source tile keeps its
            // colours and only 256 pixels are converted whatever the scale.
            for (size_t i = 0; i < mixed.size(); i += 4) {
                const auto p = anaglyphMix({(*image)[i], (*image)[i + 1], (*image)[i + 2], (*image)[i + 3]});
                std::copy(p.begin(), p.end(), mixed.begin() + std::ptrdiff_t(i));
            }
            image = &mixed;
        }
        const uint32_t k = *scales[atlas];
        const uint8_t* pixels = image->data();
        if (k > 1) {
            enlarged.resize(size_t(16 * k) * size_t(16 * k) * 4);
            enlargeTile(*image, k, enlarged);
            // Taken after the resize, which may move the buffer.
            pixels = enlarged.data();
        }
        // GL copies the pixels before the call returns, so mixed and enlarged can be reused for
        // the next tile.
        g.TexSubImage2D(GL_TEXTURE_2D, 0, GLint(uint32_t(u.write.x) * k), GLint(uint32_t(u.write.y) * k),
                        GLsizei(16 * k), GLsizei(16 * k), GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    }
}

} // namespace quarrow
