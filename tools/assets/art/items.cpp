// The item atlas "gui/items.png" and the clock's dial. Every icon is drawn
// on its own 16 by 16 tile and finished the same way: a dark outline around
// the shape and a rim of light on its upper left, so that the icons read as
// one set. Tools lie on the diagonal from the lower left (handle) to the
// upper right (head); their heads take the colours of their material.
#include <cmath>
#include <tuple>

#include "palette.h"
#include "sheets.h"

namespace quarrow::art {

namespace {

// Relies on a new Canvas starting fully transparent. The icons draw only their own pixels, and
// bucket(), disc() and feather() read the alpha to tell drawn pixels from empty ones.
Canvas tile() { return Canvas(16, 16); }

// Call it once, after the shape and any holes are complete. The shading runs before the outline so
// that its factors, 1.15 for the light side and 0.82 for the dark side, fall on the icon's own
// edge and not on the dark line.
void finish(Canvas& t, float outline = 0.35f) {
    edgeShade(t, 0, 0, 16, 16, 1.15f, 0.82f);
    outlineSprite(t, 0, 0, 16, 16, outline);
}

// A map whose digits 0..4 are the tones of `r` and whose letters are extras.
void drawRamp(Canvas& t, std::initializer_list<std::string_view> rows, const Ramp& r, Palette extra = {}) {
    // Two passes over the same rows. Both rely on drawMap leaving a pixel alone when its character
    // is not in the palette: letters are skipped in the first pass and digits in the second. With
    // the default empty extra, the second pass changes nothing. Rows may be short or missing at
    // the end, as several icons below do.
    drawMap(t, 0, 0, rows, {{'0', r[0]}, {'1', r[1]}, {'2', r[2]}, {'3', r[3]}, {'4', r[4]}});
    drawMap(t, 0, 0, rows, extra);
}

// A rounded body lit from the upper left.
void shadedBlob(Canvas& t, float cx, float cy, float rx, float ry, const Ramp& r, float bias = 0.0f) {
    // Pixels outside the ellipse are not touched, so several blobs can be laid over each other or
    // over a shaft, as pork(), cocoa() and bone() do. The radii are divisors and must not be zero.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            // Sampling at pixel centres (the added 0.5) and dividing by the radii turns the
            // ellipse into a unit circle, so d is the squared distance with 1 at the rim.
            const float dx = (float(x) + 0.5f - cx) / rx, dy = (float(y) + 0.5f - cy) / ry;
            const float d = dx * dx + dy * dy;
            if (d > 1.0f) continue;
            // The weights 0.62 and 0.78 form a vector of nearly unit length, so light runs from
            // about 1 at the upper-left rim to about -1 at the lower right. The tone is then 0.5
            // in the centre, about 0.72 at the lit rim and about -0.12 at the shaded one before
            // bias. Ramp::at therefore has to accept values below 0.
            const float light = -(dx * 0.62f + dy * 0.78f);
            t.set(x, y, r.at(0.5f + 0.42f * light - 0.2f * d + bias));
        }
}

// ---- Tools ----------------------------------------------------------------

// Position along the tool (u, 0 at the handle's end, 12 at the upper-right
// corner) and across it (v, negative toward the upper left) of a pixel centre.
struct Diag {
    // Both values are multiples of 0.5, which floats hold exactly, so comparisons such as p.v ==
    // 0.0f below are reliable.
    float u, v;
};
// Pixel (13, 2) gives u = 11.5 and v = 0; pixel (12, 2) gives u = 11 and v = -0.5. Because x - y
// and x + y share their parity, whole values of v go with half values of u and the other way
// round. Limits in toolPart() therefore take effect on alternating diagonals.
Diag diag(int x, int y) { return {float(x - y + 12) * 0.5f, float(x + y - 15) * 0.5f}; }

// The order of the enumerators carries no meaning here: makeItemAtlas() pairs tools with atlas
// rows through its own two parallel arrays.
enum class Tool { Sword, Shovel, Pickaxe, Axe, Hoe };

// Which part of the tool a pixel belongs to: 0 none, 1 handle, 2 head.
int toolPart(Tool tool, Diag p) {
    // Selects two neighbouring diagonals, v = -0.5 and v = 0, which give a shaft two pixels thick.
    // toolIcon() paints the first light and the second dark, so the shaft looks round. The same
    // band is used for stick(), arrow(), fishingRod() and bone().
    const bool handle = p.v >= -0.5f && p.v <= 0.0f;
    // The head is tested before the handle in each case. Where both cover a pixel, as in the
    // pickaxe, axe and hoe, the head wins and the shaft seems to pass behind it.
    switch (tool) {
    case Tool::Sword:
        // Past u = 10.5 only v = 0 is accepted, and on that diagonal u takes half values, so the
        // point is the single pixel (13, 2) at u = 11.5.
        if (p.u >= 3.5f && p.u <= 12.0f && std::abs(p.v) <= (p.u > 10.5f ? 0.0f : 0.5f)) return 2;
        // The guard is two short diagonals across the tool, u = 2.5 and u = 3. The first runs from
        // (2, 9) to (6, 13). The strict upper limit keeps it clear of the blade, which begins at
        // 3.5.
        if (p.u >= 2.5f && p.u < 3.5f && std::abs(p.v) <= 2.0f) return 2;
        if (p.u >= -0.5f && p.u < 2.5f && handle) return 1;
        return 0;
    case Tool::Shovel:
        // Three diagonals wide on each side of the centre line's neighbours up to u = 11.5, since
        // v may be -1 to 1, then narrowed to 0.5 so that the tip is rounded.
        if (p.u >= 7.5f && p.u <= 12.5f && std::abs(p.v) <= (p.u > 11.5f ? 0.5f : 1.0f)) return 2;
        if (p.u >= 0.0f && p.u < 7.5f && handle) return 1;
        return 0;
    case Tool::Pickaxe: {
        // The head follows a parabola whose ends bend back toward the handle: its middle line lies
        // at u = 10 for v = 0 and at 7.75 for v = 5 or -5. The band of 0.75 to either side sets
        // its thickness.
        const float arc = 10.0f - 0.09f * p.v * p.v;
        if (std::abs(p.v) <= 5.0f && p.u >= arc - 0.75f && p.u <= arc + 0.75f) return 2;
        if (p.u >= 0.0f && p.u < 10.0f && handle) return 1;
        return 0;
    }
    case Tool::Axe:
        // A blade that fans out from the handle toward the upper left.
        if (p.v >= -4.0f && p.v <= 0.5f && std::abs(p.u - 9.0f) <= 0.8f + 0.5f * std::max(0.0f, -p.v)) return 2;
        // The handle runs on to u = 11.5 although the head at v = 0 ends at 9.5, so a stub of wood
        // shows above the blade. The blade's half width grows from 0.8 at v = 0 to 2.8 at v = -4.
        if (p.u >= 0.0f && p.u <= 11.5f && handle) return 1;
        return 0;
    case Tool::Hoe:
        // The head reaches from the shaft to v = -3 on the upper-left side but only to 0.5 on the
        // other, which gives the one-sided blade.
        if (p.u >= 9.5f && p.u <= 11.0f && p.v >= -3.0f && p.v <= 0.5f) return 2;
        if (p.u >= 0.0f && p.u <= 11.0f && handle) return 1;
        return 0;
    }
    // Not reached for the five enumerators, since each case returns; it covers a value outside the
    // enumeration.
    return 0;
}

// Tests all 256 pixels against the shape from toolPart(), so a tool's outline is changed there and
// its colouring here. The same shape serves each material, with only the ramp exchanged.
Canvas toolIcon(Tool tool, const Ramp& head) {
    Canvas t = tile();
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const Diag p = diag(x, y);
            switch (toolPart(tool, p)) {
            case 1: t.set(x, y, p.v < 0 ? kStick[3] : kStick[1]); break;
            case 2: {
                // Tone falls from the upper left to the lower right. On a sword blade, v = -0.5
                // gives 0.62 + 0.15 + 0.2 = 0.97, v = 0 gives 0.62 and v = 0.5 gives 0.47. Far
                // from the centre line it leaves the range 0 to 1: an axe pixel at v = -4 reaches
                // 2.07, so Ramp::at has to cope with that as well.
                float tone = 0.62f - 0.3f * p.v + (tool == Tool::Sword && p.v < -0.2f ? 0.2f : 0.0f);
                if (tool == Tool::Shovel && p.v == 0.0f && p.u > 8.0f) tone -= 0.25f; // the blade's crease
                if (tool == Tool::Axe && p.v <= -3.0f) tone += 0.25f;                 // the honed edge
                t.set(x, y, head.at(tone));
                break;
            }
            default: break;
            }
        }
    finish(t);
    return t;
}

