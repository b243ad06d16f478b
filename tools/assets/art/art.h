// The client's built-in art: every image and text it ships with, drawn by
// code from palettes, seeded noise, shapes and small pixel maps. One call
// makes all of it; the same source makes the same bytes every time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "canvas.h"

namespace quarrow::art {

struct NamedImage {
    std::string name; // path name, as "terrain.png"
    Canvas image;
};

struct NamedText {
    std::string name;
    std::string text;
};

struct Art {
    std::vector<NamedImage> images;
    std::vector<NamedText> texts;

    const Canvas& image(std::string_view name) const; // stops the program for an unknown name
};

Art generateArt();

// What is wrong with the art: an image at a size other than its table row, a
// required pixel that is not as the client needs it, a splash line it cannot
// show. Empty when everything holds.
std::vector<std::string> checkArt(const Art& art);

// The PNG file of an image (libpng, default compression, no time stamp).
std::vector<uint8_t> encodePng(const Canvas& image);

// Writes the contact sheets the README shows (2x scale) into `dir`.
bool writeContactSheets(const Art& art, const std::string& dir);

} // namespace quarrow::art
