// The block atlas "terrain.png" (16 by 16 tiles of 16 by 16 pixels) and the
// grass and foliage colour maps. Natural tiles wrap seamlessly (their noise
// repeats every 16 pixels), light falls from the upper left, and the tiles
// that the colour maps tint (grass top and side overlay, leaves, tall grass,
// fern) are drawn in grey.
#include <cmath>
#include <functional>

#include "palette.h"
#include "sheets.h"

namespace quarrow::art {

namespace {

// Painters start from this blank 16 by 16 canvas. With the default kClear fill, a pixel that a
// painter skips stays clear, which the plants, rails, glass and door windows depend on for their
// holes.
Canvas tile(Rgba fill = kClear) { return Canvas(16, 16, fill); }

// Tileable noise of one 16-pixel tile, 0..1.
float tn(uint32_t seed, int x, int y, int cell = 8, float persistence = 0.55f) {
    // The half-pixel offset samples the noise at the pixel's centre, and 16 is the tile width, so
    // the pattern has to repeat there. A smaller cell gives finer grain: the painters use 8 for
    // broad tones and 4 for tighter mottling.
    return fbm(seed, float(x) + 0.5f, float(y) + 0.5f, cell, 16, persistence);
}
// Masking with 15 wraps the coordinates, so x = -1 reads column 15 and x = 16 reads column 0. The
// value depends on seed and pixel alone, so two decisions about one pixel need different seeds to
// be independent. That is why callers write seed + 1, seed + 2 and so on.
float speck(uint32_t seed, int x, int y) { return hashUnit(seed, x & 15, y & 15); }

// Calls f once for each of the 256 pixels, row by row, and overwrites whatever was there. Anything
// drawn by hand must therefore come after paint. The lambdas given here depend on x and y and keep
// no state between pixels.
template <typename F> void paint(Canvas& t, F f) {
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) t.set(x, y, f(x, y));
}

// The colour the grass map gives a temperate meadow; baked into the tiles
// that are drawn untinted (the grass side without its overlay, saplings).
constexpr Rgba kMeadow = rgb(0x7bb04a);
// Multiplies channel by channel and divides by 255, truncating. The products are computed as int,
// so 255 * 255 does not overflow. A grey of 200 under kMeadow's green of 176 gives 35200 / 255 =
// 138. The fourth field comes from the grey pixel and the tint's own is ignored.
Rgba tintBy(Rgba grey, Rgba tint) {
    return {uint8_t(grey.r * tint.r / 255), uint8_t(grey.g * tint.g / 255), uint8_t(grey.b * tint.b / 255), grey.a};
}

// ---- Earth and rock -------------------------------------------------------

Canvas stone(uint32_t seed) {
    Canvas t = tile();
    paint(t, [&](int x, int y) {
        // The weights 0.72 and 0.28 add up to 1, so v stays within 0..1 and the value passed to
        // kStone.at runs from 0.12 to 0.87. Keep the weights summing to 1 when retuning the grain,
        // or the tones drift toward an end of the ramp.
        const float v = tn(seed, x, y, 8, 0.7f) * 0.72f + speck(seed + 1, x, y) * 0.28f;
        Rgba c = kStone.at(0.12f + v * 0.75f);
        const CellSample s = cellNoise(seed + 2, float(x) + 0.5f, float(y) + 0.5f, 8, 16);
        // The second test lets a pixel of the crack pattern through only when its own speck is
        // below 0.55, which breaks the lines into short hairline pieces instead of a closed net.
        if (s.d2 - s.d1 < 0.8f && speck(seed + 3, x, y) < 0.55f) c = shade(c, 0.84f);
        return c;
    });
    return t;
}

Canvas dirt(uint32_t seed) {
    Canvas t = tile();
    paint(t, [&](int x, int y) {
        const float v = tn(seed, x, y, 4, 0.6f) * 0.6f + speck(seed + 1, x, y) * 0.4f;
        Rgba c = kDirt.at(0.2f + v * 0.6f);
        // One speck decides both extremes. As the thresholds 0.93 and 0.04 cannot both hold, a
        // pixel becomes a dark crumb, a pale pebble or neither, and the order of the two tests
        // does not matter.
        const float p = speck(seed + 2, x, y);
        if (p > 0.93f) c = kDirt[1];
        if (p < 0.04f) c = kDirt[4];
        return c;
    });
    return t;
}

// Grey grass seen from above: short blades with a little clumping.
Canvas grassTopGrey(uint32_t seed) {
    Canvas t = tile();
    paint(t, [&](int x, int y) {
        // Per-pixel speckle outweighs the smooth noise here, 0.55 to 0.45, which gives the look of
        // single blade tips. The ramp value stays between 0.42 and 0.84, so there is room for the
        // tint to darken it further.
        const float v = tn(seed, x, y, 4, 0.5f) * 0.45f + speck(seed + 1, x, y) * 0.55f;
        return kGreyLeaf.at(0.42f + v * 0.42f);
    });
    return t;
}

// How deep the grass hangs over the side of each column.
int fringeDepth(uint32_t seed, int x) {
    // With speck in 0..1 the base is 3 to 5 rows, and about a fifth of the columns hang two rows
    // lower, so the depth is 7 at most. A speck of 0.5 gives 3 + int(1.1) = 4. The result depends
    // on seed and column alone, so callers with the same seed get the same fringe.
    const int base = 3 + int(speck(seed, x, 0) * 2.2f);
    return speck(seed + 5, x, 1) > 0.78f ? base + 2 : base;
}

// Copies the top rows of a grey grass tile down to the fringe depth and darkens the last row of
// each column so the edge reads as hanging. Below it the tile stays clear, which is how grassSide
// tells turf from soil.
Canvas grassSideOverlay(uint32_t seed) {
    Canvas t = tile();
    const Canvas top = grassTopGrey(seed + 9);
    for (int x = 0; x < 16; ++x) {
        const int depth = fringeDepth(seed, x);
        for (int y = 0; y < depth; ++y) t.set(x, y, shade(top.at(x, y), y == depth - 1 ? 0.85f : 1.0f));
    }
    return t;
}

// Bakes the same overlay, tinted with kMeadow, onto dirt. The atlas uses seed 3 both here and for
// the separate overlay tile 38; the seeds must stay equal or the tinted overlay would not cover
// the turf baked in underneath.
Canvas grassSide(uint32_t seed) {
    Canvas t = dirt(seed + 1);
    const Canvas over = grassSideOverlay(seed);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            // A non-zero o.a marks a turf pixel, which replaces the soil. Otherwise the pixel
            // directly under turf is darkened as a shadow; the y > 0 test keeps that lookup from
            // reading row -1.
            const Rgba o = over.at(x, y);
            if (o.a) t.set(x, y, tintBy(o, kMeadow));
            else if (y > 0 && over.at(x, y - 1).a) t.set(x, y, shade(t.at(x, y), 0.8f)); // shadow under the turf
        }
    return t;
}

Canvas snowySide(uint32_t seed) {
    Canvas t = dirt(seed + 1);
    for (int x = 0; x < 16; ++x) {
        // One row less than the grass fringe, so 2 to 6 rows of snow. The row at index depth is
        // then at most 6 and lies inside the tile, where it takes the shadow under the snow.
        const int depth = fringeDepth(seed + 3, x) - 1;
        for (int y = 0; y < depth; ++y) t.set(x, y, kSnow.at(0.55f + 0.4f * speck(seed, x, y)));
        t.set(x, depth, shade(t.at(x, depth), 0.8f));
    }
    return t;
}

// The ramp is a parameter, with kSand as the default. The three sandstone faces start from this
// tile and recolour it, so a change to the grain here shows up in them as well.
Canvas sand(uint32_t seed, const Ramp& r = kSand) {
    Canvas t = tile();
    paint(t, [&](int x, int y) {
        const float v = tn(seed, x, y, 8, 0.5f) * 0.5f + speck(seed + 1, x, y) * 0.5f;
        Rgba c = r.at(0.3f + v * 0.5f);
        if (speck(seed + 2, x, y) > 0.95f) c = r[1];
        return c;
    });
    return t;
}

// Rounded stones separated by dark joints, each lit on its upper-left rim.
Canvas cobbled(uint32_t seed, int cell, const Ramp& r, float jointWidth, float toneSpread) {
    Canvas t = tile();
    // The lambda is asked about neighbours one pixel away, which for an edge pixel lie outside the
    // tile. Masking with 15 makes column -1 read column 15, so the lit and shaded rims continue
    // correctly where two copies of the tile meet.
    auto joint = [&](int x, int y) {
        const CellSample s = cellNoise(seed, float(x & 15) + 0.5f, float(y & 15) + 0.5f, cell, 16);
        return s.d2 - s.d1 < jointWidth;
    };
    paint(t, [&](int x, int y) {
        const CellSample s = cellNoise(seed, float(x) + 0.5f, float(y) + 0.5f, cell, 16);
        if (s.d2 - s.d1 < jointWidth) return r.at(0.08f + 0.1f * speck(seed + 4, x, y));
        // The s.id term moves the tone by up to half of toneSpread either way, and the noise adds
        // up to 0.15 within the stone. With a spread of 0.5 the result runs from 0.10 to about
        // 0.75; gravel's 0.9 widens that so its pebbles differ more.
        const float tone = 0.35f + toneSpread * (float(s.id % 1000) / 1000.0f - 0.5f) + 0.15f * tn(seed + 1, x, y, 4);
        Rgba c = r.at(tone);
        // The upper and left neighbours are tested first, so a stone so narrow that it has joints
        // on both sides is lit and not shaded.
        if (joint(x - 1, y) || joint(x, y - 1)) c = shade(c, 1.14f);
        else if (joint(x + 1, y) || joint(x, y + 1)) c = shade(c, 0.84f);
        return c;
    });
    return t;
}

Canvas bedrock(uint32_t seed) {
    Canvas t = tile();
    paint(t, [&](int x, int y) {
        const CellSample s = cellNoise(seed, float(x) + 0.5f, float(y) + 0.5f, 4, 16);
        const float v = float(s.id % 997) / 997.0f;
        // Squaring v pulls the tones toward the dark end: a middling 0.5 becomes 0.25 * 0.75 =
        // 0.19, while values near 1 still reach 0.75. That leaves a few pale patches among mostly
        // dark ones.
        Rgba c = kStone.at(v * v * 0.75f);
        if (s.d2 - s.d1 < 0.5f) c = rgb(0x1c1c1f);
        return c;
    });
    return t;
}

Canvas gravel(uint32_t seed) {
    Canvas t = cobbled(seed, 3, kGravel, 0.45f, 0.9f);
    // Runs over the finished pebbles and blends about a third of dirt colour into a scattering of
    // pixels. It mixes instead of replacing, so the joints and rims laid down by cobbled still
    // show through.
    recolour(t, 0, 0, 16, 16,
             [&](int x, int y, Rgba c) { return speck(seed + 9, x, y) > 0.8f ? mix(c, kDirt[2], 0.35f) : c; });
    return t;
}

Canvas clay(uint32_t seed) {
    Canvas t = tile();
    paint(t, [&](int x, int y) { return kClay.at(0.35f + 0.35f * tn(seed, x, y, 8) + 0.12f * speck(seed, x, y)); });
    return t;
}

