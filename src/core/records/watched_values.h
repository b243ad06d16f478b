// Watched values: the small typed values of an entity that a server keeps
// its players told of (a sheep's colour, a creeper's fuse, a wolf's owner).
// Each kind writes and reads its own through the kind table; the protocol
// carries them as an entity metadata list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <variant>

namespace quarrow {

enum class MetadataType : uint8_t { Byte = 0, Short = 1, Int = 2, Float = 3, String = 4, Item = 5, Vector = 6 };

// The item value of a metadata entry: always all three fields, no empty form.
struct MetadataItem {
    int16_t id = 0;
    int16_t damage = 0;
    uint8_t count = 0;
    friend constexpr bool operator==(const MetadataItem&, const MetadataItem&) = default;
};

struct MetadataVector {
    int32_t x = 0, y = 0, z = 0;
    friend constexpr bool operator==(const MetadataVector&, const MetadataVector&) = default;
};

// Alternative i is the value of MetadataType i, so the type cannot disagree with the value.
using MetadataValue = std::variant<int8_t, int16_t, int32_t, float, std::string, MetadataItem, MetadataVector>;
static_assert(std::variant_size_v<MetadataValue> == 7);
static_assert(
    std::is_same_v<std::variant_alternative_t<static_cast<size_t>(MetadataType::String), MetadataValue>, std::string>);
static_assert(std::is_same_v<std::variant_alternative_t<static_cast<size_t>(MetadataType::Vector), MetadataValue>,
                             MetadataVector>);

struct MetadataEntry {
    uint8_t index = 0; // 0 to 31
    MetadataValue value;
    MetadataType type() const { return static_cast<MetadataType>(value.index()); }
    friend bool operator==(const MetadataEntry&, const MetadataEntry&) = default;
};

} // namespace quarrow
