// One stored entity compound, as found in a chunk's "Entities" list, fed to
// the entity loader. It makes at most one entity and fails only for lack of
// memory; what it makes has a finite position within reach and a stack the
// registries know. Written back and loaded again, the entity writes the
// same compound.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "core/entity/chunk_entities.h"
#include "core/entity/entity_tags.h"
#include "core/records/entity_store.h"
#include "core/registry/item_table.h"
#include "core/saturate.h"
#include "core/world/tag.h"

namespace {

using namespace quarrow;

size_t countStored(const EntityStore& s) {
    return s.mobs.size() + s.items.size() + s.arrows.size() + s.paintings.size() + s.boats.size() + s.minecarts.size();
}

void requireUsable(Vec3 p) {
    for (double v : {p.x, p.y, p.z}) {
        if (!std::isfinite(v) || std::fabs(v) > kMaxEntityCoordinate + 2) std::abort();
    }
}

// The position that decides the entity's chunk.
Vec3 positionOf(const EntityStore& s) {
    if (!s.mobs.empty()) return s.mobs[0].mob->base.pos;
    if (!s.items.empty()) {
        const ItemStack& stack = s.items[0].stack;
        if (!isKnownItemId(stack.id) || stack.count == 0 || stack.count > kMaxStoredStackCount) std::abort();
        return s.items[0].base.pos;
    }
    if (!s.arrows.empty()) return s.arrows[0].base.pos;
    if (!s.paintings.empty()) return s.paintings[0].pos;
    if (!s.boats.empty()) return s.boats[0].base.pos;
    for (const ItemStack& slot : s.minecarts[0].slots) {
        if (slot.present && !isKnownItemId(slot.id)) std::abort();
    }
    return s.minecarts[0].base.pos;
}

std::vector<std::vector<uint8_t>> writeBack(const EntityStore& s, Vec3 at) {
    std::vector<Tag> tags;
    if (!writeEntityListTag(s, floorToInt(at.x) >> 4, floorToInt(at.z) >> 4, tags)) std::abort();
    if (tags.size() != 1) std::abort();
    std::vector<std::vector<uint8_t>> out;
    out.push_back(*serializeRoot(*tags[0].as<Compound>()));
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto root = readRootTag(std::span<const uint8_t>(data, size));
    if (!root || root->as<Compound>() == nullptr) return 0;
    EntityStore first;
    auto loaded = entityFromTag(first, *root->as<Compound>());
    if (!loaded) std::abort();
    const size_t n = countStored(first);
    if (n != (*loaded == EntityLoad::Loaded ? 1u : 0u)) std::abort();
    if (n == 0) return 0;
    const Vec3 at = positionOf(first);
    requireUsable(at);
    const auto written = writeBack(first, at);

    auto again = readRootTag(written[0]);
    if (!again) std::abort();
    EntityStore second;
    auto reloaded = entityFromTag(second, *again->as<Compound>());
    if (!reloaded || *reloaded != EntityLoad::Loaded) std::abort();
    if (writeBack(second, positionOf(second)) != written) std::abort();
    freeEntityStore(first);
    freeEntityStore(second);
    return 0;
}
