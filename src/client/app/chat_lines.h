// The chat lines over the game: the newest lines of the history at the
// bottom left, each fading out by its age, and while the chat line is open
// every recent line at full strength with the input line under them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "client/gui/screen_context.h"
#include "core/player/chat.h"

namespace quarrow {

struct AppState;

inline constexpr size_t kChatLinesClosed = 10;
inline constexpr size_t kChatLinesOpen = 20;
inline constexpr size_t kChatInputBytes = 2 + kChatLineBytes + 1; // "> ", the text, the cursor

struct ChatLineShown {
    float y = 0; // top of the text, GUI units
    uint8_t alpha = 0;
    std::string_view text;
};

struct ChatLinesView {
    std::array<ChatLineShown, kChatLinesOpen> lines{};
    size_t count = 0;
    bool inputLine = false; // the chat line is open
    std::array<char, kChatInputBytes> input{};
    size_t inputLength = 0;

    std::string_view inputText() const { return {input.data(), inputLength}; }
};

// A received line may carry colour codes: the section sign (in UTF-8, or
// the lone byte) and a hex digit colour the text after them and are not
// drawn; other bytes draw as they are.
struct ChatColourRun {
    std::string_view text;
    uint32_t rgb = 0xFFFFFF;
};
struct ChatColourRuns {
    std::array<ChatColourRun, kChatLineBytes / 2 + 1> runs{};
    size_t count = 0;
};
ChatColourRuns chatColourRuns(std::string_view line);

// A closed chat's line of the age: opaque for 180 ticks, gone after 199.
uint8_t chatLineAlpha(uint32_t age);

// What the frame draws of the history and the input, for a screen heightCeil units high.
ChatLinesView chatLinesView(const ChatHistory& history, const ChatInput& input, float heightCeil);

// After the debug overlay, hidden with the HUD.
void drawChatLines(AppState& app, const ScreenContext& context);

} // namespace quarrow
