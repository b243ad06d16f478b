// Small helpers that turn values into the texts screens draw, and the drag
// of the achievements map. The text builders write into a buffer the caller
// owns, its size part of the contract, and return the bytes written as a
// view of it; nothing is allocated.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "client/app/options.h"
#include "core/error.h"
#include "core/gui_scale.h"
#include "core/player/chat.h"

namespace quarrow {

inline constexpr size_t kWrappedLines = 16;
inline constexpr size_t kWrappedBytes = 512;

// Lines one after the other in `bytes`; line i ends at lineEnds[i].
struct WrappedText {
    std::array<uint64_t, kWrappedLines> lineEnds{};
    uint64_t lineCount = 0;
    std::array<char, kWrappedBytes> bytes{};

    std::string_view line(size_t i) const;
};

// The text split at line feeds and each line wrapped between words so that
// words share a line only while they stay narrower than maxWidth together;
// a word wider than that alone is broken between bytes. Lines of blanks
// only are dropped, and what passes 16 lines or 512 bytes.
WrappedText wrapText(const GlyphWidths& widths, std::string_view text, uint32_t maxWidth);

// text + " (" + the size with two decimals + " MB)".
Result<std::string_view> formatWorldSizeText(std::span<char, 96> buffer, std::string_view text, float sizeMb);
// The value with two decimals + " m".
Result<std::string_view> formatMeters(std::span<char, 32> buffer, double value);
// The achievement's description with its first "%1$s" replaced by the
// argument; the description as it is when it has none or the result does
// not fit.
std::string_view achievementDescription(std::span<char, 512> buffer, uint8_t index, std::string_view argument);
// The same for any text.
std::string_view replaceArgument(std::span<char, 512> buffer, std::string_view text, std::string_view argument);
// The platform's name of the inventory key, "???" when it is unbound or nameless.
std::string inventoryKeyName(const Options& options);
// label + "OFF" for 0, else label + the whole percent + "%".
std::string_view optionValueText(std::span<char, 64> buffer, std::string_view label, float value);
// "> " + text + " <".
Result<std::string_view> formatSelectedLabel(std::span<char> buffer, std::string_view text);
// "'" + name + "' will be lost forever! (A long time!)"; NoSpaceLeft for a
// name of more than 57 bytes.
Result<std::string_view> deleteWorldWarningText(std::span<char, 96> buffer, std::string_view name);

// Where the achievements map is shown, eased toward its target each tick.
struct AchievementsView {
    double shownX = 0, shownY = 0;
    double previousX = 0, previousY = 0;
    double targetX = 0, targetY = 0;
    float lastMouseX = 0, lastMouseY = 0; // GUI units, at the previous drag step
    bool dragging = false;
};
// While the button is held inside the map, the map follows the mouse at
// once; the target stays within the map's bounds either way.
void dragAchievementsMap(AchievementsView& view, float mouseX, float mouseY, const GuiScale& scale, bool held);

} // namespace quarrow
