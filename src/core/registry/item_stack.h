// Item references and stacks: a block (id below 256) or an item (id 256 and up).
#pragma once

#include <cstdint>

#include "core/registry/block_ids.h"

namespace quarrow {

struct ItemRef {
    uint16_t id = 0;
    bool isItem = false;
    friend constexpr bool operator==(const ItemRef&, const ItemRef&) = default;
};

// The stack as stored in inventories, containers, tile entities and drops.
// The empty stack has every field zero.
struct ItemStack {
    uint16_t id = 0;
    bool isItem = false;
    uint16_t damage = 0;
    uint8_t count = 0;
    bool present = false;

    friend constexpr bool operator==(const ItemStack&, const ItemStack&) = default;
    constexpr ItemRef ref() const { return {id, isItem}; }
    static constexpr ItemStack of(uint16_t id, uint8_t count, uint16_t damage = 0) {
        return ItemStack{id, id >= 256, damage, count, true};
    }
};

inline constexpr ItemStack kEmptyStack{};

// The reference under which statistics count what is mined, crafted or used:
// grass as dirt, red mushrooms as brown ones, jack-o-lanterns as pumpkins.
constexpr ItemRef statItemRef(ItemRef r) {
    if (r.isItem) return r;
    switch (r.id) {
    case block::kGrass: return {block::kDirt, false};
    case block::kRedMushroom: return {block::kBrownMushroom, false};
    case block::kJackOLantern: return {block::kPumpkin, false};
    default: return r;
    }
}

} // namespace quarrow
