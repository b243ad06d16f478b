/*
 * Answers whether entities stand in a chunk, and empties a whole store. Both chunk queries scan
 * the lists and stop at the first match, testing positions through inChunk, so a record counts for
 * the one chunk that holds its pos, even if its box reaches into the next.
 */
#include "core/records/entity_store.h"

#include <cmath>

namespace quarrow {

namespace {

// Frees a list's storage, not just its elements.
template <typename List> void release(List& list) {
    // clear() would keep the capacity; after the swap the old buffer belongs to the local list and
    // is freed on return.
    List empty;
    list.swap(empty);
}

// Compared as doubles: a position far outside the int range has no chunk there.
bool inChunk(const Vec3& pos, int32_t cx, int32_t cz) {
    // floor keeps negative positions right: x -0.5 lies in chunk -1, where truncation would give
    // 0.
    return std::floor(pos.x / 16) == cx && std::floor(pos.z / 16) == cz;
}

template <typename List> bool anyBaseIn(const List& list, int32_t cx, int32_t cz) {
    for (const auto& e : list) {
        if (inChunk(e.base.pos, cx, cz)) return true;
    }
    return false;
}

} // namespace

bool anyEntityInChunk(const EntityStore& store, int32_t cx, int32_t cz) {
    for (const MobEntry& entry : store.mobs) {
        if (entry.mob && inChunk(entry.mob->base.pos, cx, cz)) return true;
    }
    for (const PaintingEntity& p : store.paintings) {
        if (inChunk(p.pos, cx, cz)) return true;
    }
    return anyBaseIn(store.items, cx, cz) || anyBaseIn(store.arrows, cx, cz) || anyBaseIn(store.fireballs, cx, cz) ||
           anyBaseIn(store.throwables, cx, cz) || anyBaseIn(store.fallingBlocks, cx, cz) ||
           anyBaseIn(store.primedTnt, cx, cz) || anyBaseIn(store.boats, cx, cz) || anyBaseIn(store.minecarts, cx, cz) ||
           anyBaseIn(store.fishingHooks, cx, cz) || anyBaseIn(store.lightningBolts, cx, cz);
}

bool anyUnstorableEntityInChunk(const EntityStore& store, int32_t cx, int32_t cz) {
    for (const MinecartEntity& cart : store.minecarts) {
        if (cart.riderId != 0 && inChunk(cart.base.pos, cx, cz)) return true;
    }
    return anyBaseIn(store.fireballs, cx, cz) || anyBaseIn(store.throwables, cx, cz) ||
           anyBaseIn(store.fallingBlocks, cx, cz) || anyBaseIn(store.primedTnt, cx, cz) ||
           anyBaseIn(store.fishingHooks, cx, cz) || anyBaseIn(store.lightningBolts, cx, cz);
}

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
    // Mobs are reset one by one because a vector does not promise the order in which it destroys
    // its elements.
    for (MobEntry& entry : store.mobs) entry.mob.reset();
    release(store.mobs);
    // Only the store's own counter restarts; one reached through sharedNextEntityId runs on, as
    // other worlds may still take ids from it.
    store.nextEntityId = 1;
}

} // namespace quarrow
