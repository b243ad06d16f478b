/*
 * Chat is drawn in two stages: chatLinesView works out which lines show, where and how strongly,
 * without touching any graphics, and drawChatLines turns that view into meshes. Received lines are
 * split into coloured runs on the way, while the input line is drawn as typed. The view and the
 * runs refer to text held elsewhere, so they are meant for use within one frame, before the
 * history changes.
 */
#include "client/app/chat_lines.h"

#include <algorithm>
#include <cmath>

#include "client/app/app_state.h"
#include "client/gui/font.h"
#include "client/render/shader_program.h"

namespace quarrow {

namespace {

// A double, so that dividing an integer age by it keeps the fraction the fade depends on.
constexpr double kFadeTicks = 200;
constexpr uint32_t kLastShownAge = 199;
constexpr float kLineStep = 9;
constexpr float kBottomGap = 48; // from the screen's bottom to the newest line
constexpr float kLineRight = 322;
constexpr uint32_t kCursorHalfPeriod = 6;
constexpr uint32_t kInputBackground = 0x80000000;
constexpr uint32_t kInputShadow = 0xFF383838;
constexpr uint32_t kInputText = 0xFFE0E0E0;

// The colour's top byte must be zero, since the alpha is merged in with a plain OR.
uint32_t withAlpha(uint32_t rgb, uint8_t alpha) { return uint32_t(alpha) << 24 | rgb; }

// The sixteen colours of the codes 0 to 9 and a to f.
constexpr std::array<uint32_t, 16> kCodeColours{0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                                0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                                0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
constexpr uint8_t kSectionSign = 0xA7, kUtf8Lead = 0xC2;

int codeDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The code's length at i (the sign, in UTF-8 or alone, and its digit), or 0.
size_t codeAt(std::string_view s, size_t i, int& digit) {
    // Length of the sign alone: 1 for the lone byte, 2 for the UTF-8 pair C2 A7. The digit is
    // meaningful only when the function returns non-zero.
    size_t sign = 0;
    if (uint8_t(s[i]) == kSectionSign) sign = 1;
    else if (uint8_t(s[i]) == kUtf8Lead && i + 1 < s.size() && uint8_t(s[i + 1]) == kSectionSign) sign = 2;
    // A sign that ends the line has no digit after it and stays ordinary text.
    if (sign == 0 || i + sign >= s.size()) return 0;
    digit = codeDigit(s[i + sign]);
    return digit < 0 ? 0 : sign + 1;
}

// One line in its colours: the whole shadow a unit right and down first,
// then the text over it.
void drawChatText(MeshBuilder& builder, const Font& font, std::string_view line, float x, float y, uint8_t alpha,
                  const GuiScale& s) {
    const ChatColourRuns runs = chatColourRuns(line);
    // The whole shadow pass comes first, so no run's shadow falls over the letters of the run
    // before it. Both passes advance by the same widths, which keeps shadow and text aligned.
    for (const float offset : {1.0f, 0.0f}) {
        float at = x;
        for (size_t i = 0; i < runs.count; ++i) {
            const ChatColourRun& run = runs.runs[i];
            const uint32_t rgb = offset > 0 ? shadowColor(run.rgb) : run.rgb;
            drawText(builder, font, run.text, at + offset, y + offset, withAlpha(rgb, alpha), s);
            at += float(textWidth(font.widths, run.text));
        }
    }
}

} // namespace

// Each run is a slice of the given line, which must outlive the result. With a lone sign byte,
// "ab", sign, "cde" gives "ab" in white and "de" in 0xFF5555, the colour of code c.
ChatColourRuns chatColourRuns(std::string_view line) {
    ChatColourRuns out;
    uint32_t rgb = kCodeColours[15];
    size_t start = 0, i = 0;
    const auto close = [&](size_t end) {
        // Codes in a row leave empty stretches that make no run, so the last code wins. Once the
        // array is full, further runs are dropped.
        if (end > start && out.count < out.runs.size()) out.runs[out.count++] = {line.substr(start, end - start), rgb};
    };
    while (i < line.size()) {
        int digit = 0;
        const size_t code = codeAt(line, i, digit);
        if (code == 0) {
            ++i;
            continue;
        }
        close(i);
        rgb = kCodeColours[size_t(digit)];
        i += code;
        start = i;
    }
    close(line.size());
    return out;
}

uint8_t chatLineAlpha(uint32_t age) {
    if (age > kLastShownAge) return 0;
    // Squaring makes the fade quick at first: age 190 gives f = 0.5 and alpha 63, and age 199
    // gives f = 0.05, which already truncates to 0.
    const double f = std::clamp((1 - age / kFadeTicks) * 10, 0.0, 1.0);
    return static_cast<uint8_t>(f * f * 255);
}

ChatLinesView chatLinesView(const ChatHistory& history, const ChatInput& input, float heightCeil) {
    ChatLinesView view;
    const bool open = input.open != 0;
    const size_t n = static_cast<size_t>(std::min<uint64_t>(history.count, open ? kChatLinesOpen : kChatLinesClosed));
    for (size_t i = 0; i < n; ++i) {
        const ChatLine& line = history.lines[i];
        const uint8_t alpha = open ? 255 : chatLineAlpha(line.age);
        if (alpha == 0) continue;
        // The height follows the history index, not the count of shown lines, so a skipped line
        // would not shift the others. On a screen 240 units high, index 0 sits at 192 and index 1
        // at 183.
        view.lines[view.count++] = {heightCeil - kBottomGap - kLineStep * float(i), alpha, line.view()};
    }
    if (!open) return view;
    view.inputLine = true;
    const std::string_view text = input.text();
    view.input[0] = '>';
    view.input[1] = ' ';
    // Nothing checks the length here: the buffer has room for kChatLineBytes of text besides the
    // prompt and the cursor.
    std::copy(text.begin(), text.end(), view.input.begin() + 2);
    view.inputLength = 2 + text.size();
    // The cursor shows for counts 0 to 5, hides for 6 to 11, and so on.
    if ((input.caretCounter / kCursorHalfPeriod) % 2 == 0) view.input[view.inputLength++] = '_';
    return view;
}

void drawChatLines(AppState& app, const ScreenContext& c) {
    const GuiScale& s = c.scale;
    const ChatLinesView view = chatLinesView(app.chat, app.chatInput, s.heightCeil);
    if (view.count == 0 && !view.inputLine) return;
    const GuiPass pass;
    MeshBuilder backgrounds(c.memory), text(c.memory);
    for (size_t i = 0; i < view.count; ++i) {
        const ChatLineShown& line = view.lines[i];
        // The box is 9 units high, the same as the line step, so neighbouring boxes meet without
        // overlapping and their half-strength black never doubles up.
        addGuiQuad(backgrounds, s, {2, line.y - 1, kLineRight, line.y + 8}, {0, 0, 0, 0},
                   withAlpha(0, uint8_t(line.alpha / 2)));
        drawChatText(text, c.font, line.text, 2, line.y, line.alpha, s);
    }
    if (view.inputLine) {
        const float h = s.heightCeil;
        addGuiQuad(backgrounds, s, {2, h - 14, s.widthCeil - 2, h - 2}, {0, 0, 0, 0}, kInputBackground);
        drawText(text, c.font, view.inputText(), 5, h - 11, kInputShadow, s);
        drawText(text, c.font, view.inputText(), 4, h - 12, kInputText, s);
    }
    // The boxes go first so that the text lies over them.
    drawPlainMesh(backgrounds, c.shader);
    drawTexturedBuilder(text, c.shader, c.font.texture);
}

} // namespace quarrow
