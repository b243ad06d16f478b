/*
 * Pins down the binary form of a tag tree and the limits on reading it. serializeRoot turns a
 * Compound into bytes, readRootTag turns bytes into a tree or an Error, and several tests send the
 * output of one through the other to show that order, types and values survive. Hand-built streams
 * then try the reader with duplicate keys, truncated content, deep nesting and trees too costly
 * for their size. The last tests cover assigning a tag from within its own tree and trees the
 * writer refuses.
 */
#include "core/world/tag.h"

#include <gtest/gtest.h>

#include <vector>

namespace quarrow {
namespace {

// EXPECT is used because ASSERT cannot stand in a function that returns a value. On failure the
// test goes on with an empty vector, which then fails the caller's comparison or parse.
std::vector<uint8_t> bytesOf(const Compound& root) {
    auto r = serializeRoot(root);
    EXPECT_TRUE(r.has_value());
    return r.value_or(std::vector<uint8_t>{});
}

TEST(TagWriter, EmptyCompoundRootIsFourBytes) {
    EXPECT_EQ(bytesOf(Compound{}), (std::vector<uint8_t>{0x0A, 0x00, 0x00, 0x00}));
}

TEST(TagWriter, ByteExactVectorOfEveryType) {
    Compound inner;
    inner.putShort("s", -2);
    Compound root;
    root.putByte("b", -1);
    root.putInt("i", 0x01020304);
    root.putLong("l", 0x0102030405060708);
    root.putFloat("f", 1.0f);
    root.putDouble("d", -2.0);
    root.putByteArray("a", std::vector<uint8_t>{9, 8});
    root.putString("t", "");
    TagList list{TagType::Int, {Tag::intTag(7)}};
    root.put("L", Tag::list(list));
    root.put("c", Tag::compound(inner));
    // Numbers are big-endian. Each named entry is a type byte, a two-byte name length, the name
    // and the payload; list elements carry only their payload, because the list gives their type
    // and count once. The 0x00 ending the row of c closes the inner compound and the last one
    // closes the root.
    const std::vector<uint8_t> expected = {
        0x0A, 0x00, 0x00,                                                         // root, empty name
        0x01, 0x00, 0x01, 'b', 0xFF,                                              // byte
        0x03, 0x00, 0x01, 'i', 0x01, 0x02, 0x03, 0x04,                            // int
        0x04, 0x00, 0x01, 'l', 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,    // long
        0x05, 0x00, 0x01, 'f', 0x3F, 0x80, 0x00, 0x00,                            // float
        0x06, 0x00, 0x01, 'd', 0xC0, 0x00, 0,    0,    0,    0,    0,    0,       // double
        0x07, 0x00, 0x01, 'a', 0x00, 0x00, 0x00, 0x02, 9,    8,                   // byte array
        0x08, 0x00, 0x01, 't', 0x00, 0x00,                                        // empty string
        0x09, 0x00, 0x01, 'L', 0x03, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 7, // list of ints
        0x0A, 0x00, 0x01, 'c', 0x02, 0x00, 0x01, 's',  0xFF, 0xFE, 0x00,          // compound
        0x00};
    auto bytes = bytesOf(root);
    EXPECT_EQ(bytes, expected);

    auto back = readRootTag(bytes);
    ASSERT_TRUE(back.has_value());
    const Compound* c = back->as<Compound>();
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->size(), 9u);
    const char* order[] = {"b", "i", "l", "f", "d", "a", "t", "L", "c"};
    for (size_t i = 0; i < 9; ++i) EXPECT_EQ(c->keyAt(i), order[i]);
    EXPECT_EQ(c->getLong("l"), 0x0102030405060708);
    EXPECT_EQ(c->getDouble("d"), -2.0);
    EXPECT_EQ(c->getString("t"), "");
    ASSERT_NE(c->getCompound("c"), nullptr);
    EXPECT_EQ(c->getCompound("c")->getShort("s"), -2);
    EXPECT_EQ(bytesOf(*c), expected);
}

TEST(TagReader, RootNameIsIgnoredAndTypedReadsAreStrict) {
    const std::vector<uint8_t> bytes = {0x0A, 0x00, 0x03, 'a', 'b', 'c', 0x02, 0x00, 0x01, 'x', 0x00, 0x05, 0x00};
    auto root = readRootTag(bytes);
    ASSERT_TRUE(root.has_value());
    const Compound& c = *root->as<Compound>();
    EXPECT_EQ(c.getShort("x"), 5);
    EXPECT_FALSE(c.getInt("x").has_value());   // another type is absent to a typed read
    EXPECT_FALSE(c.getShort("X").has_value()); // keys are case-sensitive
}

TEST(TagReader, DuplicateKeyKeepsFirstPositionWithSecondValue) {
    const std::vector<uint8_t> bytes = {0x0A, 0, 0, 0x01, 0, 1, 'a', 1, 0x01, 0, 1, 'b', 2, 0x01, 0, 1, 'a', 3, 0};
    auto root = readRootTag(bytes);
    ASSERT_TRUE(root.has_value());
    const Compound& c = *root->as<Compound>();
    ASSERT_EQ(c.size(), 2u);
    EXPECT_EQ(c.keyAt(0), "a");
    EXPECT_EQ(c.getByte("a"), 3);
}

TEST(TagReader, EmptyListKeepsElementType) {
    Compound root;
    root.put("e", Tag::list(TagType::Short));
    auto back = readRootTag(bytesOf(root));
    ASSERT_TRUE(back.has_value());
    const TagList* list = back->as<Compound>()->getList("e");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->elementType, TagType::Short);
    EXPECT_TRUE(list->items.empty());
}

