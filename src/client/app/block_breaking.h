// Digging on the client: the block under the crosshair is dug while the
// attack button is held and breaks when its progress is full.
#pragma once

#include "core/error.h"

namespace quarrow {

struct AppState;

// One client tick of digging.
Result<void> updateBlockBreaking(AppState& app);

} // namespace quarrow
