// The GUI sheets: buttons, hotbar and selector ("gui/gui.png"), the HUD
// icons, the container panels with their slots where the screens put them,
// the slot sheet of the statistics screen, the menu background, the
// achievement panel and the two built-in pack icons. Panels are a cool slate
// with a dark outline, a light upper-left rim and a shaded lower-right rim;
// slots are sunk into them the opposite way.
#include <cmath>

#include "palette.h"
#include "sheets.h"

namespace quarrow::art {

namespace {

constexpr Rgba kOutline = rgb(0x14161a);
constexpr Rgba kFace = rgb(0xb9bec6), kFaceLight = rgb(0xeef1f5), kFaceDark = rgb(0x6b717b);
constexpr Rgba kSlotInner = rgb(0x7d838d), kSlotDark = rgb(0x353a42), kSlotLight = rgb(0xf4f6f9);

// A bevelled panel with cut corners.
void panel(Canvas& c, int x, int y, int w, int h) {
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            const float grain = 0.985f + 0.03f * hashUnit(77, x + i, y + j);
            c.set(x + i, y + j, shade(kFace, grain));
        }
    c.fill(x + 2, y + 1, w - 4, 1, kOutline);
    c.fill(x + 2, y + h - 2, w - 4, 1, kOutline);
    c.fill(x + 1, y + 2, 1, h - 4, kOutline);
    c.fill(x + w - 2, y + 2, 1, h - 4, kOutline);
    for (auto [i, j] : {std::pair{1, 1}, {w - 2, 1}, {1, h - 2}, {w - 2, h - 2}}) c.set(x + i, y + j, kClear);
    // Outside the outline nothing is drawn: the panel's corners stay open.
    c.fill(x, y, w, 1, kClear);
    c.fill(x, y + h - 1, w, 1, kClear);
    c.fill(x, y, 1, h, kClear);
    c.fill(x + w - 1, y, 1, h, kClear);
    for (auto [i, j] : {std::pair{2, 2}, {w - 3, 2}, {2, h - 3}, {w - 3, h - 3}}) c.set(x + i, y + j, kOutline);
    c.fill(x + 3, y + 2, w - 6, 2, kFaceLight);
    c.fill(x + 2, y + 3, 2, h - 6, kFaceLight);
    c.fill(x + 3, y + h - 4, w - 6, 2, kFaceDark);
    c.fill(x + w - 4, y + 3, 2, h - 6, kFaceDark);
    c.set(x + 3, y + 3, kFaceLight);
    c.set(x + w - 4, y + h - 4, kFaceDark);
}

// A sunken frame of w by h (18 by 18 for a slot) with its top-left corner at (x, y).
void sunken(Canvas& c, int x, int y, int w, int h, Rgba inner = kSlotInner) {
    c.fill(x, y, w, h, inner);
    c.fill(x, y, w - 1, 1, kSlotDark);
    c.fill(x, y, 1, h - 1, kSlotDark);
    c.fill(x + 1, y + h - 1, w - 1, 1, kSlotLight);
    c.fill(x + w - 1, y + 1, 1, h - 1, kSlotLight);
}

// The slot whose 16 by 16 icon area starts at (x, y).
void slot(Canvas& c, int x, int y) { sunken(c, x - 1, y - 1, 18, 18); }
void bigSlot(Canvas& c, int x, int y) { sunken(c, x - 5, y - 5, 26, 26); }

void inventoryBlock(Canvas& c, int top) {
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 9; ++k) slot(c, 8 + 18 * k, top + 18 * r);
    for (int k = 0; k < 9; ++k) slot(c, 8 + 18 * k, top + 58);
}

// A right-pointing arrow, as drawn between a grid and its result.
void arrow(Canvas& c, int x, int y, Rgba colour, Rgba edge) {
    drawMap(c, x, y,
            {"...............#........", "...............##.......", "...............#c#......",
             "################cc#.....", "#cccccccccccccccccc#....", "#ccccccccccccccccccc#...",
             "#ccccccccccccccccccc#...", "#cccccccccccccccccc#....", "################cc#.....",
             "...............#c#......", "...............##.......", "...............#........"},
            {{'#', edge}, {'c', colour}});
}

