// An item stack in a 16 x 16 slot, as the hotbar, the container screens and
// the achievement toast show it: an item's icon from "gui/items.png", a
// flat block sprite or a small isometric block from "terrain.png", then the
// count and, for worn tools and armour, a damage bar. The draw only appends
// quads to four builders; the caller draws them in their order, so bar and
// count lie over the icon.
#pragma once

#include <cstdint>
#include <memory_resource>
#include <optional>

#include "client/gui/screen_context.h"
#include "core/registry/block_table.h"
#include "core/registry/item_stack.h"

namespace quarrow {

struct ItemStackBuilders {
    explicit ItemStackBuilders(std::pmr::memory_resource* memory)
        : blocks(memory), items(memory), bars(memory), text(memory) {}
    MeshBuilder blocks; // drawn with "terrain.png"
    MeshBuilder items;  // drawn with "gui/items.png"
    MeshBuilder bars;   // solid colours on the white texel, drawn untextured
    MeshBuilder text;   // drawn with the font
};

// The stack's icon, count and bar with the slot's top-left corner at (x, y).
void drawItemStack(ItemStackBuilders& out, const Font& font, const ItemStack& stack, float x, float y,
                   const GuiScale& scale);
// The four builders, in their order: blocks, items, bars, text.
void drawItemStackBuilders(const ItemStackBuilders& builders, const ScreenContext& context);

// The tile of "gui/items.png" an item shows; none for an item without one.
// Dye picks its tile by colour.
std::optional<uint8_t> itemIconTile(const ItemStack& stack);

// A worn tool or armour piece's bar: n of 13 units long in (255 - g, g, 0).
struct DamageBar {
    int32_t length = 0;
    int32_t green = 0;
};
std::optional<DamageBar> damageBar(const ItemStack& stack);

// How a block is drawn in a slot.
enum class BlockIcon : uint8_t { Sprite, Isometric };
BlockIcon blockIconKind(RenderType type);

// The three tiles of an isometric block.
struct IsoTiles {
    uint8_t top, south, east;
};
IsoTiles isoBlockTiles(uint8_t id, uint16_t damage);

} // namespace quarrow