Canvas snow(uint32_t seed) {
    Canvas t = tile();
    paint(t, [&](int x, int y) {
        const float v = tn(seed, x, y, 8) * 0.6f + speck(seed + 1, x, y) * 0.4f;
        return kSnow.at(0.45f + v * 0.45f);
    });
    return t;
}

Canvas ice(uint32_t seed) {
    Canvas t = tile();
    paint(t, [&](int x, int y) {
        const float v = tn(seed, x, y, 8);
        // Noise blends between two blues. The scratch test that follows adds int(v * 4), 0 to 4,
        // to x + 2 * y, which bends the lines slightly; without it they would be straight
        // diagonals that step two pixels left with each row down.
        Rgba c = mix(rgb(0x7fa6e8), rgb(0xc4dcfa), v);
        // Long pale scratches across the face.
        if ((x + 2 * y + int(v * 4)) % 11 == 0) c = rgb(0xe4f0ff);
        // Applied after the scratches, so they are as see-through as the rest of the ice.
        return withAlpha(c, 170);
    });
    return t;
}

Canvas netherrack(uint32_t seed) {
    Canvas t = cobbled(seed, 4, kNether, 0.5f, 0.6f);
    recolour(t, 0, 0, 16, 16, [&](int x, int y, Rgba c) { return speck(seed + 3, x, y) > 0.9f ? shade(c, 1.25f) : c; });
    return t;
}

Canvas soulSand(uint32_t seed) {
    Canvas t = tile();
    paint(t, [&](int x, int y) {
        const float v = tn(seed, x, y, 4) * 0.6f + speck(seed + 1, x, y) * 0.4f;
        Rgba c = kSoulSand.at(0.2f + v * 0.6f);
        // Hollows that look like pressed prints.
        const float dx = float((x + 4) % 8) - 3.5f, dy = float((y + 8 * (x / 8)) % 8) - 3.5f;
        // The offsets are halves such as 0.5 and 1.5, so the test accepts a four by four spot
        // without its corners: (1.5, 0.5) gives 1.8 + 0.25 = 2.05, but (1.5, 1.5) gives 1.8 + 2.25
        // = 4.05. The remainders by 8 repeat the spot across the tile.
        if (dx * dx * 0.8f + dy * dy < 3.0f) c = shade(c, 0.62f);
        return c;
    });
    return t;
}

Canvas obsidian(uint32_t seed) {
    Canvas t = tile();
    paint(t, [&](int x, int y) {
        const CellSample s = cellNoise(seed, float(x) + 0.5f, float(y) + 0.5f, 6, 16);
        // Both halves contribute up to about 0.5, so v stays below 1 and the later factor of 0.7
        // holds the glass to the darker part of the ramp. The joint colour overrides this tone,
        // and the rare glints override both, so a glint may sit on a joint.
        const float v = tn(seed + 1, x, y, 4) * 0.5f + float(s.id % 100) / 200.0f;
        Rgba c = kObsidian.at(v * 0.7f);
        if (s.d2 - s.d1 < 0.6f) c = kObsidian[0];
        if (speck(seed + 2, x, y) > 0.96f) c = kObsidian[4];
        return c;
    });
    return t;
}

Canvas glowstone(uint32_t seed) {
    Canvas t = cobbled(seed, 4, kGlow, 0.55f, 0.7f);
    recolour(t, 0, 0, 16, 16, [&](int x, int y, Rgba c) {
        const float s = speck(seed + 7, x, y);
        return s > 0.9f ? kGlow[4] : s < 0.06f ? kGlow[0] : c;
    });
    return t;
}

// Stone with clusters of an ore: a few blobs, each lit at its upper left.
Canvas ore(uint32_t seed, const Ramp& r, int clusters) {
    // Seed 1 is also the seed of the plain stone tile. Ore blocks therefore share its background
    // exactly and differ from it only where clusters are drawn; the caller's seed moves the
    // clusters alone.
    Canvas t = stone(1);
    Dice d(seed);
    for (int k = 0; k < clusters; ++k) {
        // The centre lies in 2..13. A stamp moves by at most 1 and is two pixels wide, so columns
        // and rows stay within 1..15 and no cluster is cut at the tile's edge.
        const int cx = d.range(2, 13), cy = d.range(2, 13), n = d.range(3, 5);
        for (int i = 0; i < n; ++i) {
            const int x = cx + d.range(-1, 1), y = cy + d.range(-1, 1);
            // Each stamp is a two by two square, mid-tone at the upper left and darkest at the
            // lower right. Stamps of a cluster overlap and the later ones win, which makes the
            // blob irregular.
            t.set(x, y, r[2]);
            t.set(x + 1, y, r[1]);
            t.set(x, y + 1, r[1]);
            t.set(x + 1, y + 1, r[0]);
        }
        // The highlights go on after the cluster's stamps; set any earlier, a stamp landing on the
        // centre could cover them.
        t.set(cx, cy, r[4]);
        t.set(cx + 1, cy, r[3]);
    }
    return t;
}

// ---- Wood -----------------------------------------------------------------

// Four boards with staggered joints and a long grain.
Canvas planks(uint32_t seed, const Ramp& r) {
    Canvas t = tile();
    const int joints[4] = {11, 4, 14, 7};
    paint(t, [&](int x, int y) {
        // The 16 rows make four boards of four rows, and joints[] holds one column for each board.
        // The board number is added to the noise seed so that neighbouring boards do not repeat
        // the same grain.
        const int board = y / 4, row = y % 4;
        const float g = valueNoiseXY(seed + uint32_t(board), float(x) + 0.5f, float(y) + 0.5f, 8, 1, 16, 16);
        Rgba c = r.at(0.38f + 0.3f * g + 0.08f * speck(seed, x, y));
        // The order matters. The dark seam in row 3 must survive, so the joint and the light pixel
        // beside it are limited to rows 0 to 2. The largest joint column is 14, which leaves
        // column 15 for its light pixel.
        if (row == 0) c = shade(c, 1.08f);
        if (row == 3) c = r[0];
        if (x == joints[board] && row < 3) c = r[0];
        if (x == joints[board] + 1 && row < 3) c = shade(c, 1.1f);
        return c;
    });
    return t;
}

// Bark: vertical ridges and furrows.
Canvas bark(uint32_t seed, const Ramp& r) {
    Canvas t = tile();
    paint(t, [&](int x, int y) {
        // Shifts the sampling position sideways by up to 1.5 pixels, slowly along the height, so
        // the furrows waver instead of running as straight stripes.
        const float wobble = 1.5f * valueNoiseXY(seed + 2, float(x), float(y) + 0.5f, 16, 4, 16, 16);
        const float v = valueNoiseXY(seed, float(x) + 0.5f + wobble, float(y) + 0.5f, 2, 16, 16, 16) * 0.75f +
                        valueNoiseXY(seed + 1, float(x) + 0.5f, float(y) + 0.5f, 1, 2, 16, 16) * 0.25f;
        // The two branches leave a gap on purpose: just below 0.42 the ramp value is 0.21 and just
        // above it is 0.515. That jump gives a hard edge between furrow and ridge, which one
        // continuous formula would blur.
        return r.at(v < 0.42f ? v * 0.5f : 0.2f + v * 0.75f);
    });
    return t;
}

Canvas birchBark(uint32_t seed) {
    Canvas t = tile();
    paint(t, [&](int x, int y) {
        return kBirchBark.at(0.5f + 0.35f * valueNoiseXY(seed, float(x), float(y), 4, 2, 16, 16) +
                             0.1f * speck(seed, x, y));
    });
    // Dark scars, short and wide, some with a grey fringe.
    Dice d(seed);
    // Positions are masked with 15, so a scar that starts near the right edge goes on at the left
    // and the bark still tiles. The grey fringe skips both ends of a scar: width 5 gets three
    // fringe pixels, width 2 gets none.
    for (int k = 0; k < 6; ++k) {
        const int x = d.below(16), y = d.below(16), w = d.range(2, 5);
        for (int i = 0; i < w; ++i) {
            t.set((x + i) & 15, y, rgb(0x36332d));
            if (i > 0 && i + 1 < w) t.set((x + i) & 15, (y + 1) & 15, rgb(0x6a665c));
        }
    }
    return t;
}

Canvas logTop(uint32_t seed, const Ramp& ringWood, const Ramp& barkRamp) {
    Canvas t = tile();
    paint(t, [&](int x, int y) {
        if (x == 0 || y == 0 || x == 15 || y == 15) return barkRamp.at(0.3f + 0.4f * speck(seed, x, y));
        const float dx = float(x) - 7.5f, dy = float(y) - 7.5f;
        // Distance from the tile's centre, which lies between pixels 7 and 8, plus up to 0.8 of
        // noise so the rings are not perfect circles. The cosine factor of 2.1 then spaces the
        // rings about 6.28 / 2.1 = 3 pixels apart.
        const float d = std::sqrt(dx * dx + dy * dy) + 0.8f * tn(seed, x, y, 4);
        const float ring = 0.5f + 0.5f * std::cos(d * 2.1f);
        return ringWood.at(0.35f + 0.45f * ring);
    });
    return t;
}

// ---- Built blocks ---------------------------------------------------------

Canvas bricks(uint32_t seed) {
    Canvas t = tile();
    const Rgba mortar = rgb(0xa79f96);
    paint(t, [&](int x, int y) {
        const int course = y / 4, row = y % 4;
        // Odd courses are shifted by half a brick. A brick is seven pixels with the eighth as
        // mortar: in course 0 the upright joints fall at x = 7 and 15, in course 1 at x = 3 and
        // 11, since (3 + 4) % 8 = 7.
        const int bx = (x + (course % 2) * 4) % 8;
        if (row == 3 || bx == 7) return shade(mortar, 0.9f + 0.15f * speck(seed, x, y));
        // Halving x gives neighbouring pixels the same speck, so the mottling runs in short
        // horizontal dashes. The last term adds 0, 0.075 or 0.15 depending on the brick's place in
        // its course, which keeps the bricks from sharing one tone.
        Rgba c = kBrick.at(0.35f + 0.35f * speck(seed + uint32_t(course), x / 2, y) +
                           0.15f * float((x + (course % 2) * 4) / 8 % 3) / 2.0f);
        // The two shades multiply where they meet: the upper right pixel of a brick gets 1.12 *
        // 0.86, about 0.96, and so ends close to the plain face colour.
        if (row == 0 || bx == 0) c = shade(c, 1.12f);
        if (row == 2 || bx == 6) c = shade(c, 0.86f);
        return c;
    });
    return t;
}

// Cut stone: a smooth slab face with a bevelled rim.
Canvas smoothStone(uint32_t seed, int top, int bottom) {
    Canvas t = tile();
    paint(t, [&](int x, int y) {
        // The parameters top and bottom name the rows that carry the rim, so slabSide can bevel
        // half a tile. The dark test comes second, so the dark colour wins in the corners where a
        // lit and a dark edge meet.
        Rgba c = kStone.at(0.55f + 0.18f * tn(seed, x, y, 8) + 0.06f * speck(seed, x, y));
        if (y == top || x == 0) c = shade(c, 1.12f);
        if (y == bottom || x == 15) c = kStone[1];
        return c;
    });
    return t;
}

