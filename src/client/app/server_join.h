// Joining a server from the address screen, and the screen's own steps:
// opening it with the remembered address, its clicks, and leaving it.
#pragma once

#include <string>
#include <string_view>

#include "core/error.h"

namespace quarrow {

struct AppState;

// The address field filled from the remembered "lastServer" ('_' back to
// ':'), focused; text input on; the menu on the address screen.
void openMultiplayerScreen(AppState& app);

// The field takes the focus; "Connect" joins; "Cancel" goes back to the title.
Result<void> multiplayerScreenClick(AppState& app);

// Connects to the address in the field. A server that cannot be reached is
// no error: "Could not reach <address>: <error>" goes into the chat and
// under the field, and the screen stays.
Result<void> joinServer(AppState& app);

// "Could not reach " + the address as typed + ": " + the error's name.
std::string unreachableLine(std::string_view typed, std::string_view errorName);

} // namespace quarrow
