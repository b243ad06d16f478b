// A JSON reader (RFC 8259) for files the game reads back, such as the
// stats file. The input is outside data: its size, its nesting depth and the
// number of values it may hold are bounded before anything grows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/error.h"

namespace quarrow {

inline constexpr size_t kMaxJsonBytes = 1u << 20;  // the largest file read through here
inline constexpr size_t kMaxJsonDepth = 32;        // the game's files nest three deep
inline constexpr size_t kMaxJsonValues = 1u << 18; // keeps a tree of tiny values within a few MiB

struct JsonValue;
struct JsonMember;
using JsonArray = std::vector<JsonValue>;
using JsonObject = std::vector<JsonMember>; // in file order; names may repeat

struct JsonValue {
    // Numbers without fraction or exponent that fit 64 bits are integers;
    // every other number is a double.
    std::variant<std::nullptr_t, bool, int64_t, double, std::string, JsonArray, JsonObject> value;

    template <typename T> const T* as() const { return std::get_if<T>(&value); }
    // The first member of that name of an object; none for other values.
    const JsonValue* member(std::string_view name) const;
};

struct JsonMember {
    std::string name;
    JsonValue value;
};

// The one value the bytes hold, with white space around it. ParseFailed for
// bad syntax, invalid escapes, trailing bytes, numbers out of double range,
// and input over the limits above.
Result<JsonValue> parseJson(std::span<const uint8_t> bytes);

} // namespace quarrow