TEST(TagReader, BigCompoundLookupMatchesOrder) {
    Compound root;
    for (int i = 0; i < 100; ++i) root.putInt("k" + std::to_string(i), i);
    // Replaces the value in place: the size stays 100 and k99 stays last.
    root.putInt("k5", -5);
    auto back = readRootTag(bytesOf(root));
    ASSERT_TRUE(back.has_value());
    const Compound& c = *back->as<Compound>();
    ASSERT_EQ(c.size(), 100u);
    EXPECT_EQ(c.keyAt(99), "k99");
    EXPECT_EQ(c.getInt("k5"), -5);
    EXPECT_EQ(c.getInt("k77"), 77);
    Compound copy = c;
    EXPECT_EQ(copy.getInt("k42"), 42);
}

struct MalformedCase {
    const char* name;
    std::vector<uint8_t> bytes;
    Error error;
};

// Builds depth + 1 nested lists: five bytes per level declare a list of one list, and the
// innermost is an empty list of bytes. No end markers are needed, as a list ends by its count.
std::vector<uint8_t> deepLists(int depth) {
    std::vector<uint8_t> b = {0x09, 0, 0};
    for (int i = 0; i < depth; ++i) b.insert(b.end(), {0x09, 0, 0, 0, 1});
    b.insert(b.end(), {0x01, 0, 0, 0, 0});
    return b;
}

TEST(TagReader, MalformedInputIsRefused) {
    // EndOfStream means the stream is shorter than it declares, ParseFailed that its structure is
    // refused. A list of end tags needs the second: its elements take no bytes, so a count of
    // 0x7FFFFFFF would never run out of input. The bad element type 0x0D is refused even though
    // its list is empty.
    const MalformedCase cases[] = {
        {"empty", {}, Error::EndOfStream},
        {"ends inside compound", {0x0A, 0, 0, 0x01, 0, 1, 'a', 1}, Error::EndOfStream},
        {"byte array longer than buffer",
         {0x0A, 0, 0, 0x07, 0, 1, 'a', 0x00, 0x00, 0x10, 0x00, 1, 2, 0},
         Error::EndOfStream},
        {"huge byte array count", {0x07, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}, Error::EndOfStream},
        {"huge list count", {0x09, 0, 0, 0x04, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0}, Error::EndOfStream},
        {"huge list of end", {0x09, 0, 0, 0x00, 0x7F, 0xFF, 0xFF, 0xFF}, Error::ParseFailed},
        {"string past end", {0x08, 0, 0, 0x00, 0x05, 'a'}, Error::EndOfStream},
        {"type above 10 as root", {0x0B, 0, 0}, Error::ParseFailed},
        {"type above 10 in compound", {0x0A, 0, 0, 0x0C, 0, 1, 'a', 0}, Error::ParseFailed},
        {"type above 10 in list", {0x09, 0, 0, 0x0D, 0, 0, 0, 0}, Error::ParseFailed},
        {"nesting too deep", deepLists(kMaxTagDepth + 10), Error::ParseFailed},
    };
    for (const auto& c : cases) {
        auto r = readRootTag(c.bytes);
        ASSERT_FALSE(r.has_value()) << c.name;
        EXPECT_EQ(r.error(), c.error) << c.name;
    }
    EXPECT_TRUE(readRootTag(deepLists(kMaxTagDepth - 2)).has_value());
}

