/*
 * Checks the two halves of the chat: the history of shown lines and the line being typed. Text
 * added to the history is cut into pieces by pixel width and stored newest first. A typed line is
 * opened, filled and submitted, which sends it to the command callback, to the server callback or
 * into the history. Sent lines are kept in slots from 1 up, newest first, while slot 0 is the line
 * being edited; recall moves between them.
 */
#include "core/player/chat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace quarrow {
namespace {

// Every glyph 6 pixels wide but "i" (2) and "W" (255): 53 plain bytes fit 320.
GlyphWidths testWidths() {
    GlyphWidths w{};
    w.fill(6);
    w['i'] = 2;
    w['W'] = 255;
    return w;
}

// The history from oldest to newest.
std::vector<std::string> linesOf(const ChatHistory& h) {
    std::vector<std::string> out;
    // Counts down from count and reads i - 1, because an unsigned index cannot go below 0 to end
    // the loop.
    for (size_t i = h.count; i > 0; --i) out.emplace_back(h.lines[i - 1].view());
    return out;
}

// A piece ends when the next byte would take it past 320 pixels, and exactly 320 still fits. The
// limit of 100 bytes applies after that cut. For 200 "i" the first piece takes 160 bytes (320 px)
// and shows 100 of them; the second holds the remaining 40, so 60 bytes are lost. An empty text
// still adds one empty line.
TEST(ChatWrap, PiecesOfAtMost320Pixels) {
    const GlyphWidths w = testWidths();
    struct Case {
        std::string text;
        std::vector<std::string> lines;
    };
    // 53 x 6 = 318 pixels; one more byte would make 324.
    const std::string a53(53, 'a');
    const Case cases[] = {
        {"hello", {"hello"}},
        {"", {""}},
        {a53, {a53}},
        {a53 + "b", {a53, "b"}},
        {a53 + a53 + "xyz", {a53, a53, "xyz"}},
        // 52 plain bytes (312 px) and one "i" (2 px) make 314; the next byte starts a line.
        {std::string(52, 'a') + "ib", {std::string(52, 'a') + "ib"}},
        {std::string(52, 'a') + "iib", {std::string(52, 'a') + "ii", "b"}},
        {"WW", {"W", "W"}},
        // 160 narrow bytes fit the width but a line holds 100 bytes: the rest is not shown.
        {std::string(160, 'i'), {std::string(100, 'i')}},
        {std::string(161, 'i'), {std::string(100, 'i'), "i"}},
        // The bytes past 100 of a piece are dropped, not carried on into the next line.
        {std::string(200, 'i'), {std::string(100, 'i'), std::string(40, 'i')}},
    };
    for (const Case& c : cases) {
        ChatHistory h;
        addChatLine(h, w, c.text);
        EXPECT_EQ(linesOf(h), c.lines) << c.text;
    }
}

TEST(ChatHistoryTest, KeepsTheFiftyNewestLines) {
    ChatHistory h;
    const GlyphWidths w = testWidths();
    for (int i = 0; i < 51; ++i) addChatLine(h, w, "line " + std::to_string(i));
    EXPECT_EQ(h.count, 50u);
    EXPECT_EQ(h.lines[0].view(), "line 50");
    EXPECT_EQ(h.lines[49].view(), "line 1");
    EXPECT_EQ(h.lines[0].age, 0u);
}

TEST(ChatHistoryTest, LinesAgeUntilTheLargestCount) {
    ChatHistory h;
    ChatInput input;
    addChatLine(h, testWidths(), "old");
    // One below the largest 32-bit value. The first tick reaches the largest and the second must
    // leave it there, because wrapping to 0 would make the oldest line look new. Adding "new"
    // moves this line, with its age, to index 1.
    h.lines[0].age = 4294967294u;
    addChatLine(h, testWidths(), "new");
    tickChat(h, input);
    tickChat(h, input);
    EXPECT_EQ(h.lines[0].age, 2u);
    EXPECT_EQ(h.lines[1].age, 4294967295u);
    EXPECT_EQ(input.caretCounter, 0u); // the caret only blinks while the line is open
}

// Shared setup for the typed line. The callbacks record what they are given and succeed; tests
// that need a failure or a connection change actions before submitting.
struct ChatLineTest : ::testing::Test {
    ChatInput input;
    ChatHistory history;
    GlyphWidths widths = testWidths();
    HeldMovementKeys keys;
    std::vector<std::string> commands;
    std::vector<std::string> sent;
    ChatSubmitActions actions;