Canvas slabSide(uint32_t seed) {
    // Two slabs in one tile. The second face is drawn with its lit rim on row 8 and only its rows
    // 8 to 15 are copied over. That covers the first slab's dark bottom rim on row 15, so row 7 is
    // redrawn as its lower edge.
    Canvas t = smoothStone(seed, 0, 15);
    Canvas half = smoothStone(seed + 1, 8, 15);
    t.paste(half, 0, 8, 16, 8, 0, 8);
    for (int x = 0; x < 16; ++x) t.set(x, 7, kStone[1]);
    return t;
}

// Stone blocks laid in courses, for furnaces and dispensers.
Canvas stoneCourses(uint32_t seed) {
    Canvas t = tile();
    paint(t, [&](int x, int y) {
        // Two courses of eight rows, the lower one shifted by five. Column bx == 15 is the upright
        // joint, at x = 15 in the upper course and x = 10 in the lower, and the lit edge follows
        // it at x = 0 and x = 11.
        const int course = y / 8, row = y % 8, bx = (x + course * 5) % 16;
        Rgba c = kStone.at(0.42f + 0.2f * tn(seed, x, y, 4) + 0.08f * speck(seed, x, y));
        if (row == 7 || bx == 15) return kStone[0];
        if (row == 0 || bx == 0) c = shade(c, 1.12f);
        return c;
    });
    return t;
}

Canvas sandstoneTop(uint32_t seed) {
    Canvas t = sand(seed);
    recolour(t, 0, 0, 16, 16, [&](int x, int y, Rgba c) {
        // The lit edges return first, so the corners at (15, 0) and (0, 15) come out light here.
        if (x == 0 || y == 0) return shade(c, 1.06f);
        if (x == 15 || y == 15) return shade(c, 0.88f);
        return c;
    });
    return t;
}

Canvas sandstoneSide(uint32_t seed) {
    Canvas t = sand(seed);
    recolour(t, 0, 0, 16, 16, [&](int x, int y, Rgba c) {
        // Rows 0 to 2 form the upper moulding and rows 13 to 15 the lower one; the early returns
        // leave rows 3 to 12 for the wavy layers. There the sine plus 0..1 of noise has to pass
        // 1.1, so a band shows only near a crest and with some help from the noise.
        if (y < 3) return shade(c, y == 2 ? 0.86f : 1.04f);
        if (y > 12) return shade(c, y == 13 ? 1.06f : 0.9f);
        const float wave = std::sin(float(x) * 0.8f + float(y) * 1.7f) + tn(seed, x, y, 4);
        return wave > 1.1f ? shade(c, 0.9f) : c;
    });
    return t;
}

Canvas sandstoneBottom(uint32_t seed) {
    Canvas t = sand(seed, kSand);
    recolour(t, 0, 0, 16, 16,
             [&](int x, int y, Rgba c) { return speck(seed + 3, x, y) > 0.8f ? shade(c, 0.85f) : shade(c, 0.96f); });
    return t;
}

// A block of metal or gem: a plate with a bevelled rim and a finish of its own.
Canvas metalBlock(uint32_t seed, const Ramp& r, int finish) {
    Canvas t = tile();
    paint(t, [&](int x, int y) {
        // Iron starts from a darker 0.36 so that its light ridge and rim stand out; the other
        // finishes start from 0.5. Any finish other than 0, 1 or 2 falls to the lapis case, which
        // the atlas selects with 3.
        Rgba c = r.at((finish == 0 ? 0.36f : 0.5f) + 0.12f * tn(seed, x, y, 8) + 0.05f * speck(seed, x, y));
        switch (finish) {
        case 0: // iron: two plates with a ridge between
            if (y == 7) c = r[1];
            if (y == 8) c = r[3];
            break;
        case 1: // gold: a diagonal shine
            // The remainder by 16 carries the shine over the tile edge: the sums 5 and 6 draw the
            // upper left stroke, and 21 and 22 draw its continuation in the rest of the tile.
            if ((x + y) % 16 == 5 || (x + y) % 16 == 6) c = r[4];
            break;
        case 2: // diamond: facets
            if ((x + y) % 8 == 0 || (x - y + 16) % 8 == 0) c = r[3];
            break;
        default: // lapis: tiles with flecks
            if (x % 8 == 7 || y % 8 == 7) c = r[1];
            if (speck(seed + 1, x, y) > 0.94f) c = kGold[3];
            break;
        }
        // Drawn over whichever finish was chosen. The dark edge comes after the light one and
        // takes the two corners they share; the rivets sit one pixel inside the rim and so do not
        // disturb it.
        if (x == 0 || y == 0) c = r[4];
        if (x == 15 || y == 15) c = r[0];
        if ((x == 1 || x == 14) && (y == 1 || y == 14)) c = r[1]; // rivets
        return c;
    });
    return t;
}

Canvas wool(uint32_t seed, Rgba colour) {
    Canvas t = tile();
    paint(t, [&](int x, int y) {
        // A checkerboard of plus and minus 2 percent suggests the weave. Together with the noise
        // the factor runs from about 0.82 to 1.14 of the cloth colour, so the wool keeps its hue
        // at any setting of the colour table.
        const float weave = ((x + y) & 1) ? 1.02f : 0.98f;
        const float v = 0.84f + 0.2f * tn(seed, x, y, 4) + 0.08f * speck(seed, x, y);
        return shade(colour, weave * v);
    });
    return t;
}

Canvas sponge(uint32_t seed) {
    Canvas t = tile();
    const Ramp r{{rgb(0x8a7a1f), rgb(0xad9a2e), rgb(0xcbb63f), rgb(0xdfcb55), rgb(0xeede7a)}};
    paint(t, [&](int x, int y) {
        const CellSample s = cellNoise(seed, float(x) + 0.5f, float(y) + 0.5f, 4, 16);
        // The thresholds rise, so their order matters: the lowest values of s.d1 take the darkest
        // colour, the next band a mid-tone that softens the edge, and the rest gets the noisy
        // sponge face.
        if (s.d1 < 0.9f) return r[0];
        if (s.d1 < 1.5f) return r[1];
        return r.at(0.55f + 0.35f * tn(seed, x, y, 4));
    });
    return t;
}

Canvas tntSide() {
    Canvas t = tile();
    const Ramp red{{rgb(0x6b120d), rgb(0x981b12), rgb(0xc2291a), rgb(0xdb4127), rgb(0xee6a47)}};
    paint(t, [&](int x, int y) {
        const int col = x % 4;
        // Sticks are four pixels wide: column 0 is the dark gap, column 1 the lit side, then the
        // tone falls away. The paper band replaces rows 5 to 10 and its dark edges replace rows 5
        // and 10 again, which leaves rows 6 to 9 for the four-row flame mark.
        const float tone = col == 0 ? 0.1f : col == 1 ? 0.75f : col == 2 ? 0.55f : 0.3f;
        Rgba c = red.at(tone);
        if (y >= 5 && y <= 10) c = col == 0 ? rgb(0xb9ad94) : rgb(0xe6dcc3); // the paper band
        if (y == 5 || y == 10) c = rgb(0x8f8470);
        return c;
    });
    // A small flame mark on the band.
    drawMap(t, 5, 6, {".rr...", "rooo..", ".ryyr.", "..rr.."},
            {{'r', rgb(0xb0301a)}, {'o', rgb(0xe07020)}, {'y', rgb(0xf0c040)}});
    return t;
}

Canvas tntTop(bool fuse) {
    Canvas t = tile(rgb(0x5a0f0a));
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) {
            // Stick ends sit on a four-pixel grid with a radius just under 2, so neighbours nearly
            // touch and the dark background shows between them. The light and dark pixels follow
            // the circle because it would cover them.
            fillCircle(t, float(i * 4) + 2.0f, float(j * 4) + 2.0f, 1.9f, rgb(0xc2291a));
            t.set(i * 4 + 1, j * 4 + 1, rgb(0xe85a3a));
            t.set(i * 4 + 2, j * 4 + 2, rgb(0x86170f));
        }
    if (fuse) drawMap(t, 6, 5, {"..w.", ".ww.", "wggw", ".gg."}, {{'w', rgb(0xe8e0cc)}, {'g', rgb(0x4a4034)}});
    return t;
}

Canvas glass() {
    Canvas t = tile();
    const Rgba rim = rgb(0xd6eaf2), rimDark = rgb(0x9ab8c6), glint = rgb(0xf4fbff);
    // The four writes overlap in the corners. At i = 0 the corners (0, 15) and (15, 0) turn dark,
    // but at i = 15 the light rim is written there again, so just the lower right corner stays
    // dark.
    for (int i = 0; i < 16; ++i) {
        t.set(i, 0, rim);
        t.set(0, i, rim);
        t.set(i, 15, rimDark);
        t.set(15, i, rimDark);
    }
    for (int k = 0; k < 4; ++k) t.set(3 + k, 6 - k, glint);
    for (int k = 0; k < 2; ++k) t.set(4 + k, 8 - k, glint);
    for (int k = 0; k < 3; ++k) t.set(10 + k, 13 - k, glint);
    return t;
}

Canvas bookshelf(uint32_t seed) {
    Canvas t = planks(seed, kOakPlank);
    const Rgba spines[] = {rgb(0x7a2a22), rgb(0x2f4f7a), rgb(0x3b6b35), rgb(0x8a6a2a),
                           rgb(0x5a3a6a), rgb(0x9a4a2a), rgb(0x2a5a5a), rgb(0x6a6a6a)};
    Dice d(seed);
    for (int shelf = 0; shelf < 2; ++shelf) {
        // The first shelf takes rows 1 to 6 with its board on row 7, the second rows 9 to 14 with
        // its board on row 15. Rows 0 and 8 keep the plank texture from the canvas underneath.
        const int top = 1 + shelf * 8, bottom = top + 6; // books stand on rows top+1..bottom-1
        t.fill(0, top, 16, 6, rgb(0x2a1c10));
        int x = 1;
        while (x < 15) {
            // The dice run on across both shelves, so the two rows of books differ. A width of at
            // least 1 moves x forward on each round, which is what ends the loop.
            const int w = d.range(1, 2), h = d.range(4, 5);
            const Rgba c = spines[d.below(8)];
            // The limit on x + i clips the last book so that column 15 stays free, even when a
            // two-pixel book starts at column 14.
            for (int i = 0; i < w && x + i < 15; ++i)
                for (int y = bottom - h; y < bottom; ++y) {
                    Rgba p = i == 0 ? shade(c, 1.15f) : c;
                    if (y == bottom - h + 1) p = shade(c, 1.35f); // the band on the spine
                    t.set(x + i, y, p);
                }
            // One time in five a column is left empty after the book, showing the dark back of the
            // shelf as a gap.
            x += w + (d.below(5) == 0 ? 1 : 0);
        }
        for (int i = 0; i < 16; ++i) t.set(i, bottom, kOakPlank[0]);
    }
    return t;
}

// ---- Containers and machines ----------------------------------------------

enum class Rim { Both, Left, Right };

// The chest's wooden boards with dark iron corner strips.
Canvas chestBoards(uint32_t seed, Rim rim) {
    Canvas t = planks(seed, kOakPlank);
    const Rgba iron = rgb(0x3a3530), ironLight = rgb(0x6a625a);
    for (int i = 0; i < 16; ++i) {
        t.set(i, 0, iron);
        t.set(i, 15, iron);
        // The rim names the outer upright edge that gets iron. Left leaves the right side bare and
        // Right leaves the left side bare, so the two halves of a wide chest meet without a strip
        // down the middle.
        if (rim != Rim::Right) t.set(0, i, iron);
        if (rim != Rim::Left) t.set(15, i, iron);
        if (rim != Rim::Right) t.set(1, i, shade(t.at(1, i), 0.85f));
    }
    for (int i = 0; i < 16; ++i) t.set(i, 5, shade(iron, 1.2f)); // the lid's edge
    t.set(1, 1, ironLight);
    return t;
}

