// The tagged binary tree every stored file is made of: typed values, named
// compounds that keep insertion order, big-endian on disk. Files are read
// whole and parsed from memory; every count in a stream is checked against
// the bytes that remain before anything is allocated for it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "core/error.h"

namespace quarrow {

enum class TagType : uint8_t {
    End = 0,
    Byte = 1,
    Short = 2,
    Int = 3,
    Long = 4,
    Float = 5,
    Double = 6,
    ByteArray = 7,
    String = 8,
    List = 9,
    Compound = 10,
};

inline constexpr int kMaxTagDepth = 256;       // real files nest four deep; bounds the reader's recursion
inline constexpr size_t kMaxTagString = 65535; // strings carry a 16-bit length
// The tree parsed from one stream may take this many bytes of memory per
// stream byte, plus the floor: real files take up to about 11 (lists of
// small compounds, such as inventories), while a list of empty compounds
// would take 80, so a hostile record costs about 16 times its size at most.
inline constexpr size_t kMaxTreeBytesPerStreamByte = 16;
inline constexpr size_t kTreeBytesFloor = 64u << 10; // a small file's root alone costs more than its bytes

constexpr uint64_t treeBudgetFor(size_t streamBytes) {
    return kTreeBytesFloor + static_cast<uint64_t>(streamBytes) * kMaxTreeBytesPerStreamByte;
}

class Tag;

struct TagList {
    TagType elementType = TagType::Compound;
    std::vector<Tag> items;
};

// Names to values in insertion order. Putting an existing key replaces the
// value in its first position.
class Compound {
public:
    Compound();
    Compound(const Compound&);
    Compound(Compound&&) noexcept;
    Compound& operator=(const Compound&);
    Compound& operator=(Compound&&) noexcept;
    ~Compound();

    void put(std::string_view key, Tag value);
    std::optional<size_t> indexOf(std::string_view key) const;
    const Tag* find(std::string_view key) const;
    Tag* find(std::string_view key);
    size_t size() const { return keys_.size(); }
    bool empty() const { return keys_.empty(); }
    const std::string& keyAt(size_t i) const { return keys_[i]; }
    const Tag& valueAt(size_t i) const;

    // Typed reads: the value only when the key is there with exactly that type.
    std::optional<int8_t> getByte(std::string_view key) const;
    std::optional<int16_t> getShort(std::string_view key) const;
    std::optional<int32_t> getInt(std::string_view key) const;
    std::optional<int64_t> getLong(std::string_view key) const;
    std::optional<float> getFloat(std::string_view key) const;
    std::optional<double> getDouble(std::string_view key) const;
    std::optional<std::string_view> getString(std::string_view key) const;
    const std::vector<uint8_t>* getByteArray(std::string_view key) const;
    const TagList* getList(std::string_view key) const;
    const Compound* getCompound(std::string_view key) const;

    static constexpr size_t kIndexFrom = 16; // small compounds are scanned; big ones get a hash index

    // Convenience writers.
    void putByte(std::string_view key, int8_t v);
    void putShort(std::string_view key, int16_t v);
    void putInt(std::string_view key, int32_t v);
    void putLong(std::string_view key, int64_t v);
    void putFloat(std::string_view key, float v);
    void putDouble(std::string_view key, double v);
    void putString(std::string_view key, std::string_view v);
    void putByteArray(std::string_view key, std::span<const uint8_t> v);

private:
    void rebuildIndex();

    std::vector<std::string> keys_;
    std::vector<Tag> values_;
    std::unique_ptr<std::unordered_map<std::string, uint32_t>> index_; // only for big compounds
};

// One value of the tree: its type and one word, a number or an owned
// pointer. A hand-made tagged union rather than std::variant: the fuzz
// build's clang cannot build a variant of these members with the standard
// library it uses. Two words, because lists of numbers and of small
// compounds are what a tree is mostly made of.
class Tag {
public:
    Tag() = default; // type end: only ever an element of a list of end
    Tag(const Tag& other);
    Tag(Tag&& other) noexcept : type_(other.type_), value_(other.value_) { other.type_ = TagType::End; }
    Tag& operator=(const Tag& other);
    Tag& operator=(Tag&& other) noexcept;
    ~Tag() { release(); }

