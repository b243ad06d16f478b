// Rain and snow, clouds and lightning bolts built without a window: the
// geometry each builder makes for small hand-made worlds.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>

#include "client/app/app_state.h"
#include "client/render/clouds.h"
#include "client/render/lightning_bolts.h"
#include "client/render/weather.h"
#include "client/weather_fixture.h"
#include "core/records/entity_records.h"

namespace quarrow::test {
namespace {

// Vertex alpha by column: each column's eight vertices share one colour.
struct Columns {
    // The keys are ordered by x and then z, so begin() is the column at the square's lowest
    // corner, which the width test relies on.
    std::map<std::pair<int, int>, std::pair<float, float>> spans; // (x, z) -> (bottom, top) in world y
    std::map<std::pair<int, int>, uint8_t> alpha;
    size_t vertices = 0;
};

// Turns a batch back into columns by taking eight vertices at a time and adding the camera
// position to what is stored relative to it. A column built twice overwrites its own entry, so it
// shows as more than eight vertices per span.
Columns columnsOf(const ModelBatch& batch) {
    Columns out;
    const auto& v = batch.builder.vertices;
    out.vertices = v.size();
    for (size_t i = 0; i + 8 <= v.size(); i += 8) {
        // The first quad's first corner is (x, bottom, z + 0.5) relative to the camera.
        const int x = static_cast<int>(std::lround(v[i].x + batch.camera.x));
        // Rounding instead of truncating keeps a small float error from moving a column by one:
        // -2.99999 becomes -3, not -2.
        const int z = static_cast<int>(std::lround(v[i].z - 0.5 + batch.camera.z));
        out.spans[{x, z}] = {static_cast<float>(v[i].y + batch.camera.y),
                             static_cast<float>(v[i + 2].y + batch.camera.y)};
        out.alpha[{x, z}] = v[i].color[3];
    }
    return out;
}

class WeatherTest : public ::testing::Test {
protected:
    WeatherTest() { world.brightness.fill(1.0f); }

    Columns build(ColumnWeather kind, Vec3 eye, bool fancy, float rain = 1.0f) {
        const WeatherContext c{&world, eye, 100, 0.25f, rain, fancy};
        // The camera lies 1.62 below the eye, so eye heights of 65.62 and 2.62 put it at 64 and 1;
        // columnsOf adds it back.
        ModelBatch batch{MeshBuilder(), {eye.x, eye.y - 1.62, eye.z}};
        auto r = kind == ColumnWeather::Snow ? buildSnowColumns(batch, c) : buildRainColumns(batch, c);
        EXPECT_TRUE(r.has_value());
        return columnsOf(batch);
    }

