// The debug overlay (F3): eleven lines over the game of frame rate, chunk
// and entity counts, process memory, the player's position and facing. It
// is drawn right after the HUD and hidden with it; its frame-time graph
// (frame_time_graph.h) comes later in the frame, over the screens.
//
// Each line is put together in a fixed buffer from literal pieces and
// numbers written with bounded conversions; a line that does not fit shows
// its first literal piece alone.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "client/gui/screen_context.h"

namespace quarrow {

struct AppState;

inline constexpr size_t kDebugLines = 11;
inline constexpr size_t kDebugLineBytes = 128;
inline constexpr size_t kDebugShortLineBytes = 64; // "ChunkCache: " and the position lines
inline constexpr size_t kFloatTextBytes = 32;      // a coordinate longer than this shows as "(float)"

// Bytes; without a reading the process and the system both count as 0 and 1.
struct MemoryUse {
    uint64_t used = 0;      // resident
    uint64_t allocated = 0; // the larger of the address space and the resident size
    uint64_t total = 1;     // the system's memory, at least 1
};
// From /proc/self/statm and the system's page count.
MemoryUse processMemory();

struct DebugValues {
    uint32_t fps = 0, chunkUpdates = 0;
    uint64_t chunksDrawn = 0, meshes = 0;
    uint64_t entities = 0, particles = 0, loadedChunks = 0;
    MemoryUse memory;
    double x = 0, y = 0, z = 0;
    float yaw = 0;
};
DebugValues gatherDebugValues(AppState& app);

// floor(yaw * 4 / 360 + 0.5) reduced to 0..3: 0 south, 1 west, 2 north, 3 east.
uint8_t facingOf(float yaw);

// The shortest decimal text that reads back as the same double, without
// exponent, or "(float)" when it is longer than kFloatTextBytes.
std::string_view coordinateText(std::span<char, kFloatTextBytes> buffer, double value);

struct DebugText {
    std::array<std::array<char, kDebugLineBytes>, kDebugLines> buffers{};
    std::array<std::string_view, kDebugLines> lines{};
};
DebugText debugOverlayText(const DebugValues& values);

// The lines with their shadows, over the game.
void drawDebugOverlay(AppState& app, const ScreenContext& context);

} // namespace quarrow
