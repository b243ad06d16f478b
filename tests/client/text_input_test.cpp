// Typed text reaches the one field the screen gives it, by that field's rule.
#include "client/app/text_input.h"

#include "client/input_fixture.h"
#include "core/blocks/tile_entity.h"

namespace quarrow::test {
namespace {

// Typed text is sent through the input fixture and read back from the field that took it: a sign
// line, the world name, the seed, the server address or chat. Each test sets the screen state
// first, because that state decides the target. textInputRoom tells how many bytes the target can
// still take, and gives 0 when there is none.
std::string_view signLine(const SignTile& sign, size_t line) {
    return {reinterpret_cast<const char*>(sign.lines[line].data()), sign.lineLengths[line]};
}

TEST_F(InputTest, ASignLineTakesFifteenPrintableBytesButTheBackquote) {
    enterGame();
    const BlockPos pos{3, 65, -2};
    SignTile& sign = signAt(app.world, pos);
    app.actions.signEditor = SignEditor{pos, 1, 0};
    app.chatInput.open = 1; // the editor comes first
    const struct {
        std::string typed;
        std::string line;
    } cases[] = {
        {"abcdefghijklmnopqrst", "abcdefghijklmno"},
        {"a`b", "ab"},
        {"\xc3\xa9", ""}, // a non-ASCII letter
        {"a\tb\x7f~", "ab~"},
        {"", ""},
    };
    for (const auto& c : cases) {
        // signLine reads no further than the stored length, so zeroing it empties the line;
        // otherwise each case would add to the text of the one before.
        sign.lineLengths[1] = 0;
        type(c.typed);
        EXPECT_EQ(signLine(sign, 1), c.line) << c.typed;
    }
    EXPECT_EQ(app.chatInput.text(), "");
    app.world.signTiles.clear(); // the sign went away: its text is dropped
    type("x");
    // Chat is still open here, yet the room is 0: an editor whose sign is gone does not hand its
    // text on to chat.
    EXPECT_EQ(textInputRoom(app), 0u);
}

TEST_F(InputTest, TheWorldNameFieldsRulesByMode) {
    app.menuState = MenuState::CreateWorld;
    TextField& name = app.createWorld.name;
    name.focused = true;
    const struct {
        bool longMode;
        std::string typed;
        std::string kept;
    } cases[] = {
        // A short field refuses what a folder name cannot hold, and takes the backquote.
        {false, "a\"b/c:d\\e`f", "abcde`f"},
        {true, "a\"b/c:d\\e`f", "a\"b/c:d\\ef"},
        {false, std::string(40, 'w'), std::string(32, 'w')},
        {true, std::string(40, 'w'), std::string(40, 'w')},
        {true, std::string(200, 'w'), std::string(128, 'w')},
        {false, "\xe2\x82\xac", ""},
    };
    for (const auto& c : cases) {
        // The reset clears text, focus and mode together, so the last two are set again before
        // typing.
        name = {};
        name.focused = true;
        name.longMode = c.longMode;
        type(c.typed);
        EXPECT_EQ(name.view(), c.kept) << c.typed;
    }
}

TEST_F(InputTest, TheFolderPreviewFollowsEveryTextEventEvenARefusedOne) {
    app.menuState = MenuState::CreateWorld;
    CreateWorldForm& form = app.createWorld;
    form.name.focused = true;
    type("a?b");
    EXPECT_EQ(form.previewView(), "a_b");
    // With the preview emptied, "a_b" can come back only if the refused event rebuilt it from the
    // unchanged name.
    form.previewLength = 0;
    type(":"); // refused by the name rule
    EXPECT_EQ(form.name.view(), "a?b");
    EXPECT_EQ(form.previewView(), "a_b");
    form.name.focused = false;
    form.seed.focused = true;
    form.previewLength = 0;
    type("123");
    EXPECT_EQ(form.seed.view(), "123");
    EXPECT_EQ(form.previewView(), "a_b");
    // Three bytes typed into the seed leave 29, so it holds 32, like the short name field.
    EXPECT_EQ(textInputRoom(app), 29u);
}

TEST_F(InputTest, TheAddressFieldTakesTextWithoutFocusAndChatOnlyWhenOpen) {
    app.menuState = MenuState::Multiplayer;
    app.serverAddress.longMode = true;
    type("127.0.0.1:25565`");
    EXPECT_EQ(app.serverAddress.view(), "127.0.0.1:25565");

    app.menuState = MenuState::Title;
    type("lost");
    EXPECT_EQ(textInputRoom(app), 0u);
    enterGame();
    type("lost");
    EXPECT_EQ(app.chatInput.text(), "");
    app.chatInput.open = 1;
    type("kept`");
    EXPECT_EQ(app.chatInput.text(), "kept");
    // Four bytes kept and 96 left make a limit of 100; the dropped backquote uses up no room.
    EXPECT_EQ(textInputRoom(app), 96u);
}

} // namespace
} // namespace quarrow::test
