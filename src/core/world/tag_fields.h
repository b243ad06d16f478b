// Stored records with one field list for both directions, in the manner of
// the packet codec's walk(): a record's walk names each key once, in file
// order, and a CompoundWriter runs it to build the compound (a
// TagStreamWriter to write its bytes straight away) while a CompoundReader
// runs it to fill the record, so the two cannot drift apart.
//
// The reader takes its compound as outside input. A key that is absent, or
// holds another type, leaves the field as it was (the record's default) and
// marks the reader `missing` when the key is required. A field stored as
// another type names its conversion beside the key: StoredAs holds both
// directions, and its load is where a stored value is clamped or refused.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/types.h"
#include "core/world/tag.h"

namespace quarrow {

// What a reader does without the key.
enum class Need : bool { Optional, Required };

// A walk takes its record as `RecordOf<T> auto&`: const when writing.
template <typename R, typename T>
concept RecordOf = std::same_as<std::remove_const_t<R>, T>;

// A field kept in a tag of type Stored. No value from load refuses the
// stored one: the field stays as it was.
template <typename Stored, typename Field> struct StoredAs {
    Stored (*store)(Field);
    std::optional<Field> (*load)(Stored);
};

// The same bits in a tag of another integer type (unsigned fields in signed
// tags). A reader also takes a value of type Also, from older files.
template <typename Stored, typename Also = Stored> struct CastTo {};
inline constexpr CastTo<int8_t> kAsByte{};
inline constexpr CastTo<int16_t> kAsShort{};

// An int kept in a short; a value beyond it is stored as the nearer end.
inline constexpr StoredAs<int16_t, int32_t> kAsClampedShort{
    [](int32_t v) { return static_cast<int16_t>(std::clamp<int32_t>(v, INT16_MIN, INT16_MAX)); },
    [](int16_t v) -> std::optional<int32_t> { return v; }};

// The tag types a field maps to directly; bool is a byte of 0 or 1.
template <typename T>
concept TagValue = std::same_as<T, int8_t> || std::same_as<T, int16_t> || std::same_as<T, int32_t> ||
    std::same_as<T, int64_t> || std::same_as<T, float> || std::same_as<T, double> || std::same_as<T, bool> ||
    std::same_as<T, std::string> || std::same_as<T, std::string_view>;

namespace tag_fields {

template <TagValue T> void put(Compound& out, std::string_view key, const T& v) {
    if constexpr (std::is_same_v<T, int8_t>) out.putByte(key, v);
    else if constexpr (std::is_same_v<T, int16_t>) out.putShort(key, v);
    else if constexpr (std::is_same_v<T, int32_t>) out.putInt(key, v);
    else if constexpr (std::is_same_v<T, int64_t>) out.putLong(key, v);
    else if constexpr (std::is_same_v<T, float>) out.putFloat(key, v);
    else if constexpr (std::is_same_v<T, double>) out.putDouble(key, v);
    else if constexpr (std::is_same_v<T, bool>) out.putByte(key, v ? 1 : 0);
    else out.putString(key, v);
}

// A string_view points into the compound read.
template <TagValue T> std::optional<T> get(const Compound& in, std::string_view key) {
    if constexpr (std::is_same_v<T, int8_t>) return in.getByte(key);
    else if constexpr (std::is_same_v<T, int16_t>) return in.getShort(key);
    else if constexpr (std::is_same_v<T, int32_t>) return in.getInt(key);
    else if constexpr (std::is_same_v<T, int64_t>) return in.getLong(key);
    else if constexpr (std::is_same_v<T, float>) return in.getFloat(key);
    else if constexpr (std::is_same_v<T, double>) return in.getDouble(key);
    else if constexpr (std::is_same_v<T, bool>) {
        if (auto b = in.getByte(key)) return *b != 0;
        return std::nullopt;
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (auto s = in.getString(key)) return std::string(*s);
        return std::nullopt;
    } else {
        return in.getString(key);
    }
}

template <TagValue T> Tag tagOf(T v) {
    if constexpr (std::is_same_v<T, double>) return Tag::doubleTag(v);
    else if constexpr (std::is_same_v<T, float>) return Tag::floatTag(v);
    else static_assert(sizeof(T) == 0, "number lists hold floats or doubles");
}

template <TagValue T> constexpr TagType tagTypeOf() {
    if constexpr (std::is_same_v<T, double>) return TagType::Double;
    else if constexpr (std::is_same_v<T, float>) return TagType::Float;
    else static_assert(sizeof(T) == 0, "number lists hold floats or doubles");
}

} // namespace tag_fields

class CompoundWriter {
public:
    explicit CompoundWriter(Compound& out) : out_(out) {}

