// The sheet painters of the art generator, one source file each. They take
// the sheets they build on (the GUI draws block tiles, the window icon is a
// block) and return finished images.
#pragma once

#include <string>
#include <vector>

#include "art.h"

namespace quarrow::art {

// terrain.cpp: the block atlas and the two colour maps.
Canvas makeTerrainAtlas();
Canvas makeGrassColorMap();
Canvas makeFoliageColorMap();

// items.cpp: the item atlas and the clock's dial.
Canvas makeItemAtlas();
Canvas makeClockDial();

// font.cpp: the glyph sheet.
Canvas makeFontSheet();

// gui.cpp: the GUI sheet, icons, container panels, slots, background,
// achievement panel and pack icons.
std::vector<NamedImage> makeGuiImages(const Canvas& terrain);

// logo.cpp: the title logo, the start-up logo and the window icon.
std::vector<NamedImage> makeLogoImages(const Canvas& terrain);

// mobs.cpp: the mob textures, the player and the armour layers.
std::vector<NamedImage> makeMobImages();

// misc.cpp: particles, paintings, arrows, boat, cart, sign, sky, weather,
// map and screen overlays.
std::vector<NamedImage> makeMiscImages(const Canvas& terrain);

// texts.cpp: the splash lines (one a line) and the maker line.
std::string splashText();
std::string makerText();

// An isometric block from three faces of the atlas (top, left, right), as
// the icons and logos draw one: `size` pixels wide.
Canvas isoBlock(const Canvas& atlas, int topTile, int leftTile, int rightTile, int size, Rgba topTint = rgb(0xffffff));

} // namespace quarrow::art
