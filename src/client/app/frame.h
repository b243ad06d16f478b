// One frame of the client, the whole of what the iterate callback does:
// arena, viewport, limiter, the logo second, the game timer and its ticks,
// the clear, one screen by priority and the swap. Each later part of the
// client adds its step where the frame's order puts it.
#pragma once

#include <cstdint>

#include "client/app/app_state.h"
#include "client/gui/screen_context.h"
#include "core/error.h"

namespace quarrow {

inline constexpr uint64_t kLogoMs = 1000; // the start-up logo stays this long

enum class FrameResult : uint8_t { Continue, Quit };

Result<FrameResult> runFrame(AppState& app);

// The platform's millisecond clock, from the application's clock.
uint64_t clockMs(AppState& app);

// The context every screen draw of this frame gets.
ScreenContext screenContext(AppState& app, const GuiScale& scale);

} // namespace quarrow
