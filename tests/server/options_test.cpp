/*
 * Checks how command-line words become server options, and which error each bad word gives. Most
 * tests call parseServerOptions() directly with option and value pairs; the last one runs the
 * program to see that a bad option stops it before it touches the disk. Results are either options
 * or an error, so each test asserts which one it holds before reading it.
 */
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "server/server_options.h"
#include "server_fixture.h"

namespace quarrow {
namespace {

struct PortCase {
    const char* value;
    // Holds either the port or the error, and the loop picks its checks by which one is present.
    Result<uint16_t> expected;
};

TEST(ServerOptions, PortValues) {
    // Underscores may stand between digits but not at either end, and a sign needs digits after
    // it. "-5" is a well-formed number that does not fit, so it gives Overflow rather than
    // InvalidCharacter, while "-0" is simply 0.
    const PortCase cases[] = {
        {"25_565", 25565},
        {"+25565", 25565},
        {"-0", 0},
        {"8_0", 80},
        {"65535", 65535},
        {"-5", std::unexpected(Error::Overflow)},
        {"65536", std::unexpected(Error::Overflow)},
        {"abc", std::unexpected(Error::InvalidCharacter)},
        {"_80", std::unexpected(Error::InvalidCharacter)},
        {"80_", std::unexpected(Error::InvalidCharacter)},
        {"", std::unexpected(Error::InvalidCharacter)},
        {"+", std::unexpected(Error::InvalidCharacter)},
        {"1 2", std::unexpected(Error::InvalidCharacter)},
    };
    for (const PortCase& c : cases) {
        std::array<std::string_view, 2> args{"--port", c.value};
        auto options = parseServerOptions(args);
        if (c.expected) {
            ASSERT_TRUE(options) << c.value << ": " << errorName(options.error());
            EXPECT_EQ(options->port, *c.expected) << c.value;
        } else {
            ASSERT_FALSE(options) << c.value;
            EXPECT_EQ(options.error(), c.expected.error()) << c.value;
        }
    }
}

TEST(ServerOptions, WordsAndMissingValues) {
    struct Case {
        std::vector<std::string_view> args;
        Error error;
    };
    // A missing value gives the same error as an unknown option, also when good pairs come first,
    // as with "--world w --seed". 9223372036854775808 is 2^63, one more than an int64_t can hold.
    const Case cases[] = {
        {{"--difficulty", "Easy"}, Error::UnknownArgument}, // the match is case-sensitive
        {{"--pvp", "yes"}, Error::UnknownArgument},
        {{"--port"}, Error::UnknownArgument},
        {{"--world", "w", "--seed"}, Error::UnknownArgument},
        {{"--colour", "red"}, Error::UnknownArgument},
        {{"--ticks", "-3"}, Error::Overflow},
        {{"--seed", "9223372036854775808"}, Error::Overflow},
    };
    for (const Case& c : cases) {
        auto options = parseServerOptions(c.args);
        ASSERT_FALSE(options) << c.args[0];
        EXPECT_EQ(options.error(), c.error) << c.args[0];
    }
}

TEST(ServerOptions, DefaultsAndLastValueWins) {
    auto defaults = parseServerOptions({});
    ASSERT_TRUE(defaults);
    EXPECT_EQ(defaults->port, 25565);
    EXPECT_EQ(defaults->worldName, "world");
    EXPECT_EQ(defaults->difficulty, 1);
    EXPECT_TRUE(defaults->pvp);
    // The seed and the tick limit are optional values: this checks that none was given, not that
    // it is zero.
    EXPECT_FALSE(defaults->seed);
    EXPECT_FALSE(defaults->tickLimit);

    // The seed is -2^63, the lowest int64_t, whose positive counterpart is refused above. The port
    // appears twice, and the later 2 must replace the 1.
    std::vector<std::string_view> args{"--seed",       "-9223372036854775808",
                                       "--difficulty", "hard",
                                       "--pvp",        "false",
                                       "--ticks",      "1_000",
                                       "--port",       "1",
                                       "--port",       "2",
                                       "--world",      "my world"};
    auto options = parseServerOptions(args);
    ASSERT_TRUE(options);
    EXPECT_EQ(*options->seed, INT64_MIN);
    // Difficulty words are stored as numbers: "hard" becomes 3, while the default is 1.
    EXPECT_EQ(options->difficulty, 3);
    EXPECT_FALSE(options->pvp);
    EXPECT_EQ(*options->tickLimit, 1000u);
    EXPECT_EQ(options->port, 2);
    EXPECT_EQ(options->worldName, "my world");
}

TEST(ServerProgram, BadOptionExitsWithItsNameAndCreatesNothing) {
    test::TempFolder folder;
    // The world name is valid and comes first, so only the port, one above 65535, can stop the
    // program.
    test::ServerProcess server(folder.path(), {"--world", "w", "--port", "65536"});
    // Waiting for the exit first means the log and the folder are examined after the program has
    // done all it will do.
    EXPECT_EQ(server.wait(), 1);
    EXPECT_NE(server.log().find("error: Overflow"), std::string::npos) << server.log();
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "saves"));
}

} // namespace
} // namespace quarrow
