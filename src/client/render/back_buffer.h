// Reading the drawn frame back: what screenshots and the pictures of the
// README are made of. The software renderer keeps the back buffer after the
// swap, so the frame last swapped can be read too.
#pragma once

#include <cstdint>
#include <vector>

#include "core/gui_scale.h"

namespace quarrow {

// RGB8, rows packed (width * 3 bytes), the bottom row first as GL gives them.
std::vector<uint8_t> readBackBufferRgb(WindowSize size);

} // namespace quarrow
