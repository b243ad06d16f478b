// The answers of the slash commands: each reply is assembled from fixed
// texts, numbers and words in a 200-byte buffer and shown through
// addChatLine. A reply that does not fit is dropped without a word; with the
// chat input limited to 100 bytes no command's reply comes near that.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/player/chat.h"
#include "core/player/command_args.h"
#include "core/registry/item_stack.h"

namespace quarrow {

inline constexpr size_t kChatReplyBytes = 200;

class ChatReply {
public:
    ChatReply& text(std::string_view piece);
    // Decimal, without leading zeros; "-" before negative values.
    ChatReply& signedNumber(int64_t v);
    ChatReply& unsignedNumber(Uint128 v);
    // Shows the reply, unless a piece did not fit.
    void addTo(ChatHistory& history, const GlyphWidths& widths) const;

    std::string_view assembled() const { return {bytes_.data(), length_}; }
    bool overflowed() const { return overflowed_; }

private:
    std::array<char, kChatReplyBytes> bytes_{};
    size_t length_ = 0;
    bool overflowed_ = false;
};

inline constexpr std::string_view kNoSkyReply = "There is no sky here to change.";

// "clear", "rain" or "thunder".
std::string_view weatherWord(WeatherKind kind);

// "Set the weather to " and the weather word, assembled; the server sends it as it is.
ChatReply weatherSetReply(std::string_view weather);

// "Set the weather to " and the weather word.
void addWeatherSetReply(ChatHistory& history, const GlyphWidths& widths, std::string_view weather);
// "There is no sky here to change."
void addNoSkyReply(ChatHistory& history, const GlyphWidths& widths);
// "Added " amount " to time".
void addTimeAddedReply(ChatHistory& history, const GlyphWidths& widths, int32_t amount);
// "Filled " count " blocks with " name.
void addFilledReply(ChatHistory& history, const GlyphWidths& widths, uint32_t count, std::string_view name);

// The name under which messages mention a stack: its display name, or the
// registry name where the display name is empty (air, for one). Only the id,
// item flag and damage are read; callers pass ids the registries define.
std::string_view stackDisplayName(const ItemStack& stack);

} // namespace quarrow
