/*
 * Counts what the player does, turns each statistic into its numeric id and back, and answers what
 * the statistics screen lists and in which order. Counters change through incrementStat, which
 * also marks the map as changed, so distances and achievement grants both end there. Achievements
 * form a tree through their parent rows: a grant does nothing until the parent is granted, and the
 * first one replaces the toast. The functions keep no state of their own; the caller passes in the
 * map, the toast, the pending bits and the ride's start.
 */
#include "core/player/stats.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "core/blocks/recipes.h"
#include "core/log.h"
#include "core/registry/block_ids.h"
#include "core/registry/block_table.h"
#include "core/registry/item_table.h"
#include "core/saturate.h"

namespace quarrow {

namespace {

constexpr uint32_t kAchievementBase = 0x500000;
constexpr uint32_t kPerItemBase = 0x1000000; // mined; crafted, used and broken follow 0x10000 apart
// One past the last per-item id: four ranges of 0x10000 ids each.
constexpr uint32_t kPerItemEnd = 0x1040000;
constexpr double kHintAgeMs = 2500; // the hint toast shows as already settled
constexpr double kRailAchievementBlocks = 1000;
constexpr uint16_t kDyeItem = 351;

constexpr ItemRef blockRef(uint8_t id) { return {id, false}; }
constexpr ItemRef itemRef(uint16_t id) { return {id, true}; }

uint32_t perItemBase(StatKind kind) {
    switch (kind) {
    case StatKind::Mined: return kPerItemBase;
    case StatKind::Crafted: return kPerItemBase + 0x10000;
    case StatKind::Used: return kPerItemBase + 0x20000;
    case StatKind::Broken: return kPerItemBase + 0x30000;
    case StatKind::General:
    case StatKind::Achievement: break;
    }
    return 0;
}

// Stops the program on a bad row, since the grants index achievementTable with it unchecked
// afterwards.
void requireAchievementRow(uint8_t index) {
    if (index >= kAchievementCount) {
        logError("achievement row out of range");
        std::abort();
    }
}

bool isAchievementGranted(const StatMap& map, uint8_t index) {
    return map.find(StatKey::achievement(index)).value_or(0) >= 1;
}

// Compares keys rather than references, because a key drops the item flag for ids below 256: a
// recipe result and a reference that differ only in that flag still match. Dye and wool are listed
// without asking the recipes.
bool isCraftedListed(ItemRef r) {
    if (r == itemRef(kDyeItem) || r == blockRef(block::kWool)) return true;
    return std::any_of(shapedRecipes.begin(), shapedRecipes.end(), [&](const ShapedRecipe& recipe) {
        return StatKey::crafted(recipe.result) == StatKey::crafted(r);
    });
}

bool isBrokenListed(ItemRef r) {
    if (!r.isItem) return false;
    const ItemInfo& info = itemInfo(r.id);
    // A stated durability decides alone, so a stated 0 keeps even a tool off the list. Only
    // without one does being a tool or armor count.
    if (info.maxDamage) return *info.maxDamage != 0;
    return info.tool.has_value() || info.armor.has_value();
}

} // namespace

// The rows must stay in the order of the GeneralStat enum, because statId indexes this table with
// the enum's value.
const std::array<GeneralStatInfo, kGeneralStatCount> generalStatTable = {{
    {GeneralStat::TimesPlayed, 1000, "Times played", StatUnit::Count},
    {GeneralStat::WorldsPlayed, 1001, "Worlds played", StatUnit::Count},
    {GeneralStat::SavesLoaded, 1002, "Saves loaded", StatUnit::Count},
    {GeneralStat::MultiplayerJoins, 1003, "Multiplayer joins", StatUnit::Count},
    {GeneralStat::GamesQuit, 1004, "Games quit", StatUnit::Count},
    {GeneralStat::MinutesPlayed, 1100, "Minutes Played", StatUnit::Ticks},
    {GeneralStat::DistanceWalked, 2000, "Distance Walked", StatUnit::Centimetres},
    {GeneralStat::DistanceSwum, 2001, "Distance Swum", StatUnit::Centimetres},
    {GeneralStat::DistanceFallen, 2002, "Distance Fallen", StatUnit::Centimetres},
    {GeneralStat::DistanceClimbed, 2003, "Distance Climbed", StatUnit::Centimetres},
    {GeneralStat::DistanceFlown, 2004, "Distance Flown", StatUnit::Centimetres},
    {GeneralStat::DistanceDove, 2005, "Distance Dove", StatUnit::Centimetres},
    {GeneralStat::DistanceByMinecart, 2006, "Distance by Minecart", StatUnit::Centimetres},
    {GeneralStat::DistanceByBoat, 2007, "Distance by Boat", StatUnit::Centimetres},
    {GeneralStat::DistanceByPig, 2008, "Distance by Pig", StatUnit::Centimetres},
    {GeneralStat::Jumps, 2010, "Jumps", StatUnit::Count},
    {GeneralStat::ItemsDropped, 2011, "Items Dropped", StatUnit::Count},
    {GeneralStat::DamageDealt, 2020, "Damage Dealt", StatUnit::HitPoints},
    {GeneralStat::DamageTaken, 2021, "Damage Taken", StatUnit::HitPoints},
    {GeneralStat::NumberOfDeaths, 2022, "Number of Deaths", StatUnit::Count},
    {GeneralStat::MobKills, 2023, "Mob Kills", StatUnit::Count},
    {GeneralStat::PlayerKills, 2024, "Player Kills", StatUnit::Count},
    {GeneralStat::FishCaught, 2025, "Fish Caught", StatUnit::Count},
}};

// The row numbers are the values of the achievement constants and part of the stored ids, so rows
// can't be reordered. Each parent stands in a lower row than its child, which ends the recursion
// over parents and lets one ascending pass grant a parent before its child.
const std::array<AchievementInfo, kAchievementCount> achievementTable = {{
    {"openInventory", "Taking Inventory", "Press '%1$s' to open your inventory.", 0, 0, itemRef(340), std::nullopt,
     false},
    {"mineWood", "Getting Wood", "Attack a tree until a block of wood pops out", 2, 1, blockRef(block::kLog), 0, false},
    {"buildWorkBench", "Benchmarking", "Craft a workbench with four blocks of planks", 4, -1,
     blockRef(block::kWorkbench), 1, false},
    {"buildPickaxe", "Time to Mine!", "Use planks and sticks to make a pickaxe", 4, 2, itemRef(270), 2, false},
    {"buildFurnace", "Hot Topic", "Construct a furnace out of eight stone blocks", 3, 4,
     blockRef(block::kBurningFurnace), 3, false},
    {"acquireIron", "Acquire Hardware", "Smelt an iron ingot", 1, 4, itemRef(265), 4, false},
    {"buildHoe", "Time to Farm!", "Use planks and sticks to make a hoe", 2, -3, itemRef(290), 2, false},
    {"makeBread", "Bake Bread", "Turn wheat into bread", -1, -3, itemRef(297), 6, false},
    {"bakeCake", "The Lie", "Wheat, sugar, milk and eggs!", 0, -5, itemRef(354), 6, false},
    {"buildBetterPickaxe", "Getting an Upgrade", "Construct a better pickaxe", 6, 2, itemRef(274), 3, false},
    {"cookFish", "Delicious Fish", "Catch and cook fish!", 2, 6, itemRef(350), 4, false},
    // The trailing blank is part of the text.
    {"onARail", "On A Rail", "Travel by minecart at least 1 km from where you started ", 2, 3, blockRef(block::kRail),
     5, true},
    {"buildSword", "Time to Strike!", "Use planks and sticks to make a sword", 6, -1, itemRef(268), 2, false},
    {"killEnemy", "Monster Hunter", "Attack and destroy a monster", 8, -1, itemRef(352), 12, false},
    {"killCow", "Cow Tipper", "Harvest some leather", 7, -3, itemRef(334), 12, false},
    {"flyPig", "When Pigs Fly", "Fly a pig off a cliff", 8, -4, itemRef(329), 14, true},
}};

std::optional<int32_t> StatMap::find(StatKey key) const {
    auto it = values.find(key);
    if (it == values.end()) return std::nullopt;
    return it->second;
}

bool StatMap::remove(StatKey key) {
    if (values.erase(key) == 0) return false;
    changed = true;
    return true;
}

// The inverse of decodeStatId for keys from the named constructors. Crafting item 270 (0x10E)
// gives 0x1010000 + 0x10E = 0x101010E; achievement row 5 gives 0x500005.
uint32_t statId(StatKey key) {
    switch (key.kind) {
    case StatKind::General: return generalStatTable[key.payload].id;
    case StatKind::Achievement: return kAchievementBase + key.payload;
    case StatKind::Mined:
    case StatKind::Crafted:
    case StatKind::Used:
    case StatKind::Broken: return perItemBase(key.kind) + key.payload;
    }
    return 0;
}

std::optional<StatKey> decodeStatId(uint32_t id) {
    if (id >= kAchievementBase && id < kAchievementBase + kAchievementCount) {
        return StatKey::achievement(static_cast<uint8_t>(id - kAchievementBase));
    }
    if (id >= kPerItemBase && id < kPerItemEnd) {
        const uint16_t low = static_cast<uint16_t>(id & 0xFFFF);
        // The range check above leaves 0 to 3 here, so default is the broken range. For 0x101010E
        // the shift gives 1 and the low half is 270, which is 256 or more and so becomes an item
        // again.
        switch ((id - kPerItemBase) >> 16) {
        case 0:
            // Block ids have 8 bits; cutting a larger one down would count it for a different
            // block.
            if (low > 0xFF) return std::nullopt;
            return StatKey::mined(static_cast<uint8_t>(low));
        case 1: return StatKey::crafted({low, low >= 256});
        case 2: return StatKey::used({low, low >= 256});
        default: return StatKey::broken({low, low >= 256});
        }
    }
    for (const GeneralStatInfo& row : generalStatTable) {
        if (row.id == id) return StatKey::general(row.stat);
    }
    return std::nullopt;
}

void incrementStat(StatMap& map, StatKey key, int32_t amount) {
    if (amount == 0) return;
    // A missing key starts at amount; an existing one is left as it is by try_emplace and added to
    // below.
    auto [it, inserted] = map.values.try_emplace(key, amount);
    if (!inserted) {
        // The sum is taken in 64 bits, where two 32-bit values can't overflow, and clamped
        // afterwards: 2147483640 + 100 is stored as 2147483647.
        const int64_t sum = static_cast<int64_t>(it->second) + amount;
        it->second = static_cast<int32_t>(
            std::clamp<int64_t>(sum, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
    }
    map.changed = true;
}

void addDistanceStat(StatMap& map, GeneralStat stat, double blocks) {
    // Each call rounds by itself and carries no remainder over: 0.126 blocks count 13 centimetres,
    // while 0.004 blocks round to 0 and are lost.
    const int32_t centimetres = saturatingCast<int32_t>(std::round(blocks * 100.0));
    if (centimetres > 0) incrementStat(map, StatKey::general(stat), centimetres);
}

bool blockHasMineStat(ItemRef r) {
    if (r.isItem) return false;
    // Only the low 8 bits count, as in the key of a mined block, so the filter and the counter
    // speak of the same block.
    const uint8_t id = static_cast<uint8_t>(r.id & 0xFF);
    switch (id) {
    case block::kAir:
    case block::kBedrock:
    case block::kFlowingWater:
    case block::kStillWater:
    case block::kFlowingLava:
    case block::kStillLava:
    case block::kLeaves:
    case block::kMobSpawner:
    case block::kWoodDoor:
    case block::kIronDoor:
    case block::kReed:
    case block::kTrapdoor: return false;
    // Named by their damage, so their rows carry no display name.
    case block::kWool:
    case block::kDoubleSlab:
    case block::kSlab: return true;
    default: return !blockInfo(id).displayName.empty();
    }
}

// Tells a filtered key (none) from one that is listed but never counted (0); statRowBefore relies
// on the difference. Used has no filter, so it always yields a number.
std::optional<int32_t> statValue(const StatMap& map, StatKey key) {
    switch (key.kind) {
    case StatKind::Mined:
        if (!blockHasMineStat(key.item())) return std::nullopt;
        break;
    case StatKind::Crafted:
        if (!isCraftedListed(key.item())) return std::nullopt;
        break;
    case StatKind::Broken:
        if (!isBrokenListed(key.item())) return std::nullopt;
        break;
    case StatKind::General:
    case StatKind::Achievement:
    case StatKind::Used: break;
    }
    return map.find(key).value_or(0);
}

bool statRowBefore(const StatMap& map, StatKind column, SortDirection direction, ItemRef a, ItemRef b) {
    const StatKey ka = StatKey::ofItem(column, a);
    const StatKey kb = StatKey::ofItem(column, b);
    const std::optional<int32_t> va = statValue(map, ka);
    const std::optional<int32_t> vb = statValue(map, kb);
    // Rows without a value go last in both directions, so this comes before the direction is
    // looked at.
    if (va.has_value() != vb.has_value()) return va.has_value();
    if (va && *va != *vb) return direction == SortDirection::Ascending ? *va < *vb : *va > *vb;
    // Equal values, or two missing ones, fall back to ascending ids in either direction. A row
    // compared with itself gives false, as std::sort demands of an ordering.
    return ka.payload < kb.payload;
}

StatTableRows statTableRows(const StatMap& map) {
    StatTableRows rows;
    for (const auto& [key, count] : map.values) {
        // Counters can be negative or back at 0 while their entry remains; those make no row.
        if (count <= 0) continue;
        switch (key.kind) {
        case StatKind::General:
        case StatKind::Achievement: continue;
        case StatKind::Mined:
        case StatKind::Crafted:
        case StatKind::Used:
        case StatKind::Broken: break;
        }
        const ItemRef r = key.item();
        // Ids below 256 never carry the item flag in a key, so a block that was crafted or used
        // lands in the block list too.
        if (r.isItem) {
            rows.items.push_back(r);
        } else if (blockHasMineStat(r)) {
            rows.blocks.push_back(r);
        }
    }
    // The map has no order and yields a block once per counter: one both mined and used was pushed
    // twice. Sorting puts the copies side by side, which std::unique needs to drop them.
    for (std::vector<ItemRef>* list : {&rows.blocks, &rows.items}) {
        std::sort(list->begin(), list->end(), [](ItemRef a, ItemRef b) { return a.id < b.id; });
        list->erase(std::unique(list->begin(), list->end()), list->end());
    }
    return rows;
}

std::string_view statColumnHeader(StatKind column) {
    switch (column) {
    case StatKind::Mined: return "Times Mined";
    case StatKind::Crafted: return "Times Crafted";
    case StatKind::Used: return "Times Used";
    case StatKind::Broken: return "Times Depleted";
    case StatKind::General:
    case StatKind::Achievement: break;
    }
    return {};
}

std::optional<uint8_t> findAchievementByKey(std::string_view key) {
    for (size_t i = 0; i < achievementTable.size(); ++i) {
        if (achievementTable[i].key == key) return static_cast<uint8_t>(i);
    }
    return std::nullopt;
}

// Without its parent the grant is dropped altogether, not saved for later. An index outside the
// table aborts.
void grantAchievement(StatMap& map, AchievementToast& toast, uint8_t index, double nowMs) {
    requireAchievementRow(index);
    const std::optional<uint8_t> parent = achievementTable[index].parent;
    if (parent && !isAchievementGranted(map, *parent)) return;
    // Read before the increment, which would make every grant look like a repeated one.
    const bool hadIt = map.find(StatKey::achievement(index)).value_or(0) > 0;
    incrementStat(map, StatKey::achievement(index), 1);
    if (hadIt) return;
    toast = {nowMs, index, true, false};
}

// Walks up to the root first and grants on the way back, so every parent is in place before its
// child. On an empty map row 15 grants rows 0, 1, 2, 12, 14 and 15 and returns 6; the toast ends
// up showing row 15, as each grant replaces the one before. Rows already granted are not counted
// again.
int grantAchievementWithParents(StatMap& map, AchievementToast& toast, uint8_t index, double nowMs) {
    requireAchievementRow(index);
    int granted = 0;
    if (const std::optional<uint8_t> parent = achievementTable[index].parent) {
        granted += grantAchievementWithParents(map, toast, *parent, nowMs);
    }
    if (!isAchievementGranted(map, index)) {
        grantAchievement(map, toast, index, nowMs);
        // A value a server drove below 0 can stay below 1 after one grant.
        if (isAchievementGranted(map, index)) ++granted;
    }
    return granted;
}

void grantPendingAchievements(StatMap& map, AchievementToast& toast, uint16_t& pending, double nowMs) {
    const uint16_t bits = pending;
    // The whole set is cleared at once, so a bit whose parent is still missing is lost, not
    // retried on the next call.
    pending = 0;
    for (uint8_t i = 0; i < kAchievementCount; ++i) {
        // Bit i stands for row i. With row 0 granted, a set of 6 (bits 1 and 2) grants row 1 and
        // then row 2, whose parent is row 1.
        if ((bits >> i) & 1u) grantAchievement(map, toast, i, nowMs);
    }
}

void showInventoryHint(const StatMap& map, AchievementToast& toast, double nowMs) {
    if (map.find(StatKey::achievement(achievement::kOpenInventory)).value_or(0) > 0) return;
    // Moving the start back by the hint's age on each call keeps that age constant, so the hint
    // doesn't run out while the calls go on. Any other toast is replaced.
    toast = {nowMs - kHintAgeMs, achievement::kOpenInventory, true, true};
}

void trackMinecartRide(StatMap& map, AchievementToast& toast, std::optional<BlockPos>& rideStart, BlockPos playerBlock,
                       double nowMs) {
    if (!rideStart) {
        // The first call only marks the start and can't grant anything. The start is never cleared
        // here, so later rides measure from it until the caller resets it.
        rideStart = playerBlock;
        return;
    }
    // Widened before subtracting, so that coordinates far apart can't overflow an integer.
    const double dx = static_cast<double>(playerBlock.x) - rideStart->x;
    const double dy = static_cast<double>(playerBlock.y) - rideStart->y;
    const double dz = static_cast<double>(playerBlock.z) - rideStart->z;
    // The straight line from the start counts, not the track travelled: 600 blocks along x and 800
    // along z make exactly 1000. Beyond that, every further call counts another grant.
    if (std::sqrt(dx * dx + dy * dy + dz * dz) >= kRailAchievementBlocks) {
        grantAchievement(map, toast, achievement::kOnARail, nowMs);
    }
}

} // namespace quarrow
