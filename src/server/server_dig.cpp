#include "server/server_dig.h"

#include "core/player/attack_dig.h"

namespace quarrow {

// The server counts no statistics of its own; the play handler tells the
// client what it mined.
Result<bool> breakDugBlock(World& world, PlayerEntity& player, BlockPos pos, uint8_t id, uint8_t metadata) {
    return breakBlockAsPlayer(world, player, pos, id, metadata, nullptr);
}

} // namespace quarrow