// The furnace's flame, 14 by 14.
void flame(Canvas& c, int x, int y, bool lit) {
    const std::initializer_list<std::string_view> rows = {
        "......#.......", ".....#o#......", ".....#o#...#..", "....#ooo#.#o#.", "...#ooyo##oo#.",
        "..#ooyyoooooo#", "..#oyyyyyoooo#", ".#ooyyyyyyooo#", ".#oyywwwyyyoo#", "#ooyywwwwyyoo#",
        "#oyywwwwwwyyo#", "#oyywwwwwwyoo#", ".#ooyywwyyoo#.", "..##########.."};
    if (lit) drawMap(c, x, y, rows, {{'#', kFlame[1]}, {'o', kFlame[2]}, {'y', kFlame[3]}, {'w', kFlame[4]}});
    else drawMap(c, x, y, rows, {{'#', kSlotDark}, {'o', kFaceDark}, {'y', kFaceDark}, {'w', kFaceDark}});
}

Canvas inventoryPanel() {
    Canvas c(256, 256);
    panel(c, 0, 0, 176, 166);
    for (int i = 0; i < 4; ++i) slot(c, 8, 8 + 18 * i);
    sunken(c, 25, 7, 52, 72, rgb(0x101216)); // the window of the player figure
    for (int k = 0; k < 4; ++k) slot(c, 88 + 18 * (k % 2), 26 + 18 * (k / 2));
    arrow(c, 125, 39, kFaceDark, kFaceDark);
    bigSlot(c, 144, 36);
    inventoryBlock(c, 84);
    return c;
}

Canvas craftingPanel() {
    Canvas c(256, 256);
    panel(c, 0, 0, 176, 166);
    for (int k = 0; k < 9; ++k) slot(c, 30 + 18 * (k % 3), 17 + 18 * (k / 3));
    arrow(c, 90, 37, kFaceDark, kFaceDark);
    bigSlot(c, 124, 35);
    inventoryBlock(c, 84);
    return c;
}

Canvas furnacePanel() {
    Canvas c(256, 256);
    panel(c, 0, 0, 176, 166);
    slot(c, 56, 17);
    slot(c, 56, 53);
    bigSlot(c, 116, 35);
    flame(c, 56, 36, false);
    // The empty arrow the progress fills (the full one is at (176, 14)).
    Canvas empty(25, 16);
    arrow(empty, 0, 2, kFaceDark, kFaceDark);
    c.over(empty, 79, 34);
    inventoryBlock(c, 84);
    // The lit flame and the full arrow the screen cuts from.
    flame(c, 176, 0, true);
    arrow(c, 176, 16, rgb(0xf4f6f9), rgb(0xf4f6f9));
    return c;
}

Canvas dispenserPanel() {
    Canvas c(256, 256);
    panel(c, 0, 0, 176, 166);
    for (int k = 0; k < 9; ++k) slot(c, 62 + 18 * (k % 3), 17 + 18 * (k / 3));
    inventoryBlock(c, 84);
    return c;
}

// Six rows of chest slots (rows 0 to 124) above the inventory part (rows 126
// to 221); the screen shows as many chest rows as the chest has.
Canvas containerPanel() {
    Canvas c(256, 256);
    panel(c, 0, 0, 176, 126 + 20);
    Canvas lower(176, 96 + 4);
    panel(lower, 0, -4, 176, 100);
    c.paste(lower, 0, 0, 176, 96, 0, 126);
    for (int r = 0; r < 6; ++r)
        for (int k = 0; k < 9; ++k) slot(c, 8 + 18 * k, 18 + 18 * r);
    c.fill(0, 125, 176, 1, kClear);
    inventoryBlock(c, 140);
    return c;
}

