// The entities of a chunk's "Entities" list: which records a chunk holds,
// the compound of each kind, and how a stored compound becomes a record of
// the entity store again. Mobs go through their kinds' save and load
// operations; dropped items, arrows, paintings, boats and minecarts are
// written here. Particles, pickup effects, fireballs, throwables, falling
// blocks, primed TNT, fishing hooks and lightning are never stored.
//
// Stored compounds are outside input: every id is checked against the
// registries, every stack count against the largest stack, and every
// position, motion and rotation must be finite. A compound that fails a
// check is skipped and nothing else is lost.
#pragma once

#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "core/error.h"
#include "core/types.h"
#include "core/world/world_hooks.h"

namespace quarrow {

class Compound;
class Tag;
struct EntityStore;
struct World;

inline constexpr uint8_t kMaxStoredStackCount = 64; // the largest stack of any block or item

// Creates at most one entity from one compound. Dropped items and arrows
// keep id 0 until the end of the next world tick; the others take the
// store's next id now.
Result<EntityLoad> entityFromTag(EntityStore& store, const Compound& entity);

// Appends one compound for each stored entity whose position lies in chunk
// (cx, cz), in write order: mobs, dropped items, arrows, paintings, boats,
// minecarts, each group in list order; dead arrows, boats and carts are left
// out. Walks every list: a run of saves uses EntityChunkIndex instead.
Result<void> writeEntityListTag(const EntityStore& store, int32_t cx, int32_t cz, std::vector<Tag>& out);

// Takes out of the store every entity writeEntityListTag would consider for
// chunk (cx, cz), the dead ones it leaves out included; mobs go through
// their kind's destroy operation. The lists keep their order.
void removeStoredEntities(EntityStore& store, int32_t cx, int32_t cz);

// The store's stored entities sorted by chunk once, so that each chunk of a
// run of saves costs only its own entities. Valid while the store's lists
// keep the lengths they had when it was built; a write after they changed
// is a broken caller contract and stops the program.
class EntityChunkIndex {
public:
    void build(const EntityStore& store);
    void clear();
    bool built() const { return built_; }
    // As writeEntityListTag, from the buckets.
    Result<void> write(const EntityStore& store, int32_t cx, int32_t cz, std::vector<Tag>& out) const;

    enum class List : uint8_t { Mobs, Items, Arrows, Paintings, Boats, Minecarts };
    struct Ref {
        List list;
        uint32_t index;
    };

private:
    std::unordered_map<ChunkKey, std::vector<Ref>> buckets_;
    std::array<size_t, 6> lengths_{};
    bool built_ = false;
};

// Which stored compounds a chunk's record keeps first when it cannot hold
// them all (lowest first): what a player placed, tamed or saddled never comes
// back by itself; mobs spawn again; dropped items and arrows soon despawn.
int storedEntityRank(const Compound& entity);

// Sets the world's entity storage slot to the pair above and the index for
// runs of saves.
void installEntityStoreHook(World& world);

// Rebuilds the world as empty for a session of play (resetWorld) with the
// entity storage slot set, so that stored entities load, save and unload
// with their chunks. Every program that opens a world for play starts here.
void resetWorldForPlay(World& world);

} // namespace quarrow
