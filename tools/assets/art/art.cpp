/*
 * Builds the full set of built-in images and texts, and looks images up by name. The terrain atlas
 * is drawn first because other makers take it as input, and joins the list once they are done.
 */
#include "art.h"

#include <cstdio>
#include <cstdlib>

#include "client/render/builtin_images.h"
#include "sheets.h"

namespace quarrow::art {

const Canvas& Art::image(std::string_view name) const {
    // The first match wins; the reference points into `images` and holds until that list changes.
    for (const NamedImage& n : images)
        if (n.name == name) return n.image;
    std::fprintf(stderr, "art: no image named %.*s\n", int(name.size()), name.data());
    std::abort();
}

Art generateArt() {
    Art art;
    Canvas terrain = makeTerrainAtlas();
    art.images.push_back({std::string(kGrassColorMapImage.name), makeGrassColorMap()});
    art.images.push_back({std::string(kFoliageColorMapImage.name), makeFoliageColorMap()});
    art.images.push_back({"gui/items.png", makeItemAtlas()});
    art.images.push_back({std::string(kClockDialImage.name), makeClockDial()});
    art.images.push_back({std::string(kFontSheetImage.name), makeFontSheet()});
    for (auto* make : {&makeGuiImages, &makeLogoImages, &makeMiscImages})
        for (NamedImage& n : make(terrain)) art.images.push_back(std::move(n));
    for (NamedImage& n : makeMobImages()) art.images.push_back(std::move(n));
    // Moved only here, since the makers in the loop above still read `terrain`.
    art.images.push_back({"terrain.png", std::move(terrain)});
    art.texts.push_back({std::string(kSplashTextName), splashText()});
    art.texts.push_back({std::string(kMakerTextName), makerText()});
    return art;
}

} // namespace quarrow::art
