// Everything else the world draws: particles, the 25 paintings, arrows,
// boat, minecart and sign skins, sun and moon, clouds, rain and snow, the
// under-water and pumpkin overlays, the map's paper and markers, and the
// shadow disc.
#include <cmath>
#include <tuple>

#include "palette.h"
#include "sheets.h"

namespace quarrow::art {

namespace {

// ---- Particles (8 by 8 cells, 16 to a row) --------------------------------

void puff(Canvas& c, int cell, float radius, uint32_t seed) {
    // Cells run left to right, then down: cell 17 starts at x 8, y 8.
    const int x0 = (cell % 16) * 8, y0 = (cell / 16) * 8;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            // The centre of an 8 pixel tile lies between pixels 3 and 4, hence 3.5; a whole number
            // would push the disc to one side.
            const float dx = float(x) - 3.5f, dy = float(y) - 3.5f;
            // The hash term is shifted by 0.5 so that it can lengthen or shorten the distance.
            // That roughens the rim, which would otherwise be a plain circle.
            const float d = std::sqrt(dx * dx + dy * dy) + 0.8f * (hashUnit(seed, x, y) - 0.5f);
            if (d > radius) continue;
            // Light falls from the upper left: at that corner dx + dy is -7 and the value 1.27, at
            // the lower right it is 0.43. The clamp brings these to 1.0 and 0.5 before the cast,
            // since a float too large for uint8_t has no defined conversion.
            const float light = 0.85f - 0.06f * (dx + dy);
            const uint8_t v = uint8_t(std::clamp(light, 0.5f, 1.0f) * 255.0f);
            c.set(x0 + x, y0 + y, {v, v, v, 255});
        }
}

Canvas particles() {
    // 128 pixels give the 16 columns of 8 that the index arithmetic assumes. The puff radius grows
    // from 0.6 at tile 0 to 3.75 at tile 7; the nearest pixels lie 0.71 from the centre, so in
    // tile 0 a pixel appears just where the jitter pulls it inside.
    Canvas c(128, 128);
    // Smoke, dust and explosion puffs: tile 7 when fresh, shrinking to tile 0.
    for (int k = 0; k < 8; ++k) puff(c, k, 0.6f + 0.45f * float(k), uint32_t(300 + k));
    const Rgba white = rgb(0xffffff);
    // Uses the same index rule as puff, so that sprites and puffs share one numbering: 49 is
    // column 1, row 3, and lands at x 8, y 24. Empty strings stand for rows without pixels and
    // keep the later rows at their height.
    auto cell = [&](int index, std::initializer_list<std::string_view> rows, Palette p) {
        drawMap(c, (index % 16) * 8, (index / 16) * 8, rows, p);
    };
    // The fishing float.
    cell(17, {"...r....", "..rrr...", "..rwr...", "..www...", "...w....", "...k....", "", ""},
         {{'r', rgb(0xd02a20)}, {'w', white}, {'k', rgb(0x404040)}});
    // Rain drops (19 to 22) and splashes (20 to 23), in watery blues.
    const Rgba drop = rgb(0x8ab4f0), dropLight = rgb(0xd0e4ff);
    cell(19, {"", "", "...l....", "...d....", "..ddd...", "..ddd...", "...d....", ""}, {{'d', drop}, {'l', dropLight}});
    cell(20, {"", "", "", "", "..l..l..", ".d.dd.d.", "..dddd..", ""}, {{'d', drop}, {'l', dropLight}});
    cell(21, {"", "", "", ".l....l.", "..d..d..", "...dd...", "..d..d..", ""}, {{'d', drop}, {'l', dropLight}});
    cell(22, {"", "", "", "", "", ".l.dd.l.", "d..dd..d", ""}, {{'d', drop}, {'l', dropLight}});
    cell(23, {"", "", "", "", "", "", ".dd..dd.", "d......d"}, {{'d', drop}});
    // A bubble.
    cell(32, {"", "..www...", ".w..lw..", ".w...w..", ".w...w..", "..www...", "", ""},
         {{'w', rgb(0xe8f4ff)}, {'l', white}});
    // Flame and lava spark.
    cell(48, {"...o....", "..oy....", "..oyo...", ".oyyyo..", ".oywyo..", ".oywyo..", "..oyo...", ""},
         {{'o', kFlame[2]}, {'y', kFlame[3]}, {'w', kFlame[4]}});
    cell(49, {"", "..oo....", ".oyyo...", ".oyyo...", "..oo....", "", "", ""}, {{'o', kFlame[1]}, {'y', kFlame[4]}});
    // A music note (tinted by its pitch) and a heart.
    cell(64, {"....ww..", "....w.w.", "....w..w", "....w...", "..www...", ".wwww...", ".www....", ""}, {{'w', white}});
    cell(80, {"", ".rr.rr..", "rlrrrrr.", "rrrrrrr.", ".rrrrr..", "..rrr...", "...r....", ""},
         {{'r', rgb(0xe0202a)}, {'l', rgb(0xffa0a0)}});
    return c;
}

// ---- Paintings ------------------------------------------------------------

struct Frame {
    // A rectangle in sheet pixels, not relative to another one; x + w and y + h are the first
    // column and row outside it.
    int x, y, w, h;
};

// The clamp matters because landscape passes ty / horizon, which exceeds 1 below the horizon: row
// 15 of 16 with horizon 0.5 gives 1.875.
Rgba skyAt(float t, Rgba top, Rgba bottom) { return mix(top, bottom, std::clamp(t, 0.0f, 1.0f)); }

// Landscapes share one painter: a sky, hills by noise, water or sand below.
void landscape(Canvas& c, Frame f, uint32_t seed, Rgba skyTop, Rgba skyBottom, Rgba hill, Rgba ground, float horizon,
               bool water) {
    // Three layers are decided per pixel and the last match wins: sky, then hill, then ground or
    // water. With h 16, horizon 0.5 and noise 0.5 the ridge is at 0.41, so rows 0 to 6 are sky, 7
    // to 9 hill and 10 onward ground. horizon is a divisor and must be above zero.
    for (int y = 0; y < f.h; ++y)
        for (int x = 0; x < f.w; ++x) {
            const float ty = float(y) / float(f.h);
            // The noise is sampled at a fixed y, so a column has one ridge height for all its
            // rows. Sampling at y as well would break the skyline into specks.
            const float ridge = horizon - 0.18f * fbm(seed, float(x), 0.0f, 8, 0);
            Rgba p = skyAt(ty / horizon, skyTop, skyBottom);
            if (ty > ridge) p = shade(hill, 0.85f + 0.3f * fbm(seed + 1, float(x), float(y), 4, 0));
            if (ty > horizon + 0.08f) {
                // Halving and lifting the sine brings it from -1..1 to the 0..1 that a mix weight
                // needs. Using both x and y makes the waves run diagonally.
                p = water ? mix(rgb(0x2a5aa8), rgb(0x5a8ad0), 0.5f + 0.5f * std::sin(float(x) * 0.7f + float(y) * 1.3f))
                          : shade(ground, 0.85f + 0.3f * hashUnit(seed + 2, x, y));
            }
            c.set(f.x + x, f.y + y, p);
        }
}

void sun(Canvas& c, float cx, float cy, float r, Rgba colour) { fillCircle(c, cx, cy, r, colour); }

// Call this last for a painting: it overwrites the outermost pixels, and several pictures draw
// right up to or onto them. The top and left edges are repainted in a lighter plank tone without
// their corners, columns 1 to 14 for a width of 16, which makes the frame look raised.
void paintingFrame(Canvas& c, Frame f) {
    c.frame(f.x, f.y, f.w, f.h, kOakPlank[1]);
    for (int i = 1; i < f.w - 1; ++i) c.set(f.x + i, f.y, kOakPlank[3]);
    for (int j = 1; j < f.h - 1; ++j) c.set(f.x, f.y + j, kOakPlank[3]);
}

// Draws nested diamonds, since the sum of the horizontal and vertical distances from the middle is
// equal along a diamond. Halving makes a band two pixels wide. The seed is no random seed here but
// a phase: one pixel right of the middle is colour 0 with seed 0 and colour 1 with seed 1. The
// colour list must not be empty, because its size is the divisor of the modulo.
void pattern(Canvas& c, Frame f, uint32_t seed, std::initializer_list<Rgba> colours) {
    // The list is copied because an initializer_list has no index operator.
    const std::vector<Rgba> cs(colours);
    for (int y = 0; y < f.h; ++y)
        for (int x = 0; x < f.w; ++x) {
            const int band = (std::abs(x - f.w / 2) + std::abs(y - f.h / 2) + int(seed)) / 2;
            c.set(f.x + x, f.y + y, cs[size_t(band) % cs.size()]);
        }
}

// Paintings are grouped by size: 16 by 16 along y 0, 32 by 16 at y 32, 16 by 32 at y 64, 64 by 32
// at y 96, 32 by 32 at y 128 and 64 by 64 at y 192, with two of 64 by 48 in the right-hand columns
// from y 64. Coordinates below are absolute on the sheet, so moving a picture means changing its
// shapes along with its frame.
Canvas paintings() {
    Canvas c(256, 256);
    const Rgba night = rgb(0x141a34), dusk = rgb(0xf08a4a), day = rgb(0x6aa6e0), haze = rgb(0xcfe4f4);
    // 0 Kebab: food on a skewer over a checked cloth.
    {
        const Frame f{0, 0, 16, 16};
        // Integer division makes squares of 4 pixels, and the low bit of their summed indices
        // alternates the two colours.
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) c.set(x, y, ((x / 4 + y / 4) & 1) ? rgb(0xe8dcc8) : rgb(0xb83a30));
        drawLine(c, 2, 13, 13, 2, kStick[1]);
        // The pieces sit at (5, 11), (8, 8) and (11, 5), following the stick's slope, and are
        // drawn after it so that they cover it.
        for (int k = 0; k < 3; ++k)
            fillCircle(c, 5.0f + 3.0f * float(k), 11.0f - 3.0f * float(k), 1.8f,
                       k == 1 ? rgb(0x4a8a30) : rgb(0xa85a2c));
        paintingFrame(c, f);
    }
    // 1 Aztec and 3 Aztec2: stepped patterns.
    pattern(c, {16, 0, 16, 16}, 0, {rgb(0xc8a050), rgb(0x3a6a6a), rgb(0x9a3a2a), rgb(0xe8d8b0)});
    paintingFrame(c, {16, 0, 16, 16});
    pattern(c, {48, 0, 16, 16}, 1, {rgb(0x2a4a7a), rgb(0xd8c080), rgb(0x5a8a4a), rgb(0x1a1a2a)});
    paintingFrame(c, {48, 0, 16, 16});
    // 2 Tormelle: a tower on a hill at dusk.
    landscape(c, {32, 0, 16, 16}, 402, dusk, rgb(0xf8d090), rgb(0x3a4a2a), rgb(0x3a4a2a), 0.7f, false);
    // The tower, its wider top and the lit window go over the finished landscape in that order;
    // the window would vanish if the wall came later.
    c.fill(40, 4, 3, 9, rgb(0x5a5a62));
    c.fill(39, 3, 5, 2, rgb(0x7a7a84));
    c.set(41, 7, rgb(0xffe07a));
    paintingFrame(c, {32, 0, 16, 16});
    // 4 Bomb: a round bomb with a lit fuse.
    {
        c.fill(64, 0, 16, 16, rgb(0x4a5a6a));
        fillCircle(c, 71.5f, 9.5f, 4.5f, rgb(0x1a1a22));
        c.set(69, 7, rgb(0x6a6a7a));
        drawLine(c, 73, 5, 75, 2, rgb(0xc8b898));
        c.set(76, 1, rgb(0xffd040));
        c.set(75, 1, rgb(0xf08020));
        paintingFrame(c, {64, 0, 16, 16});
    }
    // 5 Plant: a potted plant on a sill.
    {
        c.fill(80, 0, 16, 16, rgb(0xe8dcc0));
        // The pot fills rows 10 to 14 and stops just above the frame's bottom row.
        c.fill(85, 10, 6, 5, rgb(0xb85a30));
        for (auto [x, y] : {std::pair{87, 4}, {85, 6}, {90, 5}, {88, 8}, {86, 9}, {89, 2}})
            fillCircle(c, float(x), float(y), 1.6f, rgb(0x4a8a30));
        paintingFrame(c, {80, 0, 16, 16});
    }
    // 6 Wasteland: a dead tree on dry land.
    landscape(c, {96, 0, 16, 16}, 406, rgb(0xc8a870), rgb(0xe8d0a0), rgb(0x8a6a4a), rgb(0xb89a6a), 0.6f, false);
    drawLine(c, 104, 14, 104, 6, rgb(0x2a1a10));
    drawLine(c, 104, 8, 101, 5, rgb(0x2a1a10));
    drawLine(c, 104, 9, 107, 6, rgb(0x2a1a10));
    paintingFrame(c, {96, 0, 16, 16});
    // The backs of every painting: plain boards.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            c.set(192 + x, y, kOakPlank.at(0.35f + 0.25f * valueNoiseXY(409, float(x), float(y), 8, 1, 16, 16)));
    // 7 Pool: a pond under trees; 9 Sea; 10 Sunset; 11 Mirefold (a marsh).
    landscape(c, {0, 32, 32, 16}, 407, day, haze, rgb(0x3a7a2a), rgb(0x5a9a3a), 0.5f, true);
    // Tree crowns at x 4, 12, 20 and 28 with radius 3, evenly spaced across the 32 pixels.
    for (int k = 0; k < 4; ++k) fillCircle(c, 4.0f + 8.0f * float(k), 38.0f, 3.0f, rgb(0x2a5a1a));
    paintingFrame(c, {0, 32, 32, 16});
    // 8 Salutem: a figure raising a hand before a bright sky.
    landscape(c, {32, 32, 32, 16}, 408, rgb(0x8ac0f0), haze, rgb(0x6a9a4a), rgb(0x6a9a4a), 0.75f, false);
    drawMap(c, 44, 35, {"..ss...", "..ss.s.", ".tttts.", "s.tt...", "..tt...", "..pp...", "..p.p..", ".p..p.."},
            {{'s', kSkin[3]}, {'t', rgb(0x3d6842)}, {'p', rgb(0x52402e)}});
    paintingFrame(c, {32, 32, 32, 16});
    // Painting 9, the sea, with a boat over the waterline.
    landscape(c, {64, 32, 32, 16}, 409, day, haze, rgb(0x5a7a9a), rgb(0x5a7a9a), 0.45f, true);
    drawMap(c, 78, 39, {"...w....", "..ww....", ".www....", "bbbbbbb.", ".bbbbb.."},
            {{'w', rgb(0xf4f4f0)}, {'b', rgb(0x6a4a2a)}});
    paintingFrame(c, {64, 32, 32, 16});
    // Painting 10. The horizon 0.62 of 16 rows falls close to y 42, the height of the sun's
    // centre. The sun is drawn after the water, so its whole disc stays visible.
    landscape(c, {96, 32, 32, 16}, 410, rgb(0x4a2a6a), dusk, rgb(0x2a1a2a), rgb(0x2a1a2a), 0.62f, true);
    sun(c, 112.0f, 42.0f, 3.5f, rgb(0xffc040));
    paintingFrame(c, {96, 32, 32, 16});
    // Painting 11. The reeds start at x 131 in steps of 5 and end at y 41, 40 or 39 in turn, by k
    // % 3. Their feet at y 47 lie on the bottom row, which the frame then covers.
    landscape(c, {128, 32, 32, 16}, 411, rgb(0x6a8a8a), rgb(0xb0c0a8), rgb(0x4a5a3a), rgb(0x3a4a2a), 0.55f, true);
    for (int k = 0; k < 6; ++k) drawLine(c, 131 + 5 * k, 47, 131 + 5 * k, 41 - k % 3, rgb(0x6a7a3a));
    paintingFrame(c, {128, 32, 32, 16});
    // 12 Wanderer: a traveller on a path in the hills (tall).
    landscape(c, {0, 64, 16, 32}, 412, day, haze, rgb(0x4a7a3a), rgb(0x6a9a4a), 0.45f, false);
    drawMap(c, 6, 80, {".s.", "ttt", "ttt", ".p.", "p.p"},
            {{'s', kSkin[3]}, {'t', rgb(0x8a3a2a)}, {'p', rgb(0x3a2a20)}});
    // The path begins at y 85, one row below the figure's five rows, and runs to the bottom edge.
    drawLine(c, 7, 85, 4, 95, rgb(0xc8b080));
    paintingFrame(c, {0, 64, 16, 32});
    // 13 Lanternet: a lantern in the night (tall).
    c.fill(16, 64, 16, 32, night);
    for (int k = 0; k < 8; ++k)
        c.set(17 + int(hashUnit(413, k, 0) * 14), 65 + int(hashUnit(413, k, 1) * 12), rgb(0xf0f0ff));
    // From here the shapes go from large to small: halo, casing, pane and bright core. Reversing
    // the order would hide the light.
    fillCircle(c, 24.0f, 80.0f, 5.0f, rgb(0x3a3020));
    c.fill(21, 76, 6, 8, rgb(0x2a2418));
    c.fill(22, 77, 4, 6, rgb(0xffd060));
    c.fill(23, 78, 2, 3, rgb(0xfff4c0));
    // The chain ends at y 75, directly above the casing's first row at 76.
    drawLine(c, 24, 65, 24, 75, rgb(0x5a5a5a));
    paintingFrame(c, {16, 64, 16, 32});
    // 14 Match: a struck match; 15 Bust: a stone bust; 16 Stage: curtains;
    // 17 Void: stars over darkness; 18 SkullAndRoses.
    c.fill(0, 128, 32, 32, rgb(0x2a2030));
    // Two parallel lines, one pixel apart, give the matchstick its thickness and a darker side.
    drawLine(c, 8, 152, 22, 138, rgb(0xd8c098));
    drawLine(c, 9, 152, 23, 138, rgb(0xb89a78));
    fillCircle(c, 23.0f, 137.0f, 2.5f, rgb(0xa02a1a));
    // The flame covers part of the match head, and its small bright core must follow the larger
    // flame.
    fillCircle(c, 24.0f, 133.0f, 3.0f, kFlame[3]);
    fillCircle(c, 24.0f, 134.0f, 1.6f, kFlame[4]);
    paintingFrame(c, {0, 128, 32, 32});
    c.fill(32, 128, 32, 32, rgb(0x3a4a5a));
    fillEllipse(c, 48.0f, 140.0f, 6.0f, 7.0f, kStone[3]);
    fillEllipse(c, 48.0f, 154.0f, 10.0f, 5.0f, kStone[2]);
    c.fill(45, 139, 2, 1, kStone[0]);
    c.fill(50, 139, 2, 1, kStone[0]);
    paintingFrame(c, {32, 128, 32, 32});
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            // The curtain takes 8 columns on either side and the top 5 rows; the rest is dark
            // stage with floorboards from row 25.
            const bool curtain = x < 8 || x > 23 || y < 5;
            // Folds repeat every 3 columns with factors 0.8, 0.95 and 1.1. Adding y / 8 shifts
            // them by one column every 8 rows, so the folds slant slightly.
            c.set(64 + x, 128 + y,
                  curtain ? shade(rgb(0x9a1a2a), 0.8f + 0.3f * float((x + y / 8) % 3) / 2.0f)
                          : (y > 24 ? kOakPlank[2] : rgb(0x201a24)));
        }
    fillCircle(c, 80.0f, 146.0f, 3.0f, rgb(0xf8f0d0));
    paintingFrame(c, {64, 128, 32, 32});
    c.fill(96, 128, 32, 32, rgb(0x06060c));
    // The offsets 97 and 129 with a factor of 30 aim the stars inside the frame. Multiples of 5
    // give the white stars; the others are dimmer.
    for (int k = 0; k < 24; ++k)
        c.set(97 + int(hashUnit(417, k, 0) * 30), 129 + int(hashUnit(417, k, 1) * 30),
              k % 5 ? rgb(0x9a9ac0) : rgb(0xffffff));
    // Drawn after the stars, so the disc blots out those behind it.
    fillCircle(c, 112.0f, 144.0f, 6.0f, rgb(0x1a1030));
    paintingFrame(c, {96, 128, 32, 32});
    c.fill(128, 128, 32, 32, rgb(0x2a3a2a));
    fillEllipse(c, 144.0f, 142.0f, 7.0f, 7.5f, kBone[3]);
    c.fill(140, 141, 3, 3, rgb(0x1a1a1a));
    c.fill(146, 141, 3, 3, rgb(0x1a1a1a));
    c.fill(142, 148, 5, 2, kBone[1]);
    // Naming std::pair in the first element gives the braced list its element type; x and y stay
    // whole numbers for set and are converted for fillCircle.
    for (auto [x, y] : {std::pair{134, 154}, {154, 153}, {150, 134}}) {
        fillCircle(c, float(x), float(y), 3.0f, rgb(0xc02030));
        c.set(x, y, rgb(0xf06070));
    }
    paintingFrame(c, {128, 128, 32, 32});
    // 19 Fighters: two figures with raised blades.
    landscape(c, {0, 96, 64, 32}, 419, rgb(0x9ac0e0), haze, rgb(0x5a7a4a), rgb(0x7a9a5a), 0.7f, false);
    drawMap(c, 16, 104,
            {"..s......", "..s..i...", ".tttt.i..", ".tttt..i.", "..tt.....", "..pp.....", ".p..p....", ".p..p...."},
            {{'s', kSkin[3]}, {'t', rgb(0x2a4a8a)}, {'p', rgb(0x3a2a20)}, {'i', kIron[3]}});
    // The rows repeat the first fighter's, with other skin and tunic colours. A change of pose has
    // to be made in both maps to keep the pair matched.
    drawMapMirrored(
        c, 36, 104,
        {"..s......", "..s..i...", ".tttt.i..", ".tttt..i.", "..tt.....", "..pp.....", ".p..p....", ".p..p...."},
        {{'s', kSkin[2]}, {'t', rgb(0x8a2a2a)}, {'p', rgb(0x3a2a20)}, {'i', kIron[3]}});
    paintingFrame(c, {0, 96, 64, 32});
    // 20 Pointer: a hand pointing at a star; 21 Pigscene: a pig in a meadow;
    // 22 BurningSkull.
    c.fill(0, 192, 64, 64, rgb(0x2a3a5a));
    // These stars may fall on the border, unlike those of painting 17; the frame drawn later
    // covers them there.
    for (int k = 0; k < 16; ++k)
        c.set(int(hashUnit(420, k, 0) * 64), 192 + int(hashUnit(420, k, 1) * 64), rgb(0xc0c8e0));
    fillCircle(c, 48.0f, 206.0f, 4.0f, rgb(0xfff0a0));
    fillEllipse(c, 20.0f, 236.0f, 12.0f, 7.0f, kSkin[3]);
    drawLine(c, 28, 232, 44, 212, kSkin[3]);
    drawLine(c, 29, 233, 45, 213, kSkin[2]);
    paintingFrame(c, {0, 192, 64, 64});
    landscape(c, {64, 192, 64, 64}, 421, day, haze, rgb(0x5a9a3a), rgb(0x6aaa44), 0.45f, false);
    // The body comes before the head and snout, so both overlap it. The legs start at y 240,
    // inside the body's lower edge at 242, which leaves no gap.
    fillEllipse(c, 96.0f, 234.0f, 14.0f, 8.0f, kPigSkin[2]);
    fillCircle(c, 84.0f, 230.0f, 6.0f, kPigSkin[3]);
    c.fill(78, 230, 4, 3, kPigSkin[4]);
    c.set(83, 227, rgb(0x141010));
    for (int k = 0; k < 4; ++k) c.fill(88 + 5 * k, 240, 3, 6, kPigSkin[1]);
    paintingFrame(c, {64, 192, 64, 64});
    c.fill(128, 192, 64, 64, rgb(0x1a0a08));
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            // The added slope is 0.8 in the top row and about 0.16 in row 51, so fire needs less
            // noise higher up and thins out downward. Halving y stretches the noise into upright
            // tongues.
            const float h = fbm(422, float(x), float(y) * 0.5f, 8, 0) + float(64 - y) / 80.0f;
            if (h > 0.9f && y < 52) c.set(128 + x, 192 + y, kFlame.at((h - 0.9f) * 2.0f));
        }
    fillEllipse(c, 160.0f, 228.0f, 14.0f, 15.0f, kBone[3]);
    c.fill(150, 224, 7, 7, rgb(0x1a1a1a));
    c.fill(163, 224, 7, 7, rgb(0x1a1a1a));
    c.fill(154, 238, 12, 3, kBone[1]);
    paintingFrame(c, {128, 192, 64, 64});
    // 23 Skeleton: a skeleton figure by candle light; 24 a mountain lake.
    c.fill(192, 64, 64, 48, rgb(0x2a2430));
    fillCircle(c, 224.0f, 76.0f, 5.0f, kBone[3]);
    c.fill(221, 75, 2, 2, rgb(0x141414));
    c.fill(226, 75, 2, 2, rgb(0x141414));
    // Five ribs, 11 wide and 3 rows apart, are centred on x 224, where the spine crosses them. The
    // spine ends at y 99 and the legs begin at 100.
    for (int k = 0; k < 5; ++k) c.fill(219, 84 + 3 * k, 11, 1, kBone[2]);
    c.fill(224, 82, 1, 18, kBone[3]);
    drawLine(c, 222, 100, 218, 110, kBone[2]);
    drawLine(c, 226, 100, 230, 110, kBone[2]);
    c.fill(240, 96, 3, 10, rgb(0xe8e0c8));
    c.set(241, 95, kFlame[4]);
    c.set(241, 94, kFlame[3]);
    paintingFrame(c, {192, 64, 64, 48});
    landscape(c, {192, 112, 64, 48}, 424, day, haze, rgb(0x6a7a8a), rgb(0x5a6a7a), 0.55f, true);
    for (int x = 0; x < 64; ++x) {
        const int peak = int(10.0f + 10.0f * std::abs(std::sin(float(x) * 0.09f + 1.0f)));
        for (int y = 18; y < 26 && y > peak; ++y) c.set(192 + x, 112 + y, y < peak + 3 ? kSnow[4] : rgb(0x6a7a8a));
    }
    paintingFrame(c, {192, 112, 64, 48});
    return c;
}

