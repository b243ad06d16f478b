// One stack as the stored item lists hold it: a tile's or a chest cart's
// "Items" and the player's "Inventory" share the entry and its walk, and a
// dropped item's "Item" compound holds the same stack without its slot.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include "core/registry/item_stack.h"
#include "core/world/tag_fields.h"

namespace quarrow {

struct SavedSlot {
    std::string registryKey; // empty: the id stands as stored
    uint16_t itemId = 0;     // below 256 a block
    uint16_t itemDamage = 0;
    uint8_t slotNumber = 0; // 0..35 storage and hotbar, 103..100 armour
    uint8_t itemCount = 0;
};

// The stack in file order. The inventory drops an entry without its id or
// count (idAndCount Required); a tile or an entity reads either as 0.
template <typename V> void walkStack(V& v, RecordOf<SavedSlot> auto& s, Need idAndCount) {
    v("id", s.itemId, kAsShort, idAndCount);
    v("Count", s.itemCount, kAsByte, idAndCount);
    v("Damage", s.itemDamage, kAsShort);
    v.omitEmpty("Key", s.registryKey);
}

// The entry of a slot list: its slot number, then the stack.
template <typename V> void walkSlot(V& v, RecordOf<SavedSlot> auto& s, Need idAndCount) {
    v("Slot", s.slotNumber, kAsByte, Need::Required);
    walkStack(v, s, idAndCount);
}

// A container's slots as its "Items" list holds them: the stacks present,
// each under its slot number.
inline std::vector<SavedSlot> itemEntries(std::span<const ItemStack> slots) {
    std::vector<SavedSlot> entries;
    for (size_t i = 0; i < slots.size(); ++i) {
        const ItemStack& s = slots[i];
        if (s.present) entries.push_back({"", s.id, s.damage, static_cast<uint8_t>(i), s.count});
    }
    return entries;
}

// Where read entries go: one for a slot the container lacks is skipped, a
// count of 0 empties the slot, and a later entry replaces an earlier one.
struct ItemSink {
    using value_type = SavedSlot;
    std::span<ItemStack> slots;
    void push_back(const SavedSlot& e) {
        if (e.slotNumber >= slots.size()) return;
        slots[e.slotNumber] = e.itemCount == 0 ? kEmptyStack : ItemStack::of(e.itemId, e.itemCount, e.itemDamage);
    }
};

// The "Items" list of a container's slots (an array or a span of them):
// written from the entries, read through the sink.
template <typename V, typename Slots> void walkItemList(V& v, Slots& slots) {
    constexpr auto walkEntry = [](auto& inner, auto& entry) { walkSlot(inner, entry, Need::Optional); };
    using Element = std::remove_reference_t<decltype(*std::begin(slots))>;
    if constexpr (std::is_const_v<Element>) v.list("Items", itemEntries(slots), walkEntry);
    else v.list("Items", ItemSink{slots}, walkEntry);
}

} // namespace quarrow
