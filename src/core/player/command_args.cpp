/*
 * Turns the text after a chat slash into a ParsedCommand value, touching no world or player state.
 * parseChatCommand takes the first word from a CommandWords cursor, looks it up, and passes the
 * same cursor on to the parser for that command, so each parser sees just the remaining words. The
 * parsers first settle the word count, then convert words through the shared number and name
 * lookups, and return at the first one that does not fit. Order therefore decides which error is
 * reported when several words are wrong.
 */
#include "core/player/command_args.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#include "core/registry/block_table.h"
#include "core/registry/item_table.h"
#include "core/world/world_limits.h"

namespace quarrow {

namespace {

constexpr char kBlank = ' ';

struct NamedIndex {
    std::string_view word;
    uint8_t index;
};

// The lookup returns the stored index, not the row's position, so rows may be reordered but an
// index must stay with its word.
constexpr std::array<NamedIndex, 16> kAchievementNames = {{
    {"open_inventory", 0},
    {"mine_wood", 1},
    {"build_work_bench", 2},
    {"build_pickaxe", 3},
    {"build_furnace", 4},
    {"acquire_iron", 5},
    {"build_hoe", 6},
    {"make_bread", 7},
    {"bake_cake", 8},
    {"build_better_pickaxe", 9},
    {"cook_fish", 10},
    {"on_a_rail", 11},
    {"build_sword", 12},
    {"kill_enemy", 13},
    {"kill_cow", 14},
    {"fly_pig", 15},
}};

// A position here is cast straight to ChatCommand, so the order must match that enumeration
// exactly. "fill" at position 4 becomes ChatCommand::Fill, and swapping two words would swap the
// commands they run.
constexpr std::array<std::string_view, kChatCommandCount> kCommandNames = {
    "help", "achievement", "clear", "freecam", "fill", "fly", "give", "kill", "spawn", "seed", "time", "tp", "weather",
};

constexpr std::string_view kEverything = "everything";
// This text and the next three are handed out in UnknownMethod as the accepted words. They are
// separate from the comparisons in the parsers, so a new word has to be added in both places.
constexpr std::string_view kGrantOrRevoke = R"(either "grant" or "revoke")";
constexpr std::string_view kAddOrSet = R"(either "add" or "set")";
constexpr std::string_view kNothingOrCopy = R"(either "" or "copy")";
constexpr std::string_view kWeatherWords = R"(either "clear", "rain" or "thunder")";

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Digits with "_" between them, at most limit; the sign is already taken.
std::optional<uint64_t> digitsValue(std::string_view s, uint64_t limit) {
    // Testing both ends rejects an empty word, a leading or trailing "_" and a second sign. Inside
    // the word a run of "_" is skipped, so "1__000" reads as 1000.
    if (s.empty() || !isDigit(s.front()) || !isDigit(s.back())) return std::nullopt;
    uint64_t v = 0;
    for (char c : s) {
        if (c == '_') continue;
        if (!isDigit(c)) return std::nullopt;
        v = v * 10 + static_cast<uint64_t>(c - '0');
        // Checking after each digit keeps v at or below limit before the next multiplication. The
        // callers' limits fit in 32 bits, so v * 10 + 9 cannot overflow 64 bits however long the
        // word is.
        if (v > limit) return std::nullopt;
    }
    return v;
}

// Plain decimal notation: sign, digits with an optional fraction (or a
// fraction alone), optional exponent.
bool isDecimalFloat(std::string_view s) {
    size_t i = 0;
    auto digitRun = [&] {
        const size_t start = i;
        while (i < s.size() && isDigit(s[i])) ++i;
        return i - start;
    };
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    // Digits on both sides of the point are added together, so "5." and ".5" each count one digit
    // and pass, while "." and "+" count none and fail.
    size_t mantissa = digitRun();
    if (i < s.size() && s[i] == '.') {
        ++i;
        mantissa += digitRun();
    }
    if (mantissa == 0) return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        if (digitRun() == 0) return false;
    }
    // Anything left after the number makes the word invalid, as in "1.5x" or "1.2.3".
    return i == s.size();
}

// The count of give and spawn: absent or unreadable gives 1, else 1..64.
uint8_t commandCount(std::optional<std::string_view> word) {
    if (!word) return 1;
    const std::optional<uint32_t> v = parseCommandUint(*word);
    // A bad count never turns into an error: "0", "-5" and "abc" all give 1, while "100" is cut to
    // 64. The cut comes before the cast, so the value fits in uint8_t.
    if (!v || *v == 0) return 1;
    return static_cast<uint8_t>(std::min(*v, kMaxCommandCount));
}

// Takes up to N words, of which the first `required` must be there; false
// when one of those is missing or a word is left over.
template <size_t N>
bool takeWords(CommandWords& words, std::array<std::optional<std::string_view>, N>& out, size_t required) {
    for (size_t i = 0; i < N; ++i) {
        out[i] = words.next();
        if (!out[i] && i < required) return false;
    }
    // Optional words that were not given stay nullopt in out. With N = 2 and required = 1, "pig"
    // and "pig 3" succeed, but "pig 3 x" fails because "x" is left.
    return words.empty();
}

// The range test must come before the cast, since 65537 would otherwise wrap to id 1 and pass as
// another item.
bool isNamedItem(uint32_t id) { return id <= 0xFFFF && !itemInfo(static_cast<uint16_t>(id)).registryName.empty(); }

// A command without arguments: a further word makes it None.
ParsedCommand withoutArgs(CommandWords& words, ParsedCommand command) {
    if (!words.empty()) return cmd::None{};
    return command;
}

} // namespace