// ---- Armour ---------------------------------------------------------------

enum class Piece { Helmet, Chestplate, Leggings, Boots };

// The shape depends on the piece alone; the material comes in through the ramp. With chain set,
// the same drawing is pierced afterwards, which is why chain armour can share the iron ramp with
// iron armour.
Canvas armourIcon(Piece piece, const Ramp& r, bool chain) {
    Canvas t = tile();
    switch (piece) {
    case Piece::Helmet:
        drawRamp(t,
                 {"", "", ".....444443.....", "...4444333332...", "..444333333322..", "..433333333322..",
                  ".44333333333322.", ".43322222222221.", ".432........221.", ".432........221.", ".332........211.",
                  ".22..........11."},
                 r);
        break;
    case Piece::Chestplate:
        drawRamp(t,
                 {"", "..443.....332...", ".44333....33332.", ".43333333333332.", ".43233333333322.",
                  ".432.333333.221.", "..2.33333333.2..", "....33333332....", "....33333322....", "....33333222....",
                  "....33332222....", "....32222221....", "....22111111...."},
                 r);
        break;
    case Piece::Leggings:
        drawRamp(t,
                 {"", "", "...44444444443..", "...43333333332..", "...43322223332..", "...4332..23332..",
                  "...433....3332..", "...433....3322..", "...333....3322..", "...332....3222..", "...332....3221..",
                  "...332....2221..", "...222....2211..", "...111....1111.."},
                 r);
        break;
    case Piece::Boots:
        drawRamp(t,
                 {"", "", "", "", "", "", "...443....443...", "...433....433...", "...433....433...",
                  "...332....332...", "..3332...33322..", ".43332..433322..", ".33222..332221..", ".22111..221111.."},
                 r);
        break;
    }
    // Together the two conditions hold for odd y and x of 3, 7, 11 or 15, so one pixel in eight is
    // cleared. The holes are cut before finish() so that shading and outline already see them.
    if (chain) // rings: every other pixel of the mail is open
        recolour(t, 0, 0, 16, 16,
                 [](int x, int y, Rgba c) { return (x + y) % 2 == 0 && (x + 2 * y) % 4 == 1 ? kClear : c; });
    finish(t);
    return t;
}

// ---- Food and materials ---------------------------------------------------

const Ramp kApple{{rgb(0x6e0c0c), rgb(0x9c1414), rgb(0xc82020), rgb(0xe24438), rgb(0xf88a70)}};
// Like the other ramps, this one runs from the darkest tone at index 0 to the lightest at 4, the
// order on which Ramp::at and the digits of drawRamp() depend. It is shared by bread() and
// cookie(), so a change shows in both.
const Ramp kBread{{rgb(0x6a3e16), rgb(0x94591e), rgb(0xb8782c), rgb(0xd49a44), rgb(0xe8bc6a)}};
const Ramp kPorkRaw{{rgb(0x9c3a44), rgb(0xc4555e), rgb(0xe07880), rgb(0xf09ca0), rgb(0xfcc8c8)}};
const Ramp kPorkCooked{{rgb(0x5a2a14), rgb(0x80401e), rgb(0xa85a2c), rgb(0xc87a44), rgb(0xe0a06a)}};
const Ramp kFishRaw{{rgb(0x2a4a5a), rgb(0x3e6a7e), rgb(0x5a8ea0), rgb(0x86b2c0), rgb(0xbcdce4)}};
const Ramp kFishCooked{{rgb(0x5a3a1a), rgb(0x7e5428), rgb(0xa4743a), rgb(0xc89a58), rgb(0xe4c08a)}};
const Ramp kBook{{rgb(0x3e1c10), rgb(0x5c2a18), rgb(0x7e3a22), rgb(0x9c4c2e), rgb(0xb8643e)}};
const Ramp kMilk{{rgb(0xb4b8bc), rgb(0xd4d8dc), rgb(0xe8ecee), rgb(0xf4f6f8), rgb(0xffffff)}};

// Used with kApple and with kGold, so the stem and leaf keep fixed colours while the body follows
// the ramp. The highlight and the dip are set after the blob, which would otherwise cover them.
Canvas apple(const Ramp& body) {
    Canvas t = tile();
    shadedBlob(t, 8.0f, 9.5f, 5.6f, 5.2f, body);
    t.set(7, 5, body[2]); // the dip at the stem
    drawMap(t, 0, 0, {"", "", ".......s.ll.....", ".......sll......", "........s......."},
            {{'s', kStick[1]}, {'l', kLeaf[3]}});
    t.set(5, 7, body[4]);
    finish(t);
    return t;
}

