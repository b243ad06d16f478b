// The client's statistics: general counters, per-block and per-item counters
// and the sixteen achievements, all kept in one map keyed by statistic. Every
// statistic has a numeric id, which the stats file stores and a server's
// statistic packets carry.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/registry/item_stack.h"
#include "core/types.h"

namespace quarrow {

enum class StatKind : uint8_t { General = 0, Achievement = 1, Mined = 2, Crafted = 3, Used = 4, Broken = 5 };

enum class GeneralStat : uint8_t {
    TimesPlayed,
    WorldsPlayed,
    SavesLoaded,
    MultiplayerJoins,
    GamesQuit,
    MinutesPlayed,
    DistanceWalked,
    DistanceSwum,
    DistanceFallen,
    DistanceClimbed,
    DistanceFlown,
    DistanceDove,
    DistanceByMinecart,
    DistanceByBoat,
    DistanceByPig,
    Jumps,
    ItemsDropped,
    DamageDealt,
    DamageTaken,
    NumberOfDeaths,
    MobKills,
    PlayerKills,
    FishCaught,
};
inline constexpr size_t kGeneralStatCount = 23;

// How the statistics screen shows a general value.
enum class StatUnit : uint8_t { Count, Ticks, Centimetres, HitPoints };

struct GeneralStatInfo {
    GeneralStat stat;
    uint32_t id;
    std::string_view label;
    StatUnit unit;
};
extern const std::array<GeneralStatInfo, kGeneralStatCount> generalStatTable;

// One statistic. Built only through the named constructors, which keep the
// payload canonical: a block reference holds its low 8 bits and the item flag
// is set exactly for ids of 256 and up, so equal keys have equal ids.
struct StatKey {
    StatKind kind = StatKind::General;
    uint16_t payload = 0; // the GeneralStat, the achievement row or the block or item id
    bool isItem = false;

    static constexpr StatKey general(GeneralStat s) { return {StatKind::General, static_cast<uint16_t>(s), false}; }
    static constexpr StatKey achievement(uint8_t row) { return {StatKind::Achievement, row, false}; }
    static constexpr StatKey mined(uint8_t block) { return {StatKind::Mined, block, false}; }
    static constexpr StatKey crafted(ItemRef r) { return ofItem(StatKind::Crafted, r); }
    static constexpr StatKey used(ItemRef r) { return ofItem(StatKind::Used, r); }
    static constexpr StatKey broken(ItemRef r) { return ofItem(StatKind::Broken, r); }
    // The per-block or per-item key of a column (Mined takes the block's low 8 bits).
    static constexpr StatKey ofItem(StatKind kind, ItemRef r) {
        const uint16_t v = r.isItem ? r.id : static_cast<uint16_t>(r.id & 0xFF);
        if (kind == StatKind::Mined) return {kind, static_cast<uint16_t>(v & 0xFF), false};
        return {kind, v, v >= 256};
    }

    constexpr ItemRef item() const { return {payload, isItem}; }
    friend constexpr bool operator==(const StatKey&, const StatKey&) = default;
};

struct StatKeyHash {
    size_t operator()(const StatKey& k) const noexcept {
        const uint64_t packed = static_cast<uint64_t>(k.kind) << 17 | static_cast<uint64_t>(k.isItem) << 16 | k.payload;
        return static_cast<size_t>(packed * 0x9E3779B97F4A7C15ull >> 16);
    }
};

// The client's statistics for the whole run. A key that is absent counts as
// 0. Every increment sets changed; a successful write of the stats file
// clears it.
struct StatMap {
    std::unordered_map<StatKey, int32_t, StatKeyHash> values;
    bool changed = false;

