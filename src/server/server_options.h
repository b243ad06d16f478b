// The server's command line: pairs of an option name and its value. The
// server reads no configuration file; everything it is told comes from here.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/error.h"

namespace quarrow {

struct ServerOptions {
    uint16_t port = 25565;
    std::string worldName = "world"; // folder inside "saves" and the saved level name
    std::optional<int64_t> seed;     // for a new world only
    std::optional<uint64_t> tickLimit;
    uint8_t difficulty = 1; // peaceful 0, easy 1, normal 2, hard 3
    bool pvp = true;
};

// The arguments after the program name. UnknownArgument for an unknown name,
// a name without a value or a word that is not one of its option's words;
// InvalidCharacter or Overflow for a bad number.
Result<ServerOptions> parseServerOptions(std::span<const std::string_view> args);

// An optional sign, then decimal digits; "_" may separate digits but may
// neither begin nor end them. For the unsigned types a "-" sign is accepted
// before zeros only.
Result<int64_t> parseSignedOption(std::string_view text);
Result<uint64_t> parseUnsignedOption(std::string_view text, uint64_t max);

} // namespace quarrow