// The digits are spread over all five tones with 4 on the top face and 1 on the bottom edge, so a
// ramp with little contrast gives a flat ingot. The atlas passes a modified iron ramp for that
// reason of tone order.
Canvas ingot(const Ramp& r) {
    Canvas t = tile();
    drawRamp(t,
             {"", "", "", "", "", "......44443.....", "....444444433...", "..4444444443332..", ".33333333333221..",
              ".3332222222211...", ".22222222221.....", ".1111111111......"},
             r);
    finish(t);
    return t;
}

// Also draws dye 4 in makeItemAtlas(), from the lapis ramp. The two white glints are fixed,
// independent of the ramp.
Canvas gem(const Ramp& r) {
    Canvas t = tile();
    drawRamp(t,
             {"", "", "", ".....4443333....", "....444433332...", "...44443333322..", "..444443333222..",
              "...2433332221...", "....24332221....", ".....243221.....", "......2321......", ".......21......."},
             r);
    t.set(5, 4, rgb(0xffffff));
    t.set(4, 5, rgb(0xffffff));
    finish(t);
    return t;
}

// A small heap of powder or grains.
Canvas pile(const Ramp& r, uint32_t seed) {
    // The random numbers are drawn one per pixel in scan order from a single generator, so
    // changing the heap's shape also changes the grain of the pixels that follow.
    Canvas t = tile();
    Dice d(seed);
    for (int y = 6; y < 14; ++y) {
        // Half the row's width in whole numbers: multiplying before dividing keeps the slope. Row
        // 6 gives 6 / 8 + 1 = 1, two pixels wide, and row 13 gives 48 / 8 + 1 = 7, from x = 1 to x
        // = 14.
        const int half = (y - 5) * 6 / 8 + 1;
        for (int x = 8 - half; x < 8 + half; ++x) {
            // Without the random part the tone is 0.54 at the top pixel (7, 6), 0.50 at the lower
            // left (1, 13) and -0.02 at the lower right (14, 13), so the heap is lit from the left
            // like the other icons.
            const float tone = 0.5f + 0.35f * d.unit() - 0.04f * float(y - 6) - 0.04f * float(x - 8);
            t.set(x, y, r.at(tone));
        }
    }
    for (int k = 0; k < 5; ++k) t.set(d.range(3, 12), d.range(12, 14), r.at(0.4f + 0.3f * d.unit()));
    finish(t, 0.45f);
    return t;
}

Canvas stick() {
    Canvas t = tile();
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            // Uses the tool coordinates, so the stick lies on the same diagonal as the tool
            // handles, here from (2, 13) to (13, 2).
            const Diag p = diag(x, y);
            if (p.u >= 0.5f && p.u <= 11.5f && p.v >= -0.5f && p.v <= 0.0f)
                t.set(x, y, p.v < 0 ? kStick[3] : kStick[1]);
        }
    finish(t);
    return t;
}

// A null content means an empty bucket. Otherwise the ramp is only read during the call, and the
// caller keeps it.
Canvas bucket(const Ramp* content) {
    Canvas t = tile();
    drawRamp(t,
             {"", "", "", "...4444444433...", "..443333333322..", "..43........22..", "..43........21..",
              "...43......21...", "...43......21...", "...33......21...", "....3222222211..", "....32222221....",
              ".....111111....."},
             kIron);
    // The handle arching over the top.
    drawMap(t, 0, 0, {"....3333333.....", "...3.......2....", "..3.........2..."}, {{'3', kIron[2]}, {'2', kIron[1]}});
    // The filling goes into the pixels that are still transparent inside the drawn walls, so it
    // follows the bucket's narrowing shape without a map of its own. It must come before finish(),
    // which works on the completed shape. The tone starts at 0.7 on the surface and drops by 0.06
    // a row, with a repeating diagonal ripple of up to 0.1.
    if (content) {
        for (int y = 5; y < 12; ++y)
            for (int x = 4; x < 12; ++x)
                if (t.at(x, y).a == 0 && !(y == 5 && (x < 4 || x > 11)))
                    t.set(x, y, content->at(0.7f - 0.06f * float(y - 5) + 0.05f * float((x + y) % 3)));
    }
    finish(t);
    return t;
}

Canvas bowl(bool stew) {
    Canvas t = tile();
    drawRamp(t,
             {"", "", "", "", "", "", "", "", "4444444444444433", ".33333333333322..", "..333333333222..",
              "...2222222221...", ".....1111111...."},
             kOakPlank);
    // The second stew row lies on the rim's row 8 and leaves its end pixels at x = 0 and x = 15
    // standing, so the rim still encloses the stew. The first row rises above it.
    if (stew) {
        drawMap(t, 0, 0, {"", "", "", "", "", "", "", "..aabbaabbaab...", ".abbaabbcabbaab."},
                {{'a', rgb(0xa06a3a)}, {'b', rgb(0x8a5530)}, {'c', rgb(0xd04a3a)}});
    }
    finish(t);
    return t;
}

Canvas disc(Rgba label) {
    Canvas t = tile();
    shadedBlob(t, 8.0f, 8.0f, 6.5f, 6.5f, kCoal, 0.1f);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            // Distance from the centre decides the part. The four pixels around the centre lie at
            // 0.71 and become the hole, and those below 2.6 take the label colour.
            const float dx = float(x) + 0.5f - 8.0f, dy = float(y) + 0.5f - 8.0f, d = std::sqrt(dx * dx + dy * dy);
            // Grooves come from half-pixel rings: a distance of 3.2 gives int(6.4) = 6, even, and
            // is brightened, while 3.7 gives 7 and stays dark.
            if (d < 2.6f) t.set(x, y, d < 0.9f ? kClear : shade(label, 1.0f - 0.08f * (dx + dy)));
            else if (d < 6.0f && int(d * 2.0f) % 2 == 0 && t.at(x, y).a) t.set(x, y, shade(t.at(x, y), 1.25f));
        }
    finish(t, 0.5f);
    return t;
}

