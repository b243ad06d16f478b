// One stack as the stored item lists hold it: a tile's "Items" and the
// player's "Inventory" share the entry and its walk.
#pragma once

#include <cstdint>
#include <string>

#include "core/world/tag_fields.h"

namespace quarrow {

struct SavedSlot {
    std::string registryKey; // empty: the id stands as stored
    uint16_t itemId = 0;     // below 256 a block
    uint16_t itemDamage = 0;
    uint8_t slotNumber = 0;  // 0..35 storage and hotbar, 103..100 armour
    uint8_t itemCount = 0;
};

// The entry in file order. The inventory drops an entry without its id or
// count (idAndCount Required); a tile reads either as 0.
template <typename V>
void walkSlot(V& v, RecordOf<SavedSlot> auto& s, Need idAndCount) {
    v("Slot", s.slotNumber, kAsByte, Need::Required);
    v("id", s.itemId, kAsShort, idAndCount);
    v("Count", s.itemCount, kAsByte, idAndCount);
    v("Damage", s.itemDamage, kAsShort);
    v.omitEmpty("Key", s.registryKey);
}

} // namespace quarrow
