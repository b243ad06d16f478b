/*
 * Builds the chat answers of the commands by chaining appends onto one fixed buffer and then
 * handing the text to the chat history. Both number writers format into a local array and pass it
 * to text, so the check there guards every write to the buffer. Once a piece has been refused the
 * overflow mark stays set, and addTo adds no line.
 */
#include "core/player/command_reply.h"

#include <algorithm>
#include <charconv>

#include "core/registry/block_table.h"
#include "core/registry/item_table.h"

namespace quarrow {

ChatReply& ChatReply::text(std::string_view piece) {
    // length_ never exceeds the buffer size, so this subtraction cannot wrap, while a sum of the
    // sizes could. With 190 of 200 bytes used, a piece of 10 fits and one of 11 sets the mark.
    if (overflowed_ || piece.size() > bytes_.size() - length_) {
        overflowed_ = true;
        return *this;
    }
    std::copy_n(piece.data(), piece.size(), bytes_.data() + length_);
    length_ += piece.size();
    return *this;
}

ChatReply& ChatReply::signedNumber(int64_t v) {
    // The longest value, -9223372036854775808, takes 20 characters, so to_chars cannot run out of
    // room and ec needs no check.
    std::array<char, 24> digits{};
    auto [end, ec] = std::to_chars(digits.data(), digits.data() + digits.size(), v);
    return text({digits.data(), static_cast<size_t>(end - digits.data())});
}

ChatReply& ChatReply::unsignedNumber(Uint128 v) {
    std::array<char, 40> digits{}; // 2^128 has 39 decimal digits
    size_t start = digits.size();
    // The lowest digit comes first, so the array fills from its end: 120 writes 0, 2, 1 backwards.
    // Testing after the body makes 0 print as one digit.
    do {
        digits[--start] = static_cast<char>('0' + static_cast<int>(v % 10));
        v /= 10;
    } while (v != 0);
    return text({digits.data() + start, digits.size() - start});
}

void ChatReply::addTo(ChatHistory& history, const GlyphWidths& widths) const {
    if (overflowed_) return;
    addChatLine(history, widths, assembled());
}

std::string_view weatherWord(WeatherKind kind) {
    switch (kind) {
    case WeatherKind::Clear: return "clear";
    case WeatherKind::Rain: return "rain";
    case WeatherKind::Thunder: return "thunder";
    }
    return "clear";
}

ChatReply weatherSetReply(std::string_view weather) {
    ChatReply reply;
    reply.text("Set the weather to ").text(weather);
    return reply;
}

void addWeatherSetReply(ChatHistory& history, const GlyphWidths& widths, std::string_view weather) {
    weatherSetReply(weather).addTo(history, widths);
}

void addNoSkyReply(ChatHistory& history, const GlyphWidths& widths) { addChatLine(history, widths, kNoSkyReply); }

void addTimeAddedReply(ChatHistory& history, const GlyphWidths& widths, int32_t amount) {
    ChatReply().text("Added ").signedNumber(amount).text(" to time").addTo(history, widths);
}

void addFilledReply(ChatHistory& history, const GlyphWidths& widths, uint32_t count, std::string_view name) {
    ChatReply().text("Filled ").unsignedNumber(count).text(" blocks with ").text(name).addTo(history, widths);
}

std::string_view stackDisplayName(const ItemStack& stack) {
    const std::string_view shown = itemDisplayName(stack);
    if (!shown.empty()) return shown;
    if (!stack.isItem) return blockTable[stack.id & 0xFF].registryName;
    return itemInfo(stack.id).registryName;
}

} // namespace quarrow