// A content of 1 puts a wooden box with an iron clasp in the cart, 2 a stone box with a fire; with
// another value the cart stays empty. The load fills rows 3 to 6 and the body starts at row 7, so
// the two must keep meeting there.
Canvas minecart(int content) {
    Canvas t = tile();
    if (content == 1) {
        drawRamp(t, {"", "", "", "...4444444433...", "...4333333332...", "...433kk33332...", "...4333333322..."},
                 kOakPlank, {{'k', kIron[1]}});
    } else if (content == 2) {
        drawRamp(t, {"", "", "", "...4444444433...", "...4333333332...", "...43kkkkk332...", "...43kffk3322..."},
                 kStone, {{'k', rgb(0x141210)}, {'f', kFlame[3]}});
    }
    drawRamp(t,
             {"", "", "", "", "", "", "", ".44444444444443..", ".43333333333332..", ".43222222222221..",
              ".4322222222222...", "..322222222221...", "...1111111111...."},
             kIron);
    drawMap(t, 0, 0,
            {"", "", "", "", "", "", "", "", "", "", "", "", "", "...kk.....kk....", "..kggk...kggk...",
             "...kk.....kk...."},
            {{'k', rgb(0x1c1c20)}, {'g', kIron[1]}});
    finish(t);
    return t;
}

Canvas boat() {
    Canvas t = tile();
    drawRamp(t,
             {"", "", "", "", "", "", "", "4..............4", "43............43", "433333333333333.",
              ".3322222222222..", "..2222222222221.", "...11111111111..", "....000000000..."},
             kOakPlank);
    // Covers row 8 between its two end pixels with the darkest plank tone, which gives the hollow
    // inside of the hull. It has to follow the ramp drawing because it replaces two of its pixels.
    drawMap(t, 0, 0, {"", "", "", "", "", "", "", "", ".kkkkkkkkkkkkkk."}, {{'k', kOakPlank[0]}});
    finish(t);
    return t;
}

Canvas doorIcon(bool iron) {
    Canvas t = tile();
    const Ramp& r = iron ? kIron : kOakPlank;
    drawRamp(t,
             {"....44444443....", "....4......3....", "....4.3..3.3....", "....4......3....", "....43333332....",
              "....43222232....", "....43222232....", "....4322223k....", "....4322223k....", "....43222232....",
              "....43222232....", "....43333332....", "....43222232....", "....43222232....", "....43333332....",
              "....22222221...."},
             r, {{'k', kIron[1]}});
    // The wooden door's glass covers x = 6 to 9 on rows 2 and 3, hiding the bars drawn there by
    // the map. The iron door keeps them and gains darker ones at x = 5, 7 and 9, with open pixels
    // between.
    if (!iron) t.fill(6, 2, 4, 2, rgb(0x9cc8dc));
    else
        for (int x = 5; x < 11; x += 2) t.set(x, 2, r[1]);
    finish(t);
    return t;
}

Canvas compassBase() {
    Canvas t = tile();
    // The case; the needle is drawn over it at run time around (8.5, 7.5).
    shadedBlob(t, 8.0f, 7.5f, 6.8f, 6.8f, kIron);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const float dx = float(x) + 0.5f - 8.0f, dy = float(y) + 0.5f - 7.5f;
            // The face has radius 5.3 inside a case of 6.8, which leaves an iron ring. Within that
            // radius dx + dy stays between -7.5 and 7.5, so the mixing factor stays inside 0 to 1.
            if (dx * dx + dy * dy < 5.3f * 5.3f)
                t.set(x, y, mix(rgb(0xe8e2d0), rgb(0xc8c0a8), (dx + dy + 8.0f) / 16.0f));
        }
    for (auto [x, y] : {std::pair{8, 3}, {8, 12}, {3, 7}, {13, 7}}) t.set(x, y, rgb(0x6a6458)); // the four points
    finish(t);
    return t;
}

// The clock's case; its face is a window of marker pixels (blue equal to red,
// green 0) through which the turning dial shows, the red level giving the
// window's shading.
Canvas clockBase() {
    Canvas t = tile();
    shadedBlob(t, 8.0f, 8.0f, 7.0f, 7.0f, kGold);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const float dx = float(x) + 0.5f - 8.0f, dy = float(y) + 0.5f - 8.0f, d = std::sqrt(dx * dx + dy * dy);
            // Both tests use the same radius, so the window and the painted lower face meet at row
            // 8 and leave an even gold ring around them.
            if (d < 5.4f && y < 8) { // the window in the upper half of the face
                // The result lies between 255 - 48 - 14 = 193 and 255, so the conversion to
                // uint8_t cannot wrap. Pixel (10, 7), with d = 2.55 on the lower-right side, gives
                // 255 - 22 - 14 = 219. Writing v to both red and blue with green at 0 is what
                // marks the pixel as window, so a retouch must keep that equality.
                const uint8_t v = uint8_t(255 - int(d * 9.0f) - (dx + dy > 0 ? 14 : 0));
                t.set(x, y, {v, 0, v, 255});
            } else if (d < 5.4f) {
                t.set(x, y, mix(rgb(0xf4eedc), rgb(0xcfc6ac), (d + dy) / 10.0f));
            }
        }
    t.set(8, 1, kGold[4]);
    finish(t);
    return t;
}

Canvas bow() {
    Canvas t = tile();
    // The limb bends from the upper left to the lower right; the string runs straight.
    drawRamp(t,
             {"....4433........", "......4332......", "........432.....", ".........432....", "..........332...",
              "...........32...", "...........322..", "............32..", "............32..", "............321.",
              "............321.", "...........321..", "...........32...", "..........321...", "........3321....",
              "......33221....."},
             kStick);
    // Integer division moves the string one pixel to the right after each three rows, from (4, 1)
    // to (7, 12).
    for (int i = 0; i < 12; ++i) t.set(4 + i / 3, 1 + i, rgb(0xd8d4c8));
    t.set(4, 0, kStick[3]);
    finish(t, 0.45f);
    return t;
}

Canvas arrow() {
    Canvas t = tile();
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const Diag p = diag(x, y);
            // The shaft runs from (3, 12) to (11, 4) and stops short of both corners, leaving room
            // for the flint head and the feathers of the map below.
            if (p.u >= 1.5f && p.u <= 9.5f && p.v >= -0.5f && p.v <= 0.0f) t.set(x, y, p.v < 0 ? kStick[3] : kStick[2]);
        }
    drawMap(t, 0, 0,
            {"...........kkk..", "...........kggk.", "...........kgg..", ".............k..", "", "", "", "", "", "", "",
             "", "..w.w...........", "..ww............", ".wwww...........", "................"},
            {{'k', kFlint[2]}, {'g', kFlint[4]}, {'w', rgb(0xeeeeee)}});
    finish(t);
    return t;
}

