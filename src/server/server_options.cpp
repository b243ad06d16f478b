/*
 * Turns the command line into a ServerOptions, reading it as pairs of name and value and stopping
 * at the first error. Each name is matched against a table, and its value is then parsed by that
 * option's own rule. Numbers take two steps, one that splits off the sign and checks the
 * characters and one that adds up the digits under a limit; the signed and unsigned parsers differ
 * in what they do with the sign afterwards. An option not given keeps its default, and one given
 * twice takes the later value.
 */
#include "server/server_options.h"

#include <array>
#include <limits>

namespace quarrow {

namespace {

struct Digits {
    bool negative = false;
    std::string_view body; // digits and separators, sign removed
};

// The character rules shared by every numeric option.
Result<Digits> splitNumber(std::string_view text) {
    Digits d;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        d.negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // Tested after the sign is gone, so a lone sign counts as empty. Separators may stand only
    // inside the number: 1_000 passes, while _1, 1_ and -_1 do not.
    if (text.empty() || text.front() == '_' || text.back() == '_') return std::unexpected(Error::InvalidCharacter);
    for (char c : text) {
        if ((c < '0' || c > '9') && c != '_') return std::unexpected(Error::InvalidCharacter);
    }
    d.body = text;
    return d;
}

// The magnitude, or Overflow once it passes `max`.
Result<uint64_t> magnitude(std::string_view body, uint64_t max) {
    uint64_t value = 0;
    for (char c : body) {
        if (c == '_') continue;
        const auto digit = static_cast<uint64_t>(c - '0');
        // Tests before multiplying, so value cannot wrap even when max is the largest uint64_t.
        // With max 65535 and value 6553, a next digit 5 gives (65535 - 5) / 10 = 6553 and is
        // accepted; a 6 gives 6552 and overflows. This needs max to be at least 9, or the
        // subtraction would wrap.
        if (value > (max - digit) / 10) return std::unexpected(Error::Overflow);
        value = value * 10 + digit;
    }
    return value;
}

enum class OptionName { Port, World, Seed, Ticks, Difficulty, Pvp };

constexpr std::array<std::pair<std::string_view, OptionName>, 6> kOptionNames{{
    {"--port", OptionName::Port},
    {"--world", OptionName::World},
    {"--seed", OptionName::Seed},
    {"--ticks", OptionName::Ticks},
    {"--difficulty", OptionName::Difficulty},
    {"--pvp", OptionName::Pvp},
}};

// The index is the stored difficulty, so the order matters: normal is stored as 2.
constexpr std::array<std::string_view, 4> kDifficultyWords{"peaceful", "easy", "normal", "hard"};

Result<void> applyOption(ServerOptions& options, OptionName name, std::string_view value) {
    switch (name) {
    case OptionName::Port: {
        // The limit passed in is what makes the narrowing cast below lossless.
        auto port = parseUnsignedOption(value, std::numeric_limits<uint16_t>::max());
        if (!port) return std::unexpected(port.error());
        options.port = static_cast<uint16_t>(*port);
        return kOk;
    }
    case OptionName::World: options.worldName = std::string(value); return kOk;
    case OptionName::Seed: {
        auto seed = parseSignedOption(value);
        if (!seed) return std::unexpected(seed.error());
        options.seed = *seed;
        return kOk;
    }
    case OptionName::Ticks: {
        auto ticks = parseUnsignedOption(value, std::numeric_limits<uint64_t>::max());
        if (!ticks) return std::unexpected(ticks.error());
        options.tickLimit = *ticks;
        return kOk;
    }
    case OptionName::Difficulty:
        for (size_t i = 0; i < kDifficultyWords.size(); ++i) {
            if (value == kDifficultyWords[i]) {
                options.difficulty = static_cast<uint8_t>(i);
                return kOk;
            }
        }
        return std::unexpected(Error::UnknownArgument);
    case OptionName::Pvp:
        if (value != "true" && value != "false") return std::unexpected(Error::UnknownArgument);
        options.pvp = value == "true";
        return kOk;
    }
    return std::unexpected(Error::UnknownArgument);
}

} // namespace

// The magnitude is read unsigned because the lowest int64_t has no positive counterpart. For
// -9223372036854775808 it is 2^63, which the negative limit just admits.
Result<int64_t> parseSignedOption(std::string_view text) {
    auto digits = splitNumber(text);
    if (!digits) return std::unexpected(digits.error());
    constexpr auto kMax = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
    // One more below zero than above it.
    auto m = magnitude(digits->body, digits->negative ? kMax + 1 : kMax);
    if (!m) return std::unexpected(m.error());
    if (!digits->negative) return static_cast<int64_t>(*m);
    return static_cast<int64_t>(0 - *m); // two's complement wrap is exact here
}

Result<uint64_t> parseUnsignedOption(std::string_view text, uint64_t max) {
    auto digits = splitNumber(text);
    if (!digits) return std::unexpected(digits.error());
    auto m = magnitude(digits->body, max);
    if (!m) return std::unexpected(m.error());
    // A minus sign is refused only when the value is not zero, so -0 reads as 0 while -1 is an
    // overflow, not a bad character.
    if (digits->negative && *m != 0) return std::unexpected(Error::Overflow);
    return *m;
}

Result<ServerOptions> parseServerOptions(std::span<const std::string_view> args) {
    ServerOptions options;
    // Steps by two, so a value is never tried as a name, even when it looks like one: --world
    // --port names the world --port.
    for (size_t i = 0; i < args.size(); i += 2) {
        const OptionName* name = nullptr;
        for (const auto& [text, option] : kOptionNames) {
            if (args[i] == text) name = &option;
        }
        // A name is recognised only when a value follows it.
        if (name == nullptr || i + 1 >= args.size()) return std::unexpected(Error::UnknownArgument);
        if (auto r = applyOption(options, *name, args[i + 1]); !r) return std::unexpected(r.error());
    }
    return options;
}

} // namespace quarrow
