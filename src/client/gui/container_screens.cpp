/*
 * Draws the open container window from records looked up in the same frame. drawContainerScreen
 * gets the window's contents and slot layout, copies the stacks into an array parallel to the
 * layout's entries, draws the panel for the window's kind and leaves stacks, captions and tooltip
 * to drawContainerContents. Panel and slots are placed separately through containerPanelOrigin, so
 * both have to use the same panel height. Depth comes from draw order, except for the inventory
 * figure, which uses the depth buffer.
 */
#include "client/gui/container_screens.h"

#include <algorithm>
#include <cmath>

#include "client/gui/font.h"
#include "client/gui/item_icons.h"
#include "client/gui/widgets.h"
#include "client/render/gl_procs.h"
#include "core/blocks/recipes.h"
#include "core/blocks/tile_entity.h"
#include "core/records/player_entity.h"
#include "core/registry/item_table.h"
#include "core/world/world.h"

namespace quarrow {

namespace {

constexpr float kAtlas = 256;
constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kHighlight = 0x80FFFFFF;
constexpr uint32_t kCaption = 0xFF404040;
constexpr uint32_t kTooltipBack = 0xC0000000, kTooltipShadow = 0xFF3F3F3F;

UvRect atlasRect(float u0, float v0, float u1, float v1) {
    return {u0 / kAtlas, v0 / kAtlas, u1 / kAtlas, v1 / kAtlas};
}

GuiPoint mouseUnits(const ScreenContext& c) { return mouseGuiPoint(c.mouseX, c.mouseY, c.scale); }

void drawFurnaceBars(const ScreenContext& c, const FurnaceTile& furnace, GuiPoint o) {
    // The values are narrowed to signed 16 bits first, so a burnTime of 40000 would count as
    // -25536 and show no flame.
    const FurnaceBars bars =
        furnaceBars(static_cast<int16_t>(furnace.burnTime), static_cast<int16_t>(furnace.fuelTotal),
                    static_cast<int16_t>(furnace.cookTime));
    MeshBuilder b(c.memory);
    if (bars.flame) {
        const float u = float(*bars.flame);
        // The flame shrinks from the top: its lower edge stays at y + 50 while the upper edge of
        // both the screen and the image rectangle moves by u. At u = 6 both are 8 rows high, so
        // the image is not stretched.
        addGuiQuad(b, c.scale, {o.x + 56, o.y + 48 - u, o.x + 70, o.y + 50}, atlasRect(176, 12 - u, 190, 14), kWhite);
    }
    if (bars.arrow) {
        const float a = float(*bars.arrow);
        addGuiQuad(b, c.scale, {o.x + 79, o.y + 34, o.x + 80 + a, o.y + 50}, atlasRect(176, 14, 177 + a, 30), kWhite);
    }
    drawTexturedBuilder(b, c.shader, c.texture(TextureId::Furnace).id);
}

// The crafting result the grid forms now; empty when it forms none.
ItemStack gridResult(const WindowContents& w) {
    if (w.grid == nullptr) return kEmptyStack;
    const bool small = w.kind == WindowKind::Inventory;
    const std::span<const ItemStack> cells(w.grid, small ? 4 : 9);
    return findRecipe(cells, small ? 2 : 3).value_or(kEmptyStack);
}

} // namespace

GuiPoint containerPanelOrigin(const GuiScale& s, float panelHeight) {
    return {std::floor((s.widthCeil - float(kPanelWidth)) * 0.5f), std::floor((s.heightCeil - panelHeight) * 0.5f)};
}

void drawContainerDim(const ScreenContext& c) { drawScreenBackground(c, InGame::Yes); }

void drawContainerPanel(const ScreenContext& c, TextureId panel) {
    drawContainerDim(c);
    const GuiPoint o = containerPanelOrigin(c.scale, kPanelHeight);
    MeshBuilder b(c.memory);
    addGuiQuad(b, c.scale, {o.x, o.y, o.x + kPanelWidth, o.y + kPanelHeight}, atlasRect(0, 0, 176, 166), kWhite);
    drawTexturedBuilder(b, c.shader, c.texture(panel).id);
}

void drawChestBackground(const ScreenContext& c, int rows) {
    drawContainerDim(c);
    // Three rows give 168 and six give 222. The slots are placed from layout.panelHeight, which
    // has to equal this value or they would drift off the panel.
    const float centred = float((18 * rows + 114) & 0xFF);
    const float t = float(18 * rows + 17);
    const GuiPoint o = containerPanelOrigin(c.scale, centred);
    MeshBuilder b(c.memory);
    addGuiQuad(b, c.scale, {o.x, o.y, o.x + kPanelWidth, o.y + t}, atlasRect(0, 0, 176, t), kWhite);
    // The inventory part starts at v 126 in the image whatever the number of rows, so a three-row
    // chest uses rows 0 to 71 and skips the rest of the slot area.
    addGuiQuad(b, c.scale, {o.x, o.y + t, o.x + kPanelWidth, o.y + t + 96}, atlasRect(0, 126, 176, 222), kWhite);
    drawTexturedBuilder(b, c.shader, c.texture(TextureId::Container).id);
}

void drawContainerContents(const ScreenContext& c, std::span<const SlotPlacement> placements,
                           std::span<const ItemStack> stacks, std::span<const ScreenLabel> labels,
                           const ItemStack& cursor, float panelHeight) {
    const GuiScale& s = c.scale;
    const GuiPoint o = containerPanelOrigin(s, panelHeight);
    const GuiPoint m = mouseUnits(c);
    // The shorter length bounds both the loop and the hit test, so a hovered index is valid in
    // both spans.
    const size_t n = std::min(placements.size(), stacks.size());

    ItemStackBuilders slots(c.memory);
    for (size_t i = 0; i < n; ++i) {
        if (stacks[i].present) drawItemStack(slots, c.font, stacks[i], o.x + placements[i].x, o.y + placements[i].y, s);
    }
    drawItemStackBuilders(slots, c);

    // Placements are relative to the panel, so the mouse is made relative to the same corner. The
    // highlight is translucent and is drawn after the stacks so that it tints them.
    const std::optional<size_t> hovered = placementAt(placements.first(n), m.x - o.x, m.y - o.y);
    if (hovered) {
        const SlotPlacement& p = placements[*hovered];
        MeshBuilder h(c.memory);
        addSolidRect(h, s, {o.x + p.x, o.y + p.y, o.x + p.x + 16, o.y + p.y + 16}, kHighlight);
        drawPlainMesh(h, c.shader);
    }

    // The cursor's count shares the captions' text mesh.
    ItemStackBuilders held(c.memory);
    if (cursor.present) {
        drawItemStack(held, c.font, cursor, m.x - 8, m.y - 8, s);
        drawTexturedBuilder(held.blocks, c.shader, c.texture(TextureId::Terrain).id);
        drawTexturedBuilder(held.items, c.shader, c.texture(TextureId::Items).id);
        drawPlainMesh(held.bars, c.shader);
    }
    for (const ScreenLabel& l : labels) drawText(held.text, c.font, l.text, o.x + l.x, o.y + l.y, kCaption, s);
    drawTexturedBuilder(held.text, c.shader, c.font.texture);

    // No name is shown while the cursor holds a stack. The tooltip comes last so that it covers
    // slots and captions; its box leaves 3 units on either side of the text.
    if (cursor.present || !hovered || !stacks[*hovered].present) return;
    const std::string_view name = itemDisplayName(stacks[*hovered]);
    const float w = float(textWidth(c.font.widths, name));
    MeshBuilder back(c.memory);
    addSolidRect(back, s, {m.x + 9, m.y - 15, m.x + 15 + w, m.y - 1}, kTooltipBack);
    drawPlainMesh(back, c.shader);
    MeshBuilder text(c.memory);
    drawText(text, c.font, name, m.x + 13, m.y - 11, kTooltipShadow, s);
    drawText(text, c.font, name, m.x + 12, m.y - 12, kWhite, s);
    drawTexturedBuilder(text, c.shader, c.font.texture);
}

// A fuelTotal of zero is replaced by 200 to avoid dividing by zero, and a negative one ends at 0
// through the clamp. With burnTime 100 of 200 the flame is 6. The products are computed as int, so
// 16-bit inputs cannot overflow.
FurnaceBars furnaceBars(int16_t burnTime, int16_t fuelTotal, int16_t cookTime) {
    FurnaceBars bars;
    if (burnTime > 0) {
        const int total = fuelTotal == 0 ? 200 : fuelTotal;
        bars.flame = std::clamp(burnTime * 12 / total, 0, 12);
    }
    // 9 is the first cookTime whose quotient reaches 1 (216 / 200); 8 would give 0. From 200 on,
    // the arrow stays at 24.
    if (cookTime >= 9) bars.arrow = std::clamp(cookTime * 24 / 200, 0, 24);
    return bars;
}

FigureAngles figureAngles(float dx, float dy) {
    // The arctangent levels off, so however far away the mouse is, the body turns less than 0.55
    // radians and the head less than 1.10, twice as far.
    const float turn = std::atan(dx / 40);
    return {
        .bodyYaw = turn * 0.34906584f, .headYaw = turn * 0.6981317f, .headPitch = std::atan(dy / 40) * -0.34906584f};
}

// The tilt comes before the projection. Screen y grows downward, hence the minus: at pitch 0 a
// point 2 blocks up lands 60 units above the anchor. The z from guiVertex is replaced by the
// tilted depth, without which the figure's parts could not hide each other.
Float3 figureScreenVertex(const GuiScale& s, GuiPoint anchor, float pitch, Float3 p) {
    const float c = std::cos(pitch), n = std::sin(pitch);
    const float y = c * p.y - n * p.z, z = n * p.y + c * p.z;
    Float3 v = guiVertex(s, anchor.x + 30 * p.x, anchor.y - 30 * y);
    v.z = -0.5f * z;
    return v;
}

void drawInventoryFigure(const ScreenContext& c, const PlayerEntity& player, GuiPoint anchor,
                         const FigureAngles& angles) {
    const GlProcs& g = gl();
    // glClear leaves the depth buffer untouched while depth writes are masked, so the mask has to
    // be set before the clear.
    g.DepthMask(GL_TRUE);
    g.Clear(GL_DEPTH_BUFFER_BIT);
    g.Enable(GL_DEPTH_TEST);
    // The biped stands with its feet at the origin; this renderer's yaw
    // already faces the model's front toward the viewer.
    const EntityTransform stand{};
    const BipedLayers layers = playerLayers(player);
    // Each layer has its own texture and so its own mesh, but all share the depth buffer, which
    // sorts worn pieces against the body.
    for (const BipedLayer& layer : layers.view()) {
        MeshBuilder b(c.memory);
        appendPlayerFigure(b, layer, angles, stand, {});
        for (Vertex& v : b.vertices) {
            // The head's pitch tilts the whole figure about its feet, not just the head.
            const Float3 at = figureScreenVertex(c.scale, anchor, angles.headPitch, {v.x, v.y, v.z});
            v.x = at.x;
            v.y = at.y;
            v.z = at.z;
        }
        drawTexturedBuilder(b, c.shader, c.texture(layer.texture).id);
    }
    // The stacks and captions drawn afterwards rely on draw order, so the depth test must not stay
    // on.
    g.Disable(GL_DEPTH_TEST);
}

void drawContainerScreen(const ScreenContext& c, ContainerSession& session, World& world, PlayerEntity& player) {
    const WindowContents w = openWindowContents(session, world);
    const SlotLayout layout = windowLayout(w);
    std::array<ItemStack, kMaxSlotEntries> stacks{};
    for (size_t i = 0; i < layout.count; ++i) {
        const SlotPlacement& p = layout.entries[i];
        // A placement without a stored stack yields null. Of those, only the crafting result is
        // filled in; the others keep the empty initial value and are not drawn.
        if (const ItemStack* slot = placementSlot(w, player, p)) {
            stacks[i] = *slot;
        } else if (p.source == SlotSource::CraftingResult) {
            stacks[i] = gridResult(w);
        }
    }
    const GuiPass pass;
    std::array<ScreenLabel, 2> labels{};
    size_t labelCount = 2;
    switch (w.kind) {
    case WindowKind::Inventory: {
        drawContainerPanel(c, TextureId::Inventory);
        const GuiPoint o = containerPanelOrigin(c.scale, kPanelHeight);
        const GuiPoint anchor{o.x + 51, o.y + 75};
        const GuiPoint m = mouseUnits(c);
        // The figure goes over the panel but under the slots. The aim point is 50 units above the
        // feet.
        drawInventoryFigure(c, player, anchor, figureAngles(anchor.x - m.x, anchor.y - 50 - m.y));
        labels[0] = {"Crafting", 86, 16};
        labelCount = 1;
        break;
    }
    case WindowKind::CraftingTable:
        drawContainerPanel(c, TextureId::Crafting);
        labels = {ScreenLabel{"Crafting", 28, 6}, ScreenLabel{"Inventory", 8, 72}};
        break;
    case WindowKind::Furnace:
        drawContainerPanel(c, TextureId::Furnace);
        // The furnace may be absent; the panel and its captions are then drawn without gauges.
        if (const FurnaceTile* furnace = furnaceAtSelection(world, session.openFurnace)) {
            drawFurnaceBars(c, *furnace, containerPanelOrigin(c.scale, kPanelHeight));
        }
        labels = {ScreenLabel{"Furnace", 60, 6}, ScreenLabel{"Inventory", 8, 72}};
        break;
    case WindowKind::Dispenser:
        drawContainerPanel(c, TextureId::Trap);
        labels = {ScreenLabel{"Dispenser", 60, 6}, ScreenLabel{"Inventory", 8, 72}};
        break;
    case WindowKind::Chest:
    case WindowKind::StorageMinecart: {
        // A second storage means two joined chests and six rows. The lower caption sits 3 units
        // below the top piece: at y 74 for three rows, 128 for six.
        const int rows = w.secondStorage.empty() ? 3 : 6;
        drawChestBackground(c, rows);
        const std::string_view title = w.kind == WindowKind::StorageMinecart ? "Minecart"
                                       : rows == 6                           ? "Large chest"
                                                                             : "Chest";
        labels = {ScreenLabel{title, 8, 6}, ScreenLabel{"Inventory", 8, float(18 * rows + 20)}};
        break;
    }
    }
    drawContainerContents(c, layout.placements(), std::span(stacks).first(layout.count),
                          std::span(labels).first(labelCount), session.cursor, layout.panelHeight);
}

} // namespace quarrow