Canvas fishingRod() {
    Canvas t = tile();
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const Diag p = diag(x, y);
            if (p.u >= 0.0f && p.u <= 12.0f && p.v >= -0.5f && p.v <= 0.0f)
                t.set(x, y, p.v < 0 ? kStick[3] : kStick[1]);
        }
    // The line starts at (14, 3), diagonally next to the rod's end at (13, 2), so it looks tied
    // on. A change to the rod's upper limit has to move it too.
    for (int y = 3; y < 12; ++y) t.set(14, y, rgb(0xcfcfcf));
    t.set(14, 12, rgb(0xd03020));
    t.set(14, 13, rgb(0xf0f0f0));
    finish(t, 0.5f);
    return t;
}

Canvas shears() {
    Canvas t = tile();
    // Two blades from the pivot to the upper right, two loops of handle below.
    for (int k = 0; k < 7; ++k) {
        // Each step draws one row of both blades, two pixels each. At row 8 the first covers x = 7
        // and 8 and, two steps later, the second covers 10 and 11, so a gap one pixel wide stays
        // open between them. The largest x is 9 + 6 = 15, the tile's last column.
        t.set(7 + k, 8 - k, kIron[3]);
        t.set(8 + k, 8 - k, kIron[1]);
        t.set(9 + k - 1, 10 - k, kIron[4]);
        t.set(9 + k, 10 - k, kIron[2]);
    }
    t.set(8, 9, kIron[0]);
    for (auto [cx, cy] : {std::pair{4.5f, 11.5f}, {7.5f, 13.0f}})
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 9; ++x) {
                const float dx = float(x) + 0.5f - cx, dy = float(y) + 0.5f - cy, d = std::sqrt(dx * dx + dy * dy);
                // A ring between radii 1.0 and 2.3, bright inside 1.6 and dark beyond. The centre
                // stays open as the finger hole.
                if (d > 1.0f && d < 2.3f) t.set(x, y, d < 1.6f ? rgb(0xc0302a) : rgb(0x8a1c18));
            }
    finish(t);
    return t;
}

Canvas feather() {
    Canvas t = tile();
    drawMap(t, 0, 0,
            {".............ww.", "...........wwww.", "..........wwwgw.", ".........wwwgww.", "........wwwgww..",
             ".......wwwgww...", "......wwwgww....", ".....wwwgww.....", "....wwwgww......", "....wwgww.......",
             "...wwgw.........", "...wg...........", "..g.............", ".g..............", "g...............", ""},
            {{'w', rgb(0xf2f2ee)}, {'g', rgb(0xa8a49a)}});
    // Mottles the white vane. The alpha test leaves empty pixels empty, and the red threshold of
    // 200 spares the grey shaft, whose red is 168.
    recolour(t, 0, 0, 16, 16,
             [](int x, int y, Rgba c) { return c.a && c.r > 200 && (x + y) % 5 == 0 ? rgb(0xd4d2ca) : c; });
    finish(t, 0.45f);
    return t;
}

Canvas stringIcon() {
    Canvas t = tile();
    drawMap(t, 0, 0,
            {"", "", "..........ss....", "........ss..s...", ".......s.....s..", "......s......s..", ".....s.....ss...",
             "....s....ss.....", "...s...ss.......", "..s..ss.........", "..s.s...........", "...s............",
             "....s...........", ".....ss.........", "", ""},
            {{'s', rgb(0xe6e6e6)}});
    finish(t, 0.3f);
    return t;
}

Canvas wheat() {
    Canvas t = tile();
    const Ramp ripe{{rgb(0x7d6420), rgb(0xa4852c), rgb(0xc6a63b), rgb(0xddc152), rgb(0xeed778)}};
    for (int s = 0; s < 4; ++s) {
        // Stalks stand at x = 3, 6, 9 and 12. An ear is three pixels wide, so neighbours touch
        // without overlapping; a smaller spacing would merge them.
        const int x0 = 3 + s * 3;
        drawLine(t, x0 - 1, 15, x0 + 1, 5, ripe[1]);
        for (int i = 0; i < 4; ++i) {
            t.set(x0, 2 + i * 2, ripe[4]);
            t.set(x0 + 1, 3 + i * 2, ripe[3]);
            t.set(x0 - 1, 3 + i * 2, ripe[2]);
        }
    }
    // Drawn over the stalks and just below the ears, whose lowest grains are at row 3 + 3 * 2 = 9.
    t.fill(4, 10, 9, 2, rgb(0x8a5a2a)); // the tie
    finish(t, 0.45f);
    return t;
}

Canvas seeds() {
    Canvas t = tile();
    const Rgba a = rgb(0x6a9a3a), b = rgb(0xb8a050), c = rgb(0x4a7a2a);
    for (auto [x, y, col] :
         {std::tuple{4, 6, a}, {8, 4, b}, {11, 7, a}, {6, 10, b}, {10, 11, c}, {3, 12, a}, {12, 3, c}, {7, 7, c}}) {
        t.set(x, y, col);
        // A seed is two pixels, the right one darker. Entries therefore need x of 14 or less.
        t.set(x + 1, y, shade(col, 0.8f));
    }
    finish(t, 0.45f);
    return t;
}

Canvas bone() {
    Canvas t = tile();
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const Diag p = diag(x, y);
            // The shaft comes first so that the four knobs, two at each end, cover its ends and
            // hide where it starts.
            if (p.u >= 1.5f && p.u <= 10.5f && p.v >= -0.5f && p.v <= 0.0f)
                t.set(x, y, kBone.at(p.v < 0 ? 0.85f : 0.55f));
        }
    for (auto [cx, cy] : {std::pair{3.0f, 12.5f}, {4.5f, 14.0f}, {12.0f, 2.5f}, {13.5f, 4.0f}})
        shadedBlob(t, cx, cy, 1.6f, 1.6f, kBone);
    finish(t);
    return t;
}

Canvas paper() {
    Canvas t = tile();
    drawRamp(t,
             {"", "", "..44444444443...", "..43333333333...", "..43333333332...", "..43333333332...",
              "...4333333332...", "...4333333332...", "...3333333322...", "...3333333322...", "...3333333222...",
              "...3322222221...", "....222221111...", "", "", ""},
             kPaper);
    finish(t, 0.55f);
    return t;
}

Canvas book() {
    Canvas t = tile();
    drawRamp(t,
             {"", "", "...44444444433..", "..443333333332p.", "..433333333322p.", "..43333333332pp.",
              "..4333333332pp..", "..433333322pp...", "..33332222pp....", "..3322222pp.....", "..322211pp......",
              "..22111pp.......", "..111pp.........", "...pp...........", "", ""},
             kBook, {{'p', kPaper[3]}});
    t.fill(5, 5, 4, 1, kGold[3]);
    finish(t);
    return t;
}

