// The few block ids that terrain and caves write or test. Ids are the same
// everywhere; these only give them names inside the generators.
#pragma once

#include <cstdint>

namespace quarrow::gen {

enum BlockId : uint8_t {
    Air = 0,
    Stone = 1,
    Grass = 2,
    Dirt = 3,
    Bedrock = 7,
    StationaryWater = 9,
    FlowingLava = 10,
    StationaryLava = 11,
    Sand = 12,
    Gravel = 13,
    Sandstone = 24,
    Ice = 79,
    Netherrack = 87,
};

} // namespace quarrow::gen
