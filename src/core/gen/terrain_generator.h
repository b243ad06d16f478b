// The terrain generator of one dimension, built from the world seed.
#pragma once

#include <cstdint>

namespace quarrow {

struct TerrainGenerator {
    int64_t seed = 0;
    bool nether = false;
};

} // namespace quarrow