Canvas mapIcon() {
    // Starts from the finished sheet, outline included, and is not finished again, since that
    // would shade and outline it twice. The drawing therefore stays in the area from 4 to 11, away
    // from the paper's edge.
    Canvas t = paper();
    for (int y = 4; y < 12; ++y)
        for (int x = 4; x < 12; ++x) {
            if (t.at(x, y).a == 0) continue;
            // Noise above 0.55 becomes land and below 0.38 water; the values between leave the
            // bare paper showing as a margin around both.
            const float n = fbm(358, float(x), float(y), 4, 0);
            if (n > 0.55f) t.set(x, y, rgb(0x6a9a4a));
            else if (n < 0.38f) t.set(x, y, rgb(0x6a8ac8));
        }
    t.set(8, 7, rgb(0xc02020));
    return t;
}

Canvas egg() {
    Canvas t = tile();
    const Ramp shell{{rgb(0x9a8a6a), rgb(0xbfae8a), rgb(0xdccca8), rgb(0xeee2c4), rgb(0xfbf5e6)}};
    shadedBlob(t, 8.0f, 8.8f, 4.6f, 5.8f, shell);
    t.set(9, 7, shell[1]);
    t.set(6, 11, shell[1]);
    finish(t);
    return t;
}

Canvas snowball() {
    Canvas t = tile();
    shadedBlob(t, 8.0f, 8.5f, 5.2f, 5.2f, kSnow, 0.05f);
    finish(t, 0.55f);
    return t;
}

Canvas slimeball() {
    Canvas t = tile();
    shadedBlob(t, 8.0f, 9.0f, 5.0f, 4.6f, kSlime);
    t.set(6, 7, kSlime[4]);
    t.set(9, 10, kSlime[1]);
    finish(t);
    return t;
}

Canvas lump(const Ramp& r, uint32_t seed, float size) {
    Canvas t = tile();
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const float dx = float(x) + 0.5f - 8.0f, dy = float(y) + 0.5f - 8.5f;
            // Noise shifts the radius by up to 0.8 either way when it runs from 0 to 1, so a size
            // of 5 gives edges between 4.2 and 5.8. The centre is at (8, 8.5), which leaves room
            // for that inside the tile.
            const float edge = size + 1.6f * (fbm(seed, float(x), float(y), 4, 0) - 0.5f);
            if (dx * dx + dy * dy < edge * edge) {
                // Divided by the size, so that small and large lumps get the same contrast between
                // lit and shaded side.
                const float light = -(dx * 0.6f + dy * 0.8f) / size;
                t.set(x, y, r.at(0.5f + 0.4f * light + 0.2f * (hashUnit(seed, x, y) - 0.5f)));
            }
        }
    finish(t);
    return t;
}

Canvas bread() {
    Canvas t = tile();
    shadedBlob(t, 8.0f, 9.0f, 6.5f, 3.8f, kBread);
    // A light pixel with a dark one below and to its left makes each cut in the crust look raised.
    for (int x : {5, 8, 11}) {
        t.set(x, 7, kBread[4]);
        t.set(x - 1, 8, kBread[1]);
    }
    finish(t);
    return t;
}

Canvas pork(bool cooked) {
    Canvas t = tile();
    const Ramp& r = cooked ? kPorkCooked : kPorkRaw;
    shadedBlob(t, 8.5f, 8.0f, 5.8f, 4.6f, r);
    shadedBlob(t, 5.0f, 11.0f, 2.6f, 2.4f, r);
    // The comparison adds 1 to the row where x is divisible by 3, so the strip dips to row 5 at x
    // = 6, 9 and 12 and lies on row 4 elsewhere.
    for (int x = 4; x < 13; ++x) t.set(x, 4 + (x % 3 == 0), cooked ? rgb(0xf0d8a0) : rgb(0xfff0ee)); // the fat
    finish(t);
    return t;
}

Canvas fish(bool cooked) {
    Canvas t = tile();
    const Ramp& r = cooked ? kFishCooked : kFishRaw;
    shadedBlob(t, 7.0f, 8.0f, 5.2f, 3.4f, r);
    // The tail begins at x = 11.5 while the body reaches to 12.2, so the two overlap and no gap
    // opens at the joint.
    fillPolygon(t, {{11.5f, 8.0f}, {15.0f, 4.5f}, {15.0f, 11.5f}}, r[2]);
    t.set(4, 7, rgb(0x101010));
    if (!cooked) t.set(3, 7, rgb(0xffffff));
    finish(t);
    return t;
}

Canvas cookie() {
    Canvas t = tile();
    shadedBlob(t, 8.0f, 8.0f, 5.5f, 5.0f, kBread, 0.08f);
    for (auto [x, y] : {std::pair{6, 6}, {9, 5}, {10, 9}, {6, 10}, {8, 8}}) t.set(x, y, rgb(0x3a2010));
    finish(t);
    return t;
}

Canvas sugar() { return pile(kSnow, 353); }

Canvas cakeIcon() {
    Canvas t = tile();
    drawMap(
        t, 0, 0,
        {"", "", "", "", "", ".....wwwwww.....", "...wwwrwwwwww...", "..wwwwwwwwrwww..", "..wwwwwwwwwwwd..",
         "..bwwbwwwbwwbd..", "..bbbbbbbbbbba..", "..bbbbbbbbbbba..", "..rrrrrrrrrrra..", "..bbbbbbbbbbba..",
         "...aaaaaaaaaa..."},
        {{'w', rgb(0xf6f1e8)}, {'r', rgb(0xd23a3a)}, {'d', rgb(0xd8d0c4)}, {'b', rgb(0xc68b4a)}, {'a', rgb(0x9a6a34)}});
    finish(t);
    return t;
}

Canvas bedIcon() {
    Canvas t = tile();
    drawMap(t, 0, 0,
            {"", "", "", "", "", "", "", "..www...........", ".wwwwrrrrrrrrrr.", ".wwwwrrrrrrrrrr.", ".pppppppppppppp.",
             ".pppppppppppppp.", ".p............p.", ".p............p."},
            {{'w', rgb(0xeeeae0)}, {'r', rgb(0xb82828)}, {'p', kOakPlank[2]}});
    finish(t);
    return t;
}

Canvas sign() {
    Canvas t = tile();
    drawRamp(t,
             {"", "", "", ".44444444444443.", ".43333333333332.", ".43222222222232.", ".43333333333332.",
              ".43222222222232.", ".43333333333332.", ".33222222222221.", "......32........", "......32........",
              "......32........", "......32........", "......21........", ""},
             kOakPlank);
    finish(t);
    return t;
}

