// The world list's clicks, the create and rename form and the delete
// question, headless: pushed events on the 854 x 480 default layout (GUI
// scale 2, 427 x 240 units, C = 213) over a base folder of the test's own.
#include <sys/stat.h>

#include "client/app/world_menus.h"
#include "client/app/world_session.h"
#include "client/gui/world_dialogs.h"
#include "client/world_fixture.h"

namespace quarrow::test {
namespace {

// Walks the world menus as a player would and checks both the application record and the disk. The
// tests write level files, open the list, and then click or type through the fixture helpers. They
// read the outcome from the menu state, the list entries, the form and the folders left behind.
// The rules for folder names, seeds, deletable names and dialog texts are plain functions and are
// tested directly with tables of cases.
class WorldMenusTest : public WorldFolderTest {
protected:
    void openList() {
        auto r = openWorldList(app);
        ASSERT_TRUE(r.has_value()) << errorName(r.error());
    }
    // Row r of the list (rows of 36 units from y 36 - scroll).
    void clickRow(size_t r) { clickAt(213, 36 - app.worldList.scroll + 36 * float(r) + 10); }
    std::vector<std::string> listed() const {
        std::vector<std::string> out;
        for (const WorldListEntry& e : app.worldList.entries) out.push_back(e.folderName);
        return out;
    }
    // Finds the row by folder, because its place depends on the sort order. No time passes between
    // clicks unless a test moves the clock, so a second call for a folder that is still selected
    // would count as a double click and start its world.
    void selectFolder(const std::string& folder) {
        for (size_t i = 0; i < app.worldList.entries.size(); ++i)
            if (app.worldList.entries[i].folderName == folder) clickRow(i);
        ASSERT_NE(app.worldList.selectedEntry(), nullptr);
        ASSERT_EQ(app.worldList.selectedEntry()->folderName, folder);
    }
    // Needs a selected row, since "Delete" on the list is disabled without one. A failed ASSERT
    // leaves only this helper, not the test that called it.
    void clickDeleteThenConfirm() {
        clickAt(139 + 5, 212 + 5); // "Delete" on the list
        ASSERT_EQ(app.menuState, MenuState::DeleteWorld);
        clickAt(213 - 155 + 5, 40 + 96 + 5); // "Delete" of the question: floor(H / 6) = 40
    }
};

TEST(WorldNames, FolderNamesOfTypedNames) {
    const struct {
        // Each byte that is not allowed becomes '_', so a two-byte letter gives two. Spaces and
        // dots are trimmed from the ends, an empty result becomes "World", and the name is cut at
        // 32 bytes.
        std::string_view typed, folder;
    } rows[] = {
        {"???", "___"},
        {"   ", "World"},
        {"", "World"},
        {" My World. ", "My World"},
        {"..", "World"},
        {"a/b\\c:d", "a_b_c_d"},
        {"\xC3\xA9", "__"},
        {std::string_view("0123456789abcdefghijklmnopqrstuvwxyz"), "0123456789abcdefghijklmnopqrstuv"},
    };
    TempFolder tmp;
    const FileHandle saves(open(tmp.path().c_str(), O_RDONLY | O_DIRECTORY));
    // Three rows expect plain "World" from the same folder, which holds only because the function
    // picks a name and creates nothing.
    for (const auto& r : rows) EXPECT_EQ(freeWorldFolderName(saves.get(), r.typed), r.folder) << r.typed;
}

TEST(WorldNames, EveryEntryOfTheNameTakesItAndTheSuffixesAreBounded) {
    TempFolder tmp;
    const FileHandle saves(open(tmp.path().c_str(), O_RDONLY | O_DIRECTORY));
    std::filesystem::create_directory(tmp.path() / "World");
    EXPECT_EQ(freeWorldFolderName(saves.get(), "World"), "World-");
    writeBytes(tmp.path() / "World-", {1});                                          // a regular file
    // A check that followed links would find no target here and call the name free, so the link
    // itself has to count as taken.
    std::filesystem::create_symlink(tmp.path() / "nowhere", tmp.path() / "World--"); // a dangling link
    EXPECT_EQ(freeWorldFolderName(saves.get(), "World"), "World---");
    // Together with the entries above, "World" is now taken with 0 to 64 hyphens after it. The
    // search must then give up with an error and not go on for ever.
    for (int i = 3; i <= 64; ++i)
        std::filesystem::create_directory(tmp.path() / ("World" + std::string(size_t(i), '-')));
    EXPECT_EQ(freeWorldFolderName(saves.get(), "World").error(), Error::NoSpaceLeft);
}

TEST(WorldSeeds, TextsToSeeds) {
    // Wider than 32 bits, so it can't be mistaken for a text's hash, which fits in an int32_t.
    constexpr int64_t kDefault = 0x1234'5678'9abc;
    const struct {
        // Blanks at the ends are dropped first. Text that is no number is hashed byte by byte as h
        // * 31 + byte: for "abc", 97 * 31 + 98 = 3105, then 3105 * 31 + 99 = 96354.
        std::string_view text;
        // A number may carry a sign and inner underscores and is used as it is, except zero, which
        // gives the default just as empty text does.
        int64_t seed;
    } rows[] = {
        {"", kDefault},
        {" \t ", kDefault},
        {"0", kDefault},
        {"-0", kDefault},
        {"+0_0", kDefault},
        {"abc", 96354},
        {" abc\t", 96354},
        {"42", 42},
        {"-42", -42},
        {"+1_000", 1000},
        {"9223372036854775807", INT64_MAX},
        {"-9223372036854775808", INT64_MIN},
        {"9223372036854775808", -1773151197}, // past the range: its hash
        {"_1", 2994},                         // '_' first: text
        {"1_", 1614},                         // '_' last: text
        {"\xC3\xA9", 195 * 31 + 169},         // bytes taken unsigned
        {"zzzzzzzz", -1910022912},            // the hash wraps at 32 bits and keeps its sign
    };
    for (const auto& r : rows) EXPECT_EQ(seedFromText(r.text, kDefault), r.seed) << r.text;
}

TEST(WorldDelete, OnlyPlainFolderNamesMayBeDeleted) {
    const struct {
        std::string_view name;
        // "." and ".." are refused although dots are allowed inside a name, because they would
        // mean the saves folder itself and its parent.
        bool deletable;
    } rows[] = {{"My World-2", true}, {"a.b_c", true}, {"(x)", false},      {".", false},   {"..", false},
                {"", false},          {"a/b", false},  {"\xC3\xA9", false}, {"x\ty", false}};
    for (const auto& r : rows) EXPECT_EQ(deletableFolderName(r.name), r.deletable) << r.name;
}

TEST_F(WorldMenusTest, SingleplayerListsAndCancelAndEscapeLeave) {
    writeLevel("A", namedLevel("Alpha", 5));
    clickAt(113 + 5, 108 + 5); // "Singleplayer"
    ASSERT_EQ(app.menuState, MenuState::SelectWorld);
    EXPECT_EQ(listed(), (std::vector<std::string>{"A"}));
    EXPECT_FALSE(app.worldList.selectionValid);
    clickAt(217 + 5, 212 + 5); // "Cancel"
    EXPECT_EQ(app.menuState, MenuState::Title);
    openList();
    press(kKeyEscape);
    EXPECT_EQ(app.menuState, MenuState::Title);
}

// A second click on the selected row within 249 ms starts its world; later
// it only takes the new time, from which the next window counts.
TEST_F(WorldMenusTest, DoubleClickWindow) {
    // The later time puts Alpha in row 0 and Beta in row 1.
    writeLevel("A", namedLevel("Alpha", 5));
    writeLevel("B", namedLevel("Beta", 4));
    openList();
    clickRow(1);
    ASSERT_TRUE(app.worldList.selectionValid);
    EXPECT_EQ(app.worldList.selected, 1u);
    // One millisecond past the window. The click that follows keeps the row selected and restarts
    // the count from its own time.
    clock.now += 250'000'000;
    clickRow(1);
    EXPECT_EQ(app.menuState, MenuState::SelectWorld) << "250 ms is two clicks";
    clickRow(0);
    clock.now += 249'000'000;
    // This click is within 249 ms of the last one but on another row, so the time alone must not
    // start a world. It selects Beta and opens the window that the next click uses.
    clickRow(1);
    EXPECT_EQ(app.menuState, MenuState::SelectWorld) << "another row only selects";
    clock.now += 249'000'000;
    clickRow(1);
    EXPECT_EQ(app.menuState, MenuState::Loading) << "249 ms is a double click";
    EXPECT_EQ(app.levelName, "Beta");
    EXPECT_EQ(app.worldDir->path, world("B"));
}

TEST_F(WorldMenusTest, RenameKeepsTheFolderAndRewritesTheName) {
    writeLevel("Long", namedLevel(std::string(40, 'r'), 5));
    openList();
    selectFolder("Long");
    clickAt(59 + 5, 212 + 5); // "Rename"
    ASSERT_EQ(app.menuState, MenuState::CreateWorld);
    EXPECT_TRUE(app.createWorld.renaming);
    EXPECT_TRUE(app.createWorld.name.focused);
    // The field takes only the first 32 of the stored name's 40 characters.
    EXPECT_EQ(app.createWorld.name.view(), std::string(32, 'r'));
    EXPECT_TRUE(input.textInputOn);
    clickAt(113 + 5, 116 + 5); // the seed field's box: none while renaming
    EXPECT_TRUE(app.createWorld.name.focused);
    while (app.createWorld.name.length > 0) press(kKeyBackspace);
    // The name was emptied just above, which disables the button, so this click must leave the
    // form open.
    clickAt(113 + 5, 60 + 108 + 5); // the disabled "Rename"
    EXPECT_EQ(app.menuState, MenuState::CreateWorld);
    type(" New name ");
    press(kKeyEnter);
    ASSERT_EQ(app.menuState, MenuState::SelectWorld);
    EXPECT_FALSE(input.textInputOn);
    EXPECT_EQ(listed(), (std::vector<std::string>{"Long"}));
    EXPECT_EQ(app.worldList.entries[0].displayName, " New name ") << "as typed";
    // Only the name in the level file changes: the time last played survives, and so does the
    // folder name checked above.
    EXPECT_EQ(app.worldList.entries[0].lastPlayed, 5);
    EXPECT_FALSE(worldOpen(app));
}

TEST_F(WorldMenusTest, TheCreateFormStartsWithNewWorldAndItsFolder) {
    openList();
    clickAt(217 + 5, 188 + 5); // "Create New World"
    ASSERT_EQ(app.menuState, MenuState::CreateWorld);
    // A reference to the live form, so the checks after each click see its current state.
    const CreateWorldForm& form = app.createWorld;
    EXPECT_FALSE(form.renaming);
    EXPECT_EQ(form.name.view(), "New World");
    EXPECT_EQ(form.previewView(), "New World");
    EXPECT_TRUE(form.name.focused && !form.seed.focused);
    clickAt(113 + 5, 116 + 5);
    EXPECT_TRUE(form.seed.focused && !form.name.focused);
    clickAt(113 + 5, 60 + 5);
    EXPECT_TRUE(form.name.focused && !form.seed.focused);
    EXPECT_EQ(createWorldButtons(computeGuiScale(std::nullopt, 0), form)[0].label, "Create New World");
    press(kKeyEscape);
    EXPECT_EQ(app.menuState, MenuState::SelectWorld);
    EXPECT_FALSE(input.textInputOn);
    clickAt(217 + 5, 188 + 5);
    clickAt(113 + 5, 60 + 132 + 5); // "Cancel"
    EXPECT_EQ(app.menuState, MenuState::SelectWorld);
}

TEST_F(WorldMenusTest, DeleteRemovesTheFolderWithoutFollowingLinks) {
    writeLevel("My World-2", namedLevel("Doomed", 5));
    writeLevel("Keep", namedLevel("Kept", 4));
    std::filesystem::create_directories(world("My World-2") / "DIM-1" / "region");
    writeBytes(world("My World-2") / "DIM-1" / "region" / "r.0.0.mcr", {1, 2});
    writeBytes(tmp.path() / "outside", {9});
    std::filesystem::create_symlink(tmp.path() / "outside", world("My World-2") / "link");
    // The folder link leads to another world. A recursive delete that went through it would take
    // Keep's level file along, so links must be removed as entries and never entered.
    std::filesystem::create_directory_symlink(world("Keep"), world("My World-2") / "folder link");
    openList();
    selectFolder("My World-2");
    clickDeleteThenConfirm();
    EXPECT_EQ(app.menuState, MenuState::SelectWorld);
    EXPECT_FALSE(std::filesystem::exists(world("My World-2")));
    EXPECT_EQ(fileBytes(tmp.path() / "outside"), std::vector<uint8_t>{9});
    EXPECT_TRUE(std::filesystem::exists(world("Keep") / "level.dat"));
    EXPECT_EQ(listed(), (std::vector<std::string>{"Keep"}));
    EXPECT_TRUE(app.worldList.message.empty());
}

TEST_F(WorldMenusTest, ARefusedNameIsShownAndNothingIsRemoved) {
    writeLevel("(x)", namedLevel("Parenthesis", 5));
    openList();
    selectFolder("(x)");
    ::testing::internal::CaptureStderr();
    clickDeleteThenConfirm();
    // Ends the capture and gives stderr back. It is reached even when the helper fails, because a
    // failed ASSERT returns only from the helper.
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(app.menuState, MenuState::SelectWorld);
    EXPECT_TRUE(std::filesystem::exists(world("(x)") / "level.dat"));
    EXPECT_EQ(listed(), (std::vector<std::string>{"(x)"}));
    EXPECT_NE(app.worldList.message.find("BadPathName"), std::string::npos) << app.worldList.message;
    EXPECT_NE(log.find("(x)"), std::string::npos) << log;
    // The message stays with the list until it is opened again.
    openList();
    EXPECT_TRUE(app.worldList.message.empty());
}

TEST_F(WorldMenusTest, AFolderGoneMeanwhileRescansAndCancelKeepsTheWorld) {
    writeLevel("Gone", namedLevel("Gone", 5));
    writeLevel("Stay", namedLevel("Stay", 4));
    openList();
    selectFolder("Stay");
    clickAt(139 + 5, 212 + 5);
    ASSERT_EQ(app.menuState, MenuState::DeleteWorld);
    clickAt(213 + 5 + 5, 40 + 96 + 5); // "Cancel"
    EXPECT_EQ(app.menuState, MenuState::SelectWorld);
    EXPECT_TRUE(std::filesystem::exists(world("Stay")));
    selectFolder("Gone");
    // Removes the world behind the menu's back, while its row is still listed and selected.
    // Confirming then finds nothing to delete, which counts as done: the list is read again and no
    // message appears.
    std::filesystem::remove_all(world("Gone"));
    clickDeleteThenConfirm();
    EXPECT_EQ(listed(), (std::vector<std::string>{"Stay"}));
    EXPECT_TRUE(app.worldList.message.empty());
}

TEST(WorldDialogs, WarningLinesAndTheLoadingPercent) {
    std::array<char, 96> buffer;
    EXPECT_EQ(deleteWarningLine(buffer, ""), "'' will be lost forever! (A long time!)");
    // The fixed text takes 39 characters, so a name of 57 fills the buffer's 96 exactly, with no
    // room for a terminator. One character more doesn't fit, and the line falls back to wording
    // without the name.
    EXPECT_EQ(deleteWarningLine(buffer, std::string(57, 'n')).size(), 96u);
    EXPECT_EQ(deleteWarningLine(buffer, std::string(58, 'n')), "This world will be lost forever! (A long time!)");
    // A total of zero must give 0 and not divide by it.
    EXPECT_EQ(loadingPercent(0, 0), 0u);
    EXPECT_EQ(loadingPercent(0, 49), 0u);
    // 2400 / 49 is 48.98, and the percentage is rounded down, so 100 is not shown early.
    EXPECT_EQ(loadingPercent(24, 49), 48u);
    EXPECT_EQ(loadingPercent(49, 49), 100u);
}

} // namespace
} // namespace quarrow::test
