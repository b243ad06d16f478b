// The arguments of the slash commands: the words after the command word,
// the rules for numbers and names, the name tables, and one parser per
// command with arguments. Every parser returns one ParsedCommand (the command
// with its arguments, None for a wrong number of words, or an error variant
// that the executor turns into a reply); none shows anything or fails.
// The server reads its players' commands with the same parsers.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>

#include "core/records/mob_record.h"
#include "core/registry/item_stack.h"

namespace quarrow {

__extension__ typedef unsigned __int128 Uint128;

inline constexpr uint32_t kMaxFillBlocks = 32768;
inline constexpr uint32_t kMaxCommandCount = 64; // give and spawn

enum class WeatherKind : uint8_t { Clear = 0, Rain = 1, Thunder = 2 };
enum class TimeMode : uint8_t { Add = 0, Set = 1 };
enum class AchievementMode : uint8_t { Grant = 0, Revoke = 1 };
// The thirteen commands in help order.
enum class ChatCommand : uint8_t {
    Help,
    Achievement,
    Clear,
    Freecam,
    Fill,
    Fly,
    Give,
    Kill,
    Spawn,
    Seed,
    Time,
    Tp,
    Weather,
};
inline constexpr size_t kChatCommandCount = 13;

// The mobs the spawn command names, in the command's own order (not that
// of the mob kinds), each with the word that names it in the command and
// its reply ("pigzombie").
struct CommandMob {
    MobKind kind;
    std::string_view word;
};
inline constexpr std::array<CommandMob, 13> kCommandMobs{{
    {MobKind::Pig, "pig"},
    {MobKind::Cow, "cow"},
    {MobKind::Sheep, "sheep"},
    {MobKind::Chicken, "chicken"},
    {MobKind::Slime, "slime"},
    {MobKind::Wolf, "wolf"},
    {MobKind::Ghast, "ghast"},
    {MobKind::Creeper, "creeper"},
    {MobKind::Skeleton, "skeleton"},
    {MobKind::Spider, "spider"},
    {MobKind::Zombie, "zombie"},
    {MobKind::PigZombie, "pigzombie"},
    {MobKind::Squid, "squid"},
}};

// The mob's word; empty for a kind the command does not name.
std::string_view commandMobName(MobKind mob);

// Word payloads refer into the submitted text.
namespace cmd {
struct None {
    friend bool operator==(None, None) = default;
};
struct Help {
    friend bool operator==(Help, Help) = default;
};
struct Freecam {
    friend bool operator==(Freecam, Freecam) = default;
};
struct Fly {
    friend bool operator==(Fly, Fly) = default;
};
struct Kill {
    friend bool operator==(Kill, Kill) = default;
};
struct Clear {
    friend bool operator==(Clear, Clear) = default;
};
struct Achievement {
    AchievementMode mode;
    bool specific; // false: every achievement
    uint8_t index;
    friend bool operator==(const Achievement&, const Achievement&) = default;
};
struct Fill {
    int32_t minX, minY, minZ, maxX, maxY, maxZ;
    uint8_t block;
    friend bool operator==(const Fill&, const Fill&) = default;
};
struct Seed {
    bool copy;
    friend bool operator==(Seed, Seed) = default;
};
struct Give {
    ItemRef item;
    uint8_t count; // 1..64
    friend bool operator==(const Give&, const Give&) = default;
};
struct Spawn {
    MobKind mob;
    uint8_t count; // 1..64
    friend bool operator==(const Spawn&, const Spawn&) = default;
};
struct Time {
    int32_t amount;
    TimeMode mode;
    friend bool operator==(const Time&, const Time&) = default;
};
struct Tp {
    double x, y, z;
    friend bool operator==(const Tp&, const Tp&) = default;
};
struct Weather {
    std::optional<int32_t> duration;
    WeatherKind kind;
    friend bool operator==(const Weather&, const Weather&) = default;
};
struct NoItemWithId {
    uint32_t id;
    friend bool operator==(NoItemWithId, NoItemWithId) = default;
};
struct NoBlockNamed {
    std::string_view word;
    friend bool operator==(NoBlockNamed, NoBlockNamed) = default;
};
struct NoAchievementNamed {
    std::string_view word;
    friend bool operator==(NoAchievementNamed, NoAchievementNamed) = default;
};
struct NoMobNamed {
    std::string_view word;
    friend bool operator==(NoMobNamed, NoMobNamed) = default;
};
struct TooManyBlocks {
    Uint128 volume;
    friend bool operator==(TooManyBlocks, TooManyBlocks) = default;
};
struct UnparsableValue {
    std::string_view word;
    friend bool operator==(UnparsableValue, UnparsableValue) = default;
};
struct NoItemNamed {
    std::string_view word;
    friend bool operator==(NoItemNamed, NoItemNamed) = default;
};
struct UnknownMethod {
    std::string_view accepted; // the words the parser takes, quoted: either "add" or "set"
    friend bool operator==(UnknownMethod, UnknownMethod) = default;
};
struct UnknownCommand {
    friend bool operator==(UnknownCommand, UnknownCommand) = default;
};
} // namespace cmd

using ParsedCommand =
    std::variant<cmd::None, cmd::Help, cmd::Freecam, cmd::Fly, cmd::Kill, cmd::Clear, cmd::Achievement, cmd::Fill,
                 cmd::Seed, cmd::Give, cmd::Spawn, cmd::Time, cmd::Tp, cmd::Weather, cmd::NoItemWithId,
                 cmd::NoBlockNamed, cmd::NoAchievementNamed, cmd::NoMobNamed, cmd::TooManyBlocks, cmd::UnparsableValue,
                 cmd::NoItemNamed, cmd::UnknownMethod, cmd::UnknownCommand>;

// The words of a command, split at blanks; runs of blanks count as one.
class CommandWords {
public:
    explicit CommandWords(std::string_view text) : rest_(text) {}
    std::optional<std::string_view> next();
    bool empty() const; // no word left

private:
    std::string_view rest_;
};

// Base-10 integers: an optional sign, then digits; "_" may stand between
// digits but not first, last or right after the sign.
std::optional<int32_t> parseCommandInt(std::string_view word);
// As above without negative values, except that "-0" (zeros only) reads as 0.
std::optional<uint32_t> parseCommandUint(std::string_view word);
// A finite decimal number with optional sign, fraction and exponent; no
// hexadecimal forms, no infinity or not-a-number words.
std::optional<double> parseCommandFloat(std::string_view word);

// The name tables. Blocks and items are named as their registries name them.
std::optional<uint8_t> lookupAchievementName(std::string_view word);
std::optional<MobKind> lookupMobName(std::string_view word);
// Item names first: "bed" is the item, not the block.
std::optional<ItemRef> lookupItemOrBlockName(std::string_view word);
// The enumeration name of blocks 0..96; none for any other id.
std::optional<std::string_view> blockEnumName(uint32_t id);

// The command a word names, matched byte for byte; "?" is a second name of help.
std::optional<ChatCommand> lookupCommandName(std::string_view word);

// A command line after its slash: the command word, then the command's own
// arguments. No word gives None, a word that names no command UnknownCommand;
// help ignores further words, clear, freecam, fly and kill take none.
ParsedCommand parseChatCommand(std::string_view afterSlash);

ParsedCommand parseAchievementArgs(CommandWords& words);
ParsedCommand parseFillArgs(CommandWords& words);
ParsedCommand parseCopyFlag(CommandWords& words);
ParsedCommand parseGiveArgs(CommandWords& words);
ParsedCommand parseSpawnArgs(CommandWords& words);
ParsedCommand parseTimeArgs(CommandWords& words);
ParsedCommand parseTeleportArgs(CommandWords& words);
ParsedCommand parseWeatherArgs(CommandWords& words);

} // namespace quarrow