    std::optional<int32_t> find(StatKey key) const;
    // Removes the entry; sets changed when there was one.
    bool remove(StatKey key);
};

uint32_t statId(StatKey key);
// The key of a stored or received id; none for ids no statistic has.
std::optional<StatKey> decodeStatId(uint32_t id);

// Adds amount, saturating at both ends of the 32-bit range; 0 does nothing.
void incrementStat(StatMap& map, StatKey key, int32_t amount);

// Distance statistics count centimetres: blocks x 100, rounded half away
// from zero, only when that is above 0.
void addDistanceStat(StatMap& map, GeneralStat stat, double blocks);

bool blockHasMineStat(ItemRef r);
// The value the statistics screen shows: none when the key is filtered out
// of its list, else the stored value or 0.
std::optional<int32_t> statValue(const StatMap& map, StatKey key);

enum class SortDirection : uint8_t { Ascending, Descending };
// The statistics screen's row order for one column (Mined, Crafted, Used or
// Broken): rows with a value first, by value in the direction, then by id.
bool statRowBefore(const StatMap& map, StatKind column, SortDirection direction, ItemRef a, ItemRef b);
// The rows of the statistics screen's two tables, each id once, ascending:
// every block with a positive mined, crafted, used or broken counter that
// has a mine statistic, and every item with such a counter.
struct StatTableRows {
    std::vector<ItemRef> blocks;
    std::vector<ItemRef> items;
};
StatTableRows statTableRows(const StatMap& map);

// The column header of a per-block or per-item list.
std::string_view statColumnHeader(StatKind column);

struct AchievementInfo {
    std::string_view key;
    std::string_view title;
    std::string_view description; // "%1$s" stands for the inventory key's name
    int32_t column = 0;
    int32_t row = 0;
    ItemRef icon;
    std::optional<uint8_t> parent;
    bool special = false;
};
inline constexpr size_t kAchievementCount = 16;
extern const std::array<AchievementInfo, kAchievementCount> achievementTable;

namespace achievement {
inline constexpr uint8_t kOpenInventory = 0;
inline constexpr uint8_t kMineWood = 1;
inline constexpr uint8_t kBuildWorkBench = 2;
inline constexpr uint8_t kBuildPickaxe = 3;
inline constexpr uint8_t kBuildFurnace = 4;
inline constexpr uint8_t kAcquireIron = 5;
inline constexpr uint8_t kBuildHoe = 6;
inline constexpr uint8_t kMakeBread = 7;
inline constexpr uint8_t kBakeCake = 8;
inline constexpr uint8_t kBuildBetterPickaxe = 9;
inline constexpr uint8_t kCookFish = 10;
inline constexpr uint8_t kOnARail = 11;
inline constexpr uint8_t kBuildSword = 12;
inline constexpr uint8_t kKillEnemy = 13;
inline constexpr uint8_t kKillCow = 14;
inline constexpr uint8_t kFlyPig = 15;
} // namespace achievement

// The row whose key is key ("buildWorkBench"), as the container clicks name them.
std::optional<uint8_t> findAchievementByKey(std::string_view key);

// The achievement toast of the client's state; the frame draws it.
struct AchievementToast {
    double startMs = 0; // the platform's millisecond tick count when it started
    uint8_t index = 0;
    bool present = false;
    bool isHint = false; // a hint for an achievement not yet granted
};

// Grants row index when its parent is granted; only the first grant starts
// the toast. Repeated grants keep counting.
void grantAchievement(StatMap& map, AchievementToast& toast, uint8_t index, double nowMs);
// Grants the missing ancestors first; the number of achievements newly granted.
int grantAchievementWithParents(StatMap& map, AchievementToast& toast, uint8_t index, double nowMs);
// Grants each set bit of a player's pending achievements in ascending order
// and clears the set.
void grantPendingAchievements(StatMap& map, AchievementToast& toast, uint16_t& pending, double nowMs);
// Until the inventory has been opened once, the hint toast is restarted
// every tick, always 2500 ms old.
void showInventoryHint(const StatMap& map, AchievementToast& toast, double nowMs);
// A tick of minecart travel: remembers where the first ride started and
// grants onARail once the player is 1000 blocks from there.
void trackMinecartRide(StatMap& map, AchievementToast& toast, std::optional<BlockPos>& rideStart, BlockPos playerBlock,
                       double nowMs);

} // namespace quarrow
