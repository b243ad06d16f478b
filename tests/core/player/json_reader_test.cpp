/*
 * Feeds short texts to the JSON reader and checks what it refuses, which type each accepted value
 * gets and where its limits lie. `parse` turns a text into the byte view the reader takes, and
 * `nested` builds arrays of an exact depth. Typed access goes through `as`, which gives a pointer
 * that is null when the value has another type, so the tests dereference it only where the type is
 * certain.
 */
#include "core/player/json_reader.h"

#include <gtest/gtest.h>

#include <string>

namespace quarrow {
namespace {

// Passes the characters on as bytes without copying them.
Result<JsonValue> parse(std::string_view s) {
    return parseJson({reinterpret_cast<const uint8_t*>(s.data()), s.size()});
}

// A depth of 2 gives `[[]]`, so the argument is the number of arrays open at once.
std::string nested(size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(JsonReader, RefusesMalformedInput) {
    // Besides broken structure, the list holds number forms that looser readers accept, such as a
    // leading zero, a plus sign or hex. Numbers too large for a double are refused, not turned
    // into infinity. A raw control character in a string is refused, as is half of a surrogate
    // pair, alone or followed by an ordinary escape. The last case is one level too deep.
    const std::string cases[] = {
        "",
        "   ",
        "{",
        "[",
        "]",
        "[1,]",
        "[,1]",
        "{\"a\"}",
        "{\"a\":}",
        "{\"a\":1,}",
        "{a:1}",
        "{1:2}",
        "[01]",
        "[1.]",
        "[.5]",
        "[-]",
        "[+1]",
        "[1e]",
        "[1e+]",
        "[0x10]",
        "[1e999]",
        "[-1e999]",
        "[NaN]",
        "[Infinity]",
        "tru",
        "nul",
        "[true false]",
        "\"abc",
        "\"\\x\"",
        "\"\\u12\"",
        "\"\\u12g4\"",
        std::string("\"a\x01\""),
        "\"\\ud800\"",
        "\"\\udc00\"",
        "\"\\ud800\\u0041\"",
        "[1] x",
        "[1]]",
        nested(kMaxJsonDepth + 1),
    };
    for (const std::string& c : cases) EXPECT_FALSE(parse(c)) << c;
}

TEST(JsonReader, ReadsValues) {
    EXPECT_EQ(*parse(" -0 ")->as<int64_t>(), 0);
    EXPECT_EQ(*parse("9223372036854775807")->as<int64_t>(), INT64_MAX);
    EXPECT_EQ(*parse("-9223372036854775808")->as<int64_t>(), INT64_MIN);
    // Past 64 bits an integer becomes a double; a fraction or exponent always does.
    EXPECT_EQ(*parse("9223372036854775808")->as<double>(), 9223372036854775808.0);
    EXPECT_EQ(*parse("3.0")->as<double>(), 3.0);
    EXPECT_EQ(*parse("1E2")->as<double>(), 100.0);
    EXPECT_EQ(*parse("\"\\\"\\\\\\/\\b\\f\\n\\r\\t\"")->as<std::string>(), "\"\\/\b\f\n\r\t");
    // Hex digits may be in either case. The first escape becomes two UTF-8 bytes and the second
    // three.
    EXPECT_EQ(*parse("\"\\u00e9\\u20AC\"")->as<std::string>(), "\xc3\xa9\xe2\x82\xac");
    // The two halves join into one code point: 0x10000 + 0x3d * 0x400 + 0x200 = 0x1f600, written
    // as four bytes and not as two groups of three.
    EXPECT_EQ(*parse("\"\\ud83d\\ude00\"")->as<std::string>(), "\xf0\x9f\x98\x80");
    EXPECT_EQ(*parse("true")->as<bool>(), true);
    // A JSON null is a value with a type of its own, so `as` finds it and returns a pointer that
    // is not null.
    EXPECT_NE(parse("null")->as<std::nullptr_t>(), nullptr);
    EXPECT_TRUE(parse(nested(kMaxJsonDepth)));
}

TEST(JsonReader, ObjectsKeepFileOrderAndFirstNameWins) {
    auto root = parse(R"( { "b" : [1, "x", {}], "a":2, "b":3 } )");
    ASSERT_TRUE(root);
    const JsonObject& object = *root->as<JsonObject>();
    // The repeated name is kept as a third member; it is only the lookup by name that stops at the
    // first.
    ASSERT_EQ(object.size(), 3u);
    EXPECT_EQ(object[0].name, "b");
    EXPECT_EQ(object[1].name, "a");
    const JsonArray* first = root->member("b")->as<JsonArray>();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->size(), 3u);
    EXPECT_EQ(*(*first)[1].as<std::string>(), "x");
    EXPECT_EQ(root->member("c"), nullptr);
    // Asking an array for a member gives null, the same answer as for an absent name.
    EXPECT_EQ(parse("[]")->member("b"), nullptr);
}

TEST(JsonReader, BoundsSizeAndValueCount) {
    std::string many = "[";
    for (size_t i = 0; i < kMaxJsonValues; ++i) many += i == 0 ? "0" : ",0";
    many += "]"; // one value more than the limit: the array itself
    EXPECT_FALSE(parse(many));
    // Dropping the last three characters, `,0]`, and closing the array again leaves one zero
    // fewer, so the count with the array is exactly the limit.
    EXPECT_TRUE(parse(many.substr(0, many.size() - 3) + "]"));
    // The text would be valid, but its last character lies one byte past the size limit.
    EXPECT_FALSE(parse(std::string(kMaxJsonBytes, ' ') + "0"));
}

} // namespace
} // namespace quarrow
