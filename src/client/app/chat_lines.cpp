#include "client/app/chat_lines.h"

#include <algorithm>
#include <cmath>

#include "client/app/app_state.h"
#include "client/render/shader_program.h"

namespace quarrow {

namespace {

constexpr double kFadeTicks = 200;
constexpr uint32_t kLastShownAge = 199;
constexpr float kLineStep = 9;
constexpr float kBottomGap = 48; // from the screen's bottom to the newest line
constexpr float kLineRight = 322;
constexpr uint32_t kCursorHalfPeriod = 6;
constexpr uint32_t kInputBackground = 0x80000000;
constexpr uint32_t kInputShadow = 0xFF383838;
constexpr uint32_t kInputText = 0xFFE0E0E0;

uint32_t withAlpha(uint32_t rgb, uint8_t alpha) { return uint32_t(alpha) << 24 | rgb; }

} // namespace

uint8_t chatLineAlpha(uint32_t age) {
    if (age > kLastShownAge) return 0;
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
        view.lines[view.count++] = {heightCeil - kBottomGap - kLineStep * float(i), alpha, line.view()};
    }
    if (!open) return view;
    view.inputLine = true;
    const std::string_view text = input.text();
    view.input[0] = '>';
    view.input[1] = ' ';
    std::copy(text.begin(), text.end(), view.input.begin() + 2);
    view.inputLength = 2 + text.size();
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
        addGuiQuad(backgrounds, s, {2, line.y - 1, kLineRight, line.y + 8}, {0, 0, 0, 0},
                   withAlpha(0, uint8_t(line.alpha / 2)));
        drawText(text, c.font, line.text, 3, line.y + 1, withAlpha(0x3F3F3F, line.alpha), s);
        drawText(text, c.font, line.text, 2, line.y, withAlpha(0xFFFFFF, line.alpha), s);
    }
    if (view.inputLine) {
        const float h = s.heightCeil;
        addGuiQuad(backgrounds, s, {2, h - 14, s.widthCeil - 2, h - 2}, {0, 0, 0, 0}, kInputBackground);
        drawText(text, c.font, view.inputText(), 5, h - 11, kInputShadow, s);
        drawText(text, c.font, view.inputText(), 4, h - 12, kInputText, s);
    }
    drawPlainMesh(backgrounds, c.shader);
    drawTexturedBuilder(text, c.shader, c.font.texture);
}

} // namespace quarrow
