// Placeholders that keep the tree linking until each mechanism lands in its
// own file. They do nothing: delete each one as its real version arrives.
#include "core/blocks/mechanisms.h"

namespace quarrow {

Result<void> farmlandNeighborChanged(World&, BlockPos, uint8_t) { return kOk; }

} // namespace quarrow
