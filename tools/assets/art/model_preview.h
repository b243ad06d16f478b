// Box models drawn in software for the contact sheets (see model_preview.cpp).
#pragma once

#include <vector>

#include "canvas.h"

namespace quarrow::art {

// One textured box in model units (y down, front toward -z), as the game's
// model tables give it.
struct PreviewBox {
    float ox, oy, oz, sx, sy, sz;
    float tu, tv;
    float inflate = 0;
    bool mirror = false;
    float px = 0, py = 0, pz = 0;
    float rx = 0, ry = 0, rz = 0;
};

struct PreviewLayer {
    const Canvas* texture;
    std::vector<PreviewBox> boxes;
    bool blended = false;
};

// The layers drawn into a size by size image, turned by `yawDegrees`.
Canvas renderModel(const std::vector<PreviewLayer>& layers, int size, float yawDegrees);

} // namespace quarrow::art
