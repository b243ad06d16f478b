// Any bytes as a world's level file: what the world list makes of them (an
// entry and its detail line) and what the session makes of its player (a
// place that is finite and inside the world, or the new player's place).
// A first byte of 0xFF (no gzip stream starts so) means the rest is a bare
// tag stream that is packed here first, so the fuzzer reaches the fields
// behind the inflater's checksum.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "client/app/world_session.h"
#include "client/gui/world_list_screen.h"
#include "core/player/player.h"
#include "core/records/player_entity.h"
#include "core/registry/item_table.h"
#include "core/stream/level_file.h"
#include "core/world/compression.h"
#include "core/world/world_limits.h"

namespace {

bool inside(double v) { return std::isfinite(v) && std::fabs(v) < double(quarrow::kWorldCoordinateLimit); }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace quarrow;
    std::span<const uint8_t> file(data, size);
    std::vector<uint8_t> packed;
    if (size > 0 && data[0] == 0xFF) {
        auto p = compressBuffer(Container::Gzip, file.subspan(1));
        if (!p) return 0;
        packed = std::move(*p);
        file = packed;
    }
    const auto level = parseLevelFile(file);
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
