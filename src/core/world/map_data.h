// A map item's picture and where it is centred.
#pragma once

#include <array>
#include <cstdint>

namespace quarrow {

struct MapData {
    int32_t xCenter = 0;
    int32_t zCenter = 0;
    uint8_t scale = 3;
    int8_t dimension = 0;
    std::array<uint8_t, 128 * 128> colors{};
};

} // namespace quarrow
