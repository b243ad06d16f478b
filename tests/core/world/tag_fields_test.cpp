/*
 * Checks that one templated walk per record can both write it to a Compound and load it back. A
 * walk names keys, order and conversions in one place, and CompoundWriter and CompoundReader both
 * follow it. The reader changes a field only when it finds a usable value, and sets its missing
 * flag when a required field of the record has none. The tests therefore start from records with
 * recognisable defaults and look at which of them survive.
 */
#include "core/world/tag_fields.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace quarrow {
namespace {

struct Part {
    int16_t id = 0;
    uint8_t count = 1;
};

// The record may be const, which is enough for the writer; the reader needs one it can assign to.
template <typename V> void walkPart(V& v, RecordOf<Part> auto& p) {
    v("id", p.id, Need::Required);
    v("Count", p.count, kAsByte);
}

// Refuses a level above 64 and clamps the rest to 8.
constexpr StoredAs<int32_t, int32_t> kLevel{[](int32_t level) { return level; },
                                            [](int32_t stored) -> std::optional<int32_t> {
                                                // The refusal has to come before the clamp, since
                                                // std::min alone would turn 65 into 8. A stored 65
                                                // gives nullopt and the field keeps its value, while
                                                // 30 and 64 load as 8.
                                                if (stored > 64) return std::nullopt;
                                                return std::min(stored, 8);
                                            }};

struct Sample {
    int32_t level = 3;
    uint16_t damage = 0;
    bool flag = false;
    std::string name = "none";
    std::vector<Part> parts;
    std::optional<Part> extra;
};

template <typename V> void walkSample(V& v, RecordOf<Sample> auto& s) {
    v("Level", s.level, kLevel);
    v("Damage", s.damage, kAsShort);
    v("Flag", s.flag);
    v("Name", s.name, Need::Required);
    v.list("Parts", s.parts, [](auto& inner, auto& p) { walkPart(inner, p); });
    v.compound("Extra", s.extra, [](auto& inner, auto& p) { walkPart(inner, p); });
}

Sample readSample(const Compound& c, bool* missing = nullptr) {
    Sample s;
    CompoundReader reader(c);
    walkSample(reader, s);
    if (missing) *missing = reader.missing;
    return s;
}

TEST(TagFields, WriterFollowsTheWalkAndReaderTakesItBack) {
    Sample s{.level = 5, .damage = 40000, .flag = true, .name = "x", .parts = {{1, 2}, {3, 200}}, .extra = Part{9, 1}};
    Compound c;
    CompoundWriter writer(c);
    walkSample(writer, s);
    const char* keys[] = {"Level", "Damage", "Flag", "Name", "Parts", "Extra"};
    ASSERT_EQ(c.size(), std::size(keys));
    for (size_t i = 0; i < std::size(keys); ++i) EXPECT_EQ(c.keyAt(i), keys[i]);
    // 40000 does not fit a signed short and is stored as 40000 - 65536 = -25536; kAsShort turns it
    // back on reading.
    EXPECT_EQ(c.getShort("Damage"), static_cast<int16_t>(40000)); // the same bits
    EXPECT_EQ(c.getByte("Flag"), 1);

    // Starts as true so that the check below proves readSample stored the reader's result.
    bool missing = true;
    Sample back = readSample(c, &missing);
    EXPECT_FALSE(missing);
    EXPECT_EQ(back.level, 5);
    EXPECT_EQ(back.damage, 40000);
    EXPECT_TRUE(back.flag);
    EXPECT_EQ(back.name, "x");
    ASSERT_EQ(back.parts.size(), 2u);
    EXPECT_EQ(back.parts[1].count, 200);
    ASSERT_TRUE(back.extra.has_value());
    EXPECT_EQ(back.extra->id, 9);
}

TEST(TagFields, ReaderKeepsDefaultsAndMarksRequiredKeys) {
    Compound c;
    c.putInt("Level", 65);      // refused: stays 3
    c.putInt("Damage", 5);      // another type: stays 0
    c.putString("Flag", "yes"); // another type: stays false
    Compound noId;
    noId.putByte("Count", 4);
    Compound part;
    part.putShort("id", 2);
    c.put("Parts", Tag::list(TagList{TagType::Compound, {Tag::compound(noId), Tag::intTag(1), Tag::compound(part)}}));
    bool missing = false;
    Sample s = readSample(c, &missing);
    EXPECT_TRUE(missing); // no Name
    EXPECT_EQ(s.level, 3);
    EXPECT_EQ(s.damage, 0);
    EXPECT_FALSE(s.flag);
    EXPECT_EQ(s.name, "none");
    ASSERT_EQ(s.parts.size(), 1u); // the part without its id and the int are dropped
    EXPECT_EQ(s.parts[0].id, 2);
    EXPECT_EQ(s.parts[0].count, 1);
    EXPECT_FALSE(s.extra.has_value());

    // Parts still holds the element without an id, yet missing turns false once Name is there: a
    // required key absent inside a list element drops that element and does not mark the outer
    // record.
    c.putInt("Level", 30);
    c.putString("Name", "n");
    s = readSample(c, &missing);
    EXPECT_FALSE(missing);
    EXPECT_EQ(s.level, 8); // clamped by the load
}

TEST(TagFields, CastReadsAnOlderType) {
    struct Old {
        uint8_t id = 0;
    } o;
    auto walkOld = [](auto& v, auto& r) { v("Id", r.id, CastTo<int16_t, int8_t>{}, Need::Required); };
    // The cast keeps the low eight bits: 300 is 0x012C and gives 0x2C = 44, and byte -1 is 0xFF
    // and gives 255. An int is neither accepted type, so -1 in expected stands for a missing
    // field.
    const Tag values[] = {Tag::shortTag(300), Tag::byte(-1), Tag::intTag(5)};
    const int expected[] = {44, 255, -1};
    for (size_t i = 0; i < std::size(values); ++i) {
        Compound c;
        c.put("Id", values[i]);
        CompoundReader reader(c);
        o.id = 0;
        walkOld(reader, o);
        EXPECT_EQ(reader.missing, expected[i] < 0) << i;
        if (expected[i] >= 0) {
            EXPECT_EQ(o.id, expected[i]) << i;
        }
    }
}

// Fields a record writes only in some states, and lists taken whole.
struct Cart {
    bool chest = false;
    bool lit = false;
    int32_t fuel = 0;
    std::array<double, 2> push{7, 7};
};

template <typename V> void walkCart(V& v, RecordOf<Cart> auto& c) {
    v("Chest", c.chest);
    v.omitFalse("Lit", c.lit);
    // The condition counts on writing only. A reader has already loaded Chest by now, and still
    // takes Fuel when chest is true.
    v.writtenIf(!c.chest, [&](auto& inner) { inner("Fuel", c.fuel); });
    v.wholeNumbers("Push", Need::Required, c.push[0], c.push[1]);
}

TEST(TagFields, ConditionalFieldsAndWholeLists) {
    Compound c;
    CompoundWriter writer(c);
    const Cart chest{.chest = true, .lit = false, .fuel = 3, .push = {1, 2}};
    walkCart(writer, chest);
    ASSERT_EQ(c.size(), 2u); // no "Lit" while unset, no "Fuel" for a chest
    EXPECT_EQ(c.keyAt(0), "Chest");
    EXPECT_EQ(c.keyAt(1), "Push");

    // The reader takes a conditional field whatever the state it reads.
    c.putInt("Fuel", 9);
    c.putByte("Lit", 4);
    Cart back;
    CompoundReader reader(c);
    walkCart(reader, back);
    EXPECT_FALSE(reader.missing);
    EXPECT_TRUE(back.chest);
    EXPECT_TRUE(back.lit);
    EXPECT_EQ(back.fuel, 9);
    EXPECT_EQ(back.push, (std::array<double, 2>{1, 2}));

    auto floats = [](std::initializer_list<float> v) {
        TagList l{TagType::Float, {}};
        for (float f : v) l.items.push_back(Tag::floatTag(f));
        return Tag::list(std::move(l));
    };
    TagList one{TagType::Double, {Tag::doubleTag(5)}};
    // In turn: too few elements, two elements of the wrong type, and no list at all. If
    // wholeNumbers assigned as it went, the first one would leave push at {5, 7}.
    const Tag shortOrOtherType[] = {Tag::list(one), floats({1, 2}), Tag::intTag(1)};
    for (const Tag& push : shortOrOtherType) {
        c.put("Push", push);
        Cart partial;
        CompoundReader r(c);
        walkCart(r, partial);
        EXPECT_TRUE(r.missing);
        EXPECT_EQ(partial.push, (std::array<double, 2>{7, 7})); // not even the first element
    }
}

} // namespace
} // namespace quarrow