Canvas guiSheet() {
    Canvas c(256, 256);
    // The hotbar: nine cells of 20 with a frame, and the selector around one cell.
    c.fill(0, 0, 182, 22, rgb(0x20232a, 200));
    c.frame(0, 0, 182, 22, kOutline);
    for (int k = 0; k < 9; ++k) {
        sunken(c, 2 + 20 * k, 2, 18, 18, rgb(0x5a606a, 160));
        c.fill(1 + 20 * k, 1, 20, 1, rgb(0x6b717b, 220));
    }
    for (int k = 1; k < 9; ++k) c.fill(1 + 20 * k, 1, 1, 20, kOutline);
    const Rgba sel = rgb(0xf4f6f9), selDark = rgb(0x8a94a4);
    c.frame(0, 22, 24, 22, kOutline);
    c.frame(1, 23, 22, 20, sel);
    c.frame(2, 24, 20, 18, selDark);
    for (auto [i, j] : {std::pair{0, 22}, {23, 22}, {0, 43}, {23, 43}}) c.set(i, j, kClear);
    // Three button faces: disabled, normal, hovered.
    const Rgba faces[3][4] = {
        {rgb(0x2e3136), rgb(0x3a3e44), rgb(0x33363c), rgb(0x26292d)}, // disabled: flat and dark
        {rgb(0x5d636e), rgb(0x8a919c), rgb(0x555b66), rgb(0x3a3f47)}, // normal
        {rgb(0x4f7ea6), rgb(0x8cbade), rgb(0x4874a0), rgb(0x2f5478)}, // hovered
    };
    for (int s = 0; s < 3; ++s) {
        const int y = 46 + 20 * s;
        const Rgba* f = faces[s];
        for (int j = 0; j < 20; ++j)
            for (int i = 0; i < 200; ++i) {
                Rgba p = shade(f[0], 0.97f + 0.06f * fbm(uint32_t(46 + s), float(i), float(j), 4, 0));
                if (j == 1 || i == 1) p = f[1];
                if (j >= 17 || i == 198) p = j == 18 || i == 198 ? f[3] : f[2];
                if (j == 0 || j == 19 || i == 0 || i == 199) p = kOutline;
                c.set(i, y + j, p);
            }
    }
    // The opaque white texel under every solid rectangle and gradient.
    c.fill(200, 60, 8, 12, rgb(0xffffff));
    return c;
}

// Heart, armour and air icons are 9 by 9.
void heart(Canvas& c, int x, int y, int kind) { // 0 frame, 1 frame blinking, 2 full, 3 half, 4 flash full, 5 flash half
    const std::initializer_list<std::string_view> frame = {".##...##.", "#..#.#..#", "#...#...#",
                                                           "#.......#", "#.......#", ".#.....#.",
                                                           "..#...#..", "...#.#...", "....#...."};
    const std::initializer_list<std::string_view> fill = {".........", ".hh...rr.", ".hrr.rrr.",
                                                          ".rrrrrrr.", ".rrrrrrd.", "..rrrrd..",
                                                          "...rrd...", "....d....", "........."};
    const std::initializer_list<std::string_view> half = {".........", ".hh......", ".hrr.....",
                                                          ".rrrr....", ".rrrr....", "..rrr....",
                                                          "...rr....", "....d....", "........."};
    switch (kind) {
    case 0:
        drawMap(c, x, y, frame, {{'#', rgb(0x101010)}});
        drawMap(c, x, y, fill, {{'h', rgb(0x3a1a1a)}, {'r', rgb(0x3a1a1a)}, {'d', rgb(0x3a1a1a)}});
        break;
    case 1:
        drawMap(c, x, y, frame, {{'#', rgb(0xffffff)}});
        drawMap(c, x, y, fill, {{'h', rgb(0x3a1a1a)}, {'r', rgb(0x3a1a1a)}, {'d', rgb(0x3a1a1a)}});
        break;
    case 2: drawMap(c, x, y, fill, {{'h', rgb(0xff9a9a)}, {'r', rgb(0xe0202a)}, {'d', rgb(0x9a1018)}}); break;
    case 3: drawMap(c, x, y, half, {{'h', rgb(0xff9a9a)}, {'r', rgb(0xe0202a)}, {'d', rgb(0x9a1018)}}); break;
    case 4: drawMap(c, x, y, fill, {{'h', rgb(0xffffff)}, {'r', rgb(0xffd0d0)}, {'d', rgb(0xe0a0a0)}}); break;
    default: drawMap(c, x, y, half, {{'h', rgb(0xffffff)}, {'r', rgb(0xffd0d0)}, {'d', rgb(0xe0a0a0)}}); break;
    }
}