// ---- Entity skins ---------------------------------------------------------

Canvas woodSkin(uint32_t seed, const Ramp& r) {
    // The sheet is divided into eight boards of 4 rows. A board's number is added to the seed, so
    // the grain breaks at the seams, and its last row is darkened as the gap. One call uses seeds
    // seed to seed + 7; another skin needs a seed at least 8 away to avoid repeating a board's
    // grain.
    Canvas c(64, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x) {
            const int board = y / 4;
            Rgba p = r.at(0.38f + 0.3f * valueNoiseXY(seed + uint32_t(board), float(x), float(y), 8, 1, 64, 32));
            if (y % 4 == 3) p = shade(p, 0.78f);
            c.set(x, y, p);
        }
    return c;
}

Canvas arrows() {
    Canvas c(32, 32);
    // The shaft (u 0..16, v 0..5) with the head toward u 16 and the
    // fletching at u 0; the tail plate (u 0..5, v 5..10).
    for (int x = 0; x < 16; ++x) {
        // The shaft goes first, since the map below puts fletching and head on the same two rows.
        c.set(x, 2, kStick[3]);
        c.set(x, 3, kStick[1]);
    }
    drawMap(c, 0, 0,
            {"ww.w.........ff.", ".ww.w.........ff", "..............fg", ".ww.w.........ff", "ww.w.........ff."},
            {{'w', rgb(0xf0f0ea)}, {'f', kFlint[3]}, {'g', kFlint[4]}});
    drawMap(c, 0, 5, {"w...w", ".w.w.", "..k..", ".w.w.", "w...w"}, {{'w', rgb(0xf0f0ea)}, {'k', kStick[1]}});
    return c;
}

