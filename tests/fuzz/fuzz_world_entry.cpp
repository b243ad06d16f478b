// Any bytes as a world's level file: what the world list makes of them (an
// entry and its detail line) and what the session makes of its player (a
// place that is finite and inside the world, or the new player's place).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "client/app/world_session.h"
#include "client/gui/world_list_screen.h"
#include "core/player/player.h"
#include "core/records/player_entity.h"
#include "core/registry/item_table.h"
#include "core/stream/level_file.h"
#include "core/world/world_limits.h"

namespace {

bool inside(double v) { return std::isfinite(v) && std::fabs(v) < double(quarrow::kWorldCoordinateLimit); }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace quarrow;
    const auto level = parseLevelFile(std::span<const uint8_t>(data, size));
    if (!level) return 0;
    for (int64_t offset : {int64_t{0}, int64_t{-50400}, int64_t{50400}}) {
        WorldListEntry entry = worldListEntry("World", *level, uint64_t(std::max<int64_t>(level->sizeOnDisk, 0)));
        entry.utcOffsetSeconds = offset;
        if (entry.displayName.size() > kWorldListNameBytes) std::abort();
        const std::string line = worldDetailLine(entry);
        if (line.rfind("World (", 0) != 0 || line.size() > 64) std::abort();
    }
    if (!level->player) return 0;
    PlayerEntity player;
    restoreSavedPlayer(player, *level->player);
    const Vec3& p = player.base.pos;
    const Vec3& m = player.base.motion;
    if (!inside(p.x) || !inside(p.y) || !inside(p.z)) std::abort();
    if (!std::isfinite(m.x) || !std::isfinite(m.y) || !std::isfinite(m.z)) std::abort();
    for (const ItemStack& s : player.inventory) {
        if (s.present && (!isKnownItemId(s.id) || s.count == 0)) std::abort();
    }
    return 0;
}