// The lock covers rows 4 to 7, across the lid's edge that chestBoards draws on row 5, so it must
// be drawn after the boards. At x = 6 it is centred in a single tile: 6 columns, 4 of lock, 6
// columns.
void latch(Canvas& t, int x) { // a 4-pixel wide lock centred at x .. x+3
    drawMap(t, x, 4, {"gggg", "gkkg", "gddg", "gggg"},
            {{'g', rgb(0x8c8a86)}, {'k', rgb(0x2c2a28)}, {'d', rgb(0x5e5c58)}});
}

Canvas chestTop(uint32_t seed) {
    Canvas t = planks(seed, kOakPlank);
    const Rgba iron = rgb(0x3a3530);
    for (int i = 0; i < 16; ++i) {
        t.set(i, 0, iron);
        t.set(i, 15, iron);
        t.set(0, i, iron);
        t.set(15, i, iron);
    }
    return t;
}

Canvas craftingTop(uint32_t seed) {
    Canvas t = planks(seed, kOakPlank);
    t.frame(0, 0, 16, 16, kOakPlank[0]);
    // The work grid: three by three sunken squares.
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            // The squares start at 2, 6 and 10, so the grid covers columns and rows 2 to 13. In
            // each, the dark top row and left column make it look sunken, and the inner three by
            // three alternates between 0.78 and 0.70 like a checkerboard.
            const int x = 2 + i * 4, y = 2 + j * 4;
            t.fill(x, y, 4, 4, kOakPlank[3]);
            t.fill(x, y, 4, 1, kOakPlank[0]);
            t.fill(x, y, 1, 4, kOakPlank[0]);
            t.fill(x + 1, y + 1, 3, 3, kOakPlank.at(0.78f - 0.08f * float((i + j) % 2)));
        }
    // Closes the grid with a light line along row 14 and column 14, the sides that catch light
    // from the upper left on a sunken field.
    t.fill(2, 14, 13, 1, kOakPlank[4]);
    t.fill(14, 2, 1, 13, kOakPlank[4]);
    return t;
}

Canvas craftingSide(uint32_t seed, bool saw) {
    Canvas t = planks(seed, kOakPlank);
    // A light lid three rows deep whose last row is then darkened as its shadow edge. The tools
    // hang from row 4 downward, clear of the lid.
    t.fill(0, 0, 16, 3, kOakPlank[3]);
    t.fill(0, 2, 16, 1, kOakPlank[0]);
    const Rgba metal = kIron[2], metalDark = kIron[0], handle = kStick[2];
    if (saw) {
        drawMap(t, 2, 5, {"hhh.........", "hhhmmmmmmmm.", "hhhmmmmmmmmm", ".h.dddddddd."},
                {{'h', handle}, {'m', metal}, {'d', metalDark}});
    } else {
        drawMap(t, 3, 4,
                {
                    "mmmm.....",
                    "mmmmhhhhh",
                    "dddd.....",
                },
                {{'h', handle}, {'m', metal}, {'d', metalDark}});
        drawMap(t, 9, 8, {"m.m", "mmm", ".h.", ".h.", ".h."}, {{'h', handle}, {'m', metal}});
    }
    return t;
}

Canvas furnaceFront(uint32_t seed, bool lit) {
    Canvas t = stoneCourses(seed);
    // The mouth is eight pixels wide, and the narrower row above it rounds off its upper corners.
    // The light row 14 is the sill and extends one pixel beyond the mouth on both sides.
    t.fill(4, 8, 8, 6, rgb(0x141210));
    t.fill(5, 7, 6, 1, rgb(0x141210));
    for (int i = 3; i < 13; ++i) t.set(i, 14, kStone[4]);
    if (lit) {
        for (int y = 9; y < 14; ++y)
            for (int x = 4; x < 12; ++x) {
                // Here h is the height above the fire bed: 0 in row 13, 0.8 in row 9, plus up to
                // 0.3 of speckle. Flame is drawn below 0.9, so in row 9 only pixels with a speck
                // under a third burn, which makes the tips ragged. The ramp value 1 - h is highest
                // at the bed.
                const float h = float(13 - y) / 5.0f + 0.3f * speck(seed, x, y);
                if (h < 0.9f) t.set(x, y, kFlame.at(1.0f - h));
            }
    }
    return t;
}

Canvas furnaceTop(uint32_t seed) {
    Canvas t = smoothStone(seed, 0, 15);
    t.frame(3, 3, 10, 10, kStone[1]);
    t.frame(4, 4, 8, 8, kStone[4]);
    return t;
}

Canvas dispenserFront(uint32_t seed) {
    Canvas t = stoneCourses(seed);
    fillCircle(t, 8, 8, 3.6f, kStone[0]);
    fillCircle(t, 8, 8, 2.4f, rgb(0x141210));
    t.set(6, 5, kStone[4]);
    t.set(5, 6, kStone[4]);
    return t;
}

Canvas spawnerCage(uint32_t seed) {
    Canvas t = tile();
    const Ramp bars{{rgb(0x1b1e24), rgb(0x2b3038), rgb(0x3f4650), rgb(0x58616d), rgb(0x7c8794)}};
    paint(t, [&](int x, int y) {
        // Bars lie at 0, 5, 10 and 15 in both directions, with clear gaps of four pixels between
        // them. The crossings get the lightest tone so they read as welded joints.
        const bool bar = x % 5 == 0 || y % 5 == 0 || x == 15 || y == 15;
        if (!bar) return kClear;
        Rgba c = bars.at(0.4f + 0.3f * speck(seed, x, y));
        if (x % 5 == 0 && y % 5 == 0) c = bars[4];
        return c;
    });
    return t;
}

Canvas noteBox(uint32_t seed) {
    const Ramp walnut{{rgb(0x2c1a10), rgb(0x3f2617), rgb(0x53331f), rgb(0x684128), rgb(0x7c5033)}};
    Canvas t = planks(seed, walnut);
    t.frame(0, 0, 16, 16, walnut[0]);
    t.frame(1, 1, 14, 14, walnut[4]);
    return t;
}

Canvas jukeboxTop(uint32_t seed) {
    // Starts from the note box. The atlas passes seed 74 to both, so the jukebox's top has the
    // same walnut grain and frame with a record slot cut into it.
    Canvas t = noteBox(seed);
    t.fill(3, 7, 10, 2, rgb(0x0e0a08));
    t.fill(3, 6, 10, 1, rgb(0x2c1a10));
    return t;
}

// ---- Plants ---------------------------------------------------------------

Canvas leaves(uint32_t seed, bool fancy, bool needles) {
    Canvas t = tile();
    paint(t, [&](int x, int y) {
        const float fx = float(x) + 0.5f, fy = float(y) + 0.5f;
        // Both kinds of foliage use fancy the same way: gaps are clear when it is set and the
        // darkest grey when it is not. The atlas draws each pair with one seed, 52 for tiles 52
        // and 53 and 132 for tiles 132 and 133, so the pattern of gaps is identical in both.
        if (needles) {
            // Rows of needles slanting down from twigs.
            const int row = (y + (x / 4) * 2) % 4;
            const float v = speck(seed, x, y);
            if (row == 3 && v < 0.6f) return fancy ? kClear : kGreyLeaf[0];
            return kGreyLeaf.at(row == 0 ? 0.8f : 0.35f + 0.35f * v);
        }
        // Each cell of the noise is a leaf, lit on its upper left; the gaps
        // between leaves are holes.
        const CellSample s = cellNoise(seed, fx, fy, 4, 16);
        const CellSample lit = cellNoise(seed, fx + 0.9f, fy + 0.9f, 4, 16);
        if (s.d1 > 2.1f && speck(seed + 1, x, y) < 0.8f) return fancy ? kClear : kGreyLeaf[0];
        // The base 0.35 gets up to 0.3 from s.id, which varies the tone between leaves, and up to
        // 0.25 from the offset sample, so the sum stays within 0.9. The min stops the last term
        // from going negative once lit.d1 passes 2.5.
        const float tone = 0.35f + 0.3f * float(s.id % 100) / 100.0f + 0.25f * (1.0f - std::min(lit.d1 / 2.5f, 1.0f));
        Rgba c = kGreyLeaf.at(tone);
        if (s.d2 - s.d1 < 0.5f) c = shade(c, 0.8f);
        return c;
    });
    return t;
}

// Blades of grass rising from the bottom, in grey or in colour.
Canvas grassBlades(uint32_t seed, const Ramp& r, int blades, int minH, int maxH) {
    Canvas t = tile();
    Dice d(seed);
    for (int k = 0; k < blades; ++k) {
        int x = d.range(1, 14);
        const int h = d.range(minH, maxH), lean = d.range(-1, 1);
        for (int i = 0; i < h; ++i) {
            const int y = 15 - i;
            // A blade moves sideways by its lean at every fourth row, so one of 13 rows bends
            // three times, at 4, 8 and 12. The tone rises from 0.3 at the root to nearly 0.9 at
            // the tip.
            if (i > 0 && i % 4 == 0) x += lean;
            t.set(x, y, r.at(0.3f + 0.6f * float(i) / float(h)));
        }
    }
    return t;
}

Canvas fern(uint32_t seed) {
    Canvas t = tile();
    Dice d(seed);
    const int stems[3] = {4, 8, 12};
    for (int s = 0; s < 3; ++s) {
        const int h = d.range(9, 14);
        for (int i = 0; i < h; ++i) {
            // Above the ninth pixel the outer stems bend away from the middle one, because s - 1
            // is -1, 0 and 1 for the three stems.
            const int x = stems[s] + (i > 8 ? (s - 1) : 0), y = 15 - i;
            t.set(x, y, kGreyLeaf[1]);
            if (i > 2 && i % 2 == 0) {
                // Leaflets appear on even rows and shorten toward the tip: on a stem of 12 they
                // reach 4 pixels at i = 4 and 1 pixel at i = 10. The term j / 2 lifts them by one
                // row for every two pixels outward.
                const int w = std::max(1, (h - i) / 2);
                for (int j = 1; j <= w; ++j) {
                    t.set(x - j, y - j / 2, kGreyLeaf.at(0.55f + 0.1f * float(j)));
                    t.set(x + j, y - j / 2, kGreyLeaf.at(0.5f + 0.1f * float(j)));
                }
            }
        }
    }
    return t;
}

Canvas deadBush(uint32_t seed) {
    Canvas t = tile();
    const Rgba twig = rgb(0x6b4a26), twigLight = rgb(0x8f6a3a);
    Dice d(seed);
    drawLine(t, 8, 15, 8, 9, twig);
    for (int k = 0; k < 6; ++k) {
        // Twigs alternate between left and right and start two rows below y on the trunk's column.
        // They rise by half their length beyond that, so longer twigs also reach higher.
        const int y = d.range(6, 12), dir = k % 2 ? 1 : -1, len = d.range(3, 6);
        drawLine(t, 8, y + 2, 8 + dir * len, y - len / 2, k % 3 ? twig : twigLight);
    }
    return t;
}

