// The sign editor over the dimmed game: the title, the sign drawn large
// with its four lines as they are typed (the edited line marked, blinking
// every 6 ticks) and the "Done" button.
#pragma once

#include <cstddef>
#include <cstdint>

#include "client/gui/screen_context.h"
#include "client/gui/widgets.h"
#include "client/render/mesh.h"
#include "core/records/tile_records.h"

namespace quarrow {

Button signDoneButton(const GuiScale& scale);

// Radians the large sign is turned by so that its face looks at the viewer.
float signEditorAngle(uint8_t blockId, uint8_t metadata);
// The edited line shows its marks for 6 ticks, then not for 6.
bool signEditorMarksShown(uint32_t blinkTicks);
// A vertex of the sign, in blocks about its centre, as a GUI point (x, y)
// and its depth (z); W is the exact GUI width, not its ceiling.
Float3 signEditorPoint(Float3 vertex, float angle, const GuiScale& scale);

struct SignEditorView {
    const SignTile& sign;
    uint8_t blockId = 0;
    uint8_t metadata = 0;
    size_t line = 0;
    uint32_t blinkTicks = 0;
};
void drawSignEditScreen(const ScreenContext& context, const SignEditorView& view);

} // namespace quarrow