    template <TagValue T> void operator()(std::string_view key, const T& value, Need = Need::Optional) {
        tag_fields::put(out_, key, value);
    }
    template <typename S, typename F>
    void operator()(std::string_view key, const F& value, const StoredAs<S, F>& as, Need = Need::Optional) {
        tag_fields::put(out_, key, as.store(value));
    }
    template <typename S, typename Also, typename F>
    void operator()(std::string_view key, const F& value, CastTo<S, Also>, Need = Need::Optional) {
        tag_fields::put(out_, key, static_cast<S>(value));
    }

    // A value the reader does not take back.
    template <TagValue T> void constant(std::string_view key, const T& value) { tag_fields::put(out_, key, value); }
    // Written only when not empty.
    void omitEmpty(std::string_view key, std::string_view value) {
        if (!value.empty()) out_.putString(key, value);
    }
    // A flag written only while set.
    void omitFalse(std::string_view key, bool value) {
        if (value) out_.putByte(key, 1);
    }
    // Fields written only while `when` holds; the reader takes them whenever they are there.
    template <typename Walk> void writtenIf(bool when, Walk walk) {
        if (when) walk(*this);
    }
    // A value written only while `present`.
    template <typename S, typename F>
    void ifPresent(std::string_view key, bool present, const F& value, const StoredAs<S, F>& as) {
        if (present) tag_fields::put(out_, key, as.store(value));
    }

    // An exact-size byte array.
    void bytes(std::string_view key, std::span<const uint8_t> value, size_t, Need = Need::Optional) {
        out_.putByteArray(key, value);
    }
    // A byte array of any size, written when there is one.
    void bytes(std::string_view key, const std::optional<std::span<const uint8_t>>& value) {
        if (value) out_.putByteArray(key, *value);
    }
    // Text kept as up to N bytes and a length.
    template <typename Byte, size_t N>
    requires(sizeof(Byte) == 1) void text(std::string_view key, const std::array<Byte, N>& bytes, uint8_t length) {
        const size_t n = std::min<size_t>(length, N);
        out_.putString(key, std::string_view(reinterpret_cast<const char*>(bytes.data()), n));
    }
    // A list of floats or doubles, one element per value.
    template <typename T, typename... Rest> void numbers(std::string_view key, const T& first, const Rest&... rest) {
        static_assert((std::is_same_v<T, Rest> && ...), "one element type per list");
        TagList items{tag_fields::tagTypeOf<T>(), {tag_fields::tagOf(first), tag_fields::tagOf(rest)...}};
        out_.put(key, Tag::list(std::move(items)));
    }
    // The same list, which the reader takes whole or not at all.
    template <typename T, typename... Rest>
    void wholeNumbers(std::string_view key, Need, const T& first, const Rest&... rest) {
        numbers(key, first, rest...);
    }
    // A position as three ints, written only when set.
    void optionalPos(const std::array<std::string_view, 3>& keys, const std::optional<BlockPos>& pos) {
        if (!pos) return;
        out_.putInt(keys[0], pos->x);
        out_.putInt(keys[1], pos->y);
        out_.putInt(keys[2], pos->z);
    }

    template <typename R, typename Walk>
    void compound(std::string_view key, const R& record, Walk walk, Need = Need::Optional) {
        Compound c;
        CompoundWriter inner(c);
        walk(inner, record);
        out_.put(key, Tag::compound(std::move(c)));
    }
    template <typename R, typename Walk>
    void compound(std::string_view key, const std::optional<R>& record, Walk walk) {
        if (record) compound(key, *record, walk);
    }

    // A list of compounds, one per record. The reader's accept is not the writer's concern.
    template <typename Records, typename Walk, typename Accept = std::nullptr_t>
    void list(std::string_view key, const Records& records, Walk walk, Accept = nullptr) {
        TagList items{TagType::Compound, {}};
        for (const auto& record : records) {
            Compound c;
            CompoundWriter inner(c);
            walk(inner, record);
            items.items.push_back(Tag::compound(std::move(c)));
        }
        out_.put(key, Tag::list(std::move(items)));
    }
    template <typename Records, typename Walk>
    void omitEmptyList(std::string_view key, const Records& records, Walk walk) {
        if (!std::empty(records)) list(key, records, walk);
    }
    // A list of compounds another layer reads and writes, moved in whole.
    void rawList(std::string_view key, TagList* owned) {
        TagList items = owned ? std::move(*owned) : TagList{};
        items.elementType = TagType::Compound;
        out_.put(key, Tag::list(std::move(items)));
    }

private:
    Compound& out_;
};

// The same walk written straight to the serialised form, without the tree
// between: the bytes are those of building the compound with a
// CompoundWriter and serialising it. A string too long for its tag, or a
// list whose items are not compounds, leaves a fault (the first one) in
// `status`; the bytes are then not to be used.
class TagStreamWriter {
public:
    explicit TagStreamWriter(std::vector<uint8_t>& out) : out_(out) {}

