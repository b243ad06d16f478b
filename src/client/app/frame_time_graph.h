// The debug overlay's graph of the last 512 frames at the bottom left of the
// window: a column per frame as high as the time since the frame before
// (5 pixels a millisecond), red when slower than 1/60 s, green otherwise,
// with a grey cap as long as the frame's ticks took. Samples are stored
// only while the overlay is shown; the clock of the last sample is kept up
// to date either way, so the first column after F3 is an ordinary frame.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory_resource>

#include "client/render/mesh.h"
#include "core/gui_scale.h"

namespace quarrow {

struct ShaderProgram;

inline constexpr size_t kGraphFrames = 512;
inline constexpr uint64_t kSlowFrameNs = 16'666'667; // 1/60 s, rounded up
inline constexpr uint64_t kNsPerGraphPixel = 200'000;

struct FrameTimeGraph {
    std::array<uint64_t, kGraphFrames> frameIntervals{}; // ns between a sample and the one before
    std::array<uint64_t, kGraphFrames> tickTimes{};      // ns the sampled frame spent on its ticks
    uint64_t lastSampleNs = 0;
    bool hasLastSample = false;
    uint32_t sampleCount = 0; // wraps; the next slot is sampleCount % 512
};

enum class GraphShown : bool { No, Yes };
void recordFrameTime(FrameTimeGraph& graph, GraphShown shown, uint64_t nowNs, uint64_t tickStartNs, uint64_t tickEndNs);

// One slot's column: heights in pixels and colours as red, green, blue.
struct GraphColumn {
    uint64_t barHeight = 0;
    uint64_t tickHeight = 0;
    std::array<uint8_t, 3> bar{};
    uint8_t grey = 0;
};
// The oldest sample (age 0) is black, the newest (511) the brightest.
uint8_t graphBrightness(uint32_t age);
GraphColumn graphColumn(const FrameTimeGraph& graph, size_t slot);

// The bands, the mean and the columns as one untextured mesh over a window
// of that size in pixels.
void buildFrameTimeGraph(MeshBuilder& builder, const FrameTimeGraph& graph, WindowSize window);
// Drawn without depth test; the meshes come from `memory` (the frame arena).
void drawFrameTimeGraph(const FrameTimeGraph& graph, std::pmr::memory_resource* memory, const ShaderProgram& shader,
                        WindowSize window);

} // namespace quarrow
