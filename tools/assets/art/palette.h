// One palette for the whole game: each material is a ramp of five tones from
// shadow to highlight, shared by its block tiles, item icons, mob armour and
// GUI pieces, so that iron looks like the same iron everywhere.
#pragma once

#include <algorithm>

#include "canvas.h"

namespace quarrow::art {

// Holds the shared colours as compile-time constants, grouped by kind of material. Drawing code
// picks a ramp and then a tone, either by whole index or by a fraction that at() blends between
// two neighbours. A tone's index is relative to its own ramp, so equal indices in two ramps need
// not be equally bright. Changing one value here alters everything that draws with that ramp.
struct Ramp {
    // Exactly five are needed, since at() reads up to tone[4].
    Rgba tone[5]; // 0 deepest shadow .. 4 highlight

    // t from 0 to 1 across the five tones, interpolated.
    Rgba at(float t) const {
        // Five tones leave four gaps, hence the 4. For t = 0.6 this gives 2.4, so the result lies
        // between tone[2] and tone[3] with a fraction of 0.4.
        t = std::clamp(t, 0.0f, 1.0f) * 4.0f;
        // At t = 1 the scaled value is 4, and the cap at 3 makes the pair tone[3] and tone[4] with
        // a fraction of 1. Without it tone[5] would be read, past the end.
        const int i = std::min(int(t), 3);
        return mix(tone[i], tone[i + 1], t - float(i));
    }
    // Unlike at(), this does no clamping, so i must be from 0 to 4.
    Rgba operator[](int i) const { return tone[i]; }
};

// Natural materials.
inline constexpr Ramp kStone{{rgb(0x4e4f55), rgb(0x66676d), rgb(0x7d7e83), rgb(0x94959a), rgb(0xabacb0)}};
// Each ramp in this file rises in red, green and blue from one tone to the next. Keep that when
// changing a tone, or shading will dip where it should brighten.
inline constexpr Ramp kDirt{{rgb(0x4a3322), rgb(0x5f4330), rgb(0x76553c), rgb(0x8c6849), rgb(0xa07c5a)}};
inline constexpr Ramp kSand{{rgb(0xb8a27a), rgb(0xcdb88c), rgb(0xdcc99c), rgb(0xe7d8ad), rgb(0xf1e6c2)}};
inline constexpr Ramp kGravel{{rgb(0x4f4a48), rgb(0x6b6461), rgb(0x857d78), rgb(0x9f9691), rgb(0xb9b0aa)}};
inline constexpr Ramp kClay{{rgb(0x7f8593), rgb(0x939aa8), rgb(0xa3aab7), rgb(0xb1b8c4), rgb(0xc1c7d1)}};
// The steps shrink toward white: red rises by 25, 18, 12 and then 11. Most of the visible shape
// therefore comes from the lower tones.
inline constexpr Ramp kSnow{{rgb(0xb9c6d3), rgb(0xd2dce6), rgb(0xe4ebf1), rgb(0xf0f5f8), rgb(0xfbfdff)}};
// Red, green and blue are equal in each tone, so this ramp carries brightness and no hue, unlike
// kLeaf.
inline constexpr Ramp kGreyLeaf{{rgb(0x4c4c4c), rgb(0x6e6e6e), rgb(0x8f8f8f), rgb(0xafafaf), rgb(0xcdcdcd)}};
inline constexpr Ramp kGrassGreen{{rgb(0x3d6a26), rgb(0x4f8530), rgb(0x60993a), rgb(0x74ad45), rgb(0x8ac254)}};
inline constexpr Ramp kNether{{rgb(0x4a1717), rgb(0x6a2220), rgb(0x85302b), rgb(0x9d4239), rgb(0xb35a4c)}};
inline constexpr Ramp kSoulSand{{rgb(0x2f241c), rgb(0x43342a), rgb(0x564437), rgb(0x695546), rgb(0x7d6856)}};
inline constexpr Ramp kObsidian{{rgb(0x0f0b16), rgb(0x1b1427), rgb(0x2a1f3c), rgb(0x3d2e55), rgb(0x58467a)}};
inline constexpr Ramp kCactus{{rgb(0x1d4a1f), rgb(0x2a6328), rgb(0x3a7c31), rgb(0x4f933d), rgb(0x6cab53)}};
inline constexpr Ramp kPumpkin{{rgb(0x8a3f08), rgb(0xb3570d), rgb(0xd27016), rgb(0xe58a24), rgb(0xf3a844)}};

// Woods.
inline constexpr Ramp kOakPlank{{rgb(0x5e4427), rgb(0x7a5a35), rgb(0x947043), rgb(0xa9834f), rgb(0xbd975f)}};
inline constexpr Ramp kOakBark{{rgb(0x3a2a18), rgb(0x4e3921), rgb(0x62482b), rgb(0x745734), rgb(0x88683f)}};
inline constexpr Ramp kSpruceBark{{rgb(0x261a10), rgb(0x342417), rgb(0x43301e), rgb(0x533d27), rgb(0x654c31)}};
// Even the deepest shadow here is lighter than the highlight of kOakBark, so code that swaps barks
// can't expect the same index to look equally dark.
inline constexpr Ramp kBirchBark{{rgb(0x9d9a8c), rgb(0xbcb9aa), rgb(0xd3d0c1), rgb(0xe3e0d3), rgb(0xf1efe5)}};
inline constexpr Ramp kStick{{rgb(0x3f2b17), rgb(0x573d21), rgb(0x6f512d), rgb(0x87663a), rgb(0xa07d4b)}};

// Metals, gems and minerals.
inline constexpr Ramp kIron{{rgb(0x5b5f66), rgb(0x878c94), rgb(0xb0b5bc), rgb(0xd1d5da), rgb(0xf0f2f4)}};
inline constexpr Ramp kGold{{rgb(0x8c5a12), rgb(0xc08a1c), rgb(0xe3b22d), rgb(0xf5d152), rgb(0xfff0a0)}};
// Red climbs from 19 to 200 while green goes from 103 to 255, so highlights bleach toward white as
// well as brighten.
inline constexpr Ramp kDiamond{{rgb(0x13676a), rgb(0x1f9a98), rgb(0x3fc9c0), rgb(0x7ee8dd), rgb(0xc8fff7)}};
inline constexpr Ramp kLapis{{rgb(0x102a6e), rgb(0x1a3f98), rgb(0x2656bd), rgb(0x3b74d8), rgb(0x6a9bec)}};
inline constexpr Ramp kRedstone{{rgb(0x5a0a08), rgb(0x8c120d), rgb(0xbd1f14), rgb(0xe23b22), rgb(0xff7a52)}};
// The highlight falls between tones 0 and 1 of kStone, so coal stays dark against most of the
// stone ramp.
inline constexpr Ramp kCoal{{rgb(0x121214), rgb(0x1e1e22), rgb(0x2c2c31), rgb(0x3c3c43), rgb(0x55555e)}};
// Warm, with red above green above blue, where kIron leans to blue. The two are independent, so a
// change to one must be repeated in the other if both should follow.
inline constexpr Ramp kIronOre{{rgb(0x8a6a52), rgb(0xa9846a), rgb(0xc49f84), rgb(0xd8b79d), rgb(0xead0b8)}};
inline constexpr Ramp kBrick{{rgb(0x6e2c1f), rgb(0x8c3b29), rgb(0xa54a33), rgb(0xbb5c41), rgb(0xcd7356)}};
inline constexpr Ramp kGlow{{rgb(0x8a5a14), rgb(0xbf8420), rgb(0xe3ac3a), rgb(0xf6d068), rgb(0xfff1b0)}};

// Cloth, leather and living things.
inline constexpr Ramp kLeather{{rgb(0x4d2c17), rgb(0x6b3f22), rgb(0x87532e), rgb(0xa06a3d), rgb(0xb98451)}};
// Separate from kClothColours, whose white entry is not taken from this ramp.
inline constexpr Ramp kWool{{rgb(0xa9a9a6), rgb(0xc6c6c3), rgb(0xdcdcd8), rgb(0xebebe7), rgb(0xf8f8f5)}};
inline constexpr Ramp kBone{{rgb(0x8f8a7b), rgb(0xb4ae9c), rgb(0xcfc9b6), rgb(0xe2ddcc), rgb(0xf3f0e4)}};
inline constexpr Ramp kSkin{{rgb(0x8a5a3f), rgb(0xa86f4e), rgb(0xc4875f), rgb(0xd89e74), rgb(0xe8b68b)}};
inline constexpr Ramp kPigSkin{{rgb(0xb5686c), rgb(0xcf8186), rgb(0xe29ba0), rgb(0xeeb2b5), rgb(0xf8c8ca)}};
inline constexpr Ramp kSlime{{rgb(0x2c6e22), rgb(0x3f8f2f), rgb(0x57ad41), rgb(0x79c95c), rgb(0xa3e184)}};
inline constexpr Ramp kFlame{{rgb(0x9c2a05), rgb(0xd35108), rgb(0xf28a14), rgb(0xfcc33a), rgb(0xfff0a8)}};

// Shared by icons and world art.
inline constexpr Ramp kLeaf{{rgb(0x2a5a1a), rgb(0x3a7a24), rgb(0x4e9a30), rgb(0x68b444), rgb(0x8ccc64)}};
inline constexpr Ramp kPaper{{rgb(0x9a9480), rgb(0xc0baa4), rgb(0xdcd6c0), rgb(0xece7d4), rgb(0xfaf7ec)}};
inline constexpr Ramp kFlint{{rgb(0x1a1a1e), rgb(0x2c2c32), rgb(0x42424a), rgb(0x5c5c66), rgb(0x80808c)}};
inline constexpr Ramp kWater{{rgb(0x1a3a9a), rgb(0x2450c0), rgb(0x3468dc), rgb(0x5088ec), rgb(0x80aaf6)}};
// Hue moves from red to yellow along with brightness, as in kFlame, but the highlight keeps less
// blue (96 against 168) and so stays more saturated.
inline constexpr Ramp kLava{{rgb(0x9a2a08), rgb(0xcc4a0c), rgb(0xee7418), rgb(0xf8a42c), rgb(0xffd860)}};

// GUI chrome: the warm grey of panels and buttons.
inline constexpr Ramp kPanel{{rgb(0x2b2a2e), rgb(0x5a5760), rgb(0x8e8a93), rgb(0xc2bec6), rgb(0xf4f1f6)}};

// The sixteen cloth colours, by wool metadata (0 white .. 15 black).
inline constexpr Rgba kClothColours[16] = {
    rgb(0xe9ecec), rgb(0xe8772a), rgb(0xbd45b6), rgb(0x5ba7d8), rgb(0xf3c93b), rgb(0x74bb2b),
    rgb(0xe89bb2), rgb(0x4a4f53), rgb(0x9c9d97), rgb(0x188f92), rgb(0x7c33ad), rgb(0x3b46a6),
    rgb(0x77502f), rgb(0x566f21), rgb(0xae2e28), rgb(0x1c1c21),
};

} // namespace quarrow::art
