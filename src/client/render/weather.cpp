/*
 * Builds and draws the rain and snow of one frame. drawWeather interpolates the eye and the rain
 * strength into a WeatherContext, then runs a snow pass and a rain pass over the same square of
 * columns. In each pass forEachColumn hands a column and its chunk to a visitor, which checks the
 * climate, clips the vertical span against the terrain, works out light, fade and scroll, and
 * passes the result to addWeatherColumn. Scroll and drift come from a hash of the column's
 * coordinates, so nothing is stored between frames.
 */
#include "client/render/weather.h"

#include <algorithm>
#include <cmath>

#include "client/app/app_state.h"
#include "client/render/camera.h"
#include "client/render/gl_procs.h"
#include "core/random.h"
#include "core/registry/block_table.h"
#include "core/saturate.h"
#include "core/world/chunk.h"
#include "core/world/light.h"
#include "core/world/world.h"

namespace quarrow {

namespace {

constexpr float kWeatherAlphaCutoff = 0.01f;
constexpr float kRestingAlphaCutoff = 0.1f;

// Truncation can push a value below a threshold it seems to meet: 0.5 becomes 31/63, about 0.492,
// so columnWeather treats it as colder than 0.5.
float quantised(float v) { return static_cast<float>(std::trunc(static_cast<double>(v) * 63.0)) / 63.0f; }

// Air, fire, portal, plants, snow layers and circuits let rain through.
bool letsRainThrough(uint8_t id) {
    const auto m = static_cast<uint32_t>(blockInfo(id).material);
    // The range test comes first because shifting a 32-bit value by 32 or more is undefined.
    return m < 32 && ((0x820407u >> m) & 1u) != 0;
}

// Clamping matters for alpha, which goes negative in far corners of the square; converting a
// negative float to a byte would be undefined.
uint8_t byteOf(float v) { return static_cast<uint8_t>(255.0f * std::clamp(v, 0.0f, 1.0f)); }

// The column's place in the square: its distance from the eye over the range.
float squareDistance(const WeatherContext& c, int32_t x, int32_t z, int r) {
    // Measured to the column's middle and divided by the half width, so corners exceed 1: with r =
    // 5 and both offsets 5.5 the result is about 1.56.
    const double dx = x + 0.5 - c.eye.x, dz = z + 0.5 - c.eye.z;
    return static_cast<float>(std::sqrt(dx * dx + dz * dz) / r);
}

int64_t columnHash(int32_t x, int32_t z) {
    // Negative coordinates are sign-extended, then multiplied as unsigned so that overflow wraps
    // instead of being undefined.
    const auto ux = static_cast<uint64_t>(static_cast<int64_t>(x));
    const auto uz = static_cast<uint64_t>(static_cast<int64_t>(z));
    return static_cast<int64_t>(ux * (ux * 3121u + 45238971u) + uz * (uz * 418711u + 13761u));
}

// The eye's block and the square: calls visit(x, z, chunk) column by column, x outermost.
template <typename Visit> Result<void> forEachColumn(const WeatherContext& c, Visit&& visit) {
    const int r = weatherRange(c.fancy);
    const int32_t ix = floorToInt(c.eye.x), iz = floorToInt(c.eye.z);
    for (int32_t x = ix - r; x <= ix + r; ++x) {
        for (int32_t z = iz - r; z <= iz + r; ++z) {
            // The shift floors, so x = -1 falls in chunk -1. The chunk may be null and each
            // visitor decides what that means; the first error ends the walk.
            if (auto res = visit(x, z, getChunk(*c.world, x >> 4, z >> 4)); !res) return res;
        }
    }
    return kOk;
}

} // namespace

ColumnWeather columnWeather(float temperature, float humidity) {
    const float t = quantised(temperature);
    // Humidity counts only in proportion to temperature. Temperature 1 with humidity 0.1 gives x =
    // 6/63, about 0.095: too dry for rain at that heat and too warm for snow, hence None.
    const float x = t * quantised(humidity);
    if (t < 0.1f) return ColumnWeather::Snow;
    if (x < 0.2f ? (t >= 0.5f && t < 0.95f) : (t >= 0.5f || x > 0.5f)) return ColumnWeather::Rain;
    if (t < 0.5f && x <= 0.5f) return ColumnWeather::Snow;
    return ColumnWeather::None;
}

ColumnWeather columnWeather(const Chunk& chunk, int32_t x, int32_t z) {
    const auto i = static_cast<size_t>(columnIndex(x, z));
    return columnWeather(chunk.temperature[i], chunk.humidity[i]);
}

int weatherColumnTop(const Chunk& chunk, int32_t x, int32_t z) {
    // The block at y = 0 is not tested, so a column with nothing else in it also gives -1.
    for (int y = kWorldHeight - 1; y >= 1; --y) {
        if (!letsRainThrough(chunk.blockAt(blockIndexOf({x, y, z})))) return y + 1;
    }
    return -1;
}

void addWeatherColumn(ModelBatch& batch, int32_t x, int32_t z, const WeatherColumn& column) {
    // The camera is subtracted before narrowing to float, which keeps precision far from the
    // world's origin.
    const auto fx = static_cast<float>(x - batch.camera.x);
    const auto fz = static_cast<float>(z - batch.camera.z);
    const auto fy0 = static_cast<float>(column.bottom - batch.camera.y);
    const float fy1 = fy0 + static_cast<float>(column.top - column.bottom);
    const uint8_t g = byteOf(column.brightness);
    const uint32_t color = static_cast<uint32_t>(byteOf(column.alpha)) << 24 | uint32_t{g} << 16 | uint32_t{g} << 8 | g;
    // Tying v to world height, one repeat per four blocks, keeps the streaks in place as the
    // camera moves. Since v grows upward, raising column.v over time makes the image fall.
    const float vLow = column.v + static_cast<float>(column.bottom) * 0.25f;
    const float vHigh = column.v + static_cast<float>(column.top) * 0.25f;
    const std::array<Float2, 4> uvs{{{column.u, vLow}, {column.u + 1, vLow}, {column.u + 1, vHigh}, {column.u, vHigh}}};
    const std::array<uint32_t, 4> colors{color, color, color, color};
    // Both quads pass through the block's middle at right angles, so the column keeps some width
    // from any side.
    addQuad(batch.builder,
            {{{fx, fy0, fz + 0.5f}, {fx + 1, fy0, fz + 0.5f}, {fx + 1, fy1, fz + 0.5f}, {fx, fy1, fz + 0.5f}}}, uvs,
            colors);
    addQuad(batch.builder,
            {{{fx + 0.5f, fy0, fz}, {fx + 0.5f, fy0, fz + 1}, {fx + 0.5f, fy1, fz + 1}, {fx + 0.5f, fy1, fz}}}, uvs,
            colors);
}

Result<void> buildRainColumns(ModelBatch& batch, const WeatherContext& c) {
    const int r = weatherRange(c.fancy);
    const int32_t iy = floorToInt(c.eye.y);
    return forEachColumn(c, [&](int32_t x, int32_t z, Chunk* chunk) -> Result<void> {
        // An unloaded column has no climate to ask and no blocks to stop the rain.
        if (chunk != nullptr && columnWeather(*chunk, x, z) != ColumnWeather::Rain) return kOk;
        const int top = chunk != nullptr ? weatherColumnTop(*chunk, x, z) : -1;
        // With the eye at 70, r = 5 and a top of 68, rain spans 68 to 75. A top of 80 lifts both
        // ends to 80, and the empty span is skipped.
        const int bottom = std::max(top, iy - r), ceiling = std::max(top, iy + r);
        if (bottom == ceiling) return kOk;
        const int64_t hash = columnHash(x, z);
        // Seeding from the column alone gives it the same speed every frame; a shared random would
        // make the streaks flicker.
        GameRandom random(hash);
        const float rnd = random.nextFloat();
        const uint32_t phase = (static_cast<uint32_t>(hash) + static_cast<uint32_t>(c.ticks)) & 31u;
        // The 32-tick phase becomes a fraction and is scaled by 3 to 4 repeats: phase 16 with rnd
        // 0.5 gives 0.5 * 3.5 = 1.75.
        const float v = (static_cast<float>(phase) + c.partialTick) * 0.03125f * (3.0f + rnd);
        // Light is read at the top of the world, whatever the height of the eye. The mask keeps
        // the table index within 0..15.
        const uint8_t light = effectiveLightValueAt(*c.world, {x, kWorldHeight - 1, z}) & 15;
        const float brightness = 0.15f + 0.85f * c.world->brightness[light];
        const float d = squareDistance(c, x, z, r);
        // Full rain has alpha 1 at the eye and 0.5 at d = 1, then reaches zero where d * d is 2.
        const float alpha = (0.5f + 0.5f * (1.0f - d * d)) * c.rain;
        addWeatherColumn(batch, x, z, {bottom, ceiling, brightness, alpha, 0.0f, v});
        return kOk;
    });
}

Result<void> buildSnowColumns(ModelBatch& batch, const WeatherContext& c) {
    const int r = weatherRange(c.fancy);
    const int32_t iy = floorToInt(c.eye.y);
    return forEachColumn(c, [&](int32_t x, int32_t z, Chunk* chunk) -> Result<void> {
        // Unloaded columns are left to the rain pass, so no column is drawn by both.
        if (chunk == nullptr || columnWeather(*chunk, x, z) != ColumnWeather::Snow) return kOk;
        const int top = std::max(weatherColumnTop(*chunk, x, z), 0);
        const int bottom = std::max(top, iy - r), ceiling = std::max(top, iy + r);
        if (bottom == ceiling) return kOk;
        GameRandom random(columnHash(x, z));
        const float f1 = random.nextFloat();
        double p, q, s;
        // Polar method for two normally distributed numbers. Points outside the unit circle are
        // redrawn, and so is s = 0, which would break the logarithm and the division.
        do {
            p = 2 * random.nextDouble() - 1;
            q = 2 * random.nextDouble() - 1;
            s = p * p + q * q;
        } while (s >= 1 || s == 0);
        const double m = std::sqrt(-2 * std::log(s) / s);
        const auto g1 = static_cast<float>(p * m), g2 = static_cast<float>(q * m);
        const float f2 = random.nextFloat();
        const float t = static_cast<float>(c.ticks) + c.partialTick;
        const float u = f1 + g1 * (t * 0.01f);
        // The last term falls one texture repeat per 512 ticks, and its wrap drops exactly one
        // repeat. The g2 term varies the speed by column.
        const float v = f2 + g2 * t * 0.001f + (static_cast<float>(c.ticks & 511u) + c.partialTick) / 512.0f;
        const uint8_t light =
            effectiveLightValueAt(*c.world, {x, std::min(std::max(top, iy), kWorldHeight - 1), z}) & 15;
        const float d = squareDistance(c, x, z, r);
        const float alpha = (0.5f + 0.3f * (1.0f - d * d)) * c.rain;
        addWeatherColumn(batch, x, z, {bottom, ceiling, c.world->brightness[light], alpha, u, v});
        return kOk;
    });
}

void drawWeather(AppState& app, const Camera& camera) {
    if (app.currentDimension != Dimension::Overworld) return;
    const World& world = app.world;
    const float pt = app.timer.partialTick;
    const float rain = world.previousRainStrength + pt * (world.rainStrength - world.previousRainStrength);
    // Written as a negation so that a NaN strength also returns before any state is touched.
    if (!(rain > 0)) return;
    const PlayerEntity& p = *app.player;
    WeatherContext context{&app.world,
                           {p.base.prevPos.x + pt * (p.base.pos.x - p.base.prevPos.x),
                            p.base.prevPos.y + pt * (p.base.pos.y - p.base.prevPos.y) + kPlayerEyeHeight,
                            p.base.prevPos.z + pt * (p.base.pos.z - p.base.prevPos.z)},
                           app.renderTicks,
                           pt,
                           rain,
                           app.options.fancyGraphics};
    const GlProcs& g = gl();
    const ShaderProgram& shader = app.shader;
    g.UniformMatrix4fv(shader.viewProj, 1, GL_FALSE, camera.scene.m.data());
    g.Uniform1i(shader.alphaTest, 1);
    // Lower than the resting cutoff, so that faint distant columns and light rain are not
    // discarded.
    g.Uniform1f(shader.alphaCutoff, kWeatherAlphaCutoff);
    g.Enable(GL_BLEND);
    g.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    g.Disable(GL_CULL_FACE);
    std::pmr::memory_resource* memory = app.frameArena.memory();
    {
        const FixedProgramScope fixed(app.shader, app.fixedPrograms);
        auto snow = drawCallbackMesh(memory, camera.eye, app.textures[TextureId::Snow].id,
                                     [&](ModelBatch& batch) { return buildSnowColumns(batch, context); });
        // Rain is tried only if the snow pass succeeded. Either failure costs just this frame's
        // weather, since control still reaches the state resets below.
        if (snow) {
            (void)drawCallbackMesh(memory, camera.eye, app.textures[TextureId::Rain].id,
                                   [&](ModelBatch& batch) { return buildRainColumns(batch, context); });
        }
    }
    g.Disable(GL_BLEND);
    g.Uniform1f(shader.alphaCutoff, kRestingAlphaCutoff);
    bindTexture2d(app.textures[TextureId::Terrain].id);
}

} // namespace quarrow
