// How far the player has got with a block, as the client tells the server
// in the digging message. The core's player actions report it through the
// server link; the packet's field carries it unchanged.
#pragma once

#include <cstdint>

namespace quarrow {

// A value outside these is carried as it came and means nothing.
enum class DigStatus : uint8_t {
    Started = 0, // the face in the message is the clicked one
    Finished = 2,
};

} // namespace quarrow