Canvas cartSkin() {
    Canvas c(64, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x) {
            Rgba p = kIron.at(0.35f + 0.2f * fbm(500, float(x), float(y), 4, 0));
            // Rivets sit every 8 columns, on rows 2, 7, 12 and so on.
            if (x % 8 == 0 && y % 5 == 2) p = kIron[4]; // rivets
            c.set(x, y, p);
        }
    // The floor (u 44.., v 10..) in darker metal.
    c.fill(44, 10, 20, 16, kIron[1]);
    for (int x = 44; x < 64; x += 4) c.fill(x, 10, 1, 16, kIron[0]);
    return c;
}

Canvas signSkin() {
    // The boards cover the whole sheet first; the post then replaces the 8 by 16 area from y 14.
    // The dark bark line spans the same rows, so the two ranges must change together.
    Canvas c = woodSkin(520, kOakPlank);
    c.fill(0, 14, 8, 16, kOakBark[3]);
    for (int y = 14; y < 30; ++y) c.set(2, y, kOakBark[1]);
    return c;
}

// ---- Sky and weather ------------------------------------------------------

// Added to the sky: black is clear.
Canvas sunImage() {
    Canvas c(32, 32, rgb(0x000000));
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const float dx = float(x) - 15.5f, dy = float(y) - 15.5f;
            // The larger of the two distances, instead of the round one, makes the sun square.
            // Distances run 0.5, 1.5 and so on, so the core is 14 pixels wide and the glow 24.
            const float d = std::max(std::abs(dx), std::abs(dy));
            Rgba p = rgb(0x000000);
            // The core yellows outward. The glow's factor falls from 0.54 at distance 7.5 to 0.06
            // at 11.5, so it ends close to black, which adds almost nothing.
            if (d < 7.0f) p = mix(rgb(0xfffbe0), rgb(0xffe070), d / 7.0f);
            else if (d < 12.0f) p = shade(rgb(0xffc040), (12.0f - d) / 5.0f * 0.6f);
            c.set(x, y, p);
        }
    return c;
}