    World world;
};

TEST(ColumnClimate, RainSnowOrNeither) {
    struct Case {
        float t, h;
        ColumnWeather weather;
    };
    // Temperature is cut to steps of 1/63 before it is compared with 0.5: 0.5 * 63 = 31.5 becomes
    // 31, about 0.492 and snow, while 0.6 becomes 37, about 0.587 and rain.
    const Case cases[] = {
        {0.8f, 0.4f, ColumnWeather::Rain},                                      // plains
        {0.95f, 0.9f, ColumnWeather::Rain},                                     // wet and hot
        {0.6f, 0.2f, ColumnWeather::Rain},                                      // dry, mild: X < 0.2
        {1.0f, 0.0f, ColumnWeather::None},                                      // desert: t' >= 0.95, X < 0.2
        {0.7f, 0.9f, ColumnWeather::Rain},  {0.05f, 0.9f, ColumnWeather::Snow}, // t' < 0.1
        {0.5f, 0.5f, ColumnWeather::Snow},                                      // rounds to 31/63, below 0.5
        {0.3f, 0.9f, ColumnWeather::Snow},  {0.4f, 0.1f, ColumnWeather::Snow},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(columnWeather(c.t, c.h), c.weather) << c.t << " " << c.h;
    }
}

TEST(ColumnClimate, WhatStopsTheRain) {
    World world;
    makeChunks(world, 0, 0, 0, 0, 64);
    struct Case {
        uint8_t id;
        bool stops;
    };
    const Case cases[] = {
        {18, true},  {20, true},  {79, true},  {9, true},   {11, true},  {70, true},  {30, true},  {63, true},
        {64, true},  {31, false}, {37, false}, {6, false},  {59, false}, {83, false}, {50, false}, {55, false},
        {66, false}, {65, false}, {69, false}, {77, false}, {51, false}, {90, false}, {78, false},
    };
    for (const Case& c : cases) {
        // Each id replaces the one before in the same cell, above the floor: a block that stops
        // rain gives 70 + 1, and one that does not leaves the top at 64.
        putBlock(world, {3, 70, 3}, c.id);
        EXPECT_EQ(weatherColumnTop(*getChunk(world, 0, 0), 3, 3), c.stops ? 71 : 64) << int(c.id);
    }
    Chunk empty(0, 0);
    EXPECT_EQ(weatherColumnTop(empty, 0, 0), -1);
}

TEST_F(WeatherTest, TheSquareIsElevenOrTwentyOneColumnsWide) {
    makeChunks(world, -1, 1, -1, 1, 64);
    for (bool fancy : {false, true}) {
        const Columns c = build(ColumnWeather::Rain, {8.5, 65.62, 8.5}, fancy);
        const size_t side = fancy ? 21 : 11;
        EXPECT_EQ(c.spans.size(), side * side);
        EXPECT_EQ(c.vertices, side * side * 8);
        EXPECT_EQ(c.spans.begin()->first, std::pair(8 - int(side / 2), 8 - int(side / 2)));
    }
}

TEST_F(WeatherTest, AlphaFadesFromTheCentreToTheCorners) {
    makeChunks(world, -1, 1, -1, 1, 64, kPlains);
    // The snow area is kept apart from the rain area, and its blocks 64 to 111 hold the whole
    // square around 88, from 78 to 98.
    makeChunks(world, 4, 6, 4, 6, 64, kTundra);
    struct Case {
        ColumnWeather kind;
        int dx, dz;
        uint8_t alpha;
    };
    // At rain strength 0.5: rain 1.0, 0.5, 0 and snow 0.8, 0.5, 0.2 of it.
    const Case cases[] = {
        {ColumnWeather::Rain, 0, 0, 127}, {ColumnWeather::Rain, 10, 0, 63}, {ColumnWeather::Rain, -10, 10, 0},
        {ColumnWeather::Snow, 0, 0, 102}, {ColumnWeather::Snow, 0, 10, 63}, {ColumnWeather::Snow, 10, 10, 25},
    };
    for (const Case& c : cases) {
        const double centre = c.kind == ColumnWeather::Rain ? 8.5 : 88.5;
        const Columns got = build(c.kind, {centre, 65.62, centre}, true, 0.5f);
        const int at = static_cast<int>(centre);
        // A corner column is still built when its alpha is 0. Stopping here also keeps at() from
        // throwing on a missing key.
        ASSERT_TRUE(got.alpha.contains({at + c.dx, at + c.dz})) << c.dx << " " << c.dz;
        // Alpha is 255 times strength times factor, cut to a whole number: rain's centre 255 * 0.5
        // * 1.0 = 127.5 gives 127, and snow's corner 255 * 0.5 * 0.2 = 25.5 gives 25.
        EXPECT_EQ(got.alpha.at({at + c.dx, at + c.dz}), c.alpha) << c.dx << " " << c.dz;
    }
}

TEST_F(WeatherTest, ColumnsRunFromTheirTopToTheTopOfTheRange) {
    makeChunks(world, 0, 0, 0, 0, 64);
    putBlock(world, {4, 80, 8}, 1);   // a roof above eye y + r: nothing below it
    putBlock(world, {6, 67, 8}, 18);  // an overhang within reach: weather above it only
    putBlock(world, {8, 66, 12}, 37); // a flower lets it by
    // The eye is in block 65 and the reach is 5, so the range ends at 70. The roof's column top is
    // 81, which leaves nothing; the overhang's is 68, and under the flower it stays 64.
    const Columns c = build(ColumnWeather::Rain, {8.5, 65.62, 8.5}, false);
    EXPECT_FALSE(c.spans.contains({4, 8}));
    EXPECT_EQ(c.spans.at({6, 8}), std::pair(68.0f, 70.0f));
    EXPECT_EQ(c.spans.at({8, 12}), std::pair(64.0f, 70.0f));
    EXPECT_EQ(c.spans.at({8, 8}), std::pair(64.0f, 70.0f));
}

TEST_F(WeatherTest, UnloadedColumnsGetRainOnlyAndDesertsNothing) {
    // Only the chunk west of the eye is held, and it is a desert.
    makeChunks(world, -1, -1, 0, 0, 64, kDesert);
    const Columns rain = build(ColumnWeather::Rain, {2.5, 65.62, 8.5}, false);
    EXPECT_EQ(rain.spans.size(), 11u * 8); // x 0..7 unloaded, x -3..-1 desert
    EXPECT_EQ(rain.spans.at({0, 8}), std::pair(60.0f, 70.0f));
    EXPECT_FALSE(rain.spans.contains({-1, 8}));
    const Columns low = build(ColumnWeather::Rain, {2.5, 2.62, 8.5}, false);
    // The reach would go down to 2 - 5 = -3, but a column without a chunk stops at -1. With the
    // eye in block 65, the reach's own 60 is the higher of the two and wins.
    EXPECT_EQ(low.spans.at({0, 8}), std::pair(-1.0f, 7.0f));
    EXPECT_EQ(build(ColumnWeather::Snow, {2.5, 65.62, 8.5}, false).vertices, 0u);
}

// A GL table whose every entry only counts: whatever a step calls shows.
int gGlCalls = 0;
void countGlCall() { ++gGlCalls; }

// Publishes its table for as long as the object lives and withdraws it in the destructor, before
// the table itself is gone. The count restarts at the end of the constructor, so calls made during
// setup do not show.
class CountingGl {
public:
    CountingGl() {
        (void)loadGlProcs(table_, [](const char*) { return reinterpret_cast<void*>(&countGlCall); });
        publishGlProcs(&table_);
        gGlCalls = 0;
    }
    ~CountingGl() { publishGlProcs(nullptr); }

private:
    GlProcs table_{};
};

TEST(WeatherSteps, NoRainOrTheNetherLeavesTheGlStateAlone) {
    auto app = std::make_unique<AppState>();
    makeChunks(app->world, -1, 1, -1, 1, 64);
    app->player->base.pos = app->player->base.prevPos = {8.5, 64, 8.5};
    const CountingGl counting;
    const Camera camera{};
    app->world.rainStrength = app->world.previousRainStrength = 0;
    drawWeather(*app, camera);
    EXPECT_EQ(gGlCalls, 0);
    // Full rain in the same loaded world leaves the dimension as the reason for the steps to draw
    // nothing.
    app->world.rainStrength = app->world.previousRainStrength = 1;
    app->currentDimension = Dimension::Nether;
    drawWeather(*app, camera);
    drawClouds(*app, camera);
    EXPECT_EQ(gGlCalls, 0);
    drawLightningBolts(*app, camera); // no bolt
    EXPECT_EQ(gGlCalls, 0);
}

TEST(Clouds, ColourOfTheHour) {
    struct Case {
        float angle;
        Color3 color;
    };
    const Case cases[] = {{0.0f, {1.0f, 1.0f, 1.0f}}, {0.5f, {0.1f, 0.1f, 0.15f}}};
    for (const Case& c : cases) {
        const Color3 got = cloudColor(c.angle, false);
        EXPECT_NEAR(got.r, c.color.r, 1e-6);
        EXPECT_NEAR(got.g, c.color.g, 1e-6);
        EXPECT_NEAR(got.b, c.color.b, 1e-6);
    }
    const Color3 mixed = cloudColor(0.5f, true);
    // The anaglyph weights 30, 59 and 11 are applied to the night colour: 0.1 * 30, 0.1 * 59 and
    // 0.15 * 11 add up to 10.55, so red is 0.1055.
    EXPECT_NEAR(mixed.r, (3.0f + 5.9f + 1.65f) / 100.0f, 1e-6);
}

TEST(Clouds, FacesFarAboveOrBelowTheEyeAreDropped) {
    // Shades by face: top 1.0, bottom 0.7, along x 0.9, along z 0.8; white clouds.
    const auto countShade = [](const MeshBuilder& b, uint8_t red) {
        // Four vertices make a face, and its shade, cut to a whole number, tells its direction:
        // 0.7 * 255 = 178.5 is found as 178 and 0.9 * 255 = 229.5 as 229.
        return std::ranges::count_if(b.vertices, [red](const Vertex& v) { return v.color[0] == red; }) / 4;
    };
    struct Case {
        double eyeY;
        bool bottoms, tops;
    };
    const Case cases[] = {{108.33, true, true}, {108.33 + 6, false, true}, {108.33 - 6, true, false}};
    for (const Case& c : cases) {
        MeshBuilder b;
        buildFancyClouds(b, {0, c.eyeY, 0}, 0, {1, 1, 1});
        EXPECT_EQ(countShade(b, 178), c.bottoms ? 36 : 0) << c.eyeY;
        EXPECT_EQ(countShade(b, 255), c.tops ? 36 : 0) << c.eyeY;
        // The count fits cells from -2 to 3: four have cx >= 0 and four cx <= 1, with 8 slices in
        // each of 6 rows, 384 faces in all.
        EXPECT_EQ(countShade(b, 229), 6 * 8 * (4 + 4)) << c.eyeY; // eight slices of cells with cx >= 0 and cx <= 1
        EXPECT_EQ(b.vertices[0].color[3], 0xCC);
    }
    MeshBuilder fast;
    buildFastClouds(fast, {0, 70, 0}, 0, {1, 1, 1});
    EXPECT_EQ(fast.vertices.size(), 256u * 4);
    EXPECT_FLOAT_EQ(fast.vertices[0].y, 108.0f - 70.0f + 0.33f);
}

TEST(LightningBolts, TheShapeFollowsTheSeed) {
    const auto shape = [](int64_t seed, int32_t life) {
        LightningBolt bolt;
        bolt.base.pos = {10, 64, -20};
        bolt.boltSeed = seed;
        bolt.life = life;
        // The camera's y equals the bolt's foot at 64, so the heights compared below start at 0.
        ModelBatch batch{MeshBuilder(), {0, 64, 0}};
        addLightningBolt(batch, bolt);
        std::vector<Float3> out;
        for (const Vertex& v : batch.builder.vertices) out.push_back({v.x, v.y, v.z});
        return out;
    };
    const std::vector<Float3> a = shape(1234, 1);
    EXPECT_EQ(a.size(), 224u * 4); // 4 layers of 14 segments of 4 quads
    // Life does not change the shape: 0 and 1 give equal vertices, and a negative value gives
    // none.
    EXPECT_EQ(shape(1234, 0), a);
    EXPECT_NE(shape(1235, 1), a); // a re-strike's new seed
    EXPECT_TRUE(shape(1234, -1).empty());
    // The main channel's top ring stands 128 blocks above the foot; its foot ring on it.
    const auto [lo, hi] = std::ranges::minmax(a, {}, &Float3::y);
    EXPECT_FLOAT_EQ(lo.y, 0.0f);
    EXPECT_FLOAT_EQ(hi.y, 128.0f);
}

} // namespace
} // namespace quarrow::test
