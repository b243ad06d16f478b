#include "core/tick/mob_loop.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/entity/item_drops.h"
#include "core/entity/movement.h"
#include "core/entity/riding.h"
#include "core/records/player_entity.h"
#include "core/registry/block_ids.h"
#include "core/saturate.h"
#include "core/tick/key_table.h"
#include "core/world/particles.h"
#include "core/world/world.h"

namespace quarrow {

namespace {

constexpr double kPushReach = 0.2; // mobs closer than this sideways push each other

Box widened(const Box& b) {
    return {b.minX - kPushReach, b.minY, b.minZ - kPushReach, b.maxX + kPushReach, b.maxY, b.maxZ + kPushReach};
}

// Where the mob is now: the walk's index when nothing moved it, else a
// search; none when it has left the list.
std::optional<size_t> indexOf(const std::vector<MobEntry>& mobs, const MobBase* mob, size_t hint) {
    if (hint < mobs.size() && mobs[hint].mob.get() == mob) return hint;
    for (size_t i = 0; i < mobs.size(); ++i) {
        if (mobs[i].mob.get() == mob) return i;
    }
    return std::nullopt;
}

// Where the mobs stand during one walk, by columns of kCell blocks, so that
// a mob looks for the mobs it overlaps among its neighbours instead of the
// whole list. Each mob is filed again after each of its operations, since
// only then can it have moved; a mob keeps its place in the list's order
// (removals close up, additions go to the end), so sorting the found mobs
// by their order gives the list order in which they are pushed.
class MobGrid {
public:
    explicit MobGrid(const std::vector<MobEntry>& mobs) : cellIndex_(mobs.size()), placeIndex_(mobs.size()) {
        cells_.reserve(mobs.size());
        places_.reserve(mobs.size());
        fileAdded(mobs);
    }

    // Files the mobs added since the last look, and the mob where it stands now.
    void refresh(const std::vector<MobEntry>& mobs, MobBase* mob) {
        fileAdded(mobs);
        Place* place = placeOf(mob);
        if (place == nullptr) return;
        halfWidth_ = std::max(halfWidth_, mob->base.width / 2);
        const uint64_t cell = cellOf(mob->base.pos);
        if (cell == place->cell) return;
        unfile(*place);
        place->cell = cell;
        cellList(cell).push_back({mob, place->order});
    }

    // Before the mob leaves the list.
    void forget(const std::vector<MobEntry>& mobs, MobBase* mob) {
        fileAdded(mobs);
        Place* place = placeOf(mob);
        if (place == nullptr) return;
        unfile(*place);
        placeIndex_.erase(pointerKey(mob));
        --filed_;
    }

    // The filed mobs whose boxes overlap the box, in list order.
    std::span<MobBase* const> overlapping(const Box& box) {
        found_.clear();
        const int64_t x0 = cellCoord(box.minX - halfWidth_), x1 = cellCoord(box.maxX + halfWidth_);
        const int64_t z0 = cellCoord(box.minZ - halfWidth_), z1 = cellCoord(box.maxZ + halfWidth_);
        for (int64_t x = x0; x <= x1; ++x) {
            for (int64_t z = z0; z <= z1; ++z) {
                const uint32_t* list = cellIndex_.find(key(x, z));
                if (list == nullptr) continue;
                for (const Entry& e : cells_[*list]) {
                    if (box.intersects(e.mob->base.box())) found_.push_back(e);
                }
            }
        }
        std::sort(found_.begin(), found_.end(), [](const Entry& a, const Entry& b) { return a.order < b.order; });
        mobsFound_.clear();
        for (const Entry& e : found_) mobsFound_.push_back(e.mob);
        return mobsFound_;
    }

private:
    static constexpr double kCell = 4;
    struct Entry {
        MobBase* mob;
        uint64_t order;
    };
    struct Place {
        uint64_t cell;
        uint64_t order;
    };

    static int64_t cellCoord(double v) { return floorToInt<int64_t>(v / kCell); }
    static uint64_t key(int64_t x, int64_t z) {
        return (static_cast<uint64_t>(static_cast<uint32_t>(x)) << 32) | static_cast<uint32_t>(z);
    }
    static uint64_t cellOf(Vec3 p) { return key(cellCoord(p.x), cellCoord(p.z)); }
    static uint64_t pointerKey(const MobBase* mob) { return reinterpret_cast<uintptr_t>(mob); }

    Place* placeOf(const MobBase* mob) {
        const uint32_t* at = placeIndex_.find(pointerKey(mob));
        return at != nullptr ? &places_[*at] : nullptr;
    }

    // The cell's list, made empty at its first use.
    std::vector<Entry>& cellList(uint64_t cell) {
        if (const uint32_t* at = cellIndex_.find(cell)) return cells_[*at];
        cellIndex_.insert(cell, static_cast<uint32_t>(cells_.size()));
        return cells_.emplace_back();
    }

    void fileAdded(const std::vector<MobEntry>& mobs) {
        for (; filed_ < mobs.size(); ++filed_) {
            MobBase* mob = mobs[filed_].mob.get();
            const Place place{cellOf(mob->base.pos), nextOrder_++};
            if (placeOf(mob) == nullptr) { // a mob listed twice keeps its first place
                placeIndex_.insert(pointerKey(mob), static_cast<uint32_t>(places_.size()));
                places_.push_back(place);
            }
            cellList(place.cell).push_back({mob, place.order});
            halfWidth_ = std::max(halfWidth_, mob->base.width / 2);
        }
    }

    void unfile(const Place& place) {
        const uint32_t* at = cellIndex_.find(place.cell);
        if (at == nullptr) return;
        auto& list = cells_[*at];
        list.erase(std::find_if(list.begin(), list.end(), [&](const Entry& e) { return e.order == place.order; }));
    }

