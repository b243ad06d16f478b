// The small enumerations stored in item rows and in the records that carry
// an item's class around (tools, armour, buckets, minecarts).
#pragma once

#include <cstdint>

namespace quarrow {

enum class ToolKind : uint8_t { Sword = 0, Shovel = 1, Pickaxe = 2, Axe = 3, Hoe = 4 };
enum class ToolMaterial : uint8_t { Wood = 0, Stone = 1, Iron = 2, Diamond = 3, Gold = 4 };
enum class ArmorSlot : uint8_t { Helmet = 0, Chestplate = 1, Leggings = 2, Boots = 3 };
enum class ArmorMaterial : uint8_t { Leather = 0, Chain = 1, Iron = 2, Diamond = 3, Gold = 4 };
enum class BucketContent : uint8_t { Empty = 0, Water = 1, Lava = 2, Milk = 3 };
enum class MinecartKind : uint8_t { Plain = 0, Chest = 1, Furnace = 2 };

} // namespace quarrow
