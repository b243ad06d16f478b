// The one event handler: every platform event (and every synthetic one)
// is decided here over the screen flags of the application record, first
// match wins: quitting, the keys of every screen and of the game, typed
// text, and the mouse (mouse_input.h). Beside it the small operations the
// screens share: the mouse capture, the test that the player is in
// control, the movement keys, the chat line, pasting.
#pragma once

#include <cstdint>
#include <optional>

#include "client/app/app_event.h"
#include "core/error.h"

namespace quarrow {

struct AppState;

enum class EventResult : uint8_t { Continue, Quit };

// An error of an operation the handler calls ends the handling of the event
// and comes back unchanged; what changed before it stays changed.
Result<EventResult> handleAppEvent(AppState& app, const AppEvent& event);

// A container screen (the inventory among them) is open.
bool containerOverlayOpen(const AppState& app);
// In game with nothing open over it: no container, sign editor, pause,
// game-over or options screen and no chat line.
bool mayPlay(const AppState& app);
// The relative mouse mode follows mayPlay; every change of what is open
// calls this afterwards. SdlError when the platform refuses.
Result<void> updateMouseCapture(AppState& app);

// Each of the six movement bindings equal to the key takes the key's state;
// one key bound twice drives both. Nothing for an absent key.
void setMovementKeys(AppState& app, std::optional<uint32_t> key, bool down);

// The pause screen opens or closes over the game; opening starts its save afresh.
Result<void> togglePause(AppState& app);
// Saves the options and closes the options, controls and video pages.
Result<void> closeOptionsScreen(AppState& app);

// The chat line: opening stops the player walking and starts text input;
// Enter runs, sends or echoes the line; both ways of closing stop text input.
Result<void> openChat(AppState& app);
Result<void> closeChat(AppState& app);
Result<void> submitChat(AppState& app);

// The clipboard's text into the field that takes typed text, cut to the
// room left in it first. A failure is only logged.
void pasteClipboard(AppState& app);

} // namespace quarrow