    KeyTable cellIndex_;
    std::vector<std::vector<Entry>> cells_;
    KeyTable placeIndex_;
    std::vector<Place> places_; // erased places stay
    std::vector<Entry> found_;
    std::vector<MobBase*> mobsFound_;
    uint64_t nextOrder_ = 0;
    size_t filed_ = 0; // the first mobs of the list that are filed
    double halfWidth_ = 0;
};

void pushOthers(MobGrid& grid, MobBase& mob) {
    const Box reach = widened(mob.base.box());
    for (MobBase* other : grid.overlapping(reach)) {
        if (other == &mob) continue;
        if (other->rideLinkId == mob.base.entityId || mob.rideLinkId == other->base.entityId) continue;
        pushApart(mob, *other);
    }
}

Result<void> dropLoot(World& world, const MobKindInfo& row, MobBase& mob) {
    while (auto drop = row.takeDrop(mob)) {
        for (uint32_t n = 0; n < drop->quantity; ++n) {
            if (auto r = dropItemAt(world.entities, mob.base.pos, drop->stack, world.random); !r) return r;
        }
    }
    return kOk;
}

// A monster killed by a player's hit earns that player the hunter achievement.
void creditKill(World& world, const MobKindInfo& row, const MobBase& mob) {
    if (!countsAsEnemy(row.typeWord) || mob.health > 0 || !mob.lastDamageSource.hasPosition) return;
    if (PlayerEntity* player = findPlayer(world, mob.lastDamageSource.attackerId)) {
        player->pendingAchievements |= kPendingKillEnemy;
    }
}

enum class Next : bool { SameIndex, NextIndex };

// One mob's turn, up to its removal; what the walk does next. Operations
// may add mobs, so the mob is found again after each of them; one that has
// left the list meanwhile ends its turn.
Result<Next> updateMob(World& world, std::span<const MobKindInfo, kMobKindCount> kinds, MobGrid& grid, size_t& i) {
    std::vector<MobEntry>& mobs = world.entities.mobs;
    MobBase* mob = mobs[i].mob.get();
    const MobKindInfo& row = kinds[static_cast<size_t>(mobs[i].kind())];
    const MobActContext context{world, world.playerEntities, world.playerViews, world.random};
    auto stillListed = [&] {
        const auto at = indexOf(mobs, mob, i);
        if (at) i = *at;
        return at.has_value();
    };
    if (auto r = row.tick(*mob, world, world.playerViews, world.random); !r) return std::unexpected(r.error());
    if (!stillListed()) return Next::SameIndex;
    grid.refresh(mobs, mob);
    if (countBlocksInBox(world, mob->base.box(), block::kCactus) != 0) {
        row.hurt(*mob, world, 1, DamageSource{}, world.random);
    }
    pushOthers(grid, *mob);
    if (auto r = row.act(*mob, context); !r) return std::unexpected(r.error());
    if (!stillListed()) return Next::SameIndex;
    grid.refresh(mobs, mob);
    if (mob->drownedThisTick) spawnParticleBurst(world.entities, mob->base.pos, mob->base.motion, world.random);
    if (auto r = dropLoot(world, row, *mob); !r) return std::unexpected(r.error());
    const bool peaceful = isHostile(row.typeWord) && world.difficulty == 0;
    if (!peaceful && !mob->dead) return Next::NextIndex;
    if (!peaceful) {
        creditKill(world, row, *mob);
        if (auto r = row.onDeath(*mob, context); !r) return std::unexpected(r.error());
        if (!stillListed()) return Next::SameIndex;
    }
    grid.forget(mobs, mob);
    const EntityId id = mob->base.entityId;
    mobs.erase(mobs.begin() + static_cast<std::ptrdiff_t>(i));
    unlinkEntity(world, id);
    return Next::SameIndex;
}

const MobBase* findLiveMount(const EntityStore& store, EntityId id) {
    const MobEntry* entry = store.find<MobEntry>(id);
    if (entry == nullptr) return nullptr;
    const MobBase& m = *entry->mob;
    return m.dead || m.health <= 0 ? nullptr : &m;
}

bool ridesMinecart(const World& world, EntityId id) { return world.entities.find<MinecartEntity>(id) != nullptr; }

} // namespace

void pushApart(MobBase& mob, MobBase& other) { pushApartSideways(mob.base, other.base); }

Result<void> updateMobs(World& world, std::span<const MobKindInfo, kMobKindCount> kinds) {
    // The length is read anew each turn: a slime's split appends its young.
    MobGrid grid(world.entities.mobs);
    for (size_t i = 0; i < world.entities.mobs.size();) {
        auto next = updateMob(world, kinds, grid, i);
        if (!next) return std::unexpected(next.error());
        if (*next == Next::NextIndex) ++i;
    }
    placeMobRiders(world);
    return kOk;
}

void placeMobRiders(World& world) {
    std::vector<MobEntry>& mobs = world.entities.mobs;
    for (MobEntry& entry : mobs) {
        MobBase& rider = *entry.mob;
        if (rider.rideLinkId == 0 || ridesMinecart(world, rider.rideLinkId)) continue;
        const MobBase* mount = findLiveMount(world.entities, rider.rideLinkId);
        if (mount == nullptr) {
            rider.rideLinkId = 0;
            continue;
        }
        const Vec3 m = mount->base.pos;
        rider.base.pos = {m.x, m.y + 0.75 * mount->base.height + mount->mountOffset, m.z};
        rider.base.motion = {};
    }
}

} // namespace quarrow
