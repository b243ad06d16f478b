// The loading state: the 7 x 7 chunks around a centre are made ready a few
// per frame within a time budget, then the player is placed (into a portal
// after a dimension change, or lifted free at the spawn of a new world) and
// the game starts with one save of everything.
#pragma once

#include <cstdint>
#include <string_view>
#include <utility>

#include "core/error.h"

namespace quarrow {

struct AppState;

inline constexpr uint64_t kLoadingChunks = 49;          // 7 x 7
inline constexpr uint64_t kLoadingBudgetNs = 8'000'000; // of one frame, checked between chunks

// Chunk i of the square around the block (x, z): x varies fastest, index 0
// the corner (-3, -3) from the centre's chunk.
std::pair<int32_t, int32_t> loadingChunk(int32_t centreX, int32_t centreZ, int32_t index);

// Shows the loading screen for the square around the block (x, z) and asks
// the terrain pool ahead for the chunks it will make.
void beginLoading(AppState& app, int32_t centreX, int32_t centreZ, std::string_view text);

// The frame's step in the loading state: whole chunks until the budget is
// spent (at least one), then, once all are ready, the completion.
Result<void> runLoadingStep(AppState& app);

} // namespace quarrow