Canvas moonImage() {
    Canvas c(32, 32, rgb(0x000000));
    for (int y = 8; y < 24; ++y)
        for (int x = 8; x < 24; ++x) {
            const float n = fbm(530, float(x), float(y), 4, 0);
            Rgba p = mix(rgb(0xb8bcc8), rgb(0xeef0f6), n);
            // The outermost ring of the 16 by 16 disc gets a flat darker tone in place of the
            // noise. The craters are placed clear of it.
            if (x == 8 || y == 8 || x == 23 || y == 23) p = rgb(0x9aa0b0);
            c.set(x, y, p);
        }
    for (auto [x, y, r] : {std::tuple{13.0f, 13.0f, 2.0f}, {19.0f, 17.0f, 2.5f}, {14.0f, 20.0f, 1.4f}})
        fillCircle(c, x, y, r, rgb(0x8a90a0));
    return c;
}

Canvas clouds() {
    Canvas c(256, 256);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            const float n = fbm(540, float(x), float(y), 8, 256, 0.5f);
            // A hard threshold gives clouds without soft edges; a higher value leaves fewer and
            // smaller ones.
            if (n > 0.56f) c.set(x, y, rgb(0xffffff));
        }
    return c;
}

Canvas rain() {
    Canvas c(64, 256);
    // A fixed seed makes the sheet reproducible. The dice are read in the order x, y, length, so
    // one more draw in the loop would change all later streaks.
    Dice d(550);
    for (int k = 0; k < 120; ++k) {
        const int x = d.below(64), y = d.below(256), len = d.range(6, 14);
        // Rows wrap, so a streak of 10 from y 250 continues at rows 0 to 3 and the sheet can
        // scroll without a seam. Alpha climbs along the streak from 90 and stays below 210, which
        // fits uint8_t: with length 10 the last pixel has 198.
        for (int i = 0; i < len; ++i) c.set(x, (y + i) % 256, withAlpha(rgb(0x9ab8e8), uint8_t(90 + 120 * i / len)));
    }
    return c;
}