std::optional<ChatCommand> lookupCommandName(std::string_view word) {
    if (word == "?") return ChatCommand::Help;
    for (size_t i = 0; i < kCommandNames.size(); ++i) {
        if (kCommandNames[i] == word) return static_cast<ChatCommand>(i);
    }
    return std::nullopt;
}

ParsedCommand parseChatCommand(std::string_view afterSlash) {
    CommandWords words(afterSlash);
    const std::optional<std::string_view> word = words.next();
    if (!word) return cmd::None{};
    const std::optional<ChatCommand> command = lookupCommandName(*word);
    if (!command) return cmd::UnknownCommand{};
    // Each enumerator returns from its own case, so a new command needs a case here as well as a
    // name in kCommandNames. Otherwise it falls through to UnknownCommand.
    switch (*command) {
    case ChatCommand::Help: return cmd::Help{};
    case ChatCommand::Clear: return withoutArgs(words, cmd::Clear{});
    case ChatCommand::Freecam: return withoutArgs(words, cmd::Freecam{});
    case ChatCommand::Fly: return withoutArgs(words, cmd::Fly{});
    case ChatCommand::Kill: return withoutArgs(words, cmd::Kill{});
    case ChatCommand::Achievement: return parseAchievementArgs(words);
    case ChatCommand::Fill: return parseFillArgs(words);
    case ChatCommand::Give: return parseGiveArgs(words);
    case ChatCommand::Spawn: return parseSpawnArgs(words);
    case ChatCommand::Seed: return parseCopyFlag(words);
    case ChatCommand::Time: return parseTimeArgs(words);
    case ChatCommand::Tp: return parseTeleportArgs(words);
    case ChatCommand::Weather: return parseWeatherArgs(words);
    }
    return cmd::UnknownCommand{};
}

std::string_view commandMobName(MobKind mob) {
    for (const CommandMob& m : kCommandMobs) {
        if (m.kind == mob) return m.word;
    }
    return {};
}

std::optional<std::string_view> CommandWords::next() {
    const size_t start = rest_.find_first_not_of(kBlank);
    if (start == std::string_view::npos) {
        rest_ = {};
        return std::nullopt;
    }
    rest_.remove_prefix(start);
    // find gives npos when no blank follows, and min turns that into the remaining length, so the
    // last word runs to the end of the text. Only the space character separates words; a tab stays
    // part of its word.
    const size_t end = std::min(rest_.find(kBlank), rest_.size());
    const std::string_view word = rest_.substr(0, end);
    rest_.remove_prefix(end);
    return word;
}

bool CommandWords::empty() const { return rest_.find_first_not_of(kBlank) == std::string_view::npos; }

std::optional<int32_t> parseCommandInt(std::string_view word) {
    const bool negative = !word.empty() && word.front() == '-';
    if (!word.empty() && (word.front() == '-' || word.front() == '+')) word.remove_prefix(1);
    // The negative side has one more value than the positive one, so "-2147483648" is accepted and
    // "2147483648" is not. The negation below is done in 64 bits because that magnitude does not
    // fit in int32_t.
    const std::optional<uint64_t> v = digitsValue(word, negative ? 2147483648u : 2147483647u);
    if (!v) return std::nullopt;
    return static_cast<int32_t>(negative ? -static_cast<int64_t>(*v) : static_cast<int64_t>(*v));
}

std::optional<uint32_t> parseCommandUint(std::string_view word) {
    if (!word.empty() && word.front() == '-') {
        word.remove_prefix(1);
        if (!digitsValue(word, 0)) return std::nullopt; // only "-0" forms
        return 0u;
    }
    if (!word.empty() && word.front() == '+') word.remove_prefix(1);
    const std::optional<uint64_t> v = digitsValue(word, 4294967295u);
    if (!v) return std::nullopt;
    return static_cast<uint32_t>(*v);
}