    Result<void> status() const { return status_; }

    template <TagValue T> void operator()(std::string_view key, const T& value, Need = Need::Optional) {
        put(key, value);
    }
    template <typename S, typename F>
    void operator()(std::string_view key, const F& value, const StoredAs<S, F>& as, Need = Need::Optional) {
        put(key, as.store(value));
    }
    template <typename S, typename Also, typename F>
    void operator()(std::string_view key, const F& value, CastTo<S, Also>, Need = Need::Optional) {
        put(key, static_cast<S>(value));
    }
    template <TagValue T> void constant(std::string_view key, const T& value) { put(key, value); }
    void omitEmpty(std::string_view key, std::string_view value) {
        if (!value.empty()) put(key, value);
    }
    void omitFalse(std::string_view key, bool value) {
        if (value) put(key, int8_t{1});
    }
    template <typename Walk> void writtenIf(bool when, Walk walk) {
        if (when) walk(*this);
    }
    template <typename S, typename F>
    void ifPresent(std::string_view key, bool present, const F& value, const StoredAs<S, F>& as) {
        if (present) put(key, as.store(value));
    }
    void bytes(std::string_view key, std::span<const uint8_t> value, size_t, Need = Need::Optional) {
        head(TagType::ByteArray, key);
        if (value.size() > UINT32_MAX) return fail(Error::WriteFailed);
        bigEndian(static_cast<uint32_t>(value.size()));
        out_.insert(out_.end(), value.begin(), value.end());
    }
    void bytes(std::string_view key, const std::optional<std::span<const uint8_t>>& value) {
        if (value) bytes(key, *value, 0);
    }
    template <typename Byte, size_t N>
    requires(sizeof(Byte) == 1) void text(std::string_view key, const std::array<Byte, N>& bytes, uint8_t length) {
        const size_t n = std::min<size_t>(length, N);
        put(key, std::string_view(reinterpret_cast<const char*>(bytes.data()), n));
    }
    template <typename T, typename... Rest> void numbers(std::string_view key, const T& first, const Rest&... rest) {
        static_assert((std::is_same_v<T, Rest> && ...), "one element type per list");
        head(TagType::List, key);
        out_.push_back(static_cast<uint8_t>(tag_fields::tagTypeOf<T>()));
        bigEndian(static_cast<uint32_t>(1 + sizeof...(rest)));
        number(first);
        (number(rest), ...);
    }
    template <typename T, typename... Rest>
    void wholeNumbers(std::string_view key, Need, const T& first, const Rest&... rest) {
        numbers(key, first, rest...);
    }
    void optionalPos(const std::array<std::string_view, 3>& keys, const std::optional<BlockPos>& pos) {
        if (!pos) return;
        put(keys[0], pos->x);
        put(keys[1], pos->y);
        put(keys[2], pos->z);
    }