Canvas painting() {
    Canvas t = tile();
    t.fill(1, 2, 14, 12, kOakPlank[1]);
    t.frame(1, 2, 14, 12, kOakPlank[3]);
    for (int y = 4; y < 12; ++y)
        for (int x = 3; x < 13; ++x)
            t.set(x, y, y < 8 ? mix(rgb(0x6aa6e0), rgb(0xb8dcf0), float(y - 4) / 4.0f) : rgb(0x5a9a3a));
    t.set(10, 5, rgb(0xfff0a0));
    // Puts the darker green on row 8, except at x = 6, where it rises to row 7 and breaks the
    // horizon.
    for (int x = 4; x < 9; ++x) t.set(x, 8 - (x % 3 == 0), rgb(0x4a8a30));
    finish(t);
    return t;
}

Canvas saddle() {
    Canvas t = tile();
    // From the side: a seat between a raised front and back, and a stirrup.
    drawRamp(t,
             {"", "", "", "", ".44..........44.", ".433........433.", "..433333333332..", "..433333333332..",
              "...3222222222...", "....22222222....", ".......k........", "......kkk.......", "......k.k.......",
              "......kkk.......", "", ""},
             kLeather, {{'k', kIron[2]}});
    finish(t);
    return t;
}

Canvas leather() {
    Canvas t = tile();
    drawRamp(t,
             {"", "", "...44....443....", "..44433334432...", "...4333333332...", "...4333333332...",
              "..43333333333...", "..43333333332...", "...4333333322...", "...4333333222...", "...3322222221...",
              "..33222..22221..", "..22......221...", "", "", ""},
             kLeather);
    finish(t);
    return t;
}

Canvas flint() {
    Canvas t = tile();
    drawRamp(t,
             {"", "", ".......44.......", "......4443......", ".....44433......", ".....443332.....",
              "....4433332.....", "....43333222....", "...443332222....", "...43333222.....", "...3332222......",
              "....32221.......", ".....221........", "", "", ""},
             kFlint);
    finish(t, 0.6f);
    return t;
}

Canvas flintAndSteel() {
    Canvas t = tile();
    // The steel striker, an arch of iron, and a shard of flint beside it.
    drawRamp(t,
             {"", "", "..44443.", ".443333.", ".43..32.", ".43..32.", ".32..21.", ".22..11.", "", "", "", "", "", "",
              "", ""},
             kIron);
    // The flint occupies rows 8 to 13 and the striker rows 2 to 7, so the two ramps never meet on
    // a pixel. One finish() for both outlines them alike.
    drawRamp(t,
             {"", "", "", "", "", "", "", "", "........443.....", ".......44332....", "......4433322...",
              ".......33332....", "........3222....", ".........21.....", "", ""},
             kFlint);
    finish(t);
    return t;
}

Canvas brickItem() {
    Canvas t = tile();
    drawRamp(t,
             {"", "", "", "", "", ".....444444443..", "...4443333333322", "..44333333332221", ".33333333332221.",
              ".3322222222221..", ".222222222211...", ".11111111111....", "", "", "", ""},
             kBrick);
    finish(t);
    return t;
}

Canvas reedItem() {
    Canvas t = tile();
    const Ramp cane{{rgb(0x4e7a2c), rgb(0x6a9a3a), rgb(0x86b64a), rgb(0xa4cc66), rgb(0xc4e08c)}};
    for (int s = 0; s < 3; ++s)
        for (int y = 1 + s; y < 15; ++y) {
            // Three canes two pixels wide, three apart, each starting one row lower than the one
            // before. Above row 5 they shift one pixel to the right, which gives a slight lean;
            // rows 5 and 10 carry the bright joints.
            const int x = 4 + s * 3 + (y < 5 ? 1 : 0);
            t.set(x, y, y % 5 == 0 ? cane[4] : cane[3]);
            t.set(x + 1, y, cane[1]);
        }
    finish(t, 0.45f);
    return t;
}

Canvas repeaterIcon() {
    Canvas t = tile();
    drawRamp(t,
             {"", "", "", "", "", "", "", "", "", "..444444444444..", ".43333333333332.", ".4333rrrrr33332.",
              ".43333333333322.", ".22222222222221.", "", ""},
             kStone, {{'r', rgb(0xa01c12)}});
    for (int x : {5, 10}) {
        // The posts reach down onto the slab's top row 9, so they stand on it. The lights come
        // second and cover the top post row.
        t.fill(x, 5, 2, 5, kStick[2]);
        t.fill(x, 4, 2, 2, rgb(0xff4a2a));
    }
    finish(t);
    return t;
}

// Dye: a little cloth pouch of powder in its colour.
Canvas dyePouch(Rgba colour) {
    Canvas t = tile();
    Ramp r{};
    // Builds the five tones at 0.55, 0.75, 0.95, 1.15 and 1.35 times the colour, so the middle
    // tone is close to the dye itself.
    for (int i = 0; i < 5; ++i) r.tone[i] = shade(colour, 0.55f + 0.2f * float(i));
    shadedBlob(t, 8.0f, 10.0f, 5.0f, 4.4f, r);
    t.fill(6, 3, 4, 3, shade(colour, 0.8f)); // the gathered neck
    // Follows the neck because it covers the neck's last row, row 5, and stands out one pixel on
    // both sides.
    t.fill(5, 5, 6, 1, kStick[3]);           // the cord
    t.set(6, 2, shade(colour, 1.05f));
    t.set(9, 2, shade(colour, 0.85f));
    finish(t);
    return t;
}

Canvas inkSac() {
    Canvas t = tile();
    shadedBlob(t, 8.0f, 9.0f, 5.0f, 5.5f, kCoal, 0.15f);
    drawMap(t, 0, 0, {"", "", "", ".......k........", "......kkk......."}, {{'k', kCoal[2]}});
    t.set(6, 7, kCoal[4]);
    finish(t, 0.2f);
    return t;
}

Canvas cocoa() {
    Canvas t = tile();
    const Ramp bean{{rgb(0x2e1a0e), rgb(0x4a2a16), rgb(0x663c20), rgb(0x80502c), rgb(0x9c683e)}};
    shadedBlob(t, 6.0f, 7.0f, 3.2f, 4.2f, bean);
    // The second bean overlaps the first and hides part of it. Both seams are drawn afterwards so
    // that neither blob covers them.
    shadedBlob(t, 10.5f, 10.0f, 3.2f, 4.2f, bean);
    for (int y = 4; y < 10; ++y) t.set(6, y, bean[1]);
    for (int y = 7; y < 13; ++y) t.set(10, y, bean[1]);
    finish(t);
    return t;
}

} // namespace