void armourIcon(Canvas& c, int x, int y, int kind) { // 0 empty, 1 half, 2 full
    const std::initializer_list<std::string_view> shape = {"##.....##", "#a#...#b#", "#aa###bb#",
                                                           ".#aaabbb#", ".#aaabb#.", ".#aaabb#.",
                                                           ".#aaabb#.", ".#aaabb#.", "..#####.."};
    const Rgba on = rgb(0xd8dde4), onDark = rgb(0x9aa2ae), off = rgb(0x2c2f36);
    drawMap(c, x, y, shape, {{'#', rgb(0x101216)}, {'a', kind == 0 ? off : on}, {'b', kind == 2 ? onDark : off}});
}

void bubble(Canvas& c, int x, int y, bool burst) {
    if (burst) {
        drawMap(c, x, y,
                {".........", ".#.....#.", "..#...#..", ".........", "#.......#", ".........", "..#...#..", ".#.....#.",
                 "........."},
                {{'#', rgb(0xbfe4ff)}});
        return;
    }
    drawMap(c, x, y,
            {"..#####..", ".#wwbbb#.", "#wwbbbbb#", "#wbbbbbb#", "#bbbbbbb#", "#bbbbbbd#", "#bbbbbdd#", ".#bbddd#.",
             "..#####.."},
            {{'#', rgb(0x1f4a8a)}, {'w', rgb(0xffffff)}, {'b', rgb(0x6ab4f0)}, {'d', rgb(0x3a84d0)}});
}

Canvas iconsSheet() {
    Canvas c(256, 256);
    // Crosshair: white, so that the inverting blend turns it into the
    // opposite of whatever lies behind it.
    for (int i = 3; i <= 11; ++i) {
        if (i == 7) continue;
        c.set(i, 7, rgb(0xffffff));
        c.set(7, i, rgb(0xffffff));
    }
    c.set(7, 7, rgb(0xffffff));
    const std::pair<int, int> hearts[] = {{16, 0}, {25, 1}, {52, 2}, {61, 3}, {70, 4}, {79, 5}};
    for (auto [u, kind] : hearts) heart(c, u, 0, kind);
    armourIcon(c, 16, 9, 0);
    armourIcon(c, 25, 9, 1);
    armourIcon(c, 34, 9, 2);
    bubble(c, 16, 18, false);
    bubble(c, 25, 18, true);
    return c;
}

// "gui/slot.png": 18 by 18 cells for the statistics tables.
Canvas slotSheet() {
    Canvas c(128, 128);
    sunken(c, 0, 0, 18, 18);
    // The raised header cell.
    c.fill(0, 18, 18, 18, kFace);
    c.fill(0, 18, 17, 1, kFaceLight);
    c.fill(0, 18, 1, 17, kFaceLight);
    c.fill(1, 35, 17, 1, kFaceDark);
    c.fill(17, 19, 1, 17, kFaceDark);
    const Rgba mark = rgb(0x2c3038);
    drawMap(c, 18, 0, {"", "", "", "", "", "", "......######", ".......####", "........##"}, {{'#', mark}});
    drawMap(c, 36, 0, {"", "", "", "", "", "", "........##", ".......####", "......######"}, {{'#', mark}});
    // Column icons: crafted (a hammer), used (a hand), mined (a pickaxe), depleted (a broken blade).
    const Rgba wood = kStick[2], metal = kIron[2], metalDark = kIron[0];
    drawMap(c, 18, 18,
            {"", "", "", "....mmmmm.", "....mmmmmd", "....mmmm.", ".......w.", "......w..", ".....w...", "....w....",
             "...w.....", "", ""},
            {{'m', metal}, {'d', metalDark}, {'w', wood}});
    drawMap(c, 36, 18,
            {"", "", "", ".....s.s.", "....sssss", "....sssss", "..s.sssss", "..sssssss", "...ssssss", "....sssss",
             ".....ssss", "", ""},
            {{'s', rgb(0xd8a07a)}});
    drawMap(c, 54, 18,
            {"", "", "", "...mmmmmm..", "..m...w..m.", "......w....", ".....w.....", "....w......", "...w.......",
             "..w........", "", ""},
            {{'m', metal}, {'w', wood}});
    drawMap(c, 72, 18,
            {"", "", "", "........mm", ".......mm.", "......md..", "..........", ".....m....", "....w.....",
             "...w......", "..w.......", "", ""},
            {{'m', metal}, {'d', metalDark}, {'w', wood}});
    for (int x = 18; x < 90; x += 18) outlineSprite(c, x, 18, 18, 18, 0.3f);
    return c;
}