// A root list of count elements, each written as the given payload bytes.
std::vector<uint8_t> rootList(TagType element, uint32_t count, const std::vector<uint8_t>& each) {
    std::vector<uint8_t> b = {0x09, 0, 0, static_cast<uint8_t>(element)};
    // The count goes out high byte first: 1'000'000 is 0x000F4240 and gives 00 0F 42 40.
    for (int shift = 24; shift >= 0; shift -= 8) b.push_back(static_cast<uint8_t>(count >> shift));
    b.reserve(b.size() + each.size() * count);
    for (uint32_t i = 0; i < count; ++i) b.insert(b.end(), each.begin(), each.end());
    return b;
}

// Streams whose bytes are mostly tags of little content would cost many
// times their size as a tree; the densest real shapes still parse.
TEST(TagReader, TreeMemoryIsBoundedByTheStreamSize) {
    Compound item;
    item.putByte("Slot", 3);
    item.putShort("id", 276);
    item.putByte("Count", 1);
    item.putShort("Damage", 0);
    auto itemPayload = bytesOf(item);
    itemPayload.erase(itemPayload.begin(), itemPayload.begin() + 3); // the root's type and name
    // The refused rows spend 1, 2 and 6 bytes per element on almost no content, while the
    // inventory row has 36 bytes per element and the rotation row 13. The last row is as dense in
    // tags as the first but has only 500 elements, so the bound must leave room for small streams.
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        bool parses;
    } cases[] = {
        {"a million empty compounds", rootList(TagType::Compound, 1'000'000, {0x00}), false},
        {"empty strings", rootList(TagType::String, 400'000, {0x00, 0x00}), false},
        {"lists of one empty compound", rootList(TagType::List, 150'000, {0x0A, 0, 0, 0, 1, 0x00}), false},
        {"small compounds, as in inventories", rootList(TagType::Compound, 20'000, itemPayload), true},
        {"lists of two floats, as rotations",
         rootList(TagType::List, 20'000, {0x05, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0}), true},
        {"a few empty compounds", rootList(TagType::Compound, 500, {0x00}), true},
    };
    for (const auto& c : cases) {
        auto r = readRootTag(c.bytes);
        EXPECT_EQ(r.has_value(), c.parses) << c.name;
        // The error may be read only from a failed result, and the EXPECT above does not stop a
        // case that parsed by mistake.
        if (!c.parses && !r) {
            EXPECT_EQ(r.error(), Error::ParseFailed) << c.name;
        }
    }
}

TEST(TagValue, TakesAValueFromInsideItsOwnTree) {
    Compound inner;
    inner.putString("s", "kept");
    Tag tag = Tag::list(TagList{TagType::Compound, {Tag::compound(inner)}});
    // The source lives in the list that this assignment replaces, so its content must be taken out
    // before the old value is released.
    tag = std::move(tag.as<TagList>()->items[0]);
    ASSERT_NE(tag.as<Compound>(), nullptr);
    EXPECT_EQ(tag.as<Compound>()->getString("s"), "kept");
}

TEST(TagWriter, RefusesStreamsThatWouldReadBackDifferently) {
    Compound longString;
    // A string length has two bytes, at most 65535. Cut to 16 bits, 70000 would be written as 4464
    // and the rest read as other tags.
    longString.putString("s", std::string(70000, 'x'));
    EXPECT_EQ(serializeRoot(longString).error(), Error::StringTooLong);
    Compound mixed;
    // A list stores one element type for all its items, so the byte 2 would be read back as part
    // of a four-byte int.
    mixed.put("l", Tag::list(TagList{TagType::Int, {Tag::intTag(1), Tag::byte(2)}}));
    EXPECT_EQ(serializeRoot(mixed).error(), Error::WriteFailed);
}

} // namespace
} // namespace quarrow