std::optional<double> parseCommandFloat(std::string_view word) {
    // This screen runs first because from_chars by itself also accepts words such as "inf" and
    // "nan". It also guarantees a non-empty word for the front() call below.
    if (!isDecimalFloat(word)) return std::nullopt;
    // from_chars accepts a leading minus but not a plus, so the plus is removed here.
    if (word.front() == '+') word.remove_prefix(1);
    double v = 0;
    const char* last = word.data() + word.size();
    auto [end, ec] = std::from_chars(word.data(), last, v);
    // A well-formed number can still be out of range: "1e999" passes the notation check but is
    // refused here.
    if (ec != std::errc() || end != last || !std::isfinite(v)) return std::nullopt;
    return v;
}

std::optional<uint8_t> lookupAchievementName(std::string_view word) {
    for (const NamedIndex& n : kAchievementNames) {
        if (n.word == word) return n.index;
    }
    return std::nullopt;
}

std::optional<MobKind> lookupMobName(std::string_view word) {
    for (const CommandMob& m : kCommandMobs) {
        if (m.word == word) return m.kind;
    }
    return std::nullopt;
}

std::optional<ItemRef> lookupItemOrBlockName(std::string_view word) {
    // The flag in ItemRef tells the two id spaces apart: true for an item id, false for a block
    // id.
    if (const std::optional<uint16_t> item = findItemByName(word)) return ItemRef{*item, true};
    if (const std::optional<uint8_t> block = findBlockByName(word)) return ItemRef{*block, false};
    return std::nullopt;
}

std::optional<std::string_view> blockEnumName(uint32_t id) {
    // The bound is tested before the table is indexed. The fill and give parsers use the presence
    // of a result as their test for a valid block id.
    if (id >= static_cast<uint32_t>(kBlockKindCount)) return std::nullopt;
    return blockTable[id].registryName;
}

ParsedCommand parseAchievementArgs(CommandWords& words) {
    std::array<std::optional<std::string_view>, 2> w;
    if (!takeWords(words, w, 2)) return cmd::None{};
    const std::string_view method = *w[0];
    const std::string_view name = *w[1];
    // With "everything" the index stays 0 and carries no meaning, so specific has to be read
    // first. The name is resolved before the method, so when both words are wrong the reply
    // concerns the name.
    const bool specific = name != kEverything;
    uint8_t index = 0;
    if (specific) {
        const std::optional<uint8_t> found = lookupAchievementName(name);
        if (!found) return cmd::NoAchievementNamed{name};
        index = *found;
    }
    AchievementMode mode;
    if (method == "grant") {
        mode = AchievementMode::Grant;
    } else if (method == "revoke") {
        mode = AchievementMode::Revoke;
    } else {
        return cmd::UnknownMethod{kGrantOrRevoke};
    }
    return cmd::Achievement{mode, specific, index};
}

ParsedCommand parseFillArgs(CommandWords& words) {
    std::array<std::optional<std::string_view>, 7> w;
    if (!takeWords(words, w, 7)) return cmd::None{};
    std::array<int32_t, 6> c{};
    for (size_t i = 0; i < c.size(); ++i) {
        const std::optional<int32_t> v = parseCommandInt(*w[i]);
        if (!v) return cmd::UnparsableValue{*w[i]};
        c[i] = *v;
    }
    const std::string_view blockWord = *w[6];
    uint8_t block = 0;
    // A number is tried before a name. "-1" is not an unsigned number, so it goes on to the name
    // lookup and ends as NoBlockNamed, like an id past the table.
    if (const std::optional<uint32_t> v = parseCommandUint(blockWord)) {
        if (!blockEnumName(*v)) return cmd::NoBlockNamed{blockWord};
        block = static_cast<uint8_t>(*v);
    } else if (const std::optional<uint8_t> named = findBlockByName(blockWord)) {
        block = *named;
    } else {
        return cmd::NoBlockNamed{blockWord};
    }
    // Sorting each axis separately lets the player give any two opposite corners: 5 0 9 and 1 3 2
    // become minimum 1 0 2 and maximum 5 3 9.
    cmd::Fill fill{std::min(c[0], c[3]),
                   std::min(c[1], c[4]),
                   std::min(c[2], c[5]),
                   std::max(c[0], c[3]),
                   std::max(c[1], c[4]),
                   std::max(c[2], c[5]),
                   block};
    // Both ends are included, so equal corners give 1. The subtraction is widened because a full
    // int32_t axis spans 2^32 blocks, and three such axes multiply to 2^96, which only the 128-bit
    // type holds.
    auto extent = [](int32_t lo, int32_t hi) { return static_cast<Uint128>(static_cast<int64_t>(hi) - lo + 1); };
    const Uint128 volume = extent(fill.minX, fill.maxX) * extent(fill.minY, fill.maxY) * extent(fill.minZ, fill.maxZ);
    // Exactly 32768 blocks, such as a 32 by 32 by 32 cube, is still allowed. The full volume
    // travels with the error.
    if (volume > kMaxFillBlocks) return cmd::TooManyBlocks{volume};
    return fill;
}

