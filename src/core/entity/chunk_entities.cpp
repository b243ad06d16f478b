#include "core/entity/chunk_entities.h"

#include "core/world/tag.h"
#include "core/world/world.h"

namespace quarrow {

Result<void> writeEntityListTag(EntityStore&, int32_t, int32_t, std::vector<Tag>&) { return kOk; }

Result<void> entityFromTag(EntityStore&, const Compound&) { return kOk; }

void installEntityStoreHook(World& world) {
    EntityStore* store = &world.entities;
    world.entityStoreHook.writeEntities = [store](int32_t cx, int32_t cz, std::vector<Tag>& out) {
        return writeEntityListTag(*store, cx, cz, out);
    };
    world.entityStoreHook.loadEntity = [store](const Compound& entity) { return entityFromTag(*store, entity); };
}

} // namespace quarrow