Canvas flower(Rgba petal, Rgba centre, bool cup) {
    Canvas t = tile();
    const Rgba stem = rgb(0x3d7a26), leaf = rgb(0x55982f);
    // The stem goes first and the head is drawn over its upper end, which avoids a gap between
    // them. The edge shading at the end is limited to rows 0 to 7, so it models the petals and
    // leaves the two leaves further down flat.
    drawLine(t, 8, 15, 8, 7, stem);
    drawMap(t, 4, 10, {"ll..", ".ll."}, {{'l', leaf}});
    drawMap(t, 9, 11, {"..ll", ".ll."}, {{'l', leaf}});
    if (cup) {
        drawMap(t, 5, 2, {".p.p.p", "pppppp", "ppcppp", ".pppp.", "..pp.."}, {{'p', petal}, {'c', centre}});
    } else {
        drawMap(t, 5, 3, {"..pp..", ".pppp.", "ppccpp", ".pppp.", "..pp.."}, {{'p', petal}, {'c', centre}});
    }
    edgeShade(t, 0, 0, 16, 8, 1.15f, 0.8f);
    return t;
}

Canvas mushroom(Rgba cap, Rgba spots, bool flat) {
    Canvas t = tile();
    const Rgba stalk = rgb(0xe2d8c4), stalkDark = rgb(0xb8ab93);
    t.fill(7, 10, 2, 5, stalk);
    t.set(8, 11, stalkDark);
    t.set(8, 13, stalkDark);
    // The flat cap has no spots in its map, so the spots argument has no effect there; the atlas
    // passes the cap colour twice. Either cap ends on row 9, directly above the stalk that starts
    // on row 10.
    if (flat) {
        drawMap(t, 3, 7, {"..cccccc..", ".cccccccc.", "cccccccccc"}, {{'c', cap}});
    } else {
        drawMap(t, 4, 5, {"..cccc..", ".csccsc.", "ccccccss", "cscccccc", "cccsccc."}, {{'c', cap}, {'s', spots}});
    }
    edgeShade(t, 0, 0, 16, 11, 1.15f, 0.8f);
    return t;
}

Canvas sapling(const Ramp& crown, Rgba trunk, bool cone) {
    Canvas t = tile();
    for (int y = 9; y < 16; ++y) {
        t.set(7, y, trunk);
        t.set(8, y, shade(trunk, 0.75f));
    }
    if (cone) {
        for (int tier = 0; tier < 3; ++tier) {
            // Tiers start on rows 1, 4 and 7 and are four rows high, so each overlaps the next by
            // one row and the cone has no gaps. The widest row, with w = 4, runs from column 8 - 4
            // - 1 = 3 to column 7 + 4 + 1 = 12.
            const int top = 1 + tier * 3, w = 2 + tier;
            for (int row = 0; row < 4; ++row)
                for (int x = 8 - w * row / 3 - 1; x <= 7 + w * row / 3 + 1; ++x)
                    t.set(x, top + row, crown.at(0.25f + 0.5f * float((x + row + tier) % 3) / 2.0f));
        }
    } else {
        // A few leaf clusters around a short trunk.
        const float clusters[5][3] = {
            {8, 5, 3.2f}, {5, 7.5f, 2.4f}, {11, 7.5f, 2.4f}, {6.5f, 3.5f, 2.0f}, {10, 3.5f, 2.0f}};
        // The base discs are drawn in a pass of their own before the highlights. In a single pass
        // the disc of a later cluster would cover the light spot of the one before it.
        for (const auto& c : clusters) fillCircle(t, c[0], c[1], c[2], crown[2]);
        for (const auto& c : clusters) {
            fillCircle(t, c[0] - 0.6f, c[1] - 0.6f, c[2] * 0.55f, crown[3]);
            t.set(int(c[0] - c[2] * 0.5f), int(c[1] - c[2] * 0.5f), crown[4]);
        }
        outlineSprite(t, 0, 0, 16, 11, 0.55f);
    }
    return t;
}

Canvas reeds(uint32_t seed) {
    Canvas t = tile();
    const Ramp cane{{rgb(0x4e7a2c), rgb(0x6a9a3a), rgb(0x86b64a), rgb(0xa4cc66), rgb(0xc4e08c)}};
    const int xs[3] = {3, 8, 12};
    for (int s = 0; s < 3; ++s) {
        for (int y = 0; y < 16; ++y) {
            // Nodes come every six rows and the middle cane is shifted by three: canes 0 and 2
            // have them on rows 0, 6 and 12, cane 1 on rows 3, 9 and 15. The two leaf pixels
            // beside each cane also sit five rows lower from one cane to the next.
            const bool node = (y + s * 3) % 6 == 0;
            t.set(xs[s], y, node ? cane[4] : cane[3]);
            t.set(xs[s] + 1, y, node ? cane[2] : cane[1]);
        }
        t.set(xs[s] + 2, (s * 5 + 4) % 16, cane[2]);
        t.set(xs[s] + 3, (s * 5 + 3) % 16, cane[2]);
    }
    (void)seed;
    return t;
}

Canvas cactusSide(uint32_t seed) {
    Canvas t = tile();
    paint(t, [&](int x, int y) {
        const int rib = x % 4;
        // A rib is four pixels: a dark groove, its lit side, then two falling tones. Spines sit on
        // the lit column and move with x, for example on rows 4, 9 and 14 in column 1, so they do
        // not line up across ribs.
        Rgba c = kCactus.at(rib == 0 ? 0.2f : rib == 1 ? 0.75f : rib == 2 ? 0.55f : 0.4f);
        c = shade(c, 0.94f + 0.1f * speck(seed, x, y));
        if (rib == 1 && (y + x) % 5 == 0) c = rgb(0xe8e4b8); // spines
        if (x == 0 || x == 15) c = kCactus[0];
        return c;
    });
    return t;
}

Canvas cactusTop(uint32_t seed, bool bottom) {
    Canvas t = tile();
    paint(t, [&](int x, int y) {
        if (x == 0 || y == 0 || x == 15 || y == 15) return kCactus[0];
        const float dx = float(x) - 7.5f, dy = float(y) - 7.5f;
        const float d = std::sqrt(dx * dx + dy * dy);
        // The cosine makes rings about 6.28 / 1.6 = 4 pixels apart around the centre. The rim has
        // already returned by now, so the darkening of the underside leaves it unchanged.
        Rgba c = kCactus.at(0.35f + 0.3f * std::cos(d * 1.6f) + 0.1f * speck(seed, x, y));
        return bottom ? shade(c, 0.85f) : c;
    });
    if (!bottom) {
        t.set(7, 7, rgb(0xe8e4b8));
        t.set(8, 8, rgb(0xe8e4b8));
    }
    return t;
}

// Wheat from a sprout (stage 0) to ripe ears (stage 7).
Canvas crop(int stage) {
    Canvas t = tile();
    const Ramp green{{rgb(0x2f5d1c), rgb(0x3f7a25), rgb(0x55962f), rgb(0x6fb03e), rgb(0x8cc852)}};
    const Ramp ripe{{rgb(0x7d6420), rgb(0xa4852c), rgb(0xc6a63b), rgb(0xddc152), rgb(0xeed778)}};
    // Integer arithmetic: stage 0 gives 2 rows, stage 3 gives 2 + 39 / 7 = 7 and stage 7 gives 15.
    // Odd stalks are two rows shorter, and the max below keeps them at one pixel in stage 0, where
    // the difference would be 0.
    const int height = 2 + stage * 13 / 7;
    // The share of ripe colour: none up to stage 4, then one third, two thirds and fully ripe at
    // stages 5, 6 and 7.
    const float gold = stage >= 5 ? float(stage - 4) / 3.0f : 0.0f;
    const int xs[5] = {1, 4, 7, 10, 13};
    for (int s = 0; s < 5; ++s) {
        const int h = std::max(1, height - (s % 2) * 2);
        for (int i = 0; i < h; ++i) {
            const int x = xs[s] + (i > 6 && s % 2 ? 1 : 0), y = 15 - i;
            const Rgba g = green.at(0.3f + 0.6f * float(i) / float(h));
            t.set(x, y, mix(g, ripe.at(0.3f + 0.5f * float(i) / float(h)), gold));
        }
        if (stage >= 5) { // ears at the top
            // Must repeat the bend of the stalk loop. A stalk's top pixel is i = h - 1, and i > 6
            // there means h > 7; with a different test the ears would stand beside their stalk.
            // They start on the stalk's top row, 16 - h, and run down three rows.
            const int x = xs[s] + (h > 7 && s % 2 ? 1 : 0);
            for (int i = 0; i < 3; ++i) {
                t.set(x - 1, 15 - h + i + 1, ripe.at(0.8f - 0.2f * float(i)));
                t.set(x + 1, 15 - h + i + 1, ripe.at(0.6f - 0.2f * float(i)));
            }
        }
    }
    return t;
}

Canvas pumpkinSide(uint32_t seed) {
    Canvas t = tile();
    paint(t, [&](int x, int y) {
        const int rib = x % 5;
        // Five-pixel segments: the groove is darkest, the brightest column sits in the middle, and
        // the last column darkens again toward the next groove.
        Rgba c = kPumpkin.at((rib == 0   ? 0.15f
                              : rib == 1 ? 0.5f
                              : rib == 2 ? 0.75f
                              : rib == 3 ? 0.6f
                                         : 0.4f) +
                             0.1f * speck(seed, x, y));
        if (y == 0 || y == 15) c = shade(c, 0.8f);
        return c;
    });
    return t;
}

Canvas pumpkinTop(uint32_t seed) {
    Canvas t = tile();
    paint(t, [&](int x, int y) {
        const float dx = float(x) - 7.5f, dy = float(y) - 7.5f;
        const float a = std::atan2(dy, dx), d = std::sqrt(dx * dx + dy * dy);
        // The cosine of five times the angle gives five light segments radiating from the middle.
        // Pixels farther than 7 from the centre, mostly the corners, are darkened, and the stalk
        // drawn afterwards covers the point where the segments meet.
        Rgba c = kPumpkin.at(0.45f + 0.25f * std::cos(a * 5.0f) + 0.08f * speck(seed, x, y));
        if (d > 7.0f) c = shade(c, 0.85f);
        return c;
    });
    drawMap(t, 6, 6, {".ss.", "sggs", "sggs", ".ss."}, {{'s', rgb(0x4a5a22)}, {'g', rgb(0x6e8a30)}});
    return t;
}

Canvas pumpkinFace(uint32_t seed, bool lit) {
    // The atlas passes seed 118 for the plain side and for both faces, so the ribs line up between
    // them. Lighting the pumpkin changes nothing but the two colours of the cut openings.
    Canvas t = pumpkinSide(seed);
    const Rgba hole = lit ? rgb(0xffd25a) : rgb(0x2a1606), rim = lit ? rgb(0xf59a20) : rgb(0x5c2e08);
    // Round eyes and a crooked grin, cut with a thick rim.
    drawMap(t, 2, 3, {".rr....rr.", "rhhr..rhhr", "rhhr..rhhr", ".rr....rr."}, {{'r', rim}, {'h', hole}});
    drawMap(t, 2, 9, {"r.........r.", "rhr.rr.rr.hr", "rhhrhhrhhrhr", ".rhhhhhhhhr.", "..rrrrrrrr.."},
            {{'r', rim}, {'h', hole}});
    return t;
}

