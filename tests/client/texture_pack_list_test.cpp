// The texture-pack list as the pack screen shows it, built from a folder of
// the test's own files; the screen's geometry; the folder's URL; choices
// the screen refuses. No window: the icons' textures are the window tests'.
#include "client/render/texture_pack_list.h"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "client/app/texture_pack_menu.h"
#include "client/gui/texture_pack_screen.h"
#include "client/input_fixture.h"
#include "client/zip_fixture.h"
#include "core/world/file_io.h"

namespace quarrow::test {
namespace {

// A temporary folder of hand-made archives is scanned into pack entries, and the steps around
// those entries are tested on their own: description text, lookup by name, row geometry, the
// folder's URL and the choice of a pack. PackFolder owns the folder and an open descriptor to it,
// which the scan takes instead of a path. PackChoice skips the scan and puts entries straight into
// the screen state before it sends a choice or a click.
TexturePackEntry named(std::string name) {
    TexturePackEntry e;
    e.name = std::move(name);
    return e;
}

class PackFolder : public ::testing::Test {
protected:
    PackFolder() {
        path = std::filesystem::temp_directory_path() / ("quarrow-packs-" + std::to_string(::getpid()));
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
        fd = FileHandle(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    }
    ~PackFolder() override { std::filesystem::remove_all(path); }
    void write(const std::string& name, const std::vector<uint8_t>& bytes) {
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before a scan reads the file.
        std::ofstream(path / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    std::vector<std::string> names() {
        auto entries = scanTexturePackEntries(fd.get());
        EXPECT_TRUE(entries.has_value());
        std::vector<std::string> out;
        for (const auto& e : entries.value_or(std::vector<TexturePackEntry>{})) out.push_back(e.name);
        return out;
    }

    std::filesystem::path path;
    FileHandle fd;
};

TEST_F(PackFolder, OnlyArchiveFilesInByteOrderAfterTheBuiltInPack) {
    EXPECT_EQ(names(), std::vector<std::string>{"Default"});
    for (const char* name : {"b.zip", "A.ZIP", "a.zip", "notes.txt", ".zip"}) write(name, buildZip({}));
    // Both names end in .zip and the link leads to a listed archive, so what keeps them out is
    // their file type.
    std::filesystem::create_directory(path / "c.zip");
    std::filesystem::create_symlink(path / "a.zip", path / "link.zip");
    // Byte order puts '.' (0x2E) before 'A' (0x41) and 'A' before 'a' (0x61), while the suffix
    // matches in either case.
    EXPECT_EQ(names(), (std::vector<std::string>{"Default", ".zip", "A.ZIP", "a.zip", "b.zip"}));
    const auto entries = scanTexturePackEntries(fd.get());
    EXPECT_EQ(entries->front(), defaultPackEntry());
    EXPECT_EQ(entries->front().line1, "The default look of Stoneholm");
}

TEST_F(PackFolder, ABrokenArchiveIsListedWithoutLinesOrIcon) {
    // The end record of the ZIP format takes at least 22 bytes, so 21 cannot hold one.
    write("x.zip", bytesOf("twenty-one bytes, no."));
    const auto entries = scanTexturePackEntries(fd.get());
    ASSERT_EQ(entries->size(), 2u);
    EXPECT_EQ((*entries)[1], (TexturePackEntry{.name = "x.zip", .line1 = {}, .line2 = {}, .icon = std::nullopt}));
}

TEST(PackDescription, TwoLinesWithoutCarriageReturnsCutTo34Bytes) {
    const struct {
        std::string_view text, line1, line2;
    } cases[] = {
        {"First line\r\nSecond line\r\nThird\r\n", "First line", "Second line"},
        {"Only one line", "Only one line", ""},
        {"One\n", "One", ""},
        {"", "", ""},
        {"1234567890123456789012345678901234567890\nx\r\r", "1234567890123456789012345678901234", "x"},
    };
    // In the last case 40 digits are cut to 34 and both carriage returns after the x are dropped;
    // in the first, the third line is ignored.
    for (const auto& c : cases) {
        const PackDescription d = packDescription(bytesOf(c.text));
        EXPECT_EQ(d.line1, c.line1) << c.text;
        EXPECT_EQ(d.line2, c.line2) << c.text;
    }
}

TEST(PackEntry, TextAndIconFromTheArchive) {
    const std::vector<uint8_t> icon = bytesOf("icon bytes");
    const auto archive = buildZip(
        {{.name = "pack.txt", .data = bytesOf("Red\r\nAll red\r\n"), .method = 8}, {.name = "pack.png", .data = icon}});
    const TexturePackEntry e = texturePackEntry("red.zip", archive);
    EXPECT_EQ(e, (TexturePackEntry{.name = "red.zip", .line1 = "Red", .line2 = "All red", .icon = icon}));
    // Method 12 is bzip2 in the ZIP format. An entry that is not unpacked leaves its line empty,
    // and the pack still gets its list entry.
    ZipEntry unsupported{.name = "pack.txt", .data = bytesOf("x"), .method = 12};
    EXPECT_EQ(texturePackEntry("u.zip", buildZip({unsupported})).line1, "");
}

TEST(PackList, TheFirstEntryOfTheNameIsTheSelected) {
    const std::vector<TexturePackEntry> entries = {defaultPackEntry(), named("a.zip"), named("a.zip")};
    EXPECT_EQ(findPackIndex(entries, "a.zip"), 1u);
    EXPECT_EQ(findPackIndex(entries, "gone.zip"), std::nullopt);
    EXPECT_EQ(findPackIndex({}, "Default"), std::nullopt);
}

TEST(PackScreenGeometry, RowsListBottomAndScrollBar) {
    const GuiScale s = computeGuiScale(WindowSize{854, 480}, 0); // 427 x 240, cx 213
    EXPECT_EQ(packRowAt({213, 240 - 51}, 0, 4, s), std::nullopt) << "the list ends above H - 51";
    EXPECT_EQ(packRowAt({213 + 110, 40}, 0, 4, s), 0u) << "cx + 110 is inside";
    EXPECT_EQ(packRowAt({213 + 111, 40}, 0, 4, s), std::nullopt);
    EXPECT_EQ(packRowAt({213, 35}, 0, 4, s), std::nullopt) << "above the first row";
    EXPECT_EQ(packRowAt({213, 36 + 36 * 3}, 0, 4, s), 3u);
    // y = 180 is still above the list's end at 189, so it is the count of four rows that refuses
    // row (180 - 36) / 36 = 4.
    EXPECT_EQ(packRowAt({213, 36 + 36 * 4}, 0, 4, s), std::nullopt) << "below the last row";
    EXPECT_FALSE(onScrollBar(packListScroll(4, 240), packScrollBarLeft(s), {213 + 127, 100})) << "144 <= 153";
    EXPECT_TRUE(onScrollBar(packListScroll(5, 240), packScrollBarLeft(s), {213 + 127, 100}));
    // One row of 36 against a height of 153 gives (36 - 153) / 2 = -58 in whole numbers, and the
    // negative scroll moves the row down.
    EXPECT_EQ(clampListScroll(packListScroll(1, 240), 0), -58) << "a short list sits lower";
}

TEST(PackFolderUrl, OneSeparatorAndPercentEncodedBytes) {
    EXPECT_EQ(packFolderUrl("/home/u/.local/share/quarrow"), "file:///home/u/.local/share/quarrow/texturepacks");
    EXPECT_EQ(packFolderUrl("/home/u/quarrow/"), "file:///home/u/quarrow/texturepacks");
    EXPECT_EQ(packFolderUrl("/home/a b/#1%/q~x"), "file:///home/a%20b/%231%25/q~x/texturepacks");
    EXPECT_EQ(packFolderUrl("/h\xC3\xA9"), "file:///h%C3%A9/texturepacks");
}

class PackChoice : public InputTest {};

TEST_F(PackChoice, ANameLongerThanTheOptionHoldsIsRefused) {
    app.texturePackScreen.entries = {defaultPackEntry(), named(std::string(129, 'p')), named("same.zip")};
    testing::internal::CaptureStderr();
    // A refusal is no error to the caller: the call succeeds, the reason goes to stderr and the
    // option keeps its value.
    ASSERT_TRUE(chooseTexturePack(app, 1).has_value());
    EXPECT_NE(testing::internal::GetCapturedStderr().find("128 bytes"), std::string::npos);
    EXPECT_EQ(app.options.skin, "Default");
    app.options.skin = "same.zip";
    ASSERT_TRUE(chooseTexturePack(app, 2).has_value()) << "the pack in use: nothing to do";
    EXPECT_EQ(app.options.skin, "same.zip");
}

TEST_F(PackChoice, TheFolderButtonOpensTheFolderAndEscapeLeavesTheList) {
    app.basePath = "/home/a b/quarrow";
    app.menuState = MenuState::TexturePacks;
    app.texturePackScreen.entries = {defaultPackEntry()};
    const Button folder = openPackFolderButton(computeGuiScale(WindowSize{854, 480}, 0));
    // Buttons are laid out in GUI units and events in pixels, so at scale 2 the position doubles,
    // and 2 more pixels land one unit inside. The motion comes first because the button event is
    // given no position.
    handle(motionEvent(2 * folder.x + 2, 2 * folder.y + 2));
    handle(buttonEvent(EventTag::MouseButtonDown, kMouseLeft));
    EXPECT_EQ(input.openedUrls, std::vector<std::string>{"file:///home/a%20b/quarrow/texturepacks"});
    EXPECT_EQ(app.menuState, MenuState::TexturePacks);
    press(kKeyEscape);
    EXPECT_EQ(app.menuState, MenuState::Title);
    EXPECT_TRUE(app.texturePackScreen.entries.empty());
}

} // namespace
} // namespace quarrow::test
