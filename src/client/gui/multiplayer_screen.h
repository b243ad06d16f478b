// The screen that asks for a server address: three notes, the address
// field, "Connect" (only with an address) and "Cancel", and under the
// field the last failure to reach a server. The click handler tests the
// rectangles given here, the same the draw uses.
#pragma once

#include <array>
#include <string_view>

#include "client/gui/gui_draw.h"
#include "client/gui/screen_context.h"
#include "client/gui/text_field.h"
#include "client/gui/widgets.h"

namespace quarrow {

// "Connect", then "Cancel".
std::array<Button, 2> multiplayerButtons(const GuiScale& scale, const TextField& address);
// The field's 200 x 20 box.
bool onAddressField(GuiPoint p, const GuiScale& scale);
// `failure`: the last "Could not reach ..." line, empty for none.
void drawMultiplayerScreen(const ScreenContext& context, const TextField& address, std::string_view failure);

} // namespace quarrow