// ---- Small machines and fittings -----------------------------------------

Canvas torch(Rgba flameCore, Rgba flameEdge, Rgba stick) {
    Canvas t = tile();
    for (int y = 8; y < 16; ++y) {
        t.set(7, y, stick);
        t.set(8, y, shade(stick, 0.8f));
    }
    // Core and edge colours sit on opposite diagonals of a two by two flame directly above the
    // stick, with one more pixel as its tip. An unlit torch uses the same drawing with dull
    // colours.
    t.set(7, 6, flameCore);
    t.set(8, 6, flameEdge);
    t.set(7, 7, flameEdge);
    t.set(8, 7, flameCore);
    t.set(7, 5, withAlpha(flameEdge, 255));
    return t;
}

Canvas ladder(uint32_t seed) {
    Canvas t = tile();
    for (int y = 0; y < 16; ++y) {
        for (int x : {2, 13}) {
            t.set(x, y, kOakPlank[2]);
            t.set(x + 1, y, kOakPlank[1]);
        }
    }
    // The rungs are drawn after the uprights and run from column 2 to 14, so they pass across
    // them. Each has a light row over a dark one.
    for (int y : {1, 5, 9, 13}) {
        for (int x = 2; x < 15; ++x) {
            t.set(x, y, kOakPlank[3]);
            t.set(x, y + 1, kOakPlank[1]);
        }
    }
    (void)seed;
    return t;
}

Canvas doorTile(uint32_t seed, bool iron, bool upper) {
    Canvas t = tile();
    if (iron) {
        paint(t, [&](int x, int y) {
            Rgba c = kIron.at(0.5f + 0.12f * tn(seed, x, y, 8));
            if (x == 0 || x == 15) c = kIron[1];
            if (x == 1) c = kIron[4];
            if ((x == 3 || x == 12) && y % 5 == 2) c = kIron[0]; // rivets
            return c;
        });
        if (upper) {
            // The window is cut out first, then bars are set back into it at columns 5, 7, 9 and
            // 11, which leaves clear slits between them.
            t.fill(4, 3, 8, 6, kClear);
            for (int x = 5; x < 12; x += 2) t.fill(x, 3, 1, 6, kIron[1]);
        } else {
            t.fill(3, 6, 10, 1, kIron[0]);
            t.fill(11, 3, 2, 2, kIron[0]);
        }
    } else {
        Canvas boards = planks(seed, kOakPlank);
        paint(t, [&](int x, int y) {
            // Vertical boards: read the plank pattern turned on its side.
            Rgba c = boards.at(y, x);
            // The dark edge is drawn at the top of the upper tile and the bottom of the lower one,
            // but not where they meet, so the two halves read as one door. The atlas gives both
            // wooden halves seed 81 to keep their boards aligned.
            if (x == 0 || x == 15 || (upper ? y == 0 : y == 15)) c = kOakPlank[0];
            return c;
        });
        if (upper) {
            // Two clear panes of four by four. The frame around them covers columns 2 to 13 and
            // rows 2 to 7, and the two-pixel post fills columns 7 and 8 between them, so all three
            // fit together and have to be moved together.
            t.fill(3, 3, 4, 4, kClear);
            t.fill(9, 3, 4, 4, kClear);
            t.frame(2, 2, 12, 6, kOakPlank[0]);
            t.fill(7, 2, 2, 6, kOakPlank[0]);
        } else {
            t.frame(3, 2, 10, 11, kOakPlank[0]);
            t.set(12, 1, rgb(0x2a2624));
            t.fill(12, 6, 2, 2, rgb(0x8c8a86)); // the handle
        }
    }
    return t;
}

Canvas trapdoor(uint32_t seed) {
    Canvas t = planks(seed, kOakPlank);
    t.frame(0, 0, 16, 16, kOakPlank[0]);
    // The diagonal brace goes on before the holes are cut, so the holes interrupt it.
    for (int i = 1; i < 15; ++i) t.set(i, i, kOakPlank[0]);
    t.fill(3, 3, 3, 3, kClear);
    t.fill(10, 10, 3, 3, kClear);
    return t;
}

Canvas farmland(uint32_t seed, bool wet) {
    Canvas t = dirt(seed);
    recolour(t, 0, 0, 16, 16, [&](int x, int y, Rgba c) {
        const int row = y % 4;
        // Furrows repeat every four rows with a light crest and a dark trough. The wet factor
        // comes last and so darkens crests, troughs and pebbles alike; with seed 86 for both
        // tiles, wetting the soil leaves its pattern in place.
        c = row == 0 ? shade(c, 1.1f) : row == 3 ? shade(c, 0.84f) : c;
        if (speck(seed + 5, x, y) > 0.9f) c = kDirt[4];
        (void)x;
        return wet ? shade(c, 0.7f) : c;
    });
    return t;
}

Canvas lever() {
    Canvas t = tile();
    for (int y = 8; y < 16; ++y) {
        t.set(7, y, kStick[3]);
        t.set(8, y, kStick[1]);
    }
    t.set(7, 6, kIron[4]);
    t.set(8, 6, kIron[2]);
    t.set(7, 7, kIron[2]);
    t.set(8, 7, kIron[1]);
    return t;
}

Canvas pistonFace(uint32_t seed, bool sticky) {
    Canvas t = planks(seed, kOakPlank);
    t.frame(0, 0, 16, 16, kIron[1]);
    t.frame(1, 1, 14, 14, kIron[3]);
    if (sticky) {
        for (int y = 3; y < 13; ++y)
            for (int x = 3; x < 13; ++x) {
                const float dx = float(x) - 7.5f, dy = float(y) - 7.5f;
                // The squared radius varies with the noise between 20 and 26, so the edge of the
                // slime wanders between about 4.5 and 5.1 pixels from the centre. The plate
                // underneath is the same for both faces, as the atlas draws them with seed 106.
                if (dx * dx + dy * dy < 20.0f + 6.0f * tn(seed, x, y, 4))
                    t.set(x, y, kSlime.at(0.4f + 0.4f * tn(seed + 1, x, y, 4)));
            }
    }
    return t;
}

Canvas pistonSide(uint32_t seed) {
    Canvas t = cobbled(seed, 5, kStone, 0.5f, 0.5f);
    const Canvas wood = planks(seed + 1, kOakPlank);
    // The wooden head takes the top four rows, and its last row is then redrawn as a dark edge
    // above the two-row iron band. The stone comes from seed 108, as on the back and the inner
    // face, so the three faces match.
    t.paste(wood, 0, 0, 16, 4, 0, 0);
    for (int x = 0; x < 16; ++x) {
        t.set(x, 3, kOakPlank[0]);
        t.set(x, 4, kIron[1]);
        t.set(x, 5, kIron[3]);
    }
    return t;
}

Canvas pistonBack(uint32_t seed) {
    Canvas t = cobbled(seed, 5, kStone, 0.5f, 0.5f);
    t.frame(0, 0, 16, 16, kStone[0]);
    fillCircle(t, 8, 8, 3.0f, kIron[2]);
    t.set(7, 7, kIron[4]);
    return t;
}

Canvas pistonInner(uint32_t seed) {
    Canvas t = cobbled(seed, 5, kStone, 0.5f, 0.5f);
    t.fill(6, 6, 4, 4, rgb(0x141210));
    t.frame(5, 5, 6, 6, kIron[2]);
    return t;
}

// Track on transparent ground: sleepers and two rails.
Canvas rails(uint32_t seed, const Ramp& metal, int kind) {
    Canvas t = tile();
    const Ramp sleeper{{rgb(0x3f2b17), rgb(0x573d21), rgb(0x6f512d), rgb(0x87663a), rgb(0xa07d4b)}};
    if (kind == 1) { // a quarter turn from the bottom edge to the right edge
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                // Measures from the tile's lower right corner to the pixel's centre, as the curve
                // is a quarter circle around that corner. Both distances are at least 0.5, so the
                // angle stays strictly between 0 and 90 degrees.
                const float dx = 16.0f - (float(x) + 0.5f), dy = 16.0f - (float(y) + 0.5f);
                const float d = std::sqrt(dx * dx + dy * dy), a = std::atan2(dy, dx) * 57.29578f;
                // Multiplying the angle's difference by d / 57.3 turns degrees into pixels along
                // the arc, so a sleeper is equally wide near the corner and far from it. Ten
                // pixels out, five degrees are 50 / 57.3 = 0.87 and still inside the limit of 0.9.
                for (float tie : {9.0f, 32.0f, 58.0f, 81.0f})
                    if (std::abs(a - tie) * d / 57.3f < 0.9f && d > 1.5f && d < 15.0f)
                        t.set(x, y, sleeper.at(0.45f + 0.3f * speck(seed, x, y)));
                // Rails of radius 4 and 12, two pixels wide, meet the tile's edge in columns 11
                // and 12 and in columns 3 and 4, the columns the straight track uses below.
                // Changing one without the other breaks the joint. They come after the sleepers in
                // order to lie on top of them.
                if (std::abs(d - 4.0f) < 1.0f || std::abs(d - 12.0f) < 1.0f)
                    t.set(x, y, metal[std::abs(d - 4.0f) < 1.0f ? (d < 4.0f ? 3 : 1) : (d < 12.0f ? 3 : 1)]);
            }
        return t;
    }
    for (int y = 1; y < 16; y += 4)
        for (int x = 1; x < 15; ++x) {
            t.set(x, y, sleeper.at(0.55f + 0.2f * speck(seed, x, y)));
            t.set(x, y + 1, sleeper[1]);
        }
    for (int y = 0; y < 16; ++y) {
        t.set(3, y, metal[3]);
        t.set(4, y, metal[1]);
        t.set(11, y, metal[3]);
        t.set(12, y, metal[1]);
    }
    if (kind == 2 || kind == 3) { // powered: a line of redstone between the rails
        const Rgba line = kind == 3 ? rgb(0xff4a2a) : rgb(0x6a1410);
        // The line switches between columns 7 and 8 every four rows. The atlas draws both states
        // with seed 163, so powering the track changes the colour of this line and nothing else.
        for (int y = 0; y < 16; ++y) t.set(7 + (y / 4) % 2, y, line);
    }
    if (kind == 4) { // detector: a plate between the rails
        t.fill(6, 5, 4, 6, kStone[3]);
        t.frame(6, 5, 4, 6, kStone[1]);
        t.set(7, 7, kRedstone[2]);
        t.set(8, 8, kRedstone[2]);
    }
    return t;
}

// Redstone dust in light grey: the mesher colours it by its power.
Canvas wire(uint32_t seed, bool cross) {
    Canvas t = tile();
    auto dust = [&](int x, int y) { t.set(x, y, kGreyLeaf.at(0.65f + 0.35f * speck(seed, x, y))); };
    // Rows 7 and 8 are filled throughout, while rows 6 and 9 lose a few pixels, which frays the
    // edges without breaking the line. The same rule is then applied to columns for the cross,
    // with a seed of its own.
    for (int x = 0; x < 16; ++x)
        for (int y = 6; y < 10; ++y)
            if (speck(seed + 1, x, y) < 0.85f || y == 7 || y == 8) dust(x, y);
    if (cross) {
        for (int y = 0; y < 16; ++y)
            for (int x = 6; x < 10; ++x)
                if (speck(seed + 2, x, y) < 0.85f || x == 7 || x == 8) dust(x, y);
        // Fills a solid six by six patch in the middle, so the crossing looks like a small heap.
        // Both wire tiles use seed 164 and share the horizontal strand.
        for (int y = 5; y < 11; ++y)
            for (int x = 5; x < 11; ++x) dust(x, y);
    }
    return t;
}