Canvas snowfall() {
    Canvas c(64, 256);
    Dice d(560);
    for (int k = 0; k < 170; ++k) {
        const int x = d.below(64), y = d.below(256);
        c.set(x, y, rgb(0xffffff, 230));
        // Every third flake is widened to 2 by 2, with fainter added pixels. Both directions wrap,
        // so a flake at x 63 or y 255 continues on the opposite edge.
        if (k % 3 == 0) {
            c.set((x + 1) % 64, y, rgb(0xf4f8ff, 200));
            c.set(x, (y + 1) % 256, rgb(0xf4f8ff, 200));
            c.set((x + 1) % 64, (y + 1) % 256, rgb(0xe8f0ff, 160));
        }
    }
    return c;
}

// The view from under water: a blue ripple, half covering.
Canvas waterOverlay() {
    Canvas c(16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const float n = fbm(570, float(x), float(y), 8, 16);
            // One noise value drives colour and alpha, so lighter ripples are also more opaque:
            // 0.5 gives alpha 180.
            c.set(x, y, withAlpha(mix(rgb(0x1a3a8a), rgb(0x4a7ad0), n), uint8_t(150 + 60 * n)));
        }
    return c;
}

Canvas mapBackground() {
    Canvas c(64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            Rgba p = kPaper.at(0.45f + 0.3f * fbm(580, float(x), float(y), 8, 0) + 0.08f * hashUnit(581, x, y));
            // Distance to the nearest side. The outer three rings are darkened by 0.8, 0.85 and
            // 0.9, which makes the paper look worn at the rim.
            const int edge = std::min({x, y, 63 - x, 63 - y});
            if (edge < 3) p = shade(p, 0.8f + 0.05f * float(edge));
            c.set(x, y, p);
        }
    return c;
}

