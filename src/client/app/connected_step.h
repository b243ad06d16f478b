// The world's step of a client tick while connected to a server: the world
// follows the server instead of simulating itself. Difficulty 3; the
// received packets are applied, the changed blocks relit, and the queued
// chat lines and statistics moved on; the tick counter, the lightning flash and the weather's
// strengths advance; the player's state goes out; a connection that has
// ended sends the player to the title with its reason in the chat.
#pragma once

#include "core/error.h"

namespace quarrow {

struct AppState;

inline constexpr uint8_t kConnectedDifficulty = 3;

// Does nothing without a session.
Result<void> connectedWorldStep(AppState& app);

} // namespace quarrow
