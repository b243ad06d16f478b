// Where the client keeps its files.
#include <cstdlib>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "client/app/client_files.h"
#include "core/world/storage_test_util.h"

namespace quarrow {
namespace {

// Sets or clears an environment variable for the scope, then puts it back.
class EnvScope {
public:
    // The old value is copied at once, since setenv may invalidate the pointer getenv returned. A
    // null value clears the variable.
    EnvScope(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value != nullptr) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    }
    ~EnvScope() {
        if (old_) {
            ::setenv(name_, old_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }

private:
    // Kept as a bare pointer, so the name must outlive the scope; the tests pass literals.
    const char* name_;
    // Empty when the variable was not set at all; the destructor then unsets it again, which
    // differs from setting it to an empty text.
    std::optional<std::string> old_;
};

TEST(BaseFolder, FollowsTheUsersDataFolder) {
    struct Row {
        const char* dataHome;
        const char* home;
        const char* expected;
    };
    const Row rows[] = {
        {"/tmp/data", "/home/u", "/tmp/data/quarrow"},
        {nullptr, "/home/u", "/home/u/.local/share/quarrow"},
        {"", "/home/u", "/home/u/.local/share/quarrow"},
        {"relative/data", "/home/u", "/home/u/.local/share/quarrow"}, // a relative one is ignored
    };
    for (const Row& r : rows) {
        // Both variables are put back at the end of each row, also when an assertion returns
        // early.
        EnvScope data("XDG_DATA_HOME", r.dataHome);
        EnvScope home("HOME", r.home);
        auto path = baseFolderPath();
        ASSERT_TRUE(path.has_value());
        EXPECT_EQ(path->string(), r.expected);
    }
}

TEST(BaseFolder, FoldersAreMadeWithTheirParents) {
    test::TempFolder tmp;
    auto base = createFolderPath(tmp.path() / "a" / "b");
    ASSERT_TRUE(base.has_value());
    auto inner = createFolderIn(base->get(), "saves");
    ASSERT_TRUE(inner.has_value());
    EXPECT_TRUE(createFolderIn(base->get(), "saves").has_value()); // already there
    EXPECT_TRUE(std::filesystem::is_directory(tmp.path() / "a" / "b" / "saves"));
    // A plain file in the way gives the same error whether it has the wanted folder's own name or
    // stands as a parent in the path.
    test::writeBytes(tmp.path() / "a" / "b" / "file", {1});
    EXPECT_EQ(createFolderIn(base->get(), "file").error(), Error::NotAFolder);
    EXPECT_EQ(createFolderPath(tmp.path() / "a" / "b" / "file" / "c").error(), Error::NotAFolder);
}

} // namespace
} // namespace quarrow
