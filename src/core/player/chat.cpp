/*
 * Keeps two separate stores of text: the history of shown lines and the input with its sent lines.
 * Both are fixed arrays with the newest entry at the low end, so adding one shifts the others up
 * and drops the oldest when full. Shown text passes through addChatLine, which splits it by glyph
 * width. A submitted line is trimmed, run, sent or echoed, then remembered in slot 1, and closing
 * the input empties slot 0.
 */
#include "core/player/chat.h"

#include <algorithm>
#include <limits>

namespace quarrow {

namespace {

constexpr std::string_view kEchoPrefix = "<Player> "; // the echo always names the fixed word
constexpr size_t kEchoBytes = 132;

void pushChatLine(ChatHistory& history, std::string_view piece) {
    // With 50 lines stored, 49 are kept: the line at 48 moves to 49 and the old one there is lost.
    // Copying from the high end down keeps a line from being overwritten before it has moved.
    const size_t kept = static_cast<size_t>(std::min<uint64_t>(history.count, kChatHistoryLines - 1));
    for (size_t i = kept; i > 0; --i) history.lines[i] = history.lines[i - 1];
    if (history.count < kChatHistoryLines) ++history.count;
    ChatLine& line = history.lines[0];
    // Wrapping limits pixels, not bytes, so this cap keeps a piece of very narrow glyphs inside
    // the array.
    line.length = std::min(piece.size(), kChatLineBytes);
    line.age = 0;
    std::copy_n(piece.data(), line.length, line.text.data());
}

void setSlot(ChatInput& input, size_t k, std::string_view text) {
    const size_t n = std::min(text.size(), kChatLineBytes);
    std::copy_n(text.data(), n, input.texts[k].data());
    // Bytes past the new length keep their old content, so a slot must be read through its length.
    input.lengths[k] = n;
}

std::string_view trimBlanks(std::string_view s) {
    const size_t first = s.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

void rememberSentLine(ChatInput& input, std::string_view line) {
    // At most 49 lines move up, so the highest slot written is 50. Slot 0, the typed text, is not
    // touched.
    const size_t kept = static_cast<size_t>(std::min<uint64_t>(input.sentCount, kSentChatLines - 1));
    for (size_t k = kept; k >= 1; --k) {
        input.texts[k + 1] = input.texts[k];
        input.lengths[k + 1] = input.lengths[k];
    }
    input.sentCount = std::min<uint64_t>(input.sentCount + 1, kSentChatLines);
    setSlot(input, 1, line);
}

void echoLocally(ChatHistory& history, const GlyphWidths& widths, std::string_view line) {
    std::array<char, kEchoBytes> echo{};
    // The prefix takes 9 of the 132 bytes and leaves 123, so a submitted line of up to 100 bytes
    // fits whole.
    const size_t n = std::min(line.size(), kEchoBytes - kEchoPrefix.size());
    std::copy_n(kEchoPrefix.data(), kEchoPrefix.size(), echo.data());
    std::copy_n(line.data(), n, echo.data() + kEchoPrefix.size());
    addChatLine(history, widths, {echo.data(), kEchoPrefix.size() + n});
}

} // namespace

uint64_t textWidth(const GlyphWidths& widths, std::string_view text) {
    uint64_t w = 0;
    // The cast matters where char is signed: a byte above 127 would otherwise give a negative
    // index.
    for (char c : text) w += widths[static_cast<uint8_t>(c)];
    return w;
}

// A glyph is at most 255 pixels wide, so every piece holds at least one byte.
static_assert(kChatWrapPixels > 255);

void addChatLine(ChatHistory& history, const GlyphWidths& widths, std::string_view text) {
    uint64_t remaining = textWidth(widths, text);
    // With 10-pixel glyphs, 70 bytes measure 700 pixels: two pieces of 32 bytes leave 380 and then
    // 60, and the last 6 bytes are pushed after the loop. An empty text still pushes one empty
    // line.
    while (remaining > kChatWrapPixels) {
        size_t k = 0;
        uint64_t w = 0;
        while (k < text.size() && w + widths[static_cast<uint8_t>(text[k])] <= kChatWrapPixels) {
            w += widths[static_cast<uint8_t>(text[k])];
            ++k;
        }
        pushChatLine(history, text.substr(0, k));
        text.remove_prefix(k);
        remaining -= w;
    }
    pushChatLine(history, text);
}

void openChatInput(ChatInput& input, HeldMovementKeys& keys) {
    input.open = 1;
    input.lengths[0] = 0;
    input.caretCounter = 0;
    input.recallCursor = 0;
    keys = {};
}

void closeChatInput(ChatInput& input) {
    input.open = 0;
    input.lengths[0] = 0;
    input.recallCursor = 0;
}

void appendChatText(ChatInput& input, std::string_view typed) {
    for (char c : typed) {
        // Bytes above 127 are dropped whether char is signed or not: they are either negative or
        // over 126.
        if (c < 32 || c > 126 || c == '`') continue;
        if (input.lengths[0] >= kChatLineBytes) return;
        input.texts[0][static_cast<size_t>(input.lengths[0]++)] = c;
    }
}

void moveCursorLeft(ChatInput& input, Word word) {
    uint64_t& n = input.lengths[0];
    if (n == 0) return;
    if (word == Word::Byte) {
        --n;
        return;
    }
    auto blank = [&](uint64_t i) {
        const char c = input.texts[0][static_cast<size_t>(i)];
        return c == ' ' || (c >= '\t' && c <= '\r');
    };
    while (n > 0 && blank(n - 1)) --n;
    while (n > 0 && !blank(n - 1)) --n;
}

void recallOlderChatLine(ChatInput& input) {
    if (input.sentCount == 0) return;
    input.recallCursor = std::min(input.recallCursor + 1, input.sentCount);
    setSlot(input, 0, input.slot(static_cast<size_t>(input.recallCursor)));
}

void recallNewerChatLine(ChatInput& input) {
    if (input.sentCount == 0) return;
    // Signed arithmetic lets cursor 0 step to -1 instead of wrapping to a huge value. Both 0 and
    // -1 empty the input.
    const int64_t c = std::min(static_cast<int64_t>(input.recallCursor) - 1, static_cast<int64_t>(input.sentCount));
    input.recallCursor = static_cast<uint64_t>(std::max<int64_t>(c, 0));
    if (c >= 1) {
        setSlot(input, 0, input.slot(static_cast<size_t>(c)));
    } else {
        input.lengths[0] = 0; // the text typed before the first Up is not kept
    }
}

void tickChat(ChatHistory& history, ChatInput& input) {
    for (size_t i = 0; i < history.count; ++i) {
        if (history.lines[i].age < std::numeric_limits<uint32_t>::max()) ++history.lines[i].age;
    }
    if (input.open) ++input.caretCounter;
}

Result<void> submitChatLine(ChatInput& input, ChatHistory& history, const GlyphWidths& widths,
                            const ChatSubmitActions& actions) {
    // The line is copied out of the input, so the callbacks get text that does not depend on slot
    // 0.
    std::array<char, kChatLineBytes> copy{};
    const std::string_view trimmed = trimBlanks(input.text());
    std::copy_n(trimmed.data(), trimmed.size(), copy.data());
    const std::string_view line(copy.data(), trimmed.size());
    if (!line.empty()) {
        if (line.front() == '/') {
            if (actions.runCommand) {
                if (auto r = actions.runCommand(line); !r) return r;
            }
        } else if (actions.connection == ChatConnection::Playing) {
            if (actions.sendChat) {
                if (auto r = actions.sendChat(line); !r) return r;
            }
        } else if (actions.connection == ChatConnection::None) {
            // Reached only without a connection. While still connecting, a message is neither sent
            // nor echoed, but it is remembered all the same.
            echoLocally(history, widths, line);
        }
        rememberSentLine(input, line);
    }
    closeChatInput(input);
    return kOk;
}

} // namespace quarrow
