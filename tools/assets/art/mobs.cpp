// Mob, player and armour skins (64 by 32). Each is painted box by box on the
// unwrap its model's boxes define: a box of size (sx, sy, sz) at texture
// origin (u, v) has its top (sx by sz) at (u + sz, v), its bottom beside it,
// and below them its four sides in the order -x, front, +x, back, each sy
// tall. Every face is seen from outside and upright, so a face painted on
// the front rectangle looks out of the model's front.
#include <cmath>
#include <tuple>

#include "palette.h"
#include "sheets.h"

namespace quarrow::art {

namespace {

// Texture origin and size of a model box, all in pixels. The unwrap spans 2 * (sx + sz) by sz +
// sy, but the two corners beside the top and bottom faces stay unused, and small boxes are tucked
// in there: the cow's horn at (22, 0) sits beside its head's bottom face, which ends at x 21.
struct Box {
    int u, v, sx, sy, sz;
};

// Right is the +x side and Left the -x side. The numbers start at 1, so they are no array indices;
// loops go through kFaces instead.
enum Face { Right = 1, Left = 2, Top = 3, Bottom = 4, Front = 5, Back = 6 };

struct Rect {
    // A face in absolute sheet pixels, while the painting callbacks receive positions relative to
    // it.
    int x, y, w, h;
};

// The one place that turns a box into sheet rectangles; painters and detail code both go through
// it. For the humanoid body (16, 16, 8, 12, 4) Front is at (20, 20), 8 by 12, and Back at (32,
// 20). Side faces are sz wide, Top and Bottom sz tall.
Rect face(const Box& b, Face f) {
    switch (f) {
    case Right: return {b.u + b.sz + b.sx, b.v + b.sz, b.sz, b.sy};
    case Left: return {b.u, b.v + b.sz, b.sz, b.sy};
    case Top: return {b.u + b.sz, b.v, b.sx, b.sz};
    case Bottom: return {b.u + b.sz + b.sx, b.v, b.sx, b.sz};
    case Front: return {b.u + b.sz, b.v + b.sz, b.sx, b.sy};
    case Back: return {b.u + 2 * b.sz + b.sx, b.v + b.sz, b.sx, b.sy};
    }
    // Reached just for a value outside the enum. The empty rectangle makes the painting loops do
    // nothing.
    return {};
}

constexpr Face kFaces[] = {Right, Left, Top, Bottom, Front, Back};

// Paints every face of a box through f(face, i, j, w, h), (i, j) inside the face.
template <typename F> void paintBox(Canvas& c, const Box& b, F f) {
    // f supplies the colour of each pixel on all six faces, so a second paintBox on the same box
    // replaces the first. Details such as eyes therefore have to follow it. w and h are passed so
    // that f can recognise the last row or column without knowing the box.
    for (Face fc : kFaces) {
        const Rect r = face(b, fc);
        for (int j = 0; j < r.h; ++j)
            for (int i = 0; i < r.w; ++i) c.set(r.x + i, r.y + j, f(fc, i, j, r.w, r.h));
    }
}

// Skin or fur: ramp noise with a seed per pixel position on the sheet.
Rgba fur(const Ramp& r, uint32_t seed, int x, int y, float base = 0.5f, float spread = 0.3f) {
    // The noise is recentred to swing both ways around base: a value of 0.75 with spread 0.3 adds
    // 0.15. A finer grain per pixel is added with its own seed, since sharing one could tie the
    // grain to the patches.
    return r.at(base + spread * (fbm(seed, float(x), float(y), 4, 0) - 0.5f) * 2.0f +
                0.12f * (hashUnit(seed + 1, x, y) - 0.5f));
}

// tone returns the base brightness for a pixel, and the noise is added to it. The position inside
// the face is turned back into a sheet position first; otherwise all faces of a box would show the
// same pattern from their corners.
template <typename F> void paintBoxFur(Canvas& c, const Box& b, const Ramp& r, uint32_t seed, F tone) {
    paintBox(c, b, [&](Face f, int i, int j, int w, int h) {
        const Rect rc = face(b, f);
        return fur(r, seed, rc.x + i, rc.y + j, tone(f, i, j, w, h), 0.22f);
    });
}

// Imitates light from above with a paler top and a darker underside. The unused parameters are
// there because paintBoxFur passes all five.
float flatTone(Face f, int, int, int, int) { return f == Top ? 0.62f : f == Bottom ? 0.38f : 0.5f; }

// Legs darken toward the ground, with hooves, paws or feet in the last rows.
void legs(Canvas& c, const Box& b, const Ramp& r, uint32_t seed, Rgba foot, int footRows) {
    paintBox(c, b, [&](Face f, int i, int j, int, int h) {
        const Rect rc = face(b, f);
        // The foot covers the bottom face and the last footRows rows of the sides: with height 12
        // and 2 rows, j 10 and 11. Top is excluded because its j runs across the leg's depth, not
        // downward.
        if (f == Bottom || (f != Top && j >= h - footRows))
            return shade(foot, 0.9f + 0.2f * hashUnit(seed, rc.x + i, rc.y + j));
        // The tone drops from 0.55 at the top to 0.44 at row 9 of 12. The max keeps a box of zero
        // height from dividing by zero.
        return fur(r, seed, rc.x + i, rc.y + j, 0.55f - 0.15f * float(j) / float(std::max(h, 1)), 0.2f);
    });
}

// Each eye is two pixels, one white and one pupil, mirrored about the face's middle. For a face 8
// wide and inset 1 they take columns 1, 2 and 5, 6; pupilInside puts the pupils at 2 and 5,
// otherwise at 1 and 6. inset counts from the face's edge, but y is an absolute sheet row, so
// callers add f.y. The face must be at least 2 * inset + 4 wide or the eyes overlap.
void eyes(Canvas& c, const Rect& f, int y, int inset, Rgba white, Rgba pupil, bool pupilInside) {
    const int lx = f.x + inset, rx = f.x + f.w - inset - 2;
    c.set(lx, y, pupilInside ? white : pupil);
    c.set(lx + 1, y, pupilInside ? pupil : white);
    c.set(rx, y, pupilInside ? pupil : white);
    c.set(rx + 1, y, pupilInside ? white : pupil);
}

// ---- Farm animals ---------------------------------------------------------

Canvas pig() {
    Canvas c(64, 32);
    const Box head{0, 0, 8, 8, 8}, body{28, 8, 10, 16, 8}, leg{0, 16, 4, 6, 4};
    paintBoxFur(c, head, kPigSkin, 20, flatTone);
    // The body gets its own tones by Front and Back in place of flatTone's Top and Bottom.
    paintBoxFur(c, body, kPigSkin, 21, [](Face f, int, int, int, int) {
        return f == Front ? 0.62f : f == Back ? 0.48f : 0.52f;
    });
    legs(c, leg, kPigSkin, 22, rgb(0x6e4a42), 1);
    const Rect fr = face(head, Front);
    eyes(c, fr, fr.y + 3, 1, rgb(0xffffff), rgb(0x1a1214), false);
    // The snout takes rows 4 to 6, directly below the eyes in row 3.
    drawMap(c, fr.x + 2, fr.y + 4, {"ssss", "snns", "ssss"}, {{'s', kPigSkin[4]}, {'n', rgb(0x8a4a52)}});
    // Reads back the painted fur and darkens it, so it must come after the head and run just once.
    for (int i = 0; i < 8; ++i) c.set(fr.x + i, fr.y, shade(c.at(fr.x + i, fr.y), 0.9f)); // brow
    return c;
}

Canvas saddleLayer() {
    Canvas c(64, 32);
    // Must stay equal to the body box in pig(), or the saddle would no longer line up with the
    // pig's skin.
    const Box body{28, 8, 10, 16, 8};
    const Rect back = face(body, Back), right = face(body, Right), left = face(body, Left);
    // The seat lies on the Back face, one column in from both sides, with darker first and last
    // rows as a rim.
    for (int j = 4; j < 12; ++j)
        for (int i = 1; i < back.w - 1; ++i)
            c.set(back.x + i, back.y + j, fur(kLeather, 30, i, j, j == 4 || j == 11 ? 0.3f : 0.55f, 0.12f));
    for (int j = 5; j < 11; ++j) {
        // The skirts take the columns that touch the seat when the box is folded: the last three
        // of Right, which border Back on the sheet, and the first three of Left, which meet Back's
        // far edge around the corner.
        for (int i = 5; i < 8; ++i) c.set(right.x + i, right.y + j, kLeather.at(0.45f)); // skirt, toward the back
        for (int i = 0; i < 3; ++i) c.set(left.x + i, left.y + j, kLeather.at(0.45f));
    }
    // Drawn after the skirts so that the strap crosses over them.
    for (int i = 0; i < 8; ++i) { // the girth strap around the belly
        c.set(right.x + i, right.y + 8, kLeather[0]);
        c.set(left.x + i, left.y + 8, kLeather[0]);
    }
    // Metal pieces under the middle column of each skirt, with the skirts ending at row 10.
    c.set(right.x + 6, right.y + 11, kIron[2]);
    c.set(left.x + 1, left.y + 11, kIron[2]);
    return c;
}

Canvas cow() {
    Canvas c(64, 32);
    const Ramp hide{{rgb(0x2e1c12), rgb(0x43291a), rgb(0x5a3822), rgb(0x71482c), rgb(0x8a5a38)}};
    const Ramp cream{{rgb(0xb8ab94), rgb(0xd0c4ac), rgb(0xe2d8c2), rgb(0xefe7d4), rgb(0xfbf6ea)}};
    const Box head{0, 0, 8, 8, 6}, horn{22, 0, 1, 3, 1}, body{18, 4, 12, 18, 10}, udder{52, 0, 4, 6, 1},
        leg{0, 16, 4, 12, 4};
    // Noise of scale 8 chooses between the two coats, so patches are several pixels wide; fur then
    // adds the fine variation within them. Raising 0.56 gives less cream.
    auto patched = [&](const Box& b, uint32_t seed) {
        paintBox(c, b, [&](Face f, int i, int j, int, int) {
            const Rect rc = face(b, f);
            const float n = fbm(seed, float(rc.x + i), float(rc.y + j), 8, 0);
            return n > 0.56f ? fur(cream, seed, rc.x + i, rc.y + j) : fur(hide, seed, rc.x + i, rc.y + j);
        });
    };
    patched(head, 40);
    patched(body, 41);
    legs(c, leg, hide, 42, rgb(0x2a2420), 2);
    // On the sides the horn darkens from 0.8 at the tip to 0.4 in its third row.
    paintBox(c, horn, [&](Face, int, int j, int, int) { return cream.at(0.8f - 0.2f * float(j)); });
    paintBox(c, udder, [&](Face, int i, int j, int, int) { return kPigSkin.at(0.55f + 0.1f * float((i + j) % 2)); });
    const Rect fr = face(head, Front);
    // Covers any cream patch on the upper face, so that the white of the eyes stands out. Eyes and
    // muzzle have to follow.
    c.fill(fr.x, fr.y, fr.w, 5, hide[2]);
    // The comparison adds 0 or 1 to the row: columns 0, 3 and 6 land in row 2 and the others in
    // row 1, which gives a ragged fringe.
    for (int i = 0; i < 8; ++i) c.set(fr.x + i, fr.y + 1 + (i % 3 == 0), fur(hide, 43, i, 0));
    eyes(c, fr, fr.y + 3, 1, rgb(0xffffff), rgb(0x141010), true);
    drawMap(c, fr.x + 1, fr.y + 5, {"mmmmmm", "mnmmnm", "mmmmmm"}, {{'m', cream[3]}, {'n', rgb(0x4a3230)}});
    return c;
}

Canvas chicken() {
    Canvas c(64, 32);
    const Ramp feathers{{rgb(0xb8b4aa), rgb(0xd2cec4), rgb(0xe6e2d8), rgb(0xf2efe8), rgb(0xfcfbf8)}};
    const Ramp yellow{{rgb(0x9a6a10), rgb(0xc48a18), rgb(0xe4aa28), rgb(0xf4c844), rgb(0xfde27a)}};
    // The boxes are packed tightly: the head's unwrap is 2 * (4 + 3) = 14 wide, so beak and wattle
    // start at x 14, and the beak's ends at 26, where the leg begins. Enlarging one means moving
    // its neighbours.
    const Box head{0, 0, 4, 6, 3}, beak{14, 0, 4, 2, 2}, wattle{14, 4, 2, 2, 2}, body{0, 9, 6, 8, 6},
        leg{26, 0, 3, 5, 3}, wing{24, 13, 1, 4, 6};
    paintBoxFur(c, head, feathers, 50, flatTone);
    paintBoxFur(c, body, feathers, 51, flatTone);
    paintBoxFur(c, wing, feathers, 52, [](Face, int, int j, int, int) { return 0.45f - 0.04f * float(j); });
    paintBox(c, beak, [&](Face f, int, int, int, int) { return yellow.at(f == Top ? 0.8f : 0.55f); });
    paintBox(c, wattle, [&](Face, int i, int j, int, int) { return kRedstone.at(0.55f + 0.1f * float((i + j) % 2)); });
    // Thin legs on a wider box: one column down the middle, toes at the bottom.
    paintBox(c, leg, [&](Face f, int i, int j, int, int h) {
        // The tests go in order: nothing on top, a full foot on the bottom face and last row, then
        // the shin. All four sides are 3 wide, so column 1 is the middle from any direction and
        // the leg looks one pixel thin.
        if (f == Top) return kClear;
        if (f == Bottom || j == h - 1) return yellow.at(0.45f);
        return i == 1 ? yellow.at(0.65f - 0.05f * float(j)) : kClear;
    });
    const Rect fr = face(head, Front);
    // Single-pixel eyes in the outermost columns of a face just 4 wide, too narrow for eyes() to
    // leave room between them.
    c.set(fr.x, fr.y + 1, rgb(0x141010));
    c.set(fr.x + 3, fr.y + 1, rgb(0x141010));
    return c;
}

Canvas sheep() {
    Canvas c(64, 32);
    const Ramp skin{{rgb(0x9c8a80), rgb(0xb8a89c), rgb(0xcfc1b4), rgb(0xdfd4c8), rgb(0xede6dc)}};
    // The head is 8 deep here but 6 in sheepFur, and the legs 12 tall against 6. The front of the
    // head is thus at (8, 8) on this sheet and at (6, 6) on the fur sheet, and coordinates can't
    // be carried from one to the other.
    const Box head{0, 0, 6, 6, 8}, body{28, 8, 8, 16, 6}, leg{0, 16, 4, 12, 4};
    paintBoxFur(c, head, skin, 60, flatTone);
    paintBoxFur(c, body, skin, 61, flatTone);
    legs(c, leg, skin, 62, rgb(0x3a3230), 2);
    const Rect fr = face(head, Front);
    // With inset 0 the eyes reach the edges of the 6 wide face and leave two columns between them.
    eyes(c, fr, fr.y + 2, 0, rgb(0xffffff), rgb(0x141010), true);
    drawMap(c, fr.x + 1, fr.y + 4, {"mmmm", ".nn."}, {{'m', rgb(0xe6b8b0)}, {'n', rgb(0x7a5a58)}});
    return c;
}

// Wool in near white, curled: the renderer tints it by the fleece colour.
Canvas sheepFur() {
    Canvas c(64, 32);
    const Box head{0, 0, 6, 6, 6}, body{28, 8, 8, 16, 6}, leg{0, 16, 4, 6, 4};
    for (const Box& b : {head, body, leg})
        paintBox(c, b, [&](Face f, int i, int j, int, int) {
            const Rect rc = face(b, f);
            // Adding 0.5 samples at pixel centres.
            const CellSample s = cellNoise(70, float(rc.x + i) + 0.5f, float(rc.y + j) + 0.5f, 3, 0);
            // Wool is lightest, 0.75, where d1 is zero and darkens to 0.40 at a distance of 2 or
            // more, so each curl gets a shaded rim.
            return kWool.at(0.75f - 0.35f * std::min(s.d1 / 2.0f, 1.0f));
        });
    // The face and hooves show through the wool.
    const Rect fr = face(head, Front);
    // Has to follow the loop, which paints wool on this face too. Row 0 and the columns 0 and 5
    // keep their wool as a border around the opening.
    c.fill(fr.x + 1, fr.y + 1, 4, 5, kClear);
    return c;
}

// ---- Monsters and others ---------------------------------------------------

Canvas slime() {
    Canvas c(64, 32);
    const Box shell{0, 0, 8, 8, 8}, core{0, 16, 6, 6, 6}, eyeL{32, 0, 2, 2, 2}, eyeR{32, 4, 2, 2, 2},
        mouth{32, 8, 1, 1, 1};
    // The shell is drawn blended: mostly clear, its edges more solid.
    paintBox(c, shell, [&](Face, int i, int j, int w, int h) {
        // Edges are found per face, so all sides of the cube get a one-pixel outline with alpha
        // 200 around an interior of 120.
        const bool edge = i == 0 || j == 0 || i == w - 1 || j == h - 1;
        return withAlpha(kSlime.at(edge ? 0.55f : 0.75f), edge ? 200 : 120);
    });
    // Darker than the shell in front of it, so that the core can be told apart through the blend.
    paintBoxFur(c, core, kSlime, 80, [](Face, int, int, int, int) { return 0.35f; });
    paintBox(c, eyeL, [&](Face, int, int, int, int) { return rgb(0x0e1a0c); });
    paintBox(c, eyeR, [&](Face, int, int, int, int) { return rgb(0x0e1a0c); });
    paintBox(c, mouth, [&](Face, int, int, int, int) { return rgb(0x1a2a14); });
    return c;
}

Canvas squid() {
    Canvas c(64, 32);
    const Ramp ink{{rgb(0x101a33), rgb(0x1a2a4e), rgb(0x253b66), rgb(0x344f80), rgb(0x4a6a9c)}};
    const Box body{0, 0, 12, 16, 12}, tentacle{48, 0, 2, 18, 2};
    // The sides fade from 0.55 to about 0.36 in the lowest of 16 rows, while the top stays evenly
    // lit.
    paintBoxFur(c, body, ink, 90, [](Face f, int, int j, int, int h) {
        return f == Top ? 0.6f : 0.55f - 0.2f * float(j) / float(std::max(h, 1));
    });
    paintBoxFur(c, tentacle, ink, 91, [](Face, int, int j, int, int) { return 0.45f - 0.015f * float(j); });
    const Rect fr = face(body, Front);
    for (int k : {2, 8}) {
        c.fill(fr.x + k, fr.y + 10, 2, 2, rgb(0xe8eef8));
        // The pupil sits in the inner column of each eye: column 3 in the left one, which starts
        // at 2, and column 8 in the right one, which starts at 8.
        c.set(fr.x + k + (k == 2 ? 1 : 0), fr.y + 11, rgb(0x0a0e18));
    }
    return c;
}

Canvas ghast(bool firing) {
    Canvas c(64, 32);
    const Ramp pale{{rgb(0x9a9aa4), rgb(0xbebec8), rgb(0xd8d8e0), rgb(0xe8e8ee), rgb(0xf6f6fa)}};
    const Box body{0, 0, 16, 16, 16};
    // The body is the same for both values of firing; just the face map below differs. The two
    // sheets can therefore be swapped without the rest of the body changing.
    paintBoxFur(c, body, pale, 100,
                [](Face f, int, int j, int, int) { return f == Bottom ? 0.4f : 0.6f - 0.01f * float(j); });
    // The tentacles read the unused corner of the sheet.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 8; ++x) c.set(x, y, fur(pale, 101, x, y, 0.5f - 0.01f * float(y)));
    const Rect fr = face(body, Front);
    const Rgba dark = rgb(0x2a2a32), red = rgb(0xd02020);
    if (firing) {
        // The empty strings hold the place of blank rows: eyes in rows 4 to 6 and the open mouth
        // in rows 9 to 12. Removing one would move everything below it up.
        drawMap(c, fr.x, fr.y,
                {"", "", "", "", "..rrrr....rrrr..", "..rdrr....rrdr..", "..rrrr....rrrr..", "", "", "....dddddddd....",
                 "....drrrrrrd....", "....drrrrrrd....", "....dddddddd...."},
                {{'r', red}, {'d', dark}});
    } else {
        // At rest the eyes are narrowed to two rows and the mouth to a thin curve.
        drawMap(c, fr.x, fr.y,
                {"", "", "", "", "", "..dddd....dddd..", "...dr......rd...", "", "", "", "......dddd......",
                 ".....d....d.....", ""},
                {{'r', rgb(0x8a2a2a)}, {'d', dark}});
    }
    return c;
}

Canvas wolf(int mood) { // 0 wild, 1 tame, 2 angry
    Canvas c(64, 32);
    const Ramp grey{{rgb(0x5a5652), rgb(0x7a7570), rgb(0x9a948e), rgb(0xb8b2aa), rgb(0xd4cfc8)}};
    // The ear's unwrap reaches over the body's left edge at x 18, into the corner beside the
    // body's top face that the body never paints. Growing the ear or moving the body would make
    // them collide.
    const Box head{0, 0, 6, 6, 4}, body{18, 14, 6, 9, 6}, leg{0, 18, 2, 8, 2}, ear{16, 14, 2, 2, 1},
        snout{0, 10, 3, 3, 4}, tail{9, 18, 2, 8, 2}, mane{21, 0, 8, 6, 7};
    // One seed is enough for these boxes, as fur reads the noise by sheet position and they lie in
    // different places.
    for (const Box& b : {head, body, leg, ear, mane}) paintBoxFur(c, b, grey, 110, flatTone);
    // The pale tip takes rows 6 and 7 of the tail's 8. The end faces are 2 tall, so they keep the
    // normal tone.
    paintBoxFur(c, tail, grey, 111, [](Face, int, int j, int, int) { return j > 5 ? 0.8f : 0.5f; });
    paintBoxFur(c, snout, grey, 112, [](Face f, int, int, int, int) { return f == Top ? 0.55f : 0.7f; });
    const Rect nose = face(snout, Front);
    c.fill(nose.x + 1, nose.y, 1, 1, rgb(0x141010));
    const Rect fr = face(head, Front);
    const Rgba eye = mood == 2 ? rgb(0xe02a1a) : rgb(0x2a1a10);
    c.set(fr.x + 1, fr.y + 2, eye);
    c.set(fr.x + 4, fr.y + 2, eye);
    // Dark pixels above the red eyes form a frown; the mouth is the same in all moods.
    if (mood == 2) {
        c.set(fr.x + 1, fr.y + 1, rgb(0x3a3634));
        c.set(fr.x + 4, fr.y + 1, rgb(0x3a3634));
    }
    if (mood == 1) { // a red collar around the neck: the mane's end toward the head
        // Painting the full width of all four sides in the same row closes the ring around the
        // box. Top and Bottom are left out, as the band does not cross them.
        for (Face f : {Right, Left, Front, Back}) {
            const Rect r = face(mane, f);
            c.fill(r.x, r.y + 1, r.w, 1, rgb(0xc02020));
        }
        const Rect under = face(mane, Front);
        // A gold tag one row below the collar.
        c.set(under.x + 3, under.y + 2, kGold[3]);
    }
    return c;
}

Canvas spider(bool eyesOnly) {
    Canvas c(64, 32);
    const Ramp chitin{{rgb(0x130f0e), rgb(0x211a17), rgb(0x32281f), rgb(0x46382b), rgb(0x5e4c3a)}};
    const Box head{32, 4, 8, 8, 8}, neck{0, 0, 6, 6, 6}, body{0, 12, 10, 8, 12}, leg{18, 0, 16, 2, 2};
    const Rect fr = face(head, Front);
    const Rgba glow = rgb(0xe0241a), glowLight = rgb(0xff8a6a);
    // One function places the eyes on both sheets, which keeps the eyes-only layer on the same
    // pixels as the skin. A change here reaches both.
    auto eyeSpots = [&](Canvas& t) {
        for (auto [x, y, light] :
             {std::tuple{1, 3, true}, {5, 3, true}, {2, 2, false}, {4, 2, false}, {0, 4, false}, {7, 4, false}}) {
            // The two large eyes are two pixels wide, a light one followed by a red one, such as
            // columns 1 and 2 of row 3. The other four are single red pixels.
            t.set(fr.x + x, fr.y + y, light ? glowLight : glow);
            if (light) t.set(fr.x + x + 1, fr.y + y, glow);
        }
    };
    // Returns before any fur is painted, so that this sheet holds nothing but the eyes.
    if (eyesOnly) {
        eyeSpots(c);
        return c;
    }
    for (const Box& b : {head, neck, body}) paintBoxFur(c, b, chitin, 120, flatTone);
    paintBox(c, leg, [&](Face f, int i, int j, int, int) {
        const Rect rc = face(leg, f);
        // Bands of 3 pixels along the leg alternate between 0.55 and 0.35. The end faces are 2
        // wide and fall wholly in the first, lighter band.
        return fur(chitin, 121, rc.x + i, rc.y + j, (i / 3) % 2 ? 0.35f : 0.55f, 0.15f);
    });
    // A pale mark on the back.
    const Rect top = face(body, Top);
    // The 4 wide mark leaves 3 columns free on either side of the 10 wide top.
    drawMap(c, top.x + 3, top.y + 3, {".mm.", "mmmm", ".mm.", "mmmm", ".mm."}, {{'m', chitin[4]}});
    eyeSpots(c);
    return c;
}

// A mossy, leafy creature: mottled green with veins and amber eyes.
Canvas creeper() {
    Canvas c(64, 32);
    const Box head{0, 0, 8, 8, 8}, body{16, 16, 8, 12, 4}, leg{0, 16, 4, 6, 4};
    for (const Box& b : {head, body, leg})
        paintBox(c, b, [&](Face f, int i, int j, int, int) {
            const Rect rc = face(b, f);
            // Base green first, then veins, then pale flecks; a later rule replaces an earlier
            // one, so a fleck can interrupt a vein. The difference of the two cell distances is
            // small near the border between cells, which is what draws the veins.
            const float n = fbm(130, float(rc.x + i), float(rc.y + j), 4, 0);
            const CellSample s = cellNoise(131, float(rc.x + i) + 0.5f, float(rc.y + j) + 0.5f, 4, 0);
            Rgba p = kGrassGreen.at(0.1f + 0.7f * n);
            if (s.d2 - s.d1 < 0.55f) p = rgb(0x233f17); // veins between the leaves
            if (hashUnit(132, rc.x + i, rc.y + j) > 0.93f) p = rgb(0x8ab85a);
            return p;
        });
    const Rect fr = face(head, Front);
    drawMap(c, fr.x, fr.y,
            {"........", ".dd..dd.", ".dad.dad", ".dyd.dyd", "..d...d.", "........", ".d.dd.d.", "..d..d.."},
            {{'d', rgb(0x0f1a0a)}, {'a', rgb(0xffe07a)}, {'y', rgb(0xd89a20)}});
    return c;
}

// ---- Humanoids -------------------------------------------------------------

const Box kHead{0, 0, 8, 8, 8}, kBody{16, 16, 8, 12, 4}, kArm{40, 16, 4, 12, 4}, kLeg{0, 16, 4, 12, 4};

// The player: dark hair, a moss-green tunic with a belt, brown trousers and boots.
Canvas character() {
    Canvas c(64, 32);
    const Ramp hair{{rgb(0x1e130c), rgb(0x2c1c12), rgb(0x3c2718), rgb(0x4e3420), rgb(0x62432a)}};
    const Ramp tunic{{rgb(0x223a26), rgb(0x2f5134), rgb(0x3d6842), rgb(0x4f8052), rgb(0x679a66)}};
    const Ramp cloth{{rgb(0x2c2218), rgb(0x3e3022), rgb(0x52402e), rgb(0x66503a), rgb(0x7c6248)}};
    paintBox(c, kHead, [&](Face f, int i, int j, int, int) {
        const Rect rc = face(kHead, f);
        // Top and back are all hair, the front has two rows and the sides three. Down to row 5 the
        // sides also keep the columns nearest the back: 0 to 4 on Left and 3 to 7 on Right,
        // because Left meets the back at its first column and Right at its last.
        const bool hairPixel = f == Top || f == Back || j < (f == Front ? 2 : 3) ||
                               (f != Front && f != Bottom && j < 6 && (f == Left ? i < 5 : i > 2));
        return hairPixel ? fur(hair, 140, rc.x + i, rc.y + j) : fur(kSkin, 141, rc.x + i, rc.y + j, 0.55f, 0.1f);
    });
    const Rect fr = face(kHead, Front);
    // Repaints the hairline evenly and adds a lock at both ends of row 2, over the noise painted
    // above.
    drawMap(c, fr.x, fr.y,
            {"hhhhhhhh", "hhhhhhhh", "h......h", ".wbw.bw.", "........", "...nn...", "..mmmm..", "........"},
            {{'h', hair[2]}, {'w', rgb(0xf4f4f0)}, {'b', rgb(0x3a6a3a)}, {'n', kSkin[1]}, {'m', rgb(0x8a4a3a)}});
    paintBox(c, kBody, [&](Face f, int i, int j, int, int) {
        const Rect rc = face(kBody, f);
        if (j == 8 && f != Top && f != Bottom) return rgb(0x3a2616); // the belt
        return fur(tunic, 142, rc.x + i, rc.y + j, 0.5f, 0.15f);
    });
    const Rect bf = face(kBody, Front);
    // A two-pixel buckle in the middle of the 8 wide front, on the belt's row 8. It must follow
    // the body, which paints that row.
    c.set(bf.x + 3, bf.y + 8, kGold[3]);
    c.set(bf.x + 4, bf.y + 8, kGold[2]);
    drawMap(c, bf.x + 2, bf.y, {".ssss.", "..ss.."}, {{'s', kSkin[2]}}); // the open collar
    paintBox(c, kArm, [&](Face f, int i, int j, int, int) {
        const Rect rc = face(kArm, f);
        // Tested before the cuff, so that the bottom face counts as hand whatever its j. The
        // sleeve fills what is left, including the top face.
        if (f == Bottom || j >= 9) return fur(kSkin, 143, rc.x + i, rc.y + j, 0.52f, 0.1f); // hands
        if (j == 8) return tunic[1];                                                        // cuffs
        return fur(tunic, 144, rc.x + i, rc.y + j, 0.5f, 0.15f);
    });
    paintBox(c, kLeg, [&](Face f, int i, int j, int, int) {
        const Rect rc = face(kLeg, f);
        if (f == Bottom || j >= 9) return fur(kLeather, 145, rc.x + i, rc.y + j, 0.25f, 0.1f); // boots
        return fur(cloth, 146, rc.x + i, rc.y + j, 0.5f, 0.15f);
    });
    return c;
}

Canvas zombie() {
    Canvas c(64, 32);
    const Ramp skin{{rgb(0x2f4a2a), rgb(0x3f5f36), rgb(0x507444), rgb(0x638a52), rgb(0x7aa064)}};
    const Ramp shirt{{rgb(0x1a3a44), rgb(0x24505c), rgb(0x2f6674), rgb(0x3c7c8a), rgb(0x4e94a0)}};
    const Ramp pants{{rgb(0x1c1e2e), rgb(0x282a40), rgb(0x343852), rgb(0x424766), rgb(0x545a7a)}};
    paintBox(c, kHead, [&](Face f, int i, int j, int, int) {
        const Rect rc = face(kHead, f);
        // The crown is darker than the sides here, the reverse of flatTone.
        return fur(skin, 150, rc.x + i, rc.y + j, f == Top ? 0.4f : 0.5f);
    });
    const Rect fr = face(kHead, Front);
    drawMap(c, fr.x, fr.y,
            {"........", "........", ".dd..dd.", ".de..ed.", "........", "...dd...", "..dddd..", ".d.dd.d."},
            {{'d', rgb(0x16200f)}, {'e', rgb(0x9ad07a)}});
    paintBox(c, kBody, [&](Face f, int i, int j, int, int) {
        const Rect rc = face(kBody, f);
        // Holes can appear in rows 9 to 11 of the sides, where the hash is above 0.6, and show
        // skin. Top and bottom are 4 tall and so stay whole.
        const bool torn = j > 8 && hashUnit(151, rc.x + i, rc.y + j) > 0.6f;
        return torn ? fur(skin, 152, rc.x + i, rc.y + j) : fur(shirt, 153, rc.x + i, rc.y + j);
    });
    paintBox(c, kArm, [&](Face f, int i, int j, int, int) {
        const Rect rc = face(kArm, f);
        // Short sleeves: the first 4 rows of the sides and the whole top, which is 4 deep. The
        // bottom needs its own test, since its j is below 4 as well.
        return j < 4 && f != Bottom ? fur(shirt, 154, rc.x + i, rc.y + j) : fur(skin, 155, rc.x + i, rc.y + j);
    });
    paintBox(c, kLeg, [&](Face f, int i, int j, int, int) {
        const Rect rc = face(kLeg, f);
        // Bare feet: the sole and rows 10 and 11.
        return f == Bottom || j >= 10 ? fur(skin, 156, rc.x + i, rc.y + j, 0.35f) : fur(pants, 157, rc.x + i, rc.y + j);
    });
    return c;
}

Canvas pigZombie() {
    Canvas c(64, 32);
    const Ramp rot{{rgb(0x3e4a2a), rgb(0x566438), rgb(0x6e7c48), rgb(0x889658), rgb(0xa2ae6c)}};
    paintBox(c, kHead, [&](Face f, int i, int j, int, int) {
        const Rect rc = face(kHead, f);
        // One noise value splits the head into rot above 0.6, bone below 0.3 and pig skin between,
        // so rot and bone never touch in the noise without skin values between them. Bone is kept
        // off the front, where the face map needs an even ground.
        const float n = fbm(160, float(rc.x + i), float(rc.y + j), 4, 0);
        if (n > 0.6f) return fur(rot, 161, rc.x + i, rc.y + j);
        if (n < 0.3f && f != Front) return fur(kBone, 162, rc.x + i, rc.y + j); // bare skull
        return fur(kPigSkin, 163, rc.x + i, rc.y + j, 0.45f);
    });
    const Rect fr = face(kHead, Front);
    // The face is lopsided on purpose of the map: one eye white with red, the other a dark hollow.
    drawMap(
        c, fr.x, fr.y, {"........", "........", ".ww..dd.", ".wr..dd.", "........", "..ssss..", "..snns..", "..ssss.."},
        {{'w', rgb(0xf0f0e8)}, {'r', rgb(0xc02020)}, {'d', rgb(0x1a1210)}, {'s', kPigSkin[3]}, {'n', rgb(0x7a3a42)}});
    paintBox(c, kBody, [&](Face f, int i, int j, int, int) {
        const Rect rc = face(kBody, f);
        if (j >= 8) return fur(kLeather, 164, rc.x + i, rc.y + j, 0.4f); // a ragged kilt
        // Above the kilt bone shows pixel by pixel from a hash, giving specks, while the arms use
        // smooth noise and get patches.
        return hashUnit(165, rc.x + i, rc.y + j) > 0.7f ? fur(kBone, 166, rc.x + i, rc.y + j)
                                                        : fur(kPigSkin, 167, rc.x + i, rc.y + j, 0.45f);
    });
    paintBox(c, kArm, [&](Face f, int i, int j, int, int) {
        const Rect rc = face(kArm, f);
        return fbm(168, float(rc.x + i), float(rc.y + j), 4, 0) > 0.58f ? fur(rot, 169, rc.x + i, rc.y + j)
                                                                        : fur(kPigSkin, 170, rc.x + i, rc.y + j, 0.45f);
    });
    paintBox(c, kLeg, [&](Face f, int i, int j, int, int) {
        const Rect rc = face(kLeg, f);
        if (f == Bottom || j >= 10) return rgb(0x3a2a24);
        return fur(kLeather, 171, rc.x + i, rc.y + j, 0.35f);
    });
    return c;
}

Canvas skeleton() {
    Canvas c(64, 32);
    // These begin at the humanoid arm and leg origins but are 2 by 12 by 2, so their faces lie
    // elsewhere than those of kArm and kLeg and need their own boxes.
    const Box legS{0, 16, 2, 12, 2}, armS{40, 16, 2, 12, 2};
    paintBoxFur(c, kHead, kBone, 180, flatTone);
    const Rect fr = face(kHead, Front);
    drawMap(c, fr.x, fr.y,
            {"........", "........", ".kk..kk.", ".kk..kk.", "...kk...", "........", ".kkkkkk.", "..k.k.k."},
            {{'k', rgb(0x24221e)}});
    paintBox(c, kBody, [&](Face f, int i, int j, int w, int) {
        const Rect rc = face(kBody, f);
        // Ribs: pale bars with dark gaps, a spine down the middle.
        const bool spine = i == w / 2 || i == w / 2 - 1;
        if ((f == Front || f == Back) && j < 8 && j % 2 == 1 && !spine) return rgb(0x2c2a26);
        if ((f == Front || f == Back) && j >= 8 && !spine) return rgb(0x2c2a26);
        return fur(kBone, 181, rc.x + i, rc.y + j);
    });
    paintBoxFur(c, legS, kBone, 182, flatTone);
    paintBoxFur(c, armS, kBone, 183, flatTone);
    return c;
}

// ---- Armour ----------------------------------------------------------------

enum class Metal { Cloth, Chain, Iron, Diamond, Gold };

// Returns a reference to a shared ramp, so nothing is copied. Chain uses iron's ramp and gets its
// look from armourPixel; the last return covers values outside the enum.
const Ramp& armourRamp(Metal m) {
    switch (m) {
    case Metal::Cloth: return kLeather;
    case Metal::Chain: return kIron;
    case Metal::Iron: return kIron;
    case Metal::Diamond: return kDiamond;
    case Metal::Gold: return kGold;
    }
    return kIron;
}

Rgba armourPixel(Metal m, int x, int y, float tone) {
    const Ramp& r = armourRamp(m);
    if (m == Metal::Chain) {
        // Clears pixels with odd x and even y, a quarter of the surface. The rest alternate
        // between 0.45 and 0.65. The tone is ignored for chain, and since x and y are sheet
        // positions the mesh runs on evenly between neighbouring faces.
        if ((x + y) % 2 == 1 && y % 2 == 0) return kClear; // the open links
        return r.at(0.3f + ((x + y) % 2 ? 0.15f : 0.35f));
    }
    const float grain = m == Metal::Cloth ? 0.12f : 0.05f;
    // The metal's number picks the grain's seed, so reordering the enum would change the texture
    // of the armours. Cloth gets a coarser grain than the metals.
    return r.at(tone + grain * (hashUnit(uint32_t(m) + 190, x, y) - 0.5f));
}

// Paints the faces of a box through armourPixel where keep(face, j, h) holds.
template <typename K> void armourBox(Canvas& c, const Box& b, Metal m, K keep) {
    // Pixels that keep rejects are not touched, which leaves the openings as the canvas began.
    for (Face f : kFaces) {
        const Rect r = face(b, f);
        for (int j = 0; j < r.h; ++j)
            for (int i = 0; i < r.w; ++i) {
                if (!keep(f, i, j, r.w, r.h)) continue;
                float tone = f == Top ? 0.7f : f == Bottom ? 0.3f : 0.52f;
                // A bevel: the first row and column are lighter, the last darker, and where both
                // apply they cancel, as in the upper right corner. It follows the whole face, not
                // the kept part, so a chestplate ending at row 9 has no dark lower rim.
                if (i == 0 || j == 0) tone += 0.15f;
                if (i == r.w - 1 || j == r.h - 1) tone -= 0.15f;
                c.set(r.x + i, r.y + j, armourPixel(m, r.x + i, r.y + j, tone));
            }
    }
}

// Layer 1: helmet (head), chestplate (body and arms), boots (feet).
Canvas armourOuter(Metal m) {
    Canvas c(64, 32);
    armourBox(c, kHead, m, [](Face f, int i, int j, int w, int) {
        // The helmet is open below. Its front is full for rows 0 to 2, then keeps columns 0 and 7
        // down to row 5 as cheek guards; the other faces reach row 6.
        if (f == Bottom) return false;
        if (f == Front) return j < 3 || ((i < 1 || i >= w - 1) && j < 6); // a visor opening for the face
        return j < 7;
    });
    // Body plate to row 9, shoulders to row 4, and boots from row 8 with the sole. The tests on
    // Top and Bottom are needed because j restarts at 0 there.
    armourBox(c, kBody, m, [](Face, int, int j, int, int) { return j < 10; });
    armourBox(c, kArm, m, [](Face f, int, int j, int, int) { return f == Top || (f != Bottom && j < 5); });
    armourBox(c, kLeg, m, [](Face f, int, int j, int, int) { return f == Bottom || (f != Top && j >= 8); });
    if (m == Metal::Gold || m == Metal::Diamond) { // a trim on the helmet's brow
        const Rect fr = face(kHead, Front);
        // Row 2 is the last full row of the helmet's front, so the trim borders the visor opening.
        // It comes after the box, which would cover it.
        c.fill(fr.x, fr.y + 2, fr.w, 1, armourRamp(m)[4]);
    }
    return c;
}

// Layer 2: leggings (the waist of the body and the legs).
Canvas armourInner(Metal m) {
    // A sheet of its own is necessary: leggings and boots use the same leg box and both claim rows
    // 8 and 9, as do waist and chestplate on the body. On one canvas the later piece would
    // overwrite the earlier.
    Canvas c(64, 32);
    armourBox(c, kBody, m, [](Face f, int, int j, int, int) { return f == Bottom || (f != Top && j >= 8); });
    armourBox(c, kLeg, m, [](Face f, int, int j, int, int) { return f == Top || (f != Bottom && j < 10); });
    return c;
}

} // namespace

std::vector<NamedImage> makeMobImages() {
    std::vector<NamedImage> out;
    out.push_back({"mob/pig.png", pig()});
    out.push_back({"mob/saddle.png", saddleLayer()});
    out.push_back({"mob/sheep.png", sheep()});
    out.push_back({"mob/sheep_fur.png", sheepFur()});
    out.push_back({"mob/cow.png", cow()});
    out.push_back({"mob/chicken.png", chicken()});
    out.push_back({"mob/slime.png", slime()});
    out.push_back({"mob/squid.png", squid()});
    out.push_back({"mob/ghast.png", ghast(false)});
    out.push_back({"mob/ghast_fire.png", ghast(true)});
    out.push_back({"mob/wolf.png", wolf(0)});
    out.push_back({"mob/wolf_tame.png", wolf(1)});
    out.push_back({"mob/wolf_angry.png", wolf(2)});
    out.push_back({"mob/creeper.png", creeper()});
    out.push_back({"mob/skeleton.png", skeleton()});
    out.push_back({"mob/spider.png", spider(false)});
    out.push_back({"mob/spider_eyes.png", spider(true)});
    out.push_back({"mob/zombie.png", zombie()});
    out.push_back({"mob/pigzombie.png", pigZombie()});
    out.push_back({"mob/char.png", character()});
    // The names become part of the file names, so changing one renames that metal's two images.
    const std::pair<const char*, Metal> metals[] = {{"cloth", Metal::Cloth},
                                                    {"chain", Metal::Chain},
                                                    {"iron", Metal::Iron},
                                                    {"diamond", Metal::Diamond},
                                                    {"gold", Metal::Gold}};
    for (const auto& [name, m] : metals) {
        // The std::string at the start is needed, since two plain character pointers can't be
        // joined with +. For cloth this gives armor/cloth_1.png.
        out.push_back({std::string("armor/") + name + "_1.png", armourOuter(m)});
        out.push_back({std::string("armor/") + name + "_2.png", armourInner(m)});
    }
    return out;
}

} // namespace quarrow::art