// Markers of the map, 8 by 8 in a 4 by 4 grid: the player and others as
// arrows pointing up, then dots and crosses.
Canvas mapIcons() {
    Canvas c(32, 32);
    // Kept in a named list because two markers use it, differing just in fill colour. The list's
    // strings live as long as the variable, so both calls may read them.
    const std::initializer_list<std::string_view> pointer = {"...#....", "..#o#...", "..#o#...", ".#ooo#..",
                                                             ".#ooo#..", "#ooooo#.", "#o###o#.", "##...##."};
    drawMap(c, 0, 0, pointer, {{'#', rgb(0x1a1a1a)}, {'o', rgb(0xffffff)}});
    drawMap(c, 8, 0, pointer, {{'#', rgb(0x1a1a1a)}, {'o', rgb(0x40c040)}});
    drawMap(c, 16, 0, {"", "..###...", ".#rrr#..", ".#rrr#..", ".#rrr#..", "..###...", "", ""},
            {{'#', rgb(0x1a1a1a)}, {'r', rgb(0xd02020)}});
    drawMap(c, 24, 0, {"", "..###...", ".#bbb#..", ".#bbb#..", ".#bbb#..", "..###...", "", ""},
            {{'#', rgb(0x1a1a1a)}, {'b', rgb(0x2050d0)}});
    // Starts the second row of the grid.
    drawMap(c, 0, 8, {"", ".#...#..", "..#.#...", "...#....", "..#.#...", ".#...#..", "", ""}, {{'#', rgb(0xa01010)}});
    return c;
}