Canvas makeItemAtlas() {
    // The sheet holds 16 by 16 tiles, numbered along the rows: index 95 is column 15 of row 5.
    // Each block below must keep to its own indices, as a later tile would land on an earlier one.
    Canvas atlas(256, 256);
    const Ramp* materials[5] = {&kOakPlank, &kStone, &kIron, &kDiamond, &kGold}; // by tool material
    const Tool tools[5] = {Tool::Sword, Tool::Shovel, Tool::Pickaxe, Tool::Axe, Tool::Hoe};
    const int toolRows[5] = {64, 80, 96, 112, 128};
    // Tools take columns 0 to 4 of rows 4 to 8, one row a tool and one column a material. tools
    // and toolRows are read with the same k and must stay in step.
    for (int k = 0; k < 5; ++k)
        for (int m = 0; m < 5; ++m) putTile(atlas, toolRows[k] + m, toolIcon(tools[k], *materials[m]));
    const Ramp* armour[5] = {&kLeather, &kIron, &kIron, &kDiamond, &kGold}; // cloth, chain, iron, diamond, gold
    const Piece pieces[4] = {Piece::Helmet, Piece::Chestplate, Piece::Leggings, Piece::Boots};
    // Armour takes columns 0 to 4 of rows 0 to 3. Column 1 is the chain set: the iron ramp with
    // the holes switched on. The material order here differs from that of the tools.
    for (int p = 0; p < 4; ++p)
        for (int m = 0; m < 5; ++m) putTile(atlas, p * 16 + m, armourIcon(pieces[p], *armour[m], m == 1));
    // Single icons start at column 5, to the right of the armour and tool blocks. The iron ingot
    // gets a ramp with an extra dark tone in front and kIron[3] left out, which stretches its
    // contrast.
    const std::pair<int, Canvas> icons[] = {
        {5, flintAndSteel()},
        {6, flint()},
        {7, lump(kCoal, 7, 5.0f)},
        {8, stringIcon()},
        {9, seeds()},
        {10, apple(kApple)},
        {11, apple(kGold)},
        {12, egg()},
        {13, sugar()},
        {14, snowball()},
        {21, bow()},
        {22, brickItem()},
        {23, ingot(Ramp{{shade(kIron[0], 0.8f), kIron[0], kIron[1], kIron[2], kIron[4]}})},
        {24, feather()},
        {25, wheat()},
        {26, painting()},
        {27, reedItem()},
        {28, bone()},
        {29, cakeIcon()},
        {30, slimeball()},
        {37, arrow()},
        {39, ingot(kGold)},
        {40, pile(kGravel, 40)},
        {41, bread()},
        {42, sign()},
        {43, doorIcon(false)},
        {44, doorIcon(true)},
        {45, bedIcon()},
        {53, stick()},
        {54, compassBase()},
        {55, gem(kDiamond)},
        {56, pile(kRedstone, 56)},
        {57, lump(kClay, 57, 4.4f)},
        {58, paper()},
        {59, book()},
        {60, mapIcon()},
        {69, fishingRod()},
        {70, clockBase()},
        {71, bowl(false)},
        {72, bowl(true)},
        {73, pile(kGlow, 73)},
        {74, bucket(nullptr)},
        {75, bucket(&kWater)},
        {76, bucket(&kLava)},
        {77, bucket(&kMilk)},
        {86, repeaterIcon()},
        {87, pork(false)},
        {88, pork(true)},
        {89, fish(false)},
        {90, fish(true)},
        {92, cookie()},
        {93, shears()},
        {103, leather()},
        {104, saddle()},
        {135, minecart(0)},
        {136, boat()},
        {151, minecart(1)},
        {167, minecart(2)},
        {240, disc(rgb(0xe0c040))},
        {241, disc(rgb(0x40c060))},
    };
    // Binds by reference, so the pictures are not copied again out of the array.
    for (const auto& [index, art] : icons) putTile(atlas, index, art);
    // Dyes: damage d at tile 78 + 16 (d mod 8) + (d div 8) mod 2. The cloth
    // colour of dye d is that of wool 15 - d.
    for (int d = 0; d < 16; ++d) {
        // Dye 9 goes to 78 + 16 * 1 + 1 = 95. The dyes thus fill columns 14 and 15 of rows 4 to
        // 11, up to index 191, and single icons have to stay out of these.
        const int index = 78 + 16 * (d % 8) + (d / 8) % 2;
        // Dyes 0, 3 and 4 have pictures of their own and do not use the cloth table. For the rest,
        // dye 9 reads entry 6; the table needs 16 entries.
        Canvas icon = d == 0 ? inkSac() : d == 3 ? cocoa() : d == 4 ? gem(kLapis) : dyePouch(kClothColours[15 - d]);
        putTile(atlas, index, icon);
    }
    return atlas;
}

// The dial behind the clock's window: day sky with the sun in its upper
// half, night with the moon and stars in its lower half.
Canvas makeClockDial() {
    // The whole square is painted opaque and has no silhouette, so the dial does not go through
    // finish().
    Canvas t(16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            // Runs from 0 to 1 over the tile, and each half stretches its part to a full gradient:
            // row 7 gives 0.93 in the day sky and row 8 gives 0.07 in the night sky.
            const float f = float(y) / 15.0f;
            t.set(x, y,
                  y < 8 ? mix(rgb(0x5aa0f0), rgb(0xa8d4fa), f * 2.0f)
                        : mix(rgb(0x1a1a4a), rgb(0x0a0a24), (f - 0.5f) * 2.0f));
        }
    for (int x = 0; x < 16; ++x) { // dusk and dawn at the edge
        // Overwrites the two rows where the halves meet, so it has to follow the gradients.
        t.set(x, 7, rgb(0xf0a050));
        t.set(x, 8, rgb(0x6a3a6a));
    }
    fillCircle(t, 8.0f, 3.0f, 2.2f, rgb(0xffe680));
    t.set(7, 2, rgb(0xfffbe0));
    fillCircle(t, 8.0f, 12.5f, 2.0f, rgb(0xe8ecf4));
    // Two pixels in the night colour bite into the moon's right side and turn the disc into a
    // crescent, so they must come after it.
    t.set(9, 12, rgb(0x1a1a4a));
    t.set(9, 11, rgb(0x1a1a4a));
    for (auto [x, y] : {std::pair{3, 10}, {12, 11}, {4, 14}, {13, 14}, {2, 12}}) t.set(x, y, rgb(0xffffff));
    return t;
}

} // namespace quarrow::art
