// The mouse side of the event handler: motion keeps the pointer position,
// drags an option slider or turns the view; a left press goes to the screen
// that is shown or attacks in the game, a right press uses the held item;
// the wheel picks the hotbar slot. The arithmetic of look, sliders and list
// scrolling lives here, beside the events that use it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "client/app/app_event.h"
#include "client/app/input_events.h"
#include "client/app/options.h"
#include "client/gui/widgets.h"

namespace quarrow {

struct AppState;

// The four mouse tags of handleAppEvent.
Result<EventResult> handleMouseEvent(AppState& app, const AppEvent& event);

// A motion of (dx, dy) turns the free camera while it is on, else the
// player; the gamepad's right stick turns the view through it too.
void lookByMotion(AppState& app, float dx, float dy);

// Degrees of turn per pixel of motion, over 0.15: the sensitivity's curve,
// 1 at the middle setting.
float mouseLookFactor(float sensitivity);
// One motion event turns the view at once, without smoothing: the pitch
// stops at straight up and down, the yaw grows without wrapping.
void turnView(float& yaw, float& pitch, float dx, float dy, const Options& options);

// The value of an option slider (0 music, 1 sound, 2 sensitivity) for the
// pointer at window x: the options page's layout, 0..1.
float sliderValueAt(uint8_t slider, float mouseX, const GuiScale& scale);

// A wheel event moves the selection one slot whatever its size, wrapping.
uint8_t wheelHotbarSlot(uint8_t slot, float wheelY);

// The lists the wheel and the scroll-bar drag move, with their rows.
enum class ScrolledList : uint8_t { Worlds, TexturePacks, StatsGeneral, StatsBlocks, StatsItems };
ListScroll scrolledListGeometry(ScrolledList list, size_t rows, float heightCeil);
float wheelStep(ScrolledList list);

} // namespace quarrow