// Seen through a worn pumpkin: dark flesh, two eye holes and a soft edge.
Canvas pumpkinBlur() {
    Canvas c(256, 256);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            // Distance measured in units of the ellipse's radii: 0 at the centre and 1 on its
            // outline, whatever its shape.
            auto hole = [&](float cx, float cy, float rx, float ry) {
                const float dx = (float(x) - cx) / rx, dy = (float(y) - cy) / ry;
                return std::sqrt(dx * dx + dy * dy);
            };
            // The nearer eye decides, which joins both holes into one mask. They are placed evenly
            // about x 128.
            const float eyes = std::min(hole(80, 110, 44, 40), hole(176, 110, 44, 40));
            // Despite its name, open is how much flesh covers the view: 0 up to distance 0.75 and
            // 1 from 1.10 on. On the outline itself it is about 0.71, an alpha near 175.
            const float open = std::clamp((eyes - 0.75f) / 0.35f, 0.0f, 1.0f);
            const Rgba flesh = mix(rgb(0x2a1204), rgb(0x7a3a0c), 0.5f + 0.3f * fbm(590, float(x), float(y), 32, 0));
            c.set(x, y, withAlpha(flesh, uint8_t(open * 245.0f)));
        }
    return c;
}

Canvas shadowDisc() {
    Canvas c(64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const float dx = float(x) - 31.5f, dy = float(y) - 31.5f;
            const float d = std::sqrt(dx * dx + dy * dy) / 32.0f;
            // Alpha falls with the square of the distance, so the middle stays dark and the rim
            // fades: halfway out it is 150. Pixels from distance 1 on are not written.
            if (d < 1.0f) c.set(x, y, withAlpha(rgb(0x000000), uint8_t(std::clamp(1.0f - d * d, 0.0f, 1.0f) * 200.0f)));
        }
    return c;
}

} // namespace

