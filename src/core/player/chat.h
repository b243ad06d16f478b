// The in-game chat line and the chat history. Every message shown to the
// player lands in the history through addChatLine, which wraps it into
// lines of at most 320 pixels and 100 bytes. The player's own submitted lines
// are kept apart for recall with the Up and Down keys.
//
// These are the records and their state changes; the client's event handler
// adds what needs the platform (text input, mouse capture) and the network.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

#include "core/error.h"

namespace quarrow {

inline constexpr size_t kChatLineBytes = 100;
inline constexpr size_t kChatHistoryLines = 50;
inline constexpr size_t kSentChatLines = 50;
inline constexpr int kChatWrapPixels = 320;

// Pixel width of each byte's glyph, from the font.
using GlyphWidths = std::array<uint8_t, 256>;

// The sum of the widths of the text's bytes: one glyph per byte.
uint64_t textWidth(const GlyphWidths& widths, std::string_view text);

struct ChatLine {
    uint64_t length = 0; // 0..100
    uint32_t age = 0;    // ticks since pushed; the HUD fades lines by it
    std::array<char, kChatLineBytes> text{};

    std::string_view view() const { return {text.data(), static_cast<size_t>(length)}; }
};

// Index 0 is the newest line.
struct ChatHistory {
    std::array<ChatLine, kChatHistoryLines> lines{};
    uint64_t count = 0;
};

// Slot 0 is the text being typed; slots 1..50 the sent lines, 1 the newest.
struct ChatInput {
    std::array<uint64_t, kSentChatLines + 1> lengths{};
    uint64_t sentCount = 0;
    uint64_t recallCursor = 0; // 0 while editing, k while showing a copy of sent line k
    uint32_t caretCounter = 0;
    uint8_t open = 0;
    std::array<std::array<char, kChatLineBytes>, kSentChatLines + 1> texts{};

    std::string_view text() const { return slot(0); }
    std::string_view slot(size_t k) const { return {texts[k].data(), static_cast<size_t>(lengths[k])}; }
};

// The movement keys the event handler holds down.
struct HeldMovementKeys {
    uint8_t forward = 0, back = 0, left = 0, right = 0, jump = 0, sneak = 0;
};

// Wraps the text at 320 pixels and pushes its pieces, oldest first.
void addChatLine(ChatHistory& history, const GlyphWidths& widths, std::string_view text);

// Opens the line with an empty input and stops the player walking.
void openChatInput(ChatInput& input, HeldMovementKeys& keys);
void closeChatInput(ChatInput& input);
// The text-input router's part: printable bytes but the backquote, up to 100.
void appendChatText(ChatInput& input, std::string_view typed);
// Backspace: the last byte of the input; with Word::Whole the trailing
// blanks (tab, line feed, vertical tab, form feed, carriage return, space)
// and then the word before them. Nothing on an empty input.
enum class Word : bool { Byte, Whole };
void moveCursorLeft(ChatInput& input, Word word);
// Up: one sent line older, stopping at the oldest.
void recallOlderChatLine(ChatInput& input);
// Down: one sent line newer; past the newest the input is emptied.
void recallNewerChatLine(ChatInput& input);
// Once a client tick: lines age (stopping at the largest count) and the
// caret blinks while the line is open.
void tickChat(ChatHistory& history, ChatInput& input);

enum class ChatConnection : uint8_t { None, Connecting, Playing };

// What a submitted line may lead to beyond the chat records.
struct ChatSubmitActions {
    ChatConnection connection = ChatConnection::None;
    std::function<Result<void>(std::string_view line)> runCommand; // a line beginning with "/"
    std::function<Result<void>(std::string_view line)> sendChat;   // a message while playing on a server
};

// Submits the input: a command runs, a message is sent to the server or, in
// single player, echoed; the line is remembered and the chat line closed.
// An error from the command or the send is returned at once, with the line
// still open and not remembered. Blank input just closes the line.
Result<void> submitChatLine(ChatInput& input, ChatHistory& history, const GlyphWidths& widths,
                            const ChatSubmitActions& actions);

} // namespace quarrow