    template <typename R, typename Walk>
    void compound(std::string_view key, const R& record, Walk walk, Need = Need::Optional) {
        head(TagType::Compound, key);
        walk(*this, record);
        out_.push_back(0);
    }
    template <typename R, typename Walk>
    void compound(std::string_view key, const std::optional<R>& record, Walk walk) {
        if (record) compound(key, *record, walk);
    }
    template <typename Records, typename Walk, typename Accept = std::nullptr_t>
    void list(std::string_view key, const Records& records, Walk walk, Accept = nullptr) {
        head(TagType::List, key);
        out_.push_back(static_cast<uint8_t>(TagType::Compound));
        const size_t count = static_cast<size_t>(std::distance(std::begin(records), std::end(records)));
        if (count > UINT32_MAX) return fail(Error::WriteFailed);
        bigEndian(static_cast<uint32_t>(count));
        for (const auto& record : records) {
            walk(*this, record);
            out_.push_back(0);
        }
    }
    template <typename Records, typename Walk>
    void omitEmptyList(std::string_view key, const Records& records, Walk walk) {
        if (!std::empty(records)) list(key, records, walk);
    }
    // Written from the caller's list, which keeps its items: a record that
    // turns out too long can leave some out and be written again.
    void rawList(std::string_view key, const TagList* list) {
        head(TagType::List, key);
        const size_t count = list ? list->items.size() : 0;
        if (count > UINT32_MAX) return fail(Error::WriteFailed);
        out_.push_back(static_cast<uint8_t>(TagType::Compound));
        bigEndian(static_cast<uint32_t>(count));
        for (size_t i = 0; i < count; ++i) {
            const Tag& item = list->items[i];
            if (item.type() != TagType::Compound) return fail(Error::WriteFailed);
            if (auto r = writeTagPayload(out_, item); !r) return fail(r.error());
        }
    }

private:
    void fail(Error e) {
        if (status_) status_ = std::unexpected(e);
    }
    void head(TagType type, std::string_view key) {
        out_.push_back(static_cast<uint8_t>(type));
        if (auto r = writeTagString(out_, key); !r) fail(r.error());
    }
    template <typename U> void bigEndian(U v) {
        for (int shift = static_cast<int>(sizeof(U) * 8) - 8; shift >= 0; shift -= 8) {
            out_.push_back(static_cast<uint8_t>(v >> shift));
        }
    }
    template <typename T> void number(T v) {
        if constexpr (std::is_same_v<T, float>) bigEndian(std::bit_cast<uint32_t>(v));
        else bigEndian(std::bit_cast<uint64_t>(v));
    }
    template <TagValue T> void put(std::string_view key, const T& v) {
        if constexpr (std::is_same_v<T, int8_t> || std::is_same_v<T, bool>) {
            head(TagType::Byte, key);
            out_.push_back(static_cast<uint8_t>(std::is_same_v<T, bool> ? (v ? 1 : 0) : v));
        } else if constexpr (std::is_same_v<T, int16_t>) {
            head(TagType::Short, key);
            bigEndian(static_cast<uint16_t>(v));
        } else if constexpr (std::is_same_v<T, int32_t>) {
            head(TagType::Int, key);
            bigEndian(static_cast<uint32_t>(v));
        } else if constexpr (std::is_same_v<T, int64_t>) {
            head(TagType::Long, key);
            bigEndian(static_cast<uint64_t>(v));
        } else if constexpr (std::is_same_v<T, float> || std::is_same_v<T, double>) {
            head(std::is_same_v<T, float> ? TagType::Float : TagType::Double, key);
            number(v);
        } else {
            head(TagType::String, key);
            if (auto r = writeTagString(out_, v); !r) fail(r.error());
        }
    }

    std::vector<uint8_t>& out_;
    Result<void> status_ = kOk;
};

// A record walked straight into a root compound's serialised form (the root
// has an empty name), in place of `out`'s contents.
template <typename R, typename Walk> Result<void> streamRoot(std::vector<uint8_t>& out, const R& record, Walk walk) {
    out.clear();
    out.push_back(static_cast<uint8_t>(TagType::Compound));
    out.push_back(0);
    out.push_back(0);
    TagStreamWriter writer(out);
    walk(writer, record);
    out.push_back(0);
    return writer.status();
}

class CompoundReader {
public:
    explicit CompoundReader(const Compound& in) : in_(in) {}

    bool missing = false; // a required key was absent or of another type

    template <TagValue T> void operator()(std::string_view key, T& value, Need need = Need::Optional) {
        if (auto v = tag_fields::get<T>(in_, key)) value = std::move(*v);
        else note(need);
    }
    template <typename S, typename F>
    void operator()(std::string_view key, F& value, const StoredAs<S, F>& as, Need need = Need::Optional) {
        auto stored = tag_fields::get<S>(in_, key);
        if (!stored) return note(need);
        if (auto v = as.load(*stored)) value = *v;
    }
    template <typename S, typename Also, typename F>
    void operator()(std::string_view key, F& value, CastTo<S, Also>, Need need = Need::Optional) {
        if (auto v = tag_fields::get<S>(in_, key)) {
            value = static_cast<F>(*v);
        } else if constexpr (!std::is_same_v<S, Also>) {
            if (auto w = tag_fields::get<Also>(in_, key)) value = static_cast<F>(*w);
            else note(need);
        } else {
            note(need);
        }
    }

    template <TagValue T> void constant(std::string_view, const T&) {}
    void omitEmpty(std::string_view key, std::string& value) { (*this)(key, value); }
    void omitFalse(std::string_view key, bool& value) { (*this)(key, value); }
    template <typename Walk> void writtenIf(bool, Walk walk) { walk(*this); }
    template <typename S, typename F>
    void ifPresent(std::string_view key, bool& present, F& value, const StoredAs<S, F>& as) {
        auto stored = tag_fields::get<S>(in_, key);
        if (!stored) return;
        if (auto v = as.load(*stored)) {
            value = *v;
            present = true;
        }
    }