Canvas repeaterTop(uint32_t seed, bool on) {
    Canvas t = smoothStone(seed, 0, 15);
    const Rgba dust = on ? rgb(0xe8321e) : rgb(0x6e1a12);
    // The line and the arrow head share column 8. Both states are drawn on the same stone with
    // seed 131 and differ in the colour of the dust.
    for (int y = 2; y < 14; ++y) t.set(8, y, dust);
    drawMap(t, 6, 1, {"..d..", ".ddd.", "d.d.d"}, {{'d', dust}});
    return t;
}

Canvas cakeTop(uint32_t seed) {
    Canvas t = tile();
    paint(t, [&](int x, int y) {
        // A clear border one pixel wide leaves a cake 14 pixels across. The light and dark edges
        // come after the red specks, so no speck interrupts the icing's rim.
        if (x == 0 || y == 0 || x == 15 || y == 15) return kClear;
        Rgba c = rgb(0xf4efe6);
        if (speck(seed, x, y) > 0.9f) c = rgb(0xd63a3a);
        if (x == 1 || y == 1) c = rgb(0xfffdf8);
        if (x == 14 || y == 14) c = rgb(0xd8d0c4);
        return c;
    });
    return t;
}

Canvas cakeSide(uint32_t seed, bool inner) {
    Canvas t = tile();
    paint(t, [&](int x, int y) {
        // The cake fills the lower half, from row 8 down, and is as wide as its top. Rows 8 and 9
        // are frosting in both versions; the cut side then shows a jam layer, while the outer side
        // gets three drips of icing below the frosting.
        if (x == 0 || x == 15 || y < 8) return kClear;
        if (y < 10) return y == 8 ? rgb(0xfffdf8) : rgb(0xe8e0d4); // frosting
        if (inner) {
            if (y == 12) return rgb(0xc0303a); // the jam layer
            return mix(rgb(0xe8c98a), rgb(0xd2ac68), speck(seed, x, y));
        }
        return mix(rgb(0xc68b4a), rgb(0xa8703a), speck(seed, x, y) * 0.7f);
    });
    if (!inner) t.set(4, 10, rgb(0xf4efe6)), t.set(11, 10, rgb(0xf4efe6)), t.set(4, 11, rgb(0xf4efe6));
    return t;
}

Canvas cakeBottom(uint32_t seed) {
    Canvas t = tile();
    paint(t, [&](int x, int y) {
        if (x == 0 || y == 0 || x == 15 || y == 15) return kClear;
        return mix(rgb(0xa8703a), rgb(0x8a5a2e), speck(seed, x, y));
    });
    return t;
}

// The bed: a red blanket, a white pillow, wooden frame and legs. Side tiles
// show the bed in their lower nine rows, as the bed is 9/16 tall.
const Ramp kBlanket{{rgb(0x6e1414), rgb(0x961c1c), rgb(0xb82828), rgb(0xd03c38), rgb(0xe2625a)}};

Canvas bedTop(uint32_t seed, bool head) {
    Canvas t = tile();
    paint(t, [&](int x, int y) {
        Rgba c = kBlanket.at(0.5f + 0.15f * tn(seed, x, y, 4));
        if (x == 0 || x == 15) c = kBlanket[1];
        if (x == 1 || x == 14) c = kBlanket[3];
        return c;
    });
    if (head) {
        t.fill(2, 2, 12, 6, rgb(0xeeeae0));
        t.frame(2, 2, 12, 6, rgb(0xcfc9bb));
        t.fill(3, 3, 10, 1, rgb(0xfbf9f3));
        // The turned-down sheet is a white row 9 with a light red fold beneath it, two rows below
        // the end of the pillow. Both run the full width and cover the blanket's side stripes.
        for (int x = 0; x < 16; ++x) t.set(x, 10, kBlanket[4]); // the turned-down sheet
        t.fill(0, 9, 16, 1, rgb(0xeeeae0));
    }
    return t;
}

Canvas bedSide(uint32_t seed, bool head, bool end) {
    Canvas t = tile();
    for (int y = 7; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            Rgba c;
            if (y < 10) c = kBlanket.at(0.45f + 0.1f * speck(seed, x, y)); // blanket hanging over
            else if (y < 13) c = kOakPlank.at(0.45f + 0.2f * speck(seed + 1, x, y));
            else c = kClear;
            if (y == 12) c = kOakPlank[0];
            t.set(x, y, c);
        }
    // The long side of a bed is two tiles, and each has a leg at its outer end: left on the head
    // tile, right on the foot tile. The end faces, with end set, show both legs. The pillow
    // follows the same layout and sits at the left of the head tile.
    const bool legLeft = end || head, legRight = end || !head;
    for (int y = 13; y < 16; ++y) {
        if (legLeft) t.fill(0, y, 3, 1, kOakPlank[1]);
        if (legRight) t.fill(13, y, 3, 1, kOakPlank[1]);
    }
    if (head && !end) t.fill(0, 7, 6, 3, rgb(0xeeeae0)); // the pillow seen from the side
    if (head && end) t.fill(2, 7, 12, 3, rgb(0xeeeae0));
    return t;
}

// ---- Cracks ---------------------------------------------------------------

// One network of cracks grown from the centre; stage k shows its first
// (k + 1) tenths, so every stage covers more of the tile than the last.
std::vector<Canvas> crackStages() {
    // Each crack is a wandering line from near the centre toward an edge,
    // with side branches; a pixel's time is how far along its line it lies.
    std::vector<int> when(256, 1 << 20);
    // The network is grown once from a fixed seed and the ten stages are cut from the same times,
    // so a crack pixel of one stage is present in the later ones. Adding or reordering a dice call
    // below changes the whole pattern.
    Dice d(240);
    // One growing line: its position, its direction of length 1, the time at which it starts, and
    // the most steps it may take.
    struct Walk {
        float x, y, dx, dy;
        int time, length;
    };
    std::vector<Walk> walks;
    for (int k = 0; k < 6; ++k) {
        // The six lines leave the centre 1.047 radians, or 60 degrees, apart, with up to 0.6 of
        // jitter so they do not look regular. Start times of 0, 1 and 2 keep them from growing in
        // step.
        const float a = float(k) * 1.047f + d.unit() * 0.6f;
        walks.push_back({7.5f + std::cos(a), 7.5f + std::sin(a), std::cos(a), std::sin(a), k % 3, 14});
    }
    for (size_t w = 0; w < walks.size(); ++w) {
        // A copy, not a reference: push_back further down may move the vector's storage and leave
        // a reference dangling. The index loop reads size() afresh on each round, so branches
        // added here are walked later by the same loop.
        Walk walk = walks[w];
        for (int step = 0; step < walk.length; ++step) {
            const int x = int(walk.x), y = int(walk.y);
            if (x < 0 || y < 0 || x > 15 || y > 15) break;
            int& cell = when[size_t(y * 16 + x)];
            // Where lines cross, the pixel keeps the earlier time, so a later branch cannot delay
            // a crack that is already visible.
            cell = std::min(cell, walk.time + step);
            const float turn = (d.unit() - 0.5f) * 0.9f;
            // Turns the direction by up to 0.45 radians either way. The new dx is held in nx
            // because the next line still needs the old one; using it too early would distort the
            // direction and its length.
            const float nx = walk.dx * std::cos(turn) - walk.dy * std::sin(turn);
            walk.dy = walk.dx * std::sin(turn) + walk.dy * std::cos(turn);
            walk.dx = nx;
            walk.x += walk.dx;
            walk.y += walk.dy;
            // The limit of 22 lines makes the growth end, as branches can branch too. A branch
            // leaves at a right angle to its parent, starts two time steps later and takes at most
            // five steps.
            if (walks.size() < 22 && step > 2 && d.below(5) == 0) {
                const float side = d.below(2) ? 1.0f : -1.0f;
                walks.push_back({walk.x, walk.y, -walk.dy * side, walk.dx * side, walk.time + step + 2, 5});
            }
        }
    }
    // Finds the last time at which a pixel cracks. Untouched pixels still hold 1 << 20 and must be
    // skipped, or they would push the limits so high that the first stage showed the entire
    // network.
    int latest = 0;
    for (int v : when)
        if (v < (1 << 20)) latest = std::max(latest, v);
    std::vector<Canvas> stages;
    for (int k = 0; k < 10; ++k) {
        Canvas t = tile();
        // With latest = 15 the limits are 16 * 1 / 10 = 1 for the first stage, 8 for the fifth and
        // 16 for the last. The + 1 is needed because the test is a strict less-than; without it
        // the pixels with the latest time would not appear.
        const int limit = (latest + 1) * (k + 1) / 10;
        for (int i = 0; i < 256; ++i)
            if (when[size_t(i)] < limit) t.set(i % 16, i / 16, rgb(0x383838)); // about half under the doubling blend
        // A lighter lip on the lower right of each line makes it read as cut in.
        const Canvas lines = t;
        // Reads from the copy taken before any lip was drawn, as a lip written into t would
        // otherwise count as a line and start a further lip. Both loops stop at 14 so that x + 1
        // and y + 1 stay inside the tile.
        for (int y = 0; y < 15; ++y)
            for (int x = 0; x < 15; ++x)
                if (lines.at(x, y).a && !lines.at(x + 1, y + 1).a) t.set(x + 1, y + 1, rgb(0xa0a0a0));
        stages.push_back(std::move(t));
    }
    return stages;
}

// The runtime animates these tiles; the atlas holds a plain fill in their place.
void plainAnimatedTiles(Canvas& atlas) {
    // Water is given partial opacity, as is tile 14, while lava and fire are opaque. None of these
    // indices is used by the tile table, the wool, the crops or the cracks, so the fills replace
    // no painted tile.
    const Canvas water = tile(rgb(0x2f56d8, 180)), lava = tile(rgb(0xd8621a)), fire = tile(rgb(0xf09a2a));
    for (int t : {205, 206, 207, 222, 223}) putTile(atlas, t, water);
    for (int t : {237, 238, 239, 254, 255}) putTile(atlas, t, lava);
    for (int t : {31, 47}) putTile(atlas, t, fire);
    putTile(atlas, 14, tile(rgb(0x5a1ea8, 200)));
}

// Wool metadata m (1..15) sits at tile 113 + ((~m & 7) << 4) + ((~m & 8) >> 3).
int woolTile(int m) { return m == 0 ? 64 : 113 + ((~m & 7) << 4) + ((~m & 8) >> 3); }

} // namespace

