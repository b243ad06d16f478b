// Start-up and shutdown of the client: the steps that fill the application
// record, and those that save what must survive and release the rest.
#pragma once

#include "client/app/app_state.h"
#include "core/error.h"

namespace quarrow {

// Platform, window with its icon and GL context, folders, randoms and the
// animated tiles, options, the GL table, the statistics of earlier runs,
// textures, map texture, colour maps, font, the compass and clock bases,
// shader program, the logo on the screen and the placeholder terrain
// generator. On an error everything acquired so far is released again.
Result<void> initClient(AppState& app);

// Writes the statistics and saves an open world, then releases every
// resource of the record down to the platform itself. Never fails: what
// cannot be saved is logged and passed over.
void shutdownClient(AppState& app);

} // namespace quarrow