    // Points into the compound read; an array of another size is absent.
    void bytes(std::string_view key, std::span<const uint8_t>& value, size_t size, Need need = Need::Optional) {
        const std::vector<uint8_t>* found = in_.getByteArray(key);
        if (found != nullptr && found->size() == size) value = *found;
        else note(need);
    }
    void bytes(std::string_view key, std::optional<std::span<const uint8_t>>& value) {
        if (const std::vector<uint8_t>* found = in_.getByteArray(key)) value = std::span<const uint8_t>(*found);
    }
    // Longer text keeps its first N bytes.
    template <typename Byte, size_t N>
    requires(sizeof(Byte) == 1) void text(std::string_view key, std::array<Byte, N>& bytes, uint8_t& length) {
        auto found = in_.getString(key);
        if (!found) return;
        const size_t n = std::min<size_t>(found->size(), N);
        bytes.fill(0);
        std::copy_n(reinterpret_cast<const Byte*>(found->data()), n, bytes.begin());
        length = static_cast<uint8_t>(n);
    }
    // Element i of the list when it has the value's type.
    template <typename... T> void numbers(std::string_view key, T&... values) {
        const TagList* list = in_.getList(key);
        if (list == nullptr) return;
        size_t i = 0;
        (numberAt(*list, i++, values), ...);
    }
    // One value from each of the list's first elements, or none: a shorter
    // list, or one of another type, leaves every value as it was.
    template <typename... T> void wholeNumbers(std::string_view key, Need need, T&... values) {
        const TagList* list = in_.getList(key);
        if (list == nullptr || list->items.size() < sizeof...(T)) return note(need);
        size_t i = 0;
        const bool typed = ((list->items[i++].as<T>() != nullptr) && ...);
        if (!typed) return note(need);
        i = 0;
        ((values = *list->items[i++].as<T>()), ...);
    }
    // Taken only when all three keys are there, each int or 0.
    void optionalPos(const std::array<std::string_view, 3>& keys, std::optional<BlockPos>& pos) {
        if (!in_.find(keys[0]) || !in_.find(keys[1]) || !in_.find(keys[2])) return;
        pos =
            BlockPos{in_.getInt(keys[0]).value_or(0), in_.getInt(keys[1]).value_or(0), in_.getInt(keys[2]).value_or(0)};
    }

    // The inner record's missing keys count as this one's.
    template <typename R, typename Walk>
    void compound(std::string_view key, R& record, Walk walk, Need need = Need::Optional) {
        const Compound* found = in_.getCompound(key);
        if (found == nullptr) return note(need);
        CompoundReader inner(*found);
        walk(inner, record);
        missing = missing || inner.missing;
    }
    template <typename R, typename Walk> void compound(std::string_view key, std::optional<R>& record, Walk walk) {
        const Compound* found = in_.getCompound(key);
        if (found == nullptr) return;
        CompoundReader inner(*found);
        walk(inner, record.emplace());
        missing = missing || inner.missing;
    }

    // Each compound element read into a record and pushed onto records,
    // unless it misses a required key or accept (a bool of the record) refuses it.
    template <typename Records, typename Walk, typename Accept = std::nullptr_t>
    void list(std::string_view key, Records&& records, Walk walk, Accept accept = nullptr) {
        const TagList* found = in_.getList(key);
        if (found == nullptr) return;
        for (const Tag& element : found->items) {
            const Compound* c = element.as<Compound>();
            if (c == nullptr) continue;
            typename std::remove_cvref_t<Records>::value_type record{};
            CompoundReader inner(*c);
            walk(inner, record);
            if (inner.missing) continue;
            if constexpr (!std::is_same_v<Accept, std::nullptr_t>) {
                if (!accept(record)) continue;
            }
            records.push_back(std::move(record));
        }
    }
    template <typename Records, typename Walk> void omitEmptyList(std::string_view key, Records& records, Walk walk) {
        list(key, records, walk);
    }
    // Points into the compound read.
    void rawList(std::string_view key, const TagList*& view) { view = in_.getList(key); }

private:
    const Compound& in_;

    void note(Need need) {
        if (need == Need::Required) missing = true;
    }
    template <typename T> static void numberAt(const TagList& list, size_t i, T& value) {
        if (i >= list.items.size()) return;
        if (const T* v = list.items[i].as<T>()) value = *v;
    }
};

} // namespace quarrow
