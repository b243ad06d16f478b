#include "client/app/block_breaking.h"

namespace quarrow {

Result<void> updateBlockBreaking(AppState&) { return {}; }

} // namespace quarrow