// Pairs relative file names with finished canvases. The painters build their own canvas and dice,
// so reordering these lines changes the list's order but no pixels.
std::vector<NamedImage> makeMiscImages(const Canvas& terrain) {
    (void)terrain;
    std::vector<NamedImage> out;
    out.push_back({"particles.png", particles()});
    out.push_back({"art/vu.png", paintings()});
    out.push_back({"item/arrows.png", arrows()});
    out.push_back({"item/boat.png", woodSkin(510, kOakPlank)});
    out.push_back({"item/cart.png", cartSkin()});
    out.push_back({"item/sign.png", signSkin()});
    out.push_back({"terrain/sun.png", sunImage()});
    out.push_back({"terrain/moon.png", moonImage()});
    out.push_back({"environment/clouds.png", clouds()});
    out.push_back({"environment/rain.png", rain()});
    out.push_back({"environment/snow.png", snowfall()});
    out.push_back({"misc/water.png", waterOverlay()});
    out.push_back({"misc/mapbg.png", mapBackground()});
    out.push_back({"misc/mapicons.png", mapIcons()});
    out.push_back({"misc/pumpkinblur.png", pumpkinBlur()});
    out.push_back({"misc/shadow.png", shadowDisc()});
    return out;
}

} // namespace quarrow::art
