// The entities of a chunk's "Entities" list. Entity records are not stored
// yet: the writer writes none and the loader skips every compound, so chunks
// round-trip with an empty list and stored entities of other versions are
// passed over without harm.
#pragma once

#include <cstdint>
#include <vector>

#include "core/error.h"

namespace quarrow {

class Compound;
class Tag;
struct EntityStore;
struct World;

Result<void> writeEntityListTag(EntityStore& store, int32_t cx, int32_t cz, std::vector<Tag>& out);
Result<void> entityFromTag(EntityStore& store, const Compound& entity);

// Sets the world's entity storage slot to the pair above.
void installEntityStoreHook(World& world);

} // namespace quarrow
