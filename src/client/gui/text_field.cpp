/*
 * Turns a field's state into its shown text and draws it in a framed box, with the cursor as an
 * ordinary last character.
 */
#include "client/gui/text_field.h"

#include <algorithm>

namespace quarrow {

namespace {

constexpr uint32_t kFrameColor = 0xFFA0A0A0;
constexpr uint32_t kBoxColor = 0xFF000000;
constexpr uint32_t kTextColor = 0xFFE0E0E0;

} // namespace

std::string_view textFieldShownText(const TextField& field, std::array<char, kTextFieldBytes + 1>& buffer) {
    // Capping at 128 keeps the copy inside the text and leaves buffer[128] free for the cursor.
    // Ticks 0 to 5 show it, 6 to 11 don't.
    const size_t n = std::min<size_t>(static_cast<size_t>(field.length), kTextFieldBytes);
    std::copy_n(field.text.data(), n, buffer.data());
    const bool cursorShown = field.focused && (field.blinkTicks / kCursorBlinkTicks) % 2 == 0;
    if (cursorShown) buffer[n] = '_';
    return {buffer.data(), n + (cursorShown ? 1 : 0)};
}

void drawTextField(MeshBuilder& sheet, MeshBuilder& text, const Font& font, const TextField& field, float x, float y,
                   float width, const GuiScale& scale) {
    addSolidRect(sheet, scale, {x - 1, y - 1, x + width + 1, y + 21}, kFrameColor);
    addSolidRect(sheet, scale, {x, y, x + width, y + 20}, kBoxColor);
    // The shown text is a view into this buffer, so it has to outlive the draw call.
    std::array<char, kTextFieldBytes + 1> buffer;
    drawShadowedText(text, font, textFieldShownText(field, buffer), x + 4, y + 6, kTextColor, scale);
}

} // namespace quarrow