ParsedCommand parseCopyFlag(CommandWords& words) {
    std::array<std::optional<std::string_view>, 1> w;
    if (!takeWords(words, w, 0)) return cmd::None{};
    if (!w[0]) return cmd::Seed{false};
    if (*w[0] == "copy") return cmd::Seed{true};
    return cmd::UnknownMethod{kNothingOrCopy};
}

ParsedCommand parseGiveArgs(CommandWords& words) {
    std::array<std::optional<std::string_view>, 2> w;
    if (!takeWords(words, w, 1)) return cmd::None{};
    const std::string_view itemWord = *w[0];
    ItemRef item;
    if (const std::optional<uint32_t> v = parseCommandUint(itemWord)) {
        if (*v == 0) return cmd::NoItemWithId{0};
        // Numeric ids below 256 are taken as blocks and those from 256 up as items, with 0
        // refused. Names follow the other path, where items win over blocks.
        if (*v < 256) {
            if (!blockEnumName(*v)) return cmd::NoItemWithId{*v};
            item = {static_cast<uint16_t>(*v), false};
        } else {
            if (!isNamedItem(*v)) return cmd::NoItemWithId{*v};
            item = {static_cast<uint16_t>(*v), true};
        }
    } else if (const std::optional<ItemRef> named = lookupItemOrBlockName(itemWord)) {
        item = *named;
    } else {
        return cmd::NoItemNamed{itemWord};
    }
    return cmd::Give{item, commandCount(w[1])};
}

ParsedCommand parseSpawnArgs(CommandWords& words) {
    std::array<std::optional<std::string_view>, 2> w;
    if (!takeWords(words, w, 1)) return cmd::None{};
    const std::optional<MobKind> mob = lookupMobName(*w[0]);
    if (!mob) return cmd::NoMobNamed{*w[0]};
    return cmd::Spawn{*mob, commandCount(w[1])};
}

ParsedCommand parseTimeArgs(CommandWords& words) {
    std::array<std::optional<std::string_view>, 2> w;
    if (!takeWords(words, w, 2)) return cmd::None{};
    const std::optional<int32_t> amount = parseCommandInt(*w[1]);
    if (!amount) return cmd::UnparsableValue{*w[1]};
    if (*w[0] == "add") return cmd::Time{*amount, TimeMode::Add};
    if (*w[0] == "set") return cmd::Time{*amount, TimeMode::Set};
    return cmd::UnknownMethod{kAddOrSet};
}

ParsedCommand parseTeleportArgs(CommandWords& words) {
    std::array<std::optional<std::string_view>, 3> w;
    if (!takeWords(words, w, 3)) return cmd::None{};
    std::array<double, 3> c{};
    for (size_t i = 0; i < c.size(); ++i) {
        const std::optional<double> v = parseCommandFloat(*w[i]);
        // A coordinate beyond the world limit on either side gets the same error as an unreadable
        // one; the limit itself is accepted.
        if (!v || std::fabs(*v) > kWorldCoordinateLimit) return cmd::UnparsableValue{*w[i]};
        c[i] = *v;
    }
    return cmd::Tp{c[0], c[1], c[2]};
}

ParsedCommand parseWeatherArgs(CommandWords& words) {
    std::array<std::optional<std::string_view>, 2> w;
    if (!takeWords(words, w, 1)) return cmd::None{};
    // An omitted duration stays nullopt, which keeps it distinct from an explicit 0.
    std::optional<int32_t> duration;
    if (w[1]) {
        duration = parseCommandInt(*w[1]);
        if (!duration) return cmd::UnparsableValue{*w[1]};
    }
    WeatherKind kind;
    if (*w[0] == "clear") {
        kind = WeatherKind::Clear;
    } else if (*w[0] == "rain") {
        kind = WeatherKind::Rain;
    } else if (*w[0] == "thunder") {
        kind = WeatherKind::Thunder;
    } else {
        return cmd::UnknownMethod{kWeatherWords};
    }
    // The sign is tested only after the weather word, so "snow -5" reports the unknown word and
    // "rain -5" reports the duration.
    if (duration && *duration < 0) return cmd::UnparsableValue{*w[1]};
    return cmd::Weather{duration, kind};
}

} // namespace quarrow