// The menu background: a dark earthy stone that tiles (drawn dimmed).
Canvas backgroundTile() {
    Canvas t(16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const CellSample s = cellNoise(1010, float(x) + 0.5f, float(y) + 0.5f, 8, 16);
            Rgba c = kDirt.at(0.35f + 0.3f * fbm(1011, float(x), float(y), 4, 16) + 0.15f * hashUnit(1012, x, y));
            if (s.d2 - s.d1 < 0.9f) c = kDirt[0];
            t.set(x, y, c);
        }
    return t;
}

Canvas achievementPanel() {
    Canvas c(256, 256);
    panel(c, 0, 0, 256, 202);
    // The map window stays clear: the map is drawn first and shows through.
    sunken(c, 14, 15, 228, 159, rgb(0x101216));
    c.fill(16, 17, 224, 155, kClear);
    // Frames of ordinary and special achievements (tinted by state).
    for (int k = 0; k < 2; ++k) {
        const int x = 26 * k, y = 202;
        c.fill(x + 1, y + 1, 24, 24, k ? rgb(0xd9c27a) : rgb(0xb9bec6));
        c.frame(x, y, 26, 26, kOutline);
        c.frame(x + 1, y + 1, 24, 24, k ? rgb(0xfff1b8) : rgb(0xeef1f5));
        c.fill(x + 2, y + 24, 23, 1, k ? rgb(0x8a6a2a) : kFaceDark);
        c.fill(x + 24, y + 2, 1, 23, k ? rgb(0x8a6a2a) : kFaceDark);
        sunken(c, x + 4, y + 4, 18, 18, rgb(0x5a606a));
        if (k) // the special frame has studs at its corners
            for (auto [i, j] : {std::pair{1, 1}, {24, 1}, {1, 24}, {24, 24}}) c.set(x + i, y + j, rgb(0xfff8d8));
        for (auto [i, j] : {std::pair{0, 0}, {25, 0}, {0, 25}, {25, 25}}) c.set(x + i, y + j, kClear);
    }
    // The notice that slides in when an achievement is taken: 160 by 32.
    Canvas toast(160, 32);
    panel(toast, 0, 0, 160, 32);
    sunken(toast, 7, 7, 18, 18, rgb(0x5a606a));
    c.paste(toast, 96, 202);
    return c;
}

Canvas packIcon(const Canvas& terrain, bool builtin) {
    Canvas c(128, 128);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x)
            c.set(x, y,
                  builtin ? mix(rgb(0x6fb2ee), rgb(0xd6ecfa), float(y) / 127.0f)
                          : mix(rgb(0x5a606a), rgb(0x8a919c), float(y) / 127.0f));
    if (builtin) {
        const Canvas block = isoBlock(terrain, 0, 3, 3, 88, rgb(0x7bb04a));
        c.over(block, 20, 22);
    } else {
        // A plain crate: any pack without an icon of its own.
        const Canvas block = isoBlock(terrain, 4, 4, 4, 88);
        c.over(block, 20, 22);
        drawMap(c, 52, 46,
                {"..######..", ".##....##.", "##......##", "......###.", ".....###..", "....##....", "....##....",
                 "..........", "....##....", "....##...."},
                {{'#', rgb(0xf4f6f9)}});
    }
    c.frame(0, 0, 128, 128, kOutline);
    return c;
}

} // namespace

std::vector<NamedImage> makeGuiImages(const Canvas& terrain) {
    std::vector<NamedImage> out;
    out.push_back({"gui/gui.png", guiSheet()});
    out.push_back({"gui/icons.png", iconsSheet()});
    out.push_back({"gui/inventory.png", inventoryPanel()});
    out.push_back({"gui/crafting.png", craftingPanel()});
    out.push_back({"gui/furnace.png", furnacePanel()});
    out.push_back({"gui/container.png", containerPanel()});
    out.push_back({"gui/trap.png", dispenserPanel()});
    out.push_back({"gui/slot.png", slotSheet()});
    out.push_back({"gui/background.png", backgroundTile()});
    out.push_back({"achievement/bg.png", achievementPanel()});
    out.push_back({"pack/default_icon.png", packIcon(terrain, true)});
    out.push_back({"pack/generic_icon.png", packIcon(terrain, false)});
    return out;
}

} // namespace quarrow::art