// Paints the block atlas: a table maps tile indices to painters, then the cobweb, wool, crops,
// cracks and animated placeholders go in by separate steps. An index used by one of those steps
// must not also be in the table, as both would write the same tile.
Canvas makeTerrainAtlas() {
    Canvas atlas(256, 256);
    // A tile's seed is mostly its own index, but several entries share one on purpose: 44, 45, 46
    // and 61 use 45 for the same stone courses, and 108 to 110 use 108. Giving one of them a new
    // seed makes faces of the same block stop matching.
    const std::pair<int, std::function<Canvas()>> tiles[] = {
        {0, [] { return grassTopGrey(10); }},
        {1, [] { return stone(1); }},
        {2, [] { return dirt(2); }},
        {3, [] { return grassSide(3); }},
        {4, [] { return planks(4, kOakPlank); }},
        {5, [] { return slabSide(5); }},
        {6, [] { return smoothStone(6, 0, 15); }},
        {7, [] { return bricks(7); }},
        {8, [] { return tntSide(); }},
        {9, [] { return tntTop(true); }},
        {10, [] { return tntTop(false); }},
        {12, [] { return flower(rgb(0xd42a2a), rgb(0xf0c040), true); }},
        {13, [] { return flower(rgb(0xf2cf2a), rgb(0xe08a10), false); }},
        {15, [] { return sapling(kGrassGreen, kOakBark[2], false); }},
        {16, [] { return cobbled(16, 5, kStone, 0.55f, 0.5f); }},
        {17, [] { return bedrock(17); }},
        {18, [] { return sand(18); }},
        {19, [] { return gravel(19); }},
        {20, [] { return bark(20, kOakBark); }},
        {21, [] { return logTop(21, kOakPlank, kOakBark); }},
        {22, [] { return metalBlock(22, kIron, 0); }},
        {23, [] { return metalBlock(23, kGold, 1); }},
        {24, [] { return metalBlock(24, kDiamond, 2); }},
        {25, [] { return chestTop(25); }},
        {26, [] { return chestBoards(26, Rim::Both); }},
        {27,
         [] {
             Canvas t = chestBoards(26, Rim::Both);
             latch(t, 6);
             return t;
         }},
        {28, [] { return mushroom(rgb(0xc8281e), rgb(0xf4ece0), false); }},
        {29, [] { return mushroom(rgb(0x9a6a44), rgb(0x9a6a44), true); }},
        {32, [] { return ore(32, kGold, 4); }},
        {33, [] { return ore(33, kIronOre, 4); }},
        {34, [] { return ore(34, kCoal, 5); }},
        {35, [] { return bookshelf(35); }},
        {36,
         [] {
             // The same arguments as tile 16, so the mossy version has the same stones and joints.
             // Change both together.
             Canvas t = cobbled(16, 5, kStone, 0.55f, 0.5f);
             recolour(t, 0, 0, 16, 16, [](int x, int y, Rgba c) {
                 const float m = tn(36, x, y, 8);
                 // Patches where the noise passes 0.42 are covered with 85 percent green; the
                 // narrow range from 0.36 to 0.42 gets 40 percent and forms a soft border around
                 // them.
                 if (m > 0.42f) return mix(c, kGrassGreen.at(0.1f + m * 0.6f), 0.85f);
                 return m > 0.36f ? mix(c, kGrassGreen[1], 0.4f) : c;
             });
             return t;
         }},
        {37, [] { return obsidian(37); }},
        {38, [] { return grassSideOverlay(3); }},
        {39, [] { return grassBlades(39, kGreyLeaf, 14, 5, 13); }},
        {41,
         [] {
             Canvas t = chestBoards(41, Rim::Left);
             // Starts the lock at column 14, so its first two columns land in 14 and 15 of this
             // left half. The right half below starts the same lock at -2, which puts its last two
             // columns in 0 and 1, and side by side they form one lock.
             latch(t, 14);
             return t;
         }},
        {42,
         [] {
             Canvas t = chestBoards(42, Rim::Right);
             latch(t, -2);
             return t;
         }},
        {43, [] { return craftingTop(43); }},
        {44, [] { return furnaceFront(45, false); }},
        {45, [] { return stoneCourses(45); }},
        {46, [] { return dispenserFront(45); }},
        {48, [] { return sponge(48); }},
        {49, [] { return glass(); }},
        {50, [] { return ore(50, kDiamond, 4); }},
        {51, [] { return ore(51, kRedstone, 5); }},
        {52, [] { return leaves(52, true, false); }},
        {53, [] { return leaves(52, false, false); }},
        {55, [] { return deadBush(55); }},
        {56, [] { return fern(56); }},
        {57, [] { return chestBoards(57, Rim::Left); }},
        {58, [] { return chestBoards(58, Rim::Right); }},
        {59, [] { return craftingSide(59, true); }},
        {60, [] { return craftingSide(60, false); }},
        {61, [] { return furnaceFront(45, true); }},
        {62, [] { return furnaceTop(62); }},
        {63,
         [] {
             return sapling(Ramp{{rgb(0x1f3d26), rgb(0x2b5233), rgb(0x386640), rgb(0x487a4e), rgb(0x5e9060)}},
                            kSpruceBark[2], true);
         }},
        {65, [] { return spawnerCage(65); }},
        {66, [] { return snow(66); }},
        {67, [] { return ice(67); }},
        {68, [] { return snowySide(68); }},
        {69, [] { return cactusTop(69, false); }},
        {70, [] { return cactusSide(70); }},
        {71, [] { return cactusTop(71, true); }},
        {72, [] { return clay(72); }},
        {73, [] { return reeds(73); }},
        {74, [] { return noteBox(74); }},
        {75, [] { return jukeboxTop(74); }},
        {79,
         [] {
             return sapling(Ramp{{rgb(0x4a7a2a), rgb(0x5e9436), rgb(0x74ac44), rgb(0x8cc458), rgb(0xa8d874)}},
                            kBirchBark[3], false);
         }},
        {80, [] { return torch(rgb(0xfff0a0), rgb(0xf0a030), kStick[2]); }},
        {81, [] { return doorTile(81, false, true); }},
        {82, [] { return doorTile(82, true, true); }},
        {83, [] { return ladder(83); }},
        {84, [] { return trapdoor(84); }},
        {86, [] { return farmland(86, true); }},
        {87, [] { return farmland(86, false); }},
        {96, [] { return lever(); }},
        {97, [] { return doorTile(81, false, false); }},
        {98, [] { return doorTile(82, true, false); }},
        {99, [] { return torch(rgb(0xff6a4a), rgb(0xd0201a), kStick[2]); }},
        {102, [] { return pumpkinTop(102); }},
        {103, [] { return netherrack(103); }},
        {104, [] { return soulSand(104); }},
        {105, [] { return glowstone(105); }},
        {106, [] { return pistonFace(106, true); }},
        {107, [] { return pistonFace(106, false); }},
        {108, [] { return pistonSide(108); }},
        {109, [] { return pistonBack(108); }},
        {110, [] { return pistonInner(108); }},
        {112, [] { return rails(112, kIron, 1); }},
        {115, [] { return torch(rgb(0x6a2a22), rgb(0x4a1a14), kStick[2]); }},
        {116, [] { return bark(116, kSpruceBark); }},
        {117, [] { return birchBark(117); }},
        {118, [] { return pumpkinSide(118); }},
        {119, [] { return pumpkinFace(118, false); }},
        {120, [] { return pumpkinFace(118, true); }},
        {121, [] { return cakeTop(121); }},
        {122, [] { return cakeSide(122, false); }},
        {123, [] { return cakeSide(123, true); }},
        {124, [] { return cakeBottom(124); }},
        {128, [] { return rails(128, kIron, 0); }},
        {131, [] { return repeaterTop(131, false); }},
        {132, [] { return leaves(132, true, true); }},
        {133, [] { return leaves(132, false, true); }},
        {134, [] { return bedTop(134, false); }},
        {135, [] { return bedTop(135, true); }},
        {144, [] { return metalBlock(144, kLapis, 3); }},
        {147, [] { return repeaterTop(131, true); }},
        {149, [] { return bedSide(149, false, true); }},
        {150, [] { return bedSide(150, false, false); }},
        {151, [] { return bedSide(151, true, false); }},
        {152, [] { return bedSide(152, true, true); }},
        {160, [] { return ore(160, kLapis, 4); }},
        {163, [] { return rails(163, kGold, 2); }},
        {164, [] { return wire(164, true); }},
        {165, [] { return wire(164, false); }},
        {176, [] { return sandstoneTop(176); }},
        {179, [] { return rails(163, kGold, 3); }},
        {192, [] { return sandstoneSide(192); }},
        {195, [] { return rails(195, kIron, 4); }},
        {208, [] { return sandstoneBottom(208); }},
    };
    // The painters run here, one after another, and each returns a finished tile. They share no
    // canvas, so the order of the table does not affect the result.
    for (const auto& [index, make] : tiles) putTile(atlas, index, make());
    {
        Canvas web = tile();
        const Rgba silk = rgb(0xe8e8e8, 255);
        // One pass draws both diagonals and the middle row and column as spokes. The two square
        // rings are centred on pixel 8 and replace the spokes where they cross: r = 3 covers 5 to
        // 11 and r = 6 covers 2 to 14.
        for (int i = 0; i < 16; ++i) {
            web.set(i, i, silk);
            web.set(15 - i, i, silk);
            web.set(i, 8, silk);
            web.set(8, i, silk);
        }
        for (int r : {3, 6}) web.frame(8 - r, 8 - r, 2 * r + 1, 2 * r + 1, rgb(0xd0d0d0));
        putTile(atlas, 11, web);
    }
    // Colour 0 has its own place at 64; the others follow the bit formula. For m = 1 that is 113 +
    // 96 + 1 = 210 and for m = 15 it is 113. The colour table needs 16 entries, in the order of
    // the metadata.
    for (int m = 0; m < 16; ++m) putTile(atlas, woolTile(m), wool(uint32_t(64 + m), kClothColours[m]));
    for (int s = 0; s < 8; ++s) putTile(atlas, 88 + s, crop(s));
    const std::vector<Canvas> cracks = crackStages();
    for (int k = 0; k < 10; ++k) putTile(atlas, 240 + k, cracks[size_t(k)]);
    plainAnimatedTiles(atlas);
    return atlas;
}

namespace {

// A colour map read by climate: column i = (1 - T) * 255, row j = (1 - T * H) * 255.
Canvas colorMap(Rgba wet, Rgba dry, Rgba cold) {
    Canvas map(256, 256);
    for (int j = 0; j < 256; ++j)
        for (int i = 0; i < 256; ++i) {
            // Undoes the layout described above: t is the temperature of the column, th the
            // product of temperature and humidity of the row. Dividing by 255, not 256, makes the
            // first and last pixels land exactly on 1 and 0.
            const float t = 1.0f - float(i) / 255.0f, th = 1.0f - float(j) / 255.0f;
            // Recovers the humidity by dividing. Column 51 gives t = 0.8 and row 153 gives th =
            // 0.4, so h = 0.5. The last column has t = 0 and takes h = 0 instead of dividing by
            // zero; the clamp covers rows where th exceeds t, which no humidity up to 1 can
            // produce.
            const float h = t > 0.0f ? std::clamp(th / t, 0.0f, 1.0f) : 0.0f;
            // Humidity picks between dry and wet, then temperature fades that toward the cold
            // colour. As t falls the humidity counts for less, and at t = 0 the whole column is
            // the cold colour.
            map.set(i, j, mix(cold, mix(dry, wet, h), t));
        }
    return map;
}

} // namespace

// Both maps share one layout and differ in their three colours, so a climate looks up the same
// pixel in either.
Canvas makeGrassColorMap() { return colorMap(rgb(0x4fa43a), rgb(0xbcb45a), rgb(0x86ad98)); }
Canvas makeFoliageColorMap() { return colorMap(rgb(0x2f8f24), rgb(0xa2a13a), rgb(0x628f70)); }

} // namespace quarrow::art
