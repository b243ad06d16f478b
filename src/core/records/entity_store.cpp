#include "core/records/entity_store.h"

namespace quarrow {

namespace {

// Frees a list's storage, not just its elements.
template <typename List>
void release(List& list) {
    List empty;
    list.swap(empty);
}

} // namespace

void freeEntityStore(EntityStore& store) {
    release(store.items);
    release(store.arrows);
    release(store.fireballs);
    release(store.throwables);
    release(store.fallingBlocks);
    release(store.primedTnt);
    release(store.particles);
    release(store.pickupEffects);
    release(store.paintings);
    release(store.boats);
    release(store.minecarts);
    release(store.fishingHooks);
    release(store.lightningBolts);
    release(store.lightningEvents);
    release(store.pickupEvents);
    release(store.explosionEvents);
    release(store.explodedBlockOffsets);
    for (MobEntry& entry : store.mobs) entry.mob.reset();
    release(store.mobs);
    store.nextEntityId = 1;
}

} // namespace quarrow