    ChatLineTest() {
        // The callbacks capture this, so they are valid only for the object they were made in.
        // Each test gets its own fixture object.
        actions.runCommand = [this](std::string_view line) -> Result<void> {
            commands.emplace_back(line);
            return kOk;
        };
        actions.sendChat = [this](std::string_view line) -> Result<void> {
            sent.emplace_back(line);
            return kOk;
        };
    }

    Result<void> submit(std::string_view typed) {
        // Opening comes first because it empties the edited line and resets the recall cursor;
        // text added before it would be lost. Lines sent earlier stay.
        openChatInput(input, keys);
        appendChatText(input, typed);
        return submitChatLine(input, history, widths, actions);
    }
    std::vector<std::string> sentLines() const {
        std::vector<std::string> out;
        for (size_t k = 1; k <= input.sentCount; ++k) out.emplace_back(input.slot(k));
        return out;
    }
};

TEST_F(ChatLineTest, OpeningStopsThePlayer) {
    keys.forward = keys.jump = keys.sneak = 1;
    // Text and a cursor left from before, so the test can show that opening clears both.
    appendChatText(input, "left over");
    input.recallCursor = 3;
    openChatInput(input, keys);
    EXPECT_EQ(input.open, 1);
    EXPECT_EQ(input.text(), "");
    EXPECT_EQ(input.recallCursor, 0u);
    EXPECT_EQ(keys.forward + keys.jump + keys.sneak, 0);
    tickChat(history, input);
    EXPECT_EQ(input.caretCounter, 1u);
}

TEST_F(ChatLineTest, TypingTakesPrintableBytesUpTo100) {
    openChatInput(input, keys);
    // The backtick, the tab and byte 0x7f are dropped; "~" and the blank are kept. The literal is
    // split because "\x7fd" would be read as one longer hex escape.
    appendChatText(input, "a`b\tc\x7f"
                          "d~ ");
    EXPECT_EQ(input.text(), "abcd~ ");
    // 6 bytes are already in, so 94 of the 200 are taken and the rest are dropped.
    appendChatText(input, std::string(200, 'x'));
    EXPECT_EQ(input.text().size(), 100u);
}

TEST_F(ChatLineTest, BlankInputOnlyCloses) {
    ASSERT_TRUE(submit("     "));
    EXPECT_EQ(input.open, 0);
    EXPECT_EQ(history.count, 0u);
    EXPECT_EQ(input.sentCount, 0u);
    EXPECT_TRUE(commands.empty());
}

TEST_F(ChatLineTest, CommandsAreTrimmedFirst) {
    ASSERT_TRUE(submit("   /help  "));
    // A lone slash is still passed on as a command and remembered.
    ASSERT_TRUE(submit("/"));
    EXPECT_EQ(commands, (std::vector<std::string>{"/help", "/"}));
    EXPECT_EQ(sentLines(), (std::vector<std::string>{"/", "/help"}));
    EXPECT_EQ(history.count, 0u); // nothing is echoed
    EXPECT_EQ(input.open, 0);
}

TEST_F(ChatLineTest, SinglePlayerEchoesWithTheFixedName) {
    const std::string message(100, 'm');
    ASSERT_TRUE(submit(message));
    // "<Player> " and 100 bytes: 109 bytes of 6 pixels wrap at 53.
    const std::string echo = "<Player> " + message;
    // 109 bytes make pieces of 53, 53 and 3. The name is added for the display only; the
    // remembered line is the bare message.
    EXPECT_EQ(linesOf(history), (std::vector<std::string>{echo.substr(0, 53), echo.substr(53, 53), echo.substr(106)}));
    EXPECT_EQ(sentLines(), std::vector<std::string>{message});
    EXPECT_TRUE(sent.empty());
}

TEST_F(ChatLineTest, ConnectedMessagesAreSentOnlyWhilePlaying) {
    // A message submitted before the connection is ready is neither sent nor shown, but the submit
    // succeeds and the line can be recalled.
    actions.connection = ChatConnection::Connecting;
    ASSERT_TRUE(submit("hello"));
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(history.count, 0u);
    EXPECT_EQ(sentLines(), std::vector<std::string>{"hello"});

    actions.connection = ChatConnection::Playing;
    ASSERT_TRUE(submit(" there "));
    EXPECT_EQ(sent, std::vector<std::string>{"there"});
    EXPECT_EQ(history.count, 0u); // the server's copy comes back as a chat packet
}

// The callback runs before the line is closed and remembered, so after an error the text is still
// there to correct or try again. A failed send to the server leaves nothing to recall either.
TEST_F(ChatLineTest, AFailingCommandKeepsTheLineOpen) {
    actions.runCommand = [](std::string_view) -> Result<void> { return std::unexpected(Error::OutOfMemory); };
    const Result<void> r = submit("/spawn pig");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), Error::OutOfMemory);
    EXPECT_EQ(input.open, 1);
    EXPECT_EQ(input.text(), "/spawn pig");
    EXPECT_EQ(input.sentCount, 0u);

    actions.connection = ChatConnection::Playing;
    actions.sendChat = [](std::string_view) -> Result<void> { return std::unexpected(Error::WriteFailed); };
    EXPECT_FALSE(submit("hi"));
    EXPECT_EQ(input.sentCount, 0u);
}

