// Which file the skin option may name, and how the selected pack is read.
#include "client/render/texture_packs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace quarrow {
namespace {

// Pack names are first checked as plain strings, then readSelectedPack runs against a real folder
// that holds the kinds of file it must tell apart. SelectedPack builds that tree anew for each
// test, opens its texturepacks folder and passes the descriptor along with the name. A refused
// choice comes back as a result without a value.
TEST(TexturePacks, OnlyPlainNamesStayInsideTheFolder) {
    for (std::string_view name : {"pack.zip", "..zip", "a..b.zip", "Default.zip", "x"})
        EXPECT_TRUE(isPlainPackName(name)) << name;
    for (std::string_view name : {"", ".", "..", "../x.zip", "sub/pack.zip", "/etc/passwd"})
        EXPECT_FALSE(isPlainPackName(name)) << name;
    // The length is given because a plain literal would end at the zero byte and test just "x",
    // which is accepted.
    EXPECT_FALSE(isPlainPackName(std::string_view("x\0.zip", 6)));
}

class SelectedPack : public ::testing::Test {
protected:
    void SetUp() override {
        root = std::filesystem::temp_directory_path() / ("quarrow-packs-" + std::to_string(::getpid()));
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root / "texturepacks");
        write(root / "texturepacks" / "good.zip", "PK bytes");
        write(root / "texturepacks" / "Default", "a file named like the built-in choice");
        write(root / "outside.zip", "outside the folder");
        // The link's target is a readable regular file, so a refusal comes from the link itself.
        std::filesystem::create_symlink(root / "outside.zip", root / "texturepacks" / "link.zip");
        std::filesystem::create_directories(root / "texturepacks" / "folder.zip");
        ::mkfifo((root / "texturepacks" / "fifo.zip").c_str(), 0644);
        // Sparse: one byte over the limit costs no disk.
        std::filesystem::resize_file(write(root / "texturepacks" / "big.zip", ""), kMaxTexturePackBytes + 1);
        std::filesystem::resize_file(write(root / "texturepacks" / "limit.zip", ""), kMaxTexturePackBytes);
        fd = ::open((root / "texturepacks").c_str(), O_RDONLY | O_DIRECTORY);
    }
    void TearDown() override {
        ::close(fd);
        std::filesystem::remove_all(root);
    }
    // Returning the path lets a file be created and resized in one expression; the temporary
    // stream is closed before the return.
    static std::filesystem::path write(const std::filesystem::path& path, std::string_view bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    std::filesystem::path root;
    int fd = -1;
};

TEST_F(SelectedPack, ReadsOnlyARegularFileWithinTheLimit) {
    auto good = readSelectedPack(fd, "good.zip");
    ASSERT_TRUE(good.has_value());
    EXPECT_EQ(std::string(good->begin(), good->end()), "PK bytes");
    EXPECT_EQ(readSelectedPack(fd, "limit.zip").value_or(std::vector<uint8_t>{}).size(), kMaxTexturePackBytes);
    // fifo.zip has no writer, so a plain blocking open for reading would hang here instead of
    // failing. Default is refused although a file of that name exists.
    for (std::string_view skin :
         {"Default", "../outside.zip", "link.zip", "folder.zip", "fifo.zip", "big.zip", "missing.zip", ""})
        EXPECT_FALSE(readSelectedPack(fd, skin).has_value()) << skin;
}

} // namespace
} // namespace quarrow
