// A screen's line of typed text: bytes appended at the end (text input)
// and taken off the end (Backspace), no cursor inside the text, drawn in a
// black box with a blinking "_" after the text while it has the focus. The
// create-world form holds two of them, the multiplayer screen one.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "client/gui/font.h"

namespace quarrow {

inline constexpr size_t kTextFieldBytes = 128;     // a long field
inline constexpr size_t kShortTextFieldBytes = 32; // a world name
inline constexpr uint32_t kCursorBlinkTicks = 6;   // shown 6 ticks, hidden 6

struct TextField {
    uint64_t length = 0;     // 0..128
    uint32_t blinkTicks = 0; // game ticks, wrapping
    std::array<char, kTextFieldBytes> text{};
    bool focused = false;
    bool longMode = false; // clear: a name of at most 32 bytes; set: 128 bytes of freer text

    std::string_view view() const { return {text.data(), static_cast<size_t>(length)}; }
    size_t limit() const { return longMode ? kTextFieldBytes : kShortTextFieldBytes; }
};

inline constexpr size_t kFolderPreviewBytes = 64;

// The create and rename world form: the name field, the seed field and the
// folder name the typed name would get.
struct CreateWorldForm {
    TextField name;
    TextField seed;
    uint64_t previewLength = 0;
    std::array<char, kFolderPreviewBytes> preview{};
    bool renaming = false; // renames the selected world: no seed field

    std::string_view previewView() const { return {preview.data(), static_cast<size_t>(previewLength)}; }
};

// The field's bytes and, in the visible half of the blink while it has the
// focus, the cursor "_" after them.
std::string_view textFieldShownText(const TextField& field, std::array<char, kTextFieldBytes + 1>& buffer);

// A 1-unit grey frame around a black box of width x 20 at (x, y) into the
// sheet builder, the text with its shadow at (x + 4, y + 6) into the font
// builder. Text wider than the box runs past it.
void drawTextField(MeshBuilder& sheet, MeshBuilder& text, const Font& font, const TextField& field, float x, float y,
                   float width, const GuiScale& scale);

} // namespace quarrow