TEST_F(ChatLineTest, FiftySentLinesAreKept) {
    for (int i = 0; i < 51; ++i) ASSERT_TRUE(submit("/m" + std::to_string(i)));
    EXPECT_EQ(input.sentCount, 50u);
    EXPECT_EQ(input.slot(1), "/m50");
    EXPECT_EQ(input.slot(50), "/m1");
}

// The cursor is 0 on the edited line and k on the k-th newest sent line. Each step copies that
// line over the input, so a draft is lost at the first step up. Both ends hold: up stays on the
// oldest line and down stays at 0.
TEST_F(ChatLineTest, Recall) {
    openChatInput(input, keys);
    recallOlderChatLine(input); // nothing sent yet
    recallNewerChatLine(input);
    EXPECT_EQ(input.text(), "");
    EXPECT_EQ(input.recallCursor, 0u);

    // Sent oldest first, so "/three" is the first one that Up brings back.
    for (const char* line : {"/one", "/two", "/three"}) ASSERT_TRUE(submit(line));
    openChatInput(input, keys);
    appendChatText(input, "draft");
    struct Step {
        bool up;
        uint64_t cursor;
        std::string text;
    };
    const Step steps[] = {
        {true, 1, "/three"}, {true, 2, "/two"},    {true, 3, "/one"}, {true, 3, "/one"}, // stays on the oldest
        {false, 2, "/two"},  {false, 1, "/three"}, {false, 0, ""},                       // the draft is not restored
        {false, 0, ""},
    };
    for (const Step& s : steps) {
        s.up ? recallOlderChatLine(input) : recallNewerChatLine(input);
        EXPECT_EQ(input.recallCursor, s.cursor);
        EXPECT_EQ(input.text(), s.text);
    }
    appendChatText(input, "typed");
    recallNewerChatLine(input); // Down while editing empties the input
    EXPECT_EQ(input.text(), "");
}

TEST_F(ChatLineTest, BackspaceTakesAByteOrTheLastWord) {
    struct Case {
        std::string typed;
        Word word;
        std::string left;
    };
    const Case cases[] = {
        {"", Word::Byte, ""},
        {"", Word::Whole, ""},
        {"ab", Word::Byte, "a"},
        {"one  two  ", Word::Byte, "one  two "},
        // The trailing blanks, then the word before them; the blanks in front of it stay.
        {"one  two  ", Word::Whole, "one  "},
        {"one\t\r\n\v\f", Word::Whole, ""},
        {"one two", Word::Whole, "one "},
        {"   ", Word::Whole, ""},
        {"a~b", Word::Whole, ""}, // only whitespace separates words
    };
    for (const Case& c : cases) {
        openChatInput(input, keys);
        // Tabs and the like cannot be typed; set the bytes as they are.
        std::copy(c.typed.begin(), c.typed.end(), input.texts[0].begin());
        // The length marks the end of the text. The input is shared by all rows, so bytes of an
        // earlier, longer row may still lie beyond it and must not count.
        input.lengths[0] = c.typed.size();
        // It deletes to the left, not just moves: the text itself gets shorter. On an empty line
        // it does nothing.
        moveCursorLeft(input, c.word);
        EXPECT_EQ(input.text(), c.left) << '"' << c.typed << '"';
    }
}

} // namespace
} // namespace quarrow