    static Tag byte(int8_t v) {
        return number(TagType::Byte, [&](Value& n) { n.b = v; });
    }
    static Tag shortTag(int16_t v) {
        return number(TagType::Short, [&](Value& n) { n.s = v; });
    }
    static Tag intTag(int32_t v) {
        return number(TagType::Int, [&](Value& n) { n.i = v; });
    }
    static Tag longTag(int64_t v) {
        return number(TagType::Long, [&](Value& n) { n.l = v; });
    }
    static Tag floatTag(float v) {
        return number(TagType::Float, [&](Value& n) { n.f = v; });
    }
    static Tag doubleTag(double v) {
        return number(TagType::Double, [&](Value& n) { n.d = v; });
    }
    static Tag byteArray(std::vector<uint8_t> v);
    static Tag string(std::string v);
    static Tag list(TagList v);
    static Tag list(TagType elementType);
    static Tag compound(Compound v);

    TagType type() const { return type_; }

    // The value when the tag holds that type, else nullptr.
    template <typename T> const T* as() const {
        if constexpr (std::is_same_v<T, int8_t>) return type_ == TagType::Byte ? &value_.b : nullptr;
        else if constexpr (std::is_same_v<T, int16_t>) return type_ == TagType::Short ? &value_.s : nullptr;
        else if constexpr (std::is_same_v<T, int32_t>) return type_ == TagType::Int ? &value_.i : nullptr;
        else if constexpr (std::is_same_v<T, int64_t>) return type_ == TagType::Long ? &value_.l : nullptr;
        else if constexpr (std::is_same_v<T, float>) return type_ == TagType::Float ? &value_.f : nullptr;
        else if constexpr (std::is_same_v<T, double>) return type_ == TagType::Double ? &value_.d : nullptr;
        else if constexpr (std::is_same_v<T, std::vector<uint8_t>>)
            return type_ == TagType::ByteArray ? value_.bytes : nullptr;
        else if constexpr (std::is_same_v<T, std::string>) return type_ == TagType::String ? value_.string : nullptr;
        else if constexpr (std::is_same_v<T, TagList>) return type_ == TagType::List ? value_.list : nullptr;
        else if constexpr (std::is_same_v<T, Compound>) return type_ == TagType::Compound ? value_.compound : nullptr;
        else static_assert(sizeof(T) == 0, "not a tag value type");
    }
    template <typename T> T* as() { return const_cast<T*>(static_cast<const Tag*>(this)->as<T>()); }

private:
    // The member that type_ names is the live one; the pointers own their target.
    union Value {
        int64_t l;
        int8_t b;
        int16_t s;
        int32_t i;
        float f;
        double d;
        std::vector<uint8_t>* bytes;
        std::string* string;
        TagList* list;
        Compound* compound;
    };
    template <typename F> static Tag number(TagType type, F&& set) {
        Tag t;
        t.type_ = type;
        set(t.value_);
        return t;
    }
    void release();

    TagType type_ = TagType::End;
    Value value_{.l = 0};
};

inline const Tag& Compound::valueAt(size_t i) const { return values_[i]; }

// Writer. Fails with StringTooLong for a string over 65535 bytes and
// WriteFailed for a list whose elements are not of its element type, so a
// stream that would read back differently is never produced.
Result<void> writeTagString(std::vector<uint8_t>& out, std::string_view s);
Result<void> writeTagPayload(std::vector<uint8_t>& out, const Tag& tag);
// A file's root: type byte, empty name, payload.
Result<void> writeNamedTag(std::vector<uint8_t>& out, const Tag& root);
Result<std::vector<uint8_t>> serializeRoot(const Compound& root);
// The same into a buffer the caller keeps, so its storage is reused.
Result<void> serializeRootInto(std::vector<uint8_t>& out, const Compound& root);

// Reader over a whole in-memory buffer. It keeps the memory budget of the
// tree it reads, by default treeBudgetFor the buffer's size.
class TagSource {
public:
    explicit TagSource(std::span<const uint8_t> bytes) : TagSource(bytes, treeBudgetFor(bytes.size())) {}
    TagSource(std::span<const uint8_t> bytes, uint64_t treeBudget) : bytes_(bytes), treeBudget_(treeBudget) {}
    size_t remaining() const { return bytes_.size() - pos_; }
    Result<std::span<const uint8_t>> take(size_t n);
    // Takes memory the tree is about to use from the budget, before it is
    // allocated; ParseFailed once the budget is spent.
    Result<void> charge(uint64_t treeBytes);
    int depth = 0;

private:
    std::span<const uint8_t> bytes_;
    size_t pos_ = 0;
    uint64_t treeBudget_;
};

Result<std::string> readTagString(TagSource& source);
Result<Tag> readTagPayload(TagSource& source, TagType type);
// A whole file: type byte, name (discarded), payload. Any root type. The
// tree may take treeBudgetFor the file's size, or the budget given.
Result<Tag> readRootTag(std::span<const uint8_t> bytes);
Result<Tag> readRootTag(std::span<const uint8_t> bytes, uint64_t treeBudget);

} // namespace quarrow
