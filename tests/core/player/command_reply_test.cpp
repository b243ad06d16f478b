/*
 * Checks the wording of command replies, the number formatting behind them and the names given to
 * item stacks. The reply helpers push a finished line into a ChatHistory whose newest line is at
 * index 0, so each expectation reads that line back right after its call. The number tests skip
 * the history and look at the assembled text.
 */
#include "core/player/command_reply.h"

#include <gtest/gtest.h>

#include <string>

namespace quarrow {
namespace {

// One pixel a glyph, so no reply in these tests wraps.
GlyphWidths narrow() {
    GlyphWidths w{};
    w.fill(1);
    return w;
}

std::string newest(const ChatHistory& h) { return h.count == 0 ? "(none)" : std::string(h.lines[0].view()); }

TEST(CommandReplies, Routines) {
    ChatHistory h;
    const GlyphWidths w = narrow();
    addWeatherSetReply(h, w, "thunder");
    EXPECT_EQ(newest(h), "Set the weather to thunder");
    addNoSkyReply(h, w);
    EXPECT_EQ(newest(h), "There is no sky here to change.");
    addTimeAddedReply(h, w, -5);
    EXPECT_EQ(newest(h), "Added -5 to time");
    // Written as a subtraction because 2147483648 does not fit a 32-bit int. A formatter that
    // negated this value in 32 bits would overflow.
    addTimeAddedReply(h, w, -2147483647 - 1);
    EXPECT_EQ(newest(h), "Added -2147483648 to time");
    addFilledReply(h, w, 4294967295u, "air");
    EXPECT_EQ(newest(h), "Filled 4294967295 blocks with air");
}

TEST(CommandReplies, Numbers) {
    // The low 64 bits of this value are just 7, so narrowing it anywhere on the way would print
    // "7".
    const Uint128 v = (Uint128{1} << 96) + 7;
    EXPECT_EQ(ChatReply().unsignedNumber(v).assembled(), "79228162514264337593543950343");
    EXPECT_EQ(ChatReply().unsignedNumber(~Uint128{0}).assembled(), "340282366920938463463374607431768211455");
    EXPECT_EQ(ChatReply().unsignedNumber(0).signedNumber(0).assembled(), "00");
    EXPECT_EQ(ChatReply().signedNumber(INT64_MIN).assembled(), "-9223372036854775808");
}

TEST(CommandReplies, AReplyOverTheBufferIsDropped) {
    ChatHistory h;
    ChatReply().text(std::string(150, 'a')).text(std::string(50, 'b')).addTo(h, narrow());
    EXPECT_EQ(h.count, 1u); // 200 bytes fit; the line shows its first 100
    ChatReply tooLong;
    // 150 + 51 = 201 bytes, one too many. The short "c" after it must not clear the overflow, and
    // addTo then leaves the count at 1.
    tooLong.text(std::string(150, 'a')).text(std::string(51, 'b')).text("c");
    EXPECT_TRUE(tooLong.overflowed());
    tooLong.addTo(h, narrow());
    EXPECT_EQ(h.count, 1u);
}

TEST(StackNames, DisplayNameElseRegistryName) {
    struct Case {
        ItemStack stack;
        std::string_view name;
    };
    const Case cases[] = {
        {ItemStack::of(0, 1), "air"}, // air has no display name
        {ItemStack::of(1, 1), "Stone"},         {ItemStack::of(29, 1), "piston_sticky"},
        {ItemStack::of(35, 1), "Wool"},         {ItemStack::of(44, 1, 2), "Wooden Slab"},
        {ItemStack::of(351, 1), "Ink Sac"}, // give names dye by damage 0
        {ItemStack::of(263, 1, 1), "Charcoal"}, {ItemStack::of(359, 1), "Shears"},
        {ItemStack::of(2257, 1), "Music Disc"},
    };
    for (const Case& c : cases) EXPECT_EQ(stackDisplayName(c.stack), c.name) << c.stack.id;
}

} // namespace
} // namespace quarrow
