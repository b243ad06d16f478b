/*
 * Keeps frame and tick times in two ring buffers and draws them as coloured columns.
 * recordFrameTime fills one slot per shown frame; buildFrameTimeGraph later reads all slots
 * through graphColumn and adds one mesh, which drawFrameTimeGraph draws. Slots keep their place on
 * screen, so the newest column moves right and wraps, and brightness shows the age. The quads
 * share one depth and rely on being added back to front.
 */
#include "client/app/frame_time_graph.h"

#include <algorithm>

#include "client/gui/gui_draw.h"
#include "client/render/gl_procs.h"

namespace quarrow {

namespace {

constexpr float kGraphWidth = float(kGraphFrames);
constexpr float kSlowLine = 83;                                   // 1/60 s at 5 pixels a millisecond
constexpr float kSlowerLine = 166;                                // 1/30 s
// Dividing the sum once by 512 * 200,000 gives the mean's height: 512 frames of 16 ms make 80
// pixels.
constexpr uint64_t kMeanUnitNs = kGraphFrames * kNsPerGraphPixel; // the sum over all slots, in pixels of the mean

constexpr uint32_t rgba(uint8_t r, uint8_t g, uint8_t b) {
    // Red sits in the lowest byte and alpha is always full: rgba(32, 0, 0) is 0xFF000020.
    return 0xFF000000u | uint32_t(b) << 16 | uint32_t(g) << 8 | r; // a vertex colour word
}

// A rectangle in window pixels, origin at the top left.
void addPixelRect(MeshBuilder& b, WindowSize w, float x0, float y0, float x1, float y1, uint32_t color) {
    const float W = float(w.width), H = float(w.height);
    // Window pixels become clip coordinates with y turned over: y = 0 maps to 1 and y = H to -1.
    const auto at = [&](float x, float y) { return Float3{2 * x / W - 1, 1 - 2 * y / H, 0}; };
    addQuad(b, {at(x0, y0), at(x1, y0), at(x1, y1), at(x0, y1)}, {}, {color, color, color, color});
}

} // namespace

void recordFrameTime(FrameTimeGraph& graph, GraphShown shown, uint64_t nowNs, uint64_t tickStartNs,
                     uint64_t tickEndNs) {
    if (shown == GraphShown::Yes) {
        // 512 divides 2^32, so the slots stay in sequence when the count wraps.
        const size_t slot = graph.sampleCount % kGraphFrames;
        graph.tickTimes[slot] = tickEndNs - tickStartNs;
        // The very first sample has no frame before it and counts as 0 rather than as the whole
        // clock value.
        graph.frameIntervals[slot] = graph.hasLastSample ? nowNs - graph.lastSampleNs : 0;
        ++graph.sampleCount;
    }
    graph.lastSampleNs = nowNs;
    graph.hasLastSample = true;
}

// Squaring twice makes roughly a fourth power, so older columns fade fast: age 511 gives 254, 253,
// then 251, while age 256 gives 127, 63, then 15.
uint8_t graphBrightness(uint32_t age) {
    uint32_t b = age * 255 / kGraphFrames;
    b = b * b / 255;
    b = b * b / 255;
    return uint8_t(b);
}

// The slot to be overwritten next has age 0. With a count of 513, slot 1 has age 0 and slot 0,
// just written, has age 511.
GraphColumn graphColumn(const FrameTimeGraph& graph, size_t slot) {
    // Unsigned: the slot minus the count wraps to the same age as the mod of the signed difference.
    const auto age = uint32_t((uint32_t(slot) - graph.sampleCount) % kGraphFrames);
    const uint8_t b = graphBrightness(age);
    const uint64_t interval = graph.frameIntervals[slot];
    return {.barHeight = interval / kNsPerGraphPixel,
            .tickHeight = graph.tickTimes[slot] / kNsPerGraphPixel,
            .bar = interval >= kSlowFrameNs ? std::array<uint8_t, 3>{b, 0, 0} : std::array<uint8_t, 3>{0, b, 0},
            .grey = b};
}

void buildFrameTimeGraph(MeshBuilder& builder, const FrameTimeGraph& graph, WindowSize window) {
    // Three bands plus a bar and a cap per slot, each quad with 4 vertices and 6 indices; keep
    // this in step with the calls below.
    constexpr size_t kQuads = 3 + 2 * kGraphFrames;
    builder.vertices.reserve(builder.vertices.size() + 4 * kQuads);
    builder.indices.reserve(builder.indices.size() + 6 * kQuads);
    const float H = float(window.height);
    addPixelRect(builder, window, 0, H - kSlowLine, kGraphWidth, H, rgba(0, 0, 0));
    addPixelRect(builder, window, 0, H - kSlowerLine, kGraphWidth, H - kSlowLine, rgba(32, 0, 0));
    uint64_t sum = 0;
    for (const uint64_t interval : graph.frameIntervals) sum += interval;
    // Unfilled slots count as 0, so the mean reads low until 512 samples are stored.
    addPixelRect(builder, window, 0, H - float(sum / kMeanUnitNs), kGraphWidth, H, rgba(64, 0, 0));
    for (size_t i = 0; i < kGraphFrames; ++i) {
        const GraphColumn c = graphColumn(graph, i);
        const float x = float(i), top = H - float(c.barHeight);
        addPixelRect(builder, window, x, top, x + 1, H, rgba(c.bar[0], c.bar[1], c.bar[2]));
        // The cap hangs down from the bar's top and must be added after the bar to cover it.
        addPixelRect(builder, window, x, top, x + 1, top + float(c.tickHeight), rgba(c.grey, c.grey, c.grey));
    }
}

void drawFrameTimeGraph(const FrameTimeGraph& graph, std::pmr::memory_resource* memory, const ShaderProgram& shader,
                        WindowSize window) {
    MeshBuilder builder(memory);
    buildFrameTimeGraph(builder, graph, window);
    const GlProcs& g = gl();
    g.Disable(GL_DEPTH_TEST);
    drawPlainMesh(builder, shader);
    // The depth test is left on whatever its state was before.
    g.Enable(GL_DEPTH_TEST);
}

} // namespace quarrow
