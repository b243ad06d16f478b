// The container screens over the dimmed scene: the player's inventory with
// its figure, the crafting table, furnace, chest and large chest, dispenser
// and storage minecart. Each shares one frame (the dim, a 176-wide panel,
// the stacks, the highlight under the mouse, the cursor stack, captions and
// the hovered stack's name) and takes its slots from the core's layout, the
// one the clicks hit-test, so drawing and clicks cannot disagree.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "client/gui/gui_draw.h"
#include "client/gui/screen_context.h"
#include "client/render/player_model.h"
#include "core/blocks/container_click.h"

namespace quarrow {

struct PlayerEntity;
struct World;

struct ScreenLabel {
    std::string_view text;
    float x = 0, y = 0; // from the panel's corner
};

// The panel's top-left corner for a panel of height h: the lower whole unit
// when the margin is odd.
GuiPoint containerPanelOrigin(const GuiScale& scale, float panelHeight);

void drawContainerDim(const ScreenContext& context);
// The dim, then the top-left 176 x 166 of the panel image.
void drawContainerPanel(const ScreenContext& context, TextureId panel);
// The dim and a chest panel of 3 to 6 rows: the rows' part of the image
// and its 96-unit inventory part below.
void drawChestBackground(const ScreenContext& context, int rows);
// The stacks (one per placement), the highlight, the cursor stack, the
// captions and the hovered stack's name.
void drawContainerContents(const ScreenContext& context, std::span<const SlotPlacement> placements,
                           std::span<const ItemStack> stacks, std::span<const ScreenLabel> labels,
                           const ItemStack& cursor, float panelHeight);

// The furnace's gauges from the record's values, read as a server may send
// them (any signed 16-bit numbers): the flame's u (drawn u + 2 rows high,
// 0..12) and the arrow's a (drawn a + 1 columns wide, 0..24); none when
// that gauge shows nothing.
struct FurnaceBars {
    std::optional<int> flame;
    std::optional<int> arrow;
};
FurnaceBars furnaceBars(int16_t burnTime, int16_t fuelTotal, int16_t cookTime);

// The inventory figure turns toward the mouse: (dx, dy) is the figure's
// head point minus the mouse (dx = anchor x - mouse x, dy = anchor y - 50 -
// mouse y), in GUI units; radians.
FigureAngles figureAngles(float dx, float dy);

// A figure vertex (blocks, y up, feet at the origin) on the screen: tilted
// by the pitch about x, 30 units a block from the anchor (the feet), the
// nearer points at the smaller depth.
Float3 figureScreenVertex(const GuiScale& scale, GuiPoint anchor, float pitch, Float3 point);

// The player's figure with its worn pieces (each by its own type, whichever
// armour slot holds it), drawn on a cleared depth buffer so that the scene
// never hides it.
void drawInventoryFigure(const ScreenContext& context, const PlayerEntity& player, GuiPoint anchor,
                         const FigureAngles& angles);

// The open container screen, its records looked up again in this frame.
void drawContainerScreen(const ScreenContext& context, ContainerSession& session, World& world, PlayerEntity& player);

} // namespace quarrow
