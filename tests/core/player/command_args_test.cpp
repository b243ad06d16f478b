/*
 * Checks how the text after the slash becomes a ParsedCommand, without running anything.
 * CommandWords hands out the words one at a time, the number and name lookups turn single words
 * into values, and a parser for each command joins them. parseChatCommand stands on top, reading
 * the first word and passing the rest to that command's parser. Bad input comes back as an
 * ordinary value, such as UnparsableValue or NoMobNamed, and a wrong number of words as None.
 */
#include "core/player/command_args.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace quarrow {
namespace {

TEST(CommandWords, SplitAtRunsOfBlanks) {
    CommandWords words("  give   stone 5 ");
    std::vector<std::string> out;
    while (auto w = words.next()) out.emplace_back(*w);
    EXPECT_EQ(out, (std::vector<std::string>{"give", "stone", "5"}));
    // Only blanks are left here. They do not count as a word, so a trailing blank never looks like
    // an extra argument.
    EXPECT_TRUE(words.empty());
    EXPECT_TRUE(CommandWords("   ").empty());
    EXPECT_FALSE(CommandWords(" a").empty());
}

// Signs and underscores have narrow places. One sign may lead, and underscores may stand between
// digits, even doubled, but not first or last. Leading zeros do not mean octal: "007" is 7. A
// value outside the type's range gives nothing instead of wrapping or stopping at the limit, so
// 2147483648 is read as unsigned only.
TEST(CommandNumbers, Integers) {
    struct Case {
        const char* word;
        std::optional<int32_t> asInt;
        std::optional<uint32_t> asUint;
    };
    // The smallest int is written as -2147483647 - 1 because 2147483648 by itself does not fit an
    // int.
    const Case cases[] = {
        {"0", 0, 0u},
        {"42", 42, 42u},
        {"+42", 42, 42u},
        {"-42", -42, std::nullopt},
        {"1_000", 1000, 1000u},
        {"1__0", 10, 10u},
        {"007", 7, 7u},
        {"_1", std::nullopt, std::nullopt},
        {"1_", std::nullopt, std::nullopt},
        {"+_1", std::nullopt, std::nullopt},
        {"-_1", std::nullopt, std::nullopt},
        {"_", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
        {"+", std::nullopt, std::nullopt},
        {"-", std::nullopt, std::nullopt},
        {"--1", std::nullopt, std::nullopt},
        {"+-1", std::nullopt, std::nullopt},
        {"1a", std::nullopt, std::nullopt},
        {"0x10", std::nullopt, std::nullopt},
        {" 1", std::nullopt, std::nullopt},
        {"1.0", std::nullopt, std::nullopt},
        {"2147483647", 2147483647, 2147483647u},
        {"2147483648", std::nullopt, 2147483648u},
        {"-2147483648", -2147483647 - 1, std::nullopt},
        {"-2147483649", std::nullopt, std::nullopt},
        {"4294967295", std::nullopt, 4294967295u},
        {"4294967296", std::nullopt, std::nullopt},
        {"99999999999999999999999", std::nullopt, std::nullopt},
        {"-0", 0, 0u}, // a minus before zeros only reads as 0 unsigned too
        {"-0_0", 0, 0u},
        {"-01", -1, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parseCommandInt(c.word), c.asInt) << '"' << c.word << '"';
        EXPECT_EQ(parseCommandUint(c.word), c.asUint) << '"' << c.word << '"';
    }
}

// Stricter than the usual conversions: no infinity, no NaN, no hex, and no underscores, although
// the integers allow them. The whole word must be used, so "1 " and "1e" fail, and a number too
// large for a double, such as 1e400, is refused.
TEST(CommandNumbers, DecimalFloatsOnly) {
    struct Case {
        const char* word;
        std::optional<double> value;
    };
    // Comparison treats -0.0 and 0.0 as equal, so that row shows that the word is accepted but not
    // that the sign is kept.
    const Case cases[] = {
        {"1.5", 1.5},
        {"-2", -2.0},
        {"+3", 3.0},
        {".5", 0.5},
        {"5.", 5.0},
        {"1e3", 1000},
        {"1E-2", 0.01},
        {"-0.0", -0.0},
        {"2.5e+1", 25.0},
        {"inf", std::nullopt},
        {"-inf", std::nullopt},
        {"infinity", std::nullopt},
        {"nan", std::nullopt},
        {"NaN", std::nullopt},
        {"0x1p3", std::nullopt},
        {"0x10", std::nullopt},
        {"1_0", std::nullopt},
        {"", std::nullopt},
        {"-", std::nullopt},
        {".", std::nullopt},
        {"1e", std::nullopt},
        {"e5", std::nullopt},
        {"1.2.3", std::nullopt},
        {"1e400", std::nullopt},
        {"--1", std::nullopt},
        {"1 ", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(parseCommandFloat(c.word), c.value) << '"' << c.word << '"';
}

// Names are matched exactly, in lower case. Where an item and a block share a name the item is
// found: "bed" gives item 355, although a block of that name exists as 26.
TEST(CommandNames, Tables) {
    EXPECT_EQ(lookupItemOrBlockName("bed"), (ItemRef{355, true})); // items win
    EXPECT_EQ(lookupItemOrBlockName("brick"), (ItemRef{336, true}));
    EXPECT_EQ(lookupItemOrBlockName("stone"), (ItemRef{1, false}));
    EXPECT_EQ(lookupItemOrBlockName("record_cat"), (ItemRef{2257, true}));
    EXPECT_FALSE(lookupItemOrBlockName("Stone"));
    EXPECT_FALSE(lookupItemOrBlockName(""));
    EXPECT_EQ(blockEnumName(0), "air");
    EXPECT_EQ(blockEnumName(96), "trapdoor");
    // Block names run from 0 to 96. Both 97 and the largest unsigned value must be refused, not
    // used as an index past the table.
    EXPECT_FALSE(blockEnumName(97));
    EXPECT_FALSE(blockEnumName(4294967295u));
    EXPECT_EQ(lookupAchievementName("build_better_pickaxe"), 9);
    // The word "everything" is not in the table; the achievement parser deals with it apart from
    // the names.
    EXPECT_FALSE(lookupAchievementName("everything"));
    // Looks up each table entry in both directions, so two entries with the same word or the same
    // kind would fail here.
    for (const CommandMob& m : kCommandMobs) {
        EXPECT_EQ(lookupMobName(m.word), m.kind);
        EXPECT_EQ(commandMobName(m.kind), m.word);
    }
    EXPECT_EQ(commandMobName(MobKind::PigZombie), "pigzombie");
    // Giant is a kind of mob without a command word: its name is empty, and the word is not found
    // either.
    EXPECT_EQ(commandMobName(MobKind::Giant), "");
    EXPECT_FALSE(lookupMobName("giant"));
}

using Parser = ParsedCommand (*)(CommandWords&);

// Holding the parser as a function pointer lets one table serve all the argument parsers.
struct ParseCase {
    Parser parser;
    const char* args;
    ParsedCommand expected;
};

constexpr ItemRef block(uint16_t id) { return {id, false}; }
constexpr ItemRef item(uint16_t id) { return {id, true}; }
// The number of values an int32 has, and so the longest side of a fill: 2147483647 + 2147483648 +
// 1. Three such sides multiply to 2 to the power 96, which is why the count needs 128 bits.
constexpr Uint128 k2p32 = Uint128{1} << 32;

// The number of words is judged first: "giant x y" is None although "giant" alone is NoMobNamed.
// After that the order of tests decides which error is reported. Fill reads numbers from left to
// right and the block last, so "1.5 nothing" complains about 1.5. Time and weather test the number
// before the method, so "foo bar" complains about bar and "foo 5" about the method.
TEST(CommandParsers, Table) {
    // Give keeps the amount between 1 and 64 and takes 1 when it cannot be read. A number too
    // large for an id, such as 99999999999, is treated as a name. Fill sorts the corners on each
    // axis, so 5 9 -3 and 1 2 -7 become 1 2 -7 to 5 9 -3, and counts both ends: 33 x 32 x 32 =
    // 33792 is too many. It takes blocks only, so "bed" is 26 here but item 355 in give. Teleport
    // accepts 33554432 either way and refuses one more.
    const ParseCase cases[] = {
        // give
        {parseGiveArgs, "0", cmd::NoItemWithId{0}},
        {parseGiveArgs, "-0", cmd::NoItemWithId{0}},
        {parseGiveArgs, "97", cmd::NoItemWithId{97}},
        {parseGiveArgs, "255", cmd::NoItemWithId{255}},
        {parseGiveArgs, "360", cmd::NoItemWithId{360}},
        {parseGiveArgs, "65536", cmd::NoItemWithId{65536}},
        {parseGiveArgs, "1_000", cmd::NoItemWithId{1000}},
        {parseGiveArgs, "99999999999", cmd::NoItemNamed{"99999999999"}},
        {parseGiveArgs, "2256", cmd::Give{item(2256), 1}},
        {parseGiveArgs, "26", cmd::Give{block(26), 1}},
        {parseGiveArgs, "bed", cmd::Give{item(355), 1}},
        {parseGiveArgs, "stone x", cmd::Give{block(1), 1}},
        {parseGiveArgs, "stone 100", cmd::Give{block(1), 64}},
        {parseGiveArgs, "stone 0", cmd::Give{block(1), 1}},
        {parseGiveArgs, "stone 12", cmd::Give{block(1), 12}},
        {parseGiveArgs, "shears 4294967295", cmd::Give{item(359), 64}},
        {parseGiveArgs, "diamonds", cmd::NoItemNamed{"diamonds"}},
        {parseGiveArgs, "", cmd::None{}},
        {parseGiveArgs, "stone 1 2", cmd::None{}},
        // spawn
        {parseSpawnArgs, "giant", cmd::NoMobNamed{"giant"}},
        {parseSpawnArgs, "giant x y", cmd::None{}},
        {parseSpawnArgs, "pig", cmd::Spawn{MobKind::Pig, 1}},
        {parseSpawnArgs, "pigzombie 5", cmd::Spawn{MobKind::PigZombie, 5}},
        {parseSpawnArgs, "squid 65", cmd::Spawn{MobKind::Squid, 64}},
        // fill
        {parseFillArgs, "0 0 0 1 1 1 300", cmd::NoBlockNamed{"300"}},
        {parseFillArgs, "0 0 0 1 1 1 97", cmd::NoBlockNamed{"97"}},
        {parseFillArgs, "0 0 0 1 1 1 shears", cmd::NoBlockNamed{"shears"}},
        {parseFillArgs, "0 0 0 1 1 1 -1", cmd::NoBlockNamed{"-1"}},
        {parseFillArgs, "0 0 0 1 1 1 0", cmd::Fill{0, 0, 0, 1, 1, 1, 0}},
        {parseFillArgs, "0 0 0 1 1 1 bed", cmd::Fill{0, 0, 0, 1, 1, 1, 26}},
        {parseFillArgs, "5 9 -3 1 2 -7 stone", cmd::Fill{1, 2, -7, 5, 9, -3, 1}},
        {parseFillArgs, "0 0 0 31 31 31 stone", cmd::Fill{0, 0, 0, 31, 31, 31, 1}},
        {parseFillArgs, "0 0 0 32 31 31 stone", cmd::TooManyBlocks{33792}},
        {parseFillArgs, "2147483647 0 0 -2147483648 0 0 stone", cmd::TooManyBlocks{k2p32}},
        {parseFillArgs, "2147483647 2147483647 2147483647 -2147483648 -2147483648 -2147483648 1",
         cmd::TooManyBlocks{k2p32 * k2p32 * k2p32}},
        {parseFillArgs, "2147483647 0 0 2147483647 0 0 stone", cmd::Fill{2147483647, 0, 0, 2147483647, 0, 0, 1}},
        {parseFillArgs, "0 x 0 1 y 1 stone", cmd::UnparsableValue{"x"}},
        {parseFillArgs, "0 0 0 1 1 1.5 nothing", cmd::UnparsableValue{"1.5"}},
        {parseFillArgs, "0 0 0 1 1", cmd::None{}},
        {parseFillArgs, "0 0 0 1 1 1 stone x", cmd::None{}},
        // time
        {parseTimeArgs, "foo bar", cmd::UnparsableValue{"bar"}},
        {parseTimeArgs, "foo 5", cmd::UnknownMethod{R"(either "add" or "set")"}},
        {parseTimeArgs, "add -100", cmd::Time{-100, TimeMode::Add}},
        {parseTimeArgs, "set 2_400", cmd::Time{2400, TimeMode::Set}},
        {parseTimeArgs, "set", cmd::None{}},
        // weather
        {parseWeatherArgs, "rain -5", cmd::UnparsableValue{"-5"}},
        {parseWeatherArgs, "snow 10", cmd::UnknownMethod{R"(either "clear", "rain" or "thunder")"}},
        {parseWeatherArgs, "snow x", cmd::UnparsableValue{"x"}},
        {parseWeatherArgs, "thunder", cmd::Weather{std::nullopt, WeatherKind::Thunder}},
        {parseWeatherArgs, "clear 0", cmd::Weather{0, WeatherKind::Clear}},
        {parseWeatherArgs, "rain 6000 x", cmd::None{}},
        // achievement
        {parseAchievementArgs, "grant everything", cmd::Achievement{AchievementMode::Grant, false, 0}},
        {parseAchievementArgs, "revoke mine_wood", cmd::Achievement{AchievementMode::Revoke, true, 1}},
        {parseAchievementArgs, "foo mine_wood", cmd::UnknownMethod{R"(either "grant" or "revoke")"}},
        {parseAchievementArgs, "grant foo", cmd::NoAchievementNamed{"foo"}},
        {parseAchievementArgs, "foo bar", cmd::NoAchievementNamed{"bar"}}, // the name is tested first
        {parseAchievementArgs, "grant", cmd::None{}},
        // seed
        {parseCopyFlag, "", cmd::Seed{false}},
        {parseCopyFlag, "copy", cmd::Seed{true}},
        {parseCopyFlag, "Copy", cmd::UnknownMethod{R"(either "" or "copy")"}},
        {parseCopyFlag, "copy copy", cmd::None{}},
        // tp
        {parseTeleportArgs, "1 2 3", cmd::Tp{1, 2, 3}},
        {parseTeleportArgs, "-1.5 64 1e3", cmd::Tp{-1.5, 64, 1000}},
        {parseTeleportArgs, "33554432 0 -33554432", cmd::Tp{33554432, 0, -33554432}},
        {parseTeleportArgs, "33554433 0 0", cmd::UnparsableValue{"33554433"}},
        {parseTeleportArgs, "0 1e300 0", cmd::UnparsableValue{"1e300"}},
        {parseTeleportArgs, "inf 0 0", cmd::UnparsableValue{"inf"}},
        {parseTeleportArgs, "0 nan 0", cmd::UnparsableValue{"nan"}},
        {parseTeleportArgs, "0 0 0x10", cmd::UnparsableValue{"0x10"}},
        {parseTeleportArgs, "x y z", cmd::UnparsableValue{"x"}},
        {parseTeleportArgs, "1 2", cmd::None{}},
        {parseTeleportArgs, "1 2 3 4", cmd::None{}},
    };
    for (const ParseCase& c : cases) {
        // Parsers use up the words as they read, so each row needs its own CommandWords.
        CommandWords words(c.args);
        EXPECT_EQ(c.parser(words), c.expected) << '"' << c.args << '"';
    }
}

// Error values hold a view of the typed word, not a copy. The text has to outlive the result, or
// the view would point at freed memory.
TEST(CommandParsers, WordPayloadsPointIntoTheText) {
    const std::string text = "0 0 0 1 1 1 nosuchblock";
    CommandWords words(text);
    const ParsedCommand r = parseFillArgs(words);
    // std::get throws if the parser returned another kind of result, which also fails the test.
    const std::string_view word = std::get<cmd::NoBlockNamed>(r).word;
    // Six one-digit numbers, each with a blank after it, take 12 bytes, so the block name starts
    // at offset 12.
    EXPECT_EQ(word.data(), text.data() + 12);
}

// Blanks before the command word are skipped, and no word at all is None, not an unknown command.
// Words must match in full and in lower case, so "w" and "Weather" are unknown. Commands without
// arguments refuse extra words, as "kill me" shows, but help accepts any.
TEST(CommandDispatch, CommandWordThenItsOwnParser) {
    struct Case {
        const char* afterSlash;
        ParsedCommand expected;
    };
    const Case cases[] = {
        {"", cmd::None{}},
        {"   ", cmd::None{}},
        {"help", cmd::Help{}},
        {"? any words", cmd::Help{}},
        {"kill", cmd::Kill{}},
        {"kill me", cmd::None{}},
        {"fly", cmd::Fly{}},
        {"freecam now", cmd::None{}},
        {"clear", cmd::Clear{}},
        {" weather rain", cmd::Weather{std::nullopt, WeatherKind::Rain}},
        {"weather thunder 6000", cmd::Weather{6000, WeatherKind::Thunder}},
        {"weather", cmd::None{}},
        {"Weather rain", cmd::UnknownCommand{}},
        {"w", cmd::UnknownCommand{}},
        {"time set 0", cmd::Time{0, TimeMode::Set}},
        {"seed", cmd::Seed{false}},
    };
    for (const Case& c : cases) EXPECT_EQ(parseChatCommand(c.afterSlash), c.expected) << '"' << c.afterSlash << '"';
    // The names stand in the order of the ChatCommand values, and the index links the two. A new
    // command needs its name at the matching place, or the loop compares the wrong pair or reads
    // past the array.
    for (size_t i = 0; i < kChatCommandCount; ++i) {
        const auto command = static_cast<ChatCommand>(i);
        const char* names[] = {"help", "achievement", "clear", "freecam", "fill", "fly",    "give",
                               "kill", "spawn",       "seed",  "time",    "tp",   "weather"};
        EXPECT_EQ(lookupCommandName(names[i]), command);
    }
}

} // namespace
} // namespace quarrow
