/*
 * Copies, moves and frees the tagged tree, turns it into big-endian bytes and parses such bytes
 * back under a memory budget. Writing appends to one vector: writeTagPayload picks the form by
 * type and hands lists and compounds to helpers that call it again for each child. Reading mirrors
 * this through readTagPayload, with one TagSource carrying the position, nesting depth and
 * remaining budget through the whole recursion. Errors return at once through Result, so a failed
 * write leaves partial bytes in the output, and a failed read drops the part of the tree built so
 * far.
 */
#include "core/world/tag.h"

#include <bit>
#include <cstring>

namespace quarrow {

// The reader charges its budget in units of sizeof(Tag), so a larger tag would both grow each list
// and let fewer elements through for the same file.
static_assert(sizeof(Tag) == 16, "a tag is its type and one word");

// Each owned target is made before type_ names it, so a failed allocation
// leaves a tag of type end that owns nothing.
Tag::Tag(const Tag& other) {
    switch (other.type_) {
    case TagType::ByteArray: value_.bytes = new std::vector<uint8_t>(*other.value_.bytes); break;
    case TagType::String: value_.string = new std::string(*other.value_.string); break;
    case TagType::List: value_.list = new TagList(*other.value_.list); break;
    case TagType::Compound: value_.compound = new Compound(*other.value_.compound); break;
    case TagType::End:
    case TagType::Byte:
    case TagType::Short:
    case TagType::Int:
    case TagType::Long:
    case TagType::Float:
    // Assigning the whole union carries whichever number is live, so these types need no case of
    // their own.
    case TagType::Double: value_ = other.value_; break;
    }
    type_ = other.type_;
}

Tag& Tag::operator=(const Tag& other) {
    if (this != &other) {
        // The copy is complete before the old value goes. A failed allocation leaves this tag as
        // it was, and other may lie inside this tag's own tree.
        Tag copy(other);
        *this = std::move(copy);
    }
    return *this;
}

// Taken before anything is released, so a tag may be given a value that
// lies inside its own tree.
Tag& Tag::operator=(Tag&& other) noexcept {
    if (this != &other) {
        const TagType type = other.type_;
        const Value value = other.value_;
        // If other sits inside this tree, release() destroys it too. Being of type end by then, it
        // leaves the target just taken from it alone.
        other.type_ = TagType::End;
        release();
        type_ = type;
        value_ = value;
    }
    return *this;
}

// Deleting a list or compound runs the destructors of the tags inside it, so this recurses once
// per nesting level. The stale pointer stays in value_, but type end marks it as not owned, which
// makes a second call harmless.
void Tag::release() {
    switch (type_) {
    case TagType::ByteArray: delete value_.bytes; break;
    case TagType::String: delete value_.string; break;
    case TagType::List: delete value_.list; break;
    case TagType::Compound: delete value_.compound; break;
    case TagType::End:
    case TagType::Byte:
    case TagType::Short:
    case TagType::Int:
    case TagType::Long:
    case TagType::Float:
    case TagType::Double: break;
    }
    type_ = TagType::End;
}

Tag Tag::byteArray(std::vector<uint8_t> v) {
    Tag t;
    // Until type_ is set, t is of type end, so if new throws its destructor has nothing to free.
    t.value_.bytes = new std::vector<uint8_t>(std::move(v));
    t.type_ = TagType::ByteArray;
    return t;
}

Tag Tag::string(std::string v) {
    Tag t;
    t.value_.string = new std::string(std::move(v));
    t.type_ = TagType::String;
    return t;
}

Tag Tag::list(TagList v) {
    Tag t;
    t.value_.list = new TagList(std::move(v));
    t.type_ = TagType::List;
    return t;
}

// The element type is fixed while the list is still empty. Items added later must match it, or
// writeList refuses the list.
Tag Tag::list(TagType elementType) { return list(TagList{elementType, {}}); }

Tag Tag::compound(Compound v) {
    Tag t;
    t.value_.compound = new Compound(std::move(v));
    t.type_ = TagType::Compound;
    return t;
}

Compound::Compound() = default;
// The index cannot be copied through its unique_ptr, so it is built anew from the copied keys.
// Their order is unchanged, so each position comes out the same.
Compound::Compound(const Compound& other) : keys_(other.keys_), values_(other.values_) {
    if (other.index_) rebuildIndex();
}
// The index holds positions, not pointers, so it stays right when it moves along with both
// vectors.
Compound::Compound(Compound&&) noexcept = default;
Compound& Compound::operator=(const Compound& other) {
    if (this != &other) {
        // Copying first means an exception leaves this compound untouched.
        Compound copy(other);
        *this = std::move(copy);
    }
    return *this;
}
Compound& Compound::operator=(Compound&&) noexcept = default;
Compound::~Compound() = default;

// Maps each key to its position in keys_, which is also its position in values_. Reserving twice
// the count, 32 for the first 16 keys, leaves room to grow before a rehash.
void Compound::rebuildIndex() {
    index_ = std::make_unique<std::unordered_map<std::string, uint32_t>>();
    index_->reserve(keys_.size() * 2);
    for (size_t i = 0; i < keys_.size(); ++i) index_->emplace(keys_[i], static_cast<uint32_t>(i));
}

// Once an index exists its answer is final, with no scan behind it, so a key added to keys_ must
// be added to the index as well. The map is keyed by std::string, hence the temporary string for
// the lookup.
std::optional<size_t> Compound::indexOf(std::string_view key) const {
    if (index_) {
        auto it = index_->find(std::string(key));
        if (it == index_->end()) return std::nullopt;
        return it->second;
    }
    for (size_t i = 0; i < keys_.size(); ++i) {
        if (keys_[i] == key) return i;
    }
    return std::nullopt;
}

// The pointer leads into values_, so putting a new key may reallocate the vector and leave it
// dangling.
const Tag* Compound::find(std::string_view key) const {
    auto i = indexOf(key);
    return i ? &values_[*i] : nullptr;
}

Tag* Compound::find(std::string_view key) {
    auto i = indexOf(key);
    return i ? &values_[*i] : nullptr;
}

// keys_ and values_ grow in step, so one position serves both. Replacing a value touches neither
// the keys nor the index, which keeps the entry's place in the written order.
void Compound::put(std::string_view key, Tag value) {
    if (auto i = indexOf(key)) {
        values_[*i] = std::move(value);
        return;
    }
    keys_.emplace_back(key);
    values_.push_back(std::move(value));
    // The 16th key builds the index over all keys so far, itself included. Later ones add only
    // themselves: the 17th is entered at position 16. Nothing removes entries, so the index is
    // there whenever the size is past kIndexFrom.
    if (keys_.size() == kIndexFrom) {
        rebuildIndex();
    } else if (keys_.size() > kIndexFrom) {
        index_->emplace(keys_.back(), static_cast<uint32_t>(keys_.size() - 1));
    }
}

namespace {

// No widening takes place: getInt on a key stored as a short gives nullopt, the same answer as for
// a missing key.
template <typename T> std::optional<T> typed(const Compound& c, std::string_view key) {
    const Tag* t = c.find(key);
    if (t == nullptr) return std::nullopt;
    const T* v = t->as<T>();
    if (v == nullptr) return std::nullopt;
    return *v;
}

} // namespace

std::optional<int8_t> Compound::getByte(std::string_view key) const { return typed<int8_t>(*this, key); }
std::optional<int16_t> Compound::getShort(std::string_view key) const { return typed<int16_t>(*this, key); }
std::optional<int32_t> Compound::getInt(std::string_view key) const { return typed<int32_t>(*this, key); }
std::optional<int64_t> Compound::getLong(std::string_view key) const { return typed<int64_t>(*this, key); }
std::optional<float> Compound::getFloat(std::string_view key) const { return typed<float>(*this, key); }
std::optional<double> Compound::getDouble(std::string_view key) const { return typed<double>(*this, key); }

// The view points into a string the tag owns on the heap. It survives values_ growing, since
// moving a tag hands over the pointer, but not a put that replaces this key.
std::optional<std::string_view> Compound::getString(std::string_view key) const {
    const Tag* t = find(key);
    if (t == nullptr || t->as<std::string>() == nullptr) return std::nullopt;
    return std::string_view(*t->as<std::string>());
}

const std::vector<uint8_t>* Compound::getByteArray(std::string_view key) const {
    const Tag* t = find(key);
    return t ? t->as<std::vector<uint8_t>>() : nullptr;
}

// As with the byte array and compound getters, the result is the tag's own target. It is null for
// a missing key or another type, and goes stale when the key's value is replaced.
const TagList* Compound::getList(std::string_view key) const {
    const Tag* t = find(key);
    return t ? t->as<TagList>() : nullptr;
}

const Compound* Compound::getCompound(std::string_view key) const {
    const Tag* t = find(key);
    return t ? t->as<Compound>() : nullptr;
}

// These all go through put, so writing an existing key with another type replaces the type along
// with the value.
void Compound::putByte(std::string_view key, int8_t v) { put(key, Tag::byte(v)); }
void Compound::putShort(std::string_view key, int16_t v) { put(key, Tag::shortTag(v)); }
void Compound::putInt(std::string_view key, int32_t v) { put(key, Tag::intTag(v)); }
void Compound::putLong(std::string_view key, int64_t v) { put(key, Tag::longTag(v)); }
void Compound::putFloat(std::string_view key, float v) { put(key, Tag::floatTag(v)); }
void Compound::putDouble(std::string_view key, double v) { put(key, Tag::doubleTag(v)); }
void Compound::putString(std::string_view key, std::string_view v) { put(key, Tag::string(std::string(v))); }
void Compound::putByteArray(std::string_view key, std::span<const uint8_t> v) {
    put(key, Tag::byteArray(std::vector<uint8_t>(v.begin(), v.end())));
}

// ---- Writer ----

namespace {

// Emits the highest byte first: a 32-bit 0x01020304 is shifted by 24, 16, 8 and 0, giving 01 02 03
// 04. Callers cast signed values to the unsigned type of the same width beforehand.
template <typename U> void putBigEndian(std::vector<uint8_t>& out, U v) {
    for (int shift = static_cast<int>(sizeof(U) * 8) - 8; shift >= 0; shift -= 8) {
        out.push_back(static_cast<uint8_t>(v >> shift));
    }
}

// Element type, 32-bit count, then bare payloads.
Result<void> writeList(std::vector<uint8_t>& out, const TagList& list) {
    if (list.items.size() > UINT32_MAX) return std::unexpected(Error::WriteFailed);
    out.push_back(static_cast<uint8_t>(list.elementType));
    putBigEndian(out, static_cast<uint32_t>(list.items.size()));
    for (const Tag& item : list.items) {
        // Elements carry no type byte of their own, so one of another type would be read back with
        // the wrong layout and throw off everything after it.
        if (item.type() != list.elementType) return std::unexpected(Error::WriteFailed);
        if (auto r = writeTagPayload(out, item); !r) return r;
    }
    return kOk;
}

// Each entry is a type byte, its name and its payload, in insertion order.
Result<void> writeCompound(std::vector<uint8_t>& out, const Compound& c) {
    for (size_t i = 0; i < c.size(); ++i) {
        const Tag& v = c.valueAt(i);
        if (v.type() == TagType::End) return std::unexpected(Error::WriteFailed); // would end the compound
        out.push_back(static_cast<uint8_t>(v.type()));
        if (auto r = writeTagString(out, c.keyAt(i)); !r) return r;
        if (auto r = writeTagPayload(out, v); !r) return r;
    }
    // Type 0 in place of another entry's type closes the compound. An empty compound is this
    // single byte.
    out.push_back(0);
    return kOk;
}

} // namespace

// A 16-bit byte count, then the bytes unchanged: "id" becomes 00 02 69 64. The length is checked
// first, so a string that is too long adds nothing to out.
Result<void> writeTagString(std::vector<uint8_t>& out, std::string_view s) {
    if (s.size() > kMaxTagString) return std::unexpected(Error::StringTooLong);
    putBigEndian(out, static_cast<uint16_t>(s.size()));
    out.insert(out.end(), s.begin(), s.end());
    return kOk;
}

// Writes the value alone; the type byte comes from the caller, or once from the list header for
// all elements. Casting to unsigned keeps the bits, so a short of -1 is FF FF, and bit_cast does
// the same for floating point: 1.0f is 3F 80 00 00.
Result<void> writeTagPayload(std::vector<uint8_t>& out, const Tag& tag) {
    switch (tag.type()) {
    case TagType::End: return kOk;
    case TagType::Byte: out.push_back(static_cast<uint8_t>(*tag.as<int8_t>())); return kOk;
    case TagType::Short: putBigEndian(out, static_cast<uint16_t>(*tag.as<int16_t>())); return kOk;
    case TagType::Int: putBigEndian(out, static_cast<uint32_t>(*tag.as<int32_t>())); return kOk;
    case TagType::Long: putBigEndian(out, static_cast<uint64_t>(*tag.as<int64_t>())); return kOk;
    case TagType::Float: putBigEndian(out, std::bit_cast<uint32_t>(*tag.as<float>())); return kOk;
    case TagType::Double: putBigEndian(out, std::bit_cast<uint64_t>(*tag.as<double>())); return kOk;
    case TagType::ByteArray: {
        const auto& bytes = *tag.as<std::vector<uint8_t>>();
        if (bytes.size() > UINT32_MAX) return std::unexpected(Error::WriteFailed);
        putBigEndian(out, static_cast<uint32_t>(bytes.size()));
        out.insert(out.end(), bytes.begin(), bytes.end());
        return kOk;
    }
    case TagType::String: return writeTagString(out, *tag.as<std::string>());
    case TagType::List: return writeList(out, *tag.as<TagList>());
    case TagType::Compound: return writeCompound(out, *tag.as<Compound>());
    }
    return std::unexpected(Error::WriteFailed);
}

// The two zero bytes are the 16-bit length of an empty name. This appends to whatever out holds,
// while serializeRootInto clears it first.
Result<void> writeNamedTag(std::vector<uint8_t>& out, const Tag& root) {
    out.push_back(static_cast<uint8_t>(root.type()));
    out.push_back(0);
    out.push_back(0);
    return writeTagPayload(out, root);
}

Result<void> serializeRootInto(std::vector<uint8_t>& out, const Compound& root) {
    // Clearing drops the old bytes but keeps the capacity, which is what makes reusing the buffer
    // worthwhile.
    out.clear();
    out.push_back(static_cast<uint8_t>(TagType::Compound));
    out.push_back(0);
    out.push_back(0);
    return writeCompound(out, root);
}

Result<std::vector<uint8_t>> serializeRoot(const Compound& root) {
    std::vector<uint8_t> out;
    out.reserve(1024);
    if (auto r = serializeRootInto(out, root); !r) return std::unexpected(r.error());
    return out;
}

// ---- Reader ----

Result<std::span<const uint8_t>> TagSource::take(size_t n) {
    // Comparing with what remains, rather than adding n to pos_, cannot overflow however large n
    // is. A refused take leaves the position alone, and a granted one returns a view into the
    // caller's buffer, not a copy.
    if (n > remaining()) return std::unexpected(Error::EndOfStream);
    auto s = bytes_.subspan(pos_, n);
    pos_ += n;
    return s;
}

Result<void> TagSource::charge(uint64_t treeBytes) {
    // The budget is unsigned, so it must be compared before the subtraction or it would wrap to a
    // huge allowance.
    if (treeBytes > treeBudget_) return std::unexpected(Error::ParseFailed);
    treeBudget_ -= treeBytes;
    return kOk;
}

namespace {

// What the tree holds for each part, as charged to the budget; the
// allocator adds about kBlockBytes to each block it hands out.
constexpr uint64_t kBlockBytes = 16;
// The list object alone; readList adds sizeof(Tag) for each element.
constexpr uint64_t kListBytes = sizeof(TagList) + kBlockBytes;
constexpr uint64_t kCompoundBytes = sizeof(Compound) + kBlockBytes;
// The key's characters are not in this figure; readCompound adds key->size().
constexpr uint64_t kEntryBytes = sizeof(Tag) + sizeof(std::string); // a value and its key in a compound
// A node of a big compound's index: its key, link, hash and position.
constexpr uint64_t kIndexEntryBytes = sizeof(std::string) + 3 * sizeof(void*) + kBlockBytes;
constexpr uint64_t kStringBytes = sizeof(std::string) + kBlockBytes;
constexpr uint64_t kByteArrayBytes = sizeof(std::vector<uint8_t>) + kBlockBytes;

// Shifts each byte in from the right: 01 02 gives 0x0102, or 258. For a single byte the shift
// happens in int and the cast drops the high part.
template <typename U> Result<U> takeBigEndian(TagSource& source) {
    auto bytes = source.take(sizeof(U));
    if (!bytes) return std::unexpected(bytes.error());
    U v = 0;
    for (uint8_t b : *bytes) v = static_cast<U>((v << 8) | b);
    return v;
}

// Fewest stream bytes one element of a list can take, so that a count can be
// checked against what remains before room is made for it.
size_t minPayloadSize(TagType t) {
    // Variable-sized types count only their fixed part: a byte array its 4-byte length, a string
    // its 2-byte length, a list its type byte and 4-byte count, a compound its closing byte.
    switch (t) {
    case TagType::End: return 0;
    case TagType::Byte: return 1;
    case TagType::Short: return 2;
    case TagType::Int: return 4;
    case TagType::Long: return 8;
    case TagType::Float: return 4;
    case TagType::Double: return 8;
    case TagType::ByteArray: return 4;
    case TagType::String: return 2;
    case TagType::List: return 5;
    case TagType::Compound: return 1;
    }
    return 1;
}

// The types run from 0 to 10 without gaps, so one comparison is enough. Type end passes, as an
// empty list may have it for its element type.
bool validType(uint8_t t) { return t <= static_cast<uint8_t>(TagType::Compound); }

Result<Tag> readList(TagSource& source) {
    auto elementByte = takeBigEndian<uint8_t>(source);
    if (!elementByte) return std::unexpected(elementByte.error());
    if (!validType(*elementByte)) return std::unexpected(Error::ParseFailed);
    auto count = takeBigEndian<uint32_t>(source);
    if (!count) return std::unexpected(count.error());
    TagList list{static_cast<TagType>(*elementByte), {}};
    // Elements of type end take no bytes, so their count cannot be checked
    // against the stream: only an empty one is accepted.
    if (list.elementType == TagType::End && *count != 0) return std::unexpected(Error::ParseFailed);
    // Multiplied in 64 bits, where the largest 32-bit count times 8 still fits. A list claiming
    // 1000 ints needs 4000 bytes, so with 3999 left it fails here, before any room is made.
    if (static_cast<uint64_t>(*count) * minPayloadSize(list.elementType) > source.remaining()) {
        return std::unexpected(Error::EndOfStream);
    }
    // Charged ahead of the reserve below: 100 elements cost kListBytes plus 1600. What strings,
    // arrays and nested containers own is charged as each is read.
    if (auto r = source.charge(kListBytes + static_cast<uint64_t>(*count) * sizeof(Tag)); !r) {
        return std::unexpected(r.error());
    }
    list.items.reserve(*count);
    for (uint32_t i = 0; i < *count; ++i) {
        auto item = readTagPayload(source, list.elementType);
        if (!item) return std::unexpected(item.error());
        list.items.push_back(std::move(*item));
    }
    return Tag::list(std::move(list));
}

Result<Tag> readCompound(TagSource& source) {
    if (auto r = source.charge(kCompoundBytes); !r) return std::unexpected(r.error());
    Compound c;
    for (;;) {
        auto type = takeBigEndian<uint8_t>(source);
        if (!type) return std::unexpected(type.error());
        // The closing byte has neither name nor payload, so the loop ends before reading either.
        if (*type == 0) break;
        if (!validType(*type)) return std::unexpected(Error::ParseFailed);
        auto key = readTagString(source);
        if (!key) return std::unexpected(key.error());
        // The index keeps a second copy of the key, so an entry that finds 15 or more already
        // present pays for that copy and its node.
        const uint64_t index = c.size() + 1 >= Compound::kIndexFrom ? kIndexEntryBytes + key->size() : 0;
        // Paid for each entry in the stream, even when its key is a repeat and put below only
        // replaces the earlier value in its first position.
        if (auto r = source.charge(kEntryBytes + key->size() + index); !r) return std::unexpected(r.error());
        auto value = readTagPayload(source, static_cast<TagType>(*type));
        if (!value) return std::unexpected(value.error());
        c.put(*key, std::move(*value));
    }
    return Tag::compound(std::move(c));
}

} // namespace

// The bytes are taken as they are, and a length of 0 gives an empty string. Nothing is charged
// here: readCompound pays for its keys and readTagPayload for string values, while the root's name
// is dropped.
Result<std::string> readTagString(TagSource& source) {
    auto len = takeBigEndian<uint16_t>(source);
    if (!len) return std::unexpected(len.error());
    auto bytes = source.take(*len);
    if (!bytes) return std::unexpected(bytes.error());
    return std::string(reinterpret_cast<const char*>(bytes->data()), bytes->size());
}

// Reads one value whose type the caller already knows, from a compound entry, a list header or the
// root. Numbers are taken unsigned and cast back, the reverse of writeTagPayload.
Result<Tag> readTagPayload(TagSource& source, TagType type) {
    switch (type) {
    // Takes no bytes. A root whose type byte is 0 ends up here.
    case TagType::End: return Tag();
    case TagType::Byte: {
        auto v = takeBigEndian<uint8_t>(source);
        if (!v) return std::unexpected(v.error());
        return Tag::byte(static_cast<int8_t>(*v));
    }
    case TagType::Short: {
        auto v = takeBigEndian<uint16_t>(source);
        if (!v) return std::unexpected(v.error());
        return Tag::shortTag(static_cast<int16_t>(*v));
    }
    case TagType::Int: {
        auto v = takeBigEndian<uint32_t>(source);
        if (!v) return std::unexpected(v.error());
        return Tag::intTag(static_cast<int32_t>(*v));
    }
    case TagType::Long: {
        auto v = takeBigEndian<uint64_t>(source);
        if (!v) return std::unexpected(v.error());
        return Tag::longTag(static_cast<int64_t>(*v));
    }
    case TagType::Float: {
        auto v = takeBigEndian<uint32_t>(source);
        if (!v) return std::unexpected(v.error());
        return Tag::floatTag(std::bit_cast<float>(*v));
    }
    case TagType::Double: {
        auto v = takeBigEndian<uint64_t>(source);
        if (!v) return std::unexpected(v.error());
        return Tag::doubleTag(std::bit_cast<double>(*v));
    }
    case TagType::ByteArray: {
        auto len = takeBigEndian<uint32_t>(source);
        if (!len) return std::unexpected(len.error());
        auto bytes = source.take(*len); // checked against the stream before the copy
        if (!bytes) return std::unexpected(bytes.error());
        if (auto r = source.charge(kByteArrayBytes + bytes->size()); !r) return std::unexpected(r.error());
        return Tag::byteArray(std::vector<uint8_t>(bytes->begin(), bytes->end()));
    }
    case TagType::String: {
        auto s = readTagString(source);
        if (!s) return std::unexpected(s.error());
        if (auto r = source.charge(kStringBytes + s->size()); !r) return std::unexpected(r.error());
        return Tag::string(std::move(*s));
    }
    case TagType::List:
    case TagType::Compound: {
        // The root container enters at depth 0, so 256 levels can be open at once and the 257th is
        // refused.
        if (source.depth >= kMaxTagDepth) return std::unexpected(Error::ParseFailed);
        ++source.depth;
        auto r = type == TagType::List ? readList(source) : readCompound(source);
        // The result is held in r so that the depth is restored on failure as well as success, and
        // sibling containers start from the same level.
        --source.depth;
        return r;
    }
    }
    return std::unexpected(Error::ParseFailed);
}

// A file of 1000 bytes gets 65536 + 16000 = 81536 bytes for its tree.
Result<Tag> readRootTag(std::span<const uint8_t> bytes) { return readRootTag(bytes, treeBudgetFor(bytes.size())); }

// The name is read only to step past it to the payload. Bytes that follow the root's payload are
// not looked at.
Result<Tag> readRootTag(std::span<const uint8_t> bytes, uint64_t treeBudget) {
    TagSource source(bytes, treeBudget);
    auto type = source.take(1);
    if (!type) return std::unexpected(type.error());
    if (!validType((*type)[0])) return std::unexpected(Error::ParseFailed);
    auto name = readTagString(source);
    if (!name) return std::unexpected(name.error());
    return readTagPayload(source, static_cast<TagType>((*type)[0]));
}

} // namespace quarrow
