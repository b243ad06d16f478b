// The debug overlay's lines and the frame-time graph's columns, headless.
#include <gtest/gtest.h>

#include <memory>

#include "client/app/app_state.h"
#include "client/app/debug_overlay.h"
#include "client/app/frame_time_graph.h"

namespace quarrow::test {
namespace {

// Feeds hand-picked values through the overlay's text and the graph's arithmetic and compares the
// results with figures worked out beforehand. A DebugValues goes into debugOverlayText, which
// returns one string per line, and gatherDebugValues fills such a value from an AppState. For the
// graph, recordFrameTime stores intervals in a FrameTimeGraph in order of time, and graphColumn
// and buildFrameTimeGraph read them back as heights, colours and vertices. One pixel of height
// stands for 200,000 ns.
TEST(DebugOverlay, FacingIsTheNearestQuarterTurnWrapped) {
    struct Case {
        float yaw;
        uint8_t facing;
    };
    // The cases fit floor(yaw / 90 + 0.5) wrapped to 0..3: 135 gives 2, 315 gives 4 and wraps to
    // 0, and -100 gives -1 and wraps to 3. The two huge yaws lie beyond even a 64-bit integer,
    // where a plain cast would be undefined.
    for (const Case c : {Case{-45, 0}, Case{135, 2}, Case{315, 0}, Case{-100, 3}, Case{90, 1}, Case{0, 0},
                         Case{3.0e38f, 0}, Case{-3.0e38f, 0}}) {
        EXPECT_EQ(facingOf(c.yaw), c.facing) << c.yaw;
    }
}

TEST(DebugOverlay, LinesShowTheCountsPositionAndMemory) {
    // The u suffixes matter: 3000 << 20 is 3,145,728,000, too large for a signed 32-bit int but
    // not for an unsigned one.
    const DebugValues v{.fps = 60,
                        .chunkUpdates = 3,
                        .chunksDrawn = 12,
                        .meshes = 40,
                        .entities = 7,
                        .particles = 5,
                        .loadedChunks = 441,
                        .memory = {.used = 300u << 20, .allocated = 900u << 20, .total = 3000u << 20},
                        .x = 100,
                        .y = 64.5,
                        .z = -0.5,
                        .yaw = 135};
    const DebugText t = debugOverlayText(v);
    const std::string_view expected[kDebugLines] = {
        "Stoneholm Build 4.1.9 (60 fps, 3 chunk updates)",
        "C: 12/40. F: 0, O: 0, E: 0",
        "E: 7/7. B: 0, I: 0",
        "P: 5. T: All: 7",
        "ChunkCache: 441",
        "Used memory: 10% (300MB) of 3000MB",
        "Allocated memory: 30% (900MB)",
        "x: 100",
        "y: 64.5",
        "z: -0.5",
        "f: 2",
    };
    for (size_t i = 0; i < kDebugLines; ++i) EXPECT_EQ(t.lines[i], expected[i]) << i;
}

TEST(DebugOverlay, WithoutAMemoryReadingTheLinesShowNoughts) {
    // With a total of zero there is nothing to divide by, so both shares must come out as 0%.
    const DebugText t = debugOverlayText(DebugValues{});
    EXPECT_EQ(t.lines[5], "Used memory: 0% (0MB) of 0MB");
    EXPECT_EQ(t.lines[6], "Allocated memory: 0% (0MB)");
}

TEST(DebugOverlay, CoordinatesReadBackExactlyOrShowAsFloat) {
    struct Case {
        double value;
        std::string_view line;
    };
    // 0.1 has no exact binary form, yet its short text parses back to the same double, so it is
    // shown as a number.
    for (const Case c : {Case{12.5, "x: 12.5"}, Case{-3, "x: -3"}, Case{100.25, "x: 100.25"}, Case{0.1, "x: 0.1"},
                         Case{1e300, "x: (float)"}, Case{-1e-300, "x: (float)"}}) {
        DebugValues v;
        v.x = c.value;
        const DebugText t = debugOverlayText(v);
        EXPECT_EQ(t.lines[7], c.line) << c.value;
    }
}

TEST(DebugOverlay, PrimedTntIsNotCountedAmongTheEntities) {
    auto app = std::make_unique<AppState>();
    app->world.entities.items.resize(2);
    app->world.entities.mobs.resize(1);
    app->world.entities.particles.resize(4);
    app->world.entities.pickupEffects.resize(1);
    const DebugValues before = gatherDebugValues(*app);
    app->world.entities.primedTnt.resize(10);
    const DebugValues after = gatherDebugValues(*app);
    // Two items and one mob make 3. The particles come to 5 because the pickup effect is counted
    // with the four of them.
    EXPECT_EQ(before.entities, 3u);
    EXPECT_EQ(after.entities, 3u);
    EXPECT_EQ(after.particles, 5u);
}

TEST(DebugOverlay, ProcessMemoryIsReadFromTheSystem) {
    const MemoryUse m = processMemory();
    EXPECT_GT(m.used, 0u);
    EXPECT_GE(m.allocated, m.used);
    EXPECT_GT(m.total, m.used);
}

TEST(FrameTimeGraph, ASlowFrameIsRedFromTheSixtiethOfASecond) {
    FrameTimeGraph g;
    recordFrameTime(g, GraphShown::Yes, 1'000'000'000, 0, 0); // no interval before the first
    // A sixtieth of a second is 16,666,666.67 ns, so this interval of 16,666,667 is just over it
    // and the next, 16,666,666, just under. Both bars round down to 83 pixels, leaving only the
    // colour to tell them apart.
    recordFrameTime(g, GraphShown::Yes, 1'016'666'667, 0, 3'000'000);
    recordFrameTime(g, GraphShown::Yes, 1'033'333'333, 0, 0);
    EXPECT_EQ(g.frameIntervals[0], 0u);
    const GraphColumn red = graphColumn(g, 1), green = graphColumn(g, 2);
    EXPECT_EQ(red.barHeight, 83u);
    EXPECT_EQ(red.tickHeight, 15u);
    EXPECT_EQ(red.bar[1], 0);
    EXPECT_GT(red.bar[0], 0);
    EXPECT_EQ(green.barHeight, 83u); // 16,666,666 ns
    EXPECT_EQ(green.bar[0], 0);
    EXPECT_GT(green.bar[1], 0);
}

TEST(FrameTimeGraph, TheNewestColumnIsBrightestAndTheNextToBeWrittenBlack) {
    EXPECT_EQ(graphBrightness(511), 251) << "254, then 253, then 251";
    EXPECT_EQ(graphBrightness(0), 0);
    FrameTimeGraph g;
    // 600 frames wrap the 512 columns once, so the newest is column 87 and the next to be
    // overwritten is 88. The cast keeps the product from overflowing an int, which it would from i
    // = 108.
    for (int i = 0; i < 600; ++i) recordFrameTime(g, GraphShown::Yes, uint64_t(i) * 20'000'000, 0, 0);
    const size_t newest = (600 - 1) % kGraphFrames, next = 600 % kGraphFrames;
    EXPECT_EQ(graphColumn(g, newest).grey, 251);
    EXPECT_EQ(graphColumn(g, next).grey, 0);
}

TEST(FrameTimeGraph, WhileHiddenOnlyTheSampleClockMoves) {
    FrameTimeGraph g;
    recordFrameTime(g, GraphShown::Yes, 100, 0, 0);
    // Had the clock stood still here, the next interval would span the whole hidden time instead
    // of 20,000,000 ns.
    recordFrameTime(g, GraphShown::No, 5'000'000'000, 0, 0);
    EXPECT_EQ(g.sampleCount, 1u);
    recordFrameTime(g, GraphShown::Yes, 5'020'000'000, 0, 0);
    EXPECT_EQ(g.sampleCount, 2u);
    EXPECT_EQ(g.frameIntervals[1], 20'000'000u) << "the first interval after F3 is an ordinary frame's";
}

TEST(FrameTimeGraph, TheMeshHoldsTheBandsTheMeanAndTwoQuadsAColumnInWindowPixels) {
    FrameTimeGraph g;
    g.frameIntervals.fill(20'000'000); // a mean of 100 pixels
    MeshBuilder b;
    buildFrameTimeGraph(b, g, WindowSize{1000, 500});
    ASSERT_EQ(b.vertices.size(), (3 + 2 * kGraphFrames) * 4);
    // Undoes the mapping to clip space, where x and y run from -1 to 1 and y points up: half of
    // 1000 is 500, half of 500 is 250.
    const auto expectAt = [&](size_t vertex, float x, float y) {
        EXPECT_NEAR((b.vertices[vertex].x + 1) * 500, x, 1e-3) << vertex;
        EXPECT_NEAR((1 - b.vertices[vertex].y) * 250, y, 1e-3) << vertex;
    };
    // The mean's area: from 100 pixels above the bottom, 512 wide.
    expectAt(8, 0, 400);
    expectAt(10, 512, 500);
    EXPECT_EQ(b.vertices[8].color, (std::array<uint8_t, 4>{64, 0, 0, 255}));
    // Column 511: a bar of 100 pixels from x 511 to 512.
    const size_t bar = (3 + 2 * 511) * 4;
    // Each column has two quads, so this one's start at vertices 4100 and 4104 and end the mesh at
    // 4108.
    expectAt(bar, 511, 400);
    expectAt(bar + 2, 512, 500);
}

} // namespace
} // namespace quarrow::test
