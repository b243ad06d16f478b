#include "client/app/chat_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quarrow {
namespace {

// `count` lines "line <i>" of the given age, index 0 the newest.
ChatHistory historyOf(size_t count, uint32_t age) {
    ChatHistory h;
    h.count = count;
    for (size_t i = 0; i < count; ++i) {
        const std::string text = "line " + std::to_string(i);
        h.lines[i].length = text.size();
        std::copy(text.begin(), text.end(), h.lines[i].text.begin());
        h.lines[i].age = age;
    }
    return h;
}

TEST(ChatLines, AClosedChatFadesEachLineOutOverItsLastTwentyTicks) {
    struct Case {
        uint32_t age;
        uint8_t alpha, background;
        bool shown;
    };
    const Case cases[] = {
        {0, 255, 127, true},   {179, 255, 127, true},
        {180, 254, 127, true},                     // (1 - 0.9) x 10 falls just short of 1 in doubles
        {190, 63, 31, true},   {199, 0, 0, false}, // f is 0.05: the alpha truncates to 0
        {200, 0, 0, false},    {4'294'967'295u, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.age);
        EXPECT_EQ(chatLineAlpha(c.age), c.alpha);
        const ChatLinesView v = chatLinesView(historyOf(1, c.age), ChatInput{}, 240);
        ASSERT_EQ(v.count, c.shown ? 1u : 0u);
        if (!c.shown) continue;
        EXPECT_EQ(v.lines[0].alpha, c.alpha);
        EXPECT_EQ(v.lines[0].alpha / 2, c.background);
        EXPECT_EQ(v.lines[0].y, 240 - 48);
        EXPECT_FALSE(v.inputLine);
    }
}

TEST(ChatLines, AnOpenChatShowsTwentyLinesAtFullStrengthAClosedOneTen) {
    const ChatHistory h = historyOf(30, 5000);
    ChatInput input;
    input.open = 1;
    const ChatLinesView open = chatLinesView(h, input, 240);
    ASSERT_EQ(open.count, 20u);
    for (size_t i = 0; i < open.count; ++i) {
        EXPECT_EQ(open.lines[i].alpha, 255);
        EXPECT_EQ(open.lines[i].y, 240 - 48 - 9 * float(i));
        EXPECT_EQ(open.lines[i].text, "line " + std::to_string(i));
    }
    EXPECT_TRUE(open.inputLine);
    // Closed, only the ten newest are candidates and old ones are gone.
    EXPECT_EQ(chatLinesView(h, ChatInput{}, 240).count, 0u);
    ChatHistory young = historyOf(30, 3);
    EXPECT_EQ(chatLinesView(young, ChatInput{}, 240).count, 10u);
    // An empty history with the chat open draws only the input line.
    const ChatLinesView empty = chatLinesView(ChatHistory{}, input, 240);
    EXPECT_EQ(empty.count, 0u);
    EXPECT_TRUE(empty.inputLine);
}

TEST(ChatLines, TheInputCursorBlinksWithAPeriodOfTwelveTicks) {
    ChatInput input;
    input.open = 1;
    const std::string typed = "hi";
    std::copy(typed.begin(), typed.end(), input.texts[0].begin());
    input.lengths[0] = typed.size();
    for (uint32_t ticks = 0; ticks < 24; ++ticks) {
        input.caretCounter = ticks;
        const bool shown = ticks % 12 < 6;
        EXPECT_EQ(chatLinesView(ChatHistory{}, input, 240).inputText(), shown ? "> hi_" : "> hi") << ticks;
    }
    // A full input still has room for the cursor.
    input.lengths[0] = kChatLineBytes;
    input.caretCounter = 0;
    EXPECT_EQ(chatLinesView(ChatHistory{}, input, 240).inputText().size(), 2 + kChatLineBytes + 1);
}

TEST(ChatLines, ColourCodesColourTheTextAfterThemAndAreNotDrawn) {
    struct Run {
        std::string text;
        uint32_t rgb;
    };
    struct Case {
        std::string line;
        std::vector<Run> runs;
    };
    const Case cases[] = {
        {"plain", {{"plain", 0xFFFFFF}}},
        {"\xC2\xA7"
         "eBo joined the game.",
         {{"Bo joined the game.", 0xFFFF55}}},
        {"a\xA7"
         "4b\xC2\xA7"
         "Fc",
         {{"a", 0xFFFFFF}, {"b", 0xAA0000}, {"c", 0xFFFFFF}}},
        {"\xA7"
         "0\xA7"
         "1x",
         {{"x", 0x0000AA}}},                          // an empty run between codes is dropped
        {"\xA7zq", {{"\xA7zq", 0xFFFFFF}}},           // no digit: drawn as it is
        {"end\xC2\xA7", {{"end\xC2\xA7", 0xFFFFFF}}}, // a sign at the end has no digit
        {"\xC2"
         "e",
         {{"\xC2"
           "e",
           0xFFFFFF}}}, // the UTF-8 lead byte alone is no sign
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const ChatColourRuns got = chatColourRuns(c.line);
        ASSERT_EQ(got.count, c.runs.size());
        for (size_t i = 0; i < got.count; ++i) {
            EXPECT_EQ(got.runs[i].text, c.runs[i].text);
            EXPECT_EQ(got.runs[i].rgb, c.runs[i].rgb);
        }
    }
    // A full line of codes stays within the runs it can hold.
    std::string codes;
    for (size_t i = 0; i < kChatLineBytes / 3; ++i)
        codes += "\xA7"
                 "ex";
    EXPECT_EQ(chatColourRuns(codes).count, kChatLineBytes / 3);
}

} // namespace
} // namespace quarrow
