/*
 * Tests the statistics counters and the achievement rules built on them. A StatKey names a
 * counter, a StatMap holds the counts, and statId and decodeStatId turn keys into numeric ids and
 * back. Achievements live in the same map as other counters, so granting one raises its key, and a
 * count of at least 1 means granted. The listing functions read that map through filters that
 * decide which keys have a row. Call order matters in the granting tests, because a child
 * achievement is refused until its parent is counted.
 */
#include "core/player/stats.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/registry/block_ids.h"

namespace quarrow {
namespace {

// The flag, not the number, tells a block from an item, so the same number can stand for either.
constexpr ItemRef kBlock(uint16_t id) { return {id, false}; }
constexpr ItemRef kItem(uint16_t id) { return {id, true}; }
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();

TEST(StatMap, IncrementSaturatesAtBothEnds) {
    struct Case {
        int32_t start, amount, expected;
    };
    // {kMin, kMax, -1} spans nearly the whole range without overflowing, so it must give the exact
    // sum. {5, -5, 0} expects a stored 0: an erased entry would make find return nullopt, which is
    // not equal to 0.
    const Case cases[] = {
        {kMax, 1, kMax}, {kMax - 1, 5, kMax}, {-2147483646, -5, kMin}, {kMin, -1, kMin}, {kMin, kMax, -1}, {5, -5, 0},
    };
    for (const Case& c : cases) {
        StatMap map;
        const StatKey key = StatKey::general(GeneralStat::Jumps);
        // The first increment creates the counter, so it holds exactly c.start before the amount
        // under test is added. This needs a start other than 0, since adding 0 creates nothing.
        incrementStat(map, key, c.start);
        incrementStat(map, key, c.amount);
        EXPECT_EQ(map.find(key), c.expected) << c.start << " + " << c.amount;
        EXPECT_TRUE(map.changed);
    }
}

TEST(StatMap, IncrementByZeroCreatesNothing) {
    StatMap map;
    incrementStat(map, StatKey::general(GeneralStat::TimesPlayed), 0);
    EXPECT_TRUE(map.values.empty());
    EXPECT_FALSE(map.changed);
}

TEST(StatMap, RemoveSetsChangedOnlyWhenPresent) {
    StatMap map;
    EXPECT_FALSE(map.remove(StatKey::achievement(3)));
    EXPECT_FALSE(map.changed);
    incrementStat(map, StatKey::achievement(3), 1);
    // The increment above has set the flag. Without this reset the check after remove would pass
    // even if remove never touched it.
    map.changed = false;
    EXPECT_TRUE(map.remove(StatKey::achievement(3)));
    EXPECT_TRUE(map.changed);
    EXPECT_FALSE(map.find(StatKey::achievement(3)));
}

TEST(StatIds, DecodeStatId) {
    struct Case {
        uint32_t id;
        std::optional<StatKey> key;
    };
    // The high part of an id picks the kind and the low part the subject: 0x500000 plus an index
    // up to 15 for achievements, then 0x1000000 mined, 0x1010000 crafted, 0x1020000 used and
    // 0x1030000 broken. In the last three, a low part below 256 is a block and from 256 up an
    // item, so 0x1010001 is block 1 and 0x1010100 is item 256.
    const Case cases[] = {
        {1000, StatKey::general(GeneralStat::TimesPlayed)},
        {1100, StatKey::general(GeneralStat::MinutesPlayed)},
        {2025, StatKey::general(GeneralStat::FishCaught)},
        {2009, std::nullopt},
        {3000, std::nullopt},
        {0, std::nullopt},
        {0x500000, StatKey::achievement(0)},
        {0x50000F, StatKey::achievement(15)},
        {0x500010, std::nullopt},
        {0xFFFFFF, std::nullopt},
        {0x1000001, StatKey::mined(1)},
        {0x10000FF, StatKey::mined(255)},
        {0x1000100, std::nullopt}, // a mined id names a block: bits 8..15 clear
        {0x1000000 + 0xFF00, std::nullopt},
        {0x1010001, StatKey::crafted(kBlock(1))},
        {0x1010100, StatKey::crafted(kItem(256))},
        {0x102FFFF, StatKey::used(kItem(65535))},
        {0x1030000 + 359, StatKey::broken(kItem(359))},
        {0x1040000, std::nullopt},
        {0xFFFFFFFF, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(decodeStatId(c.id), c.key) << std::hex << c.id;
        // Ids that decode must also encode back to the same number, so the two functions have to
        // change together.
        if (c.key) {
            EXPECT_EQ(statId(*c.key), c.id) << std::hex << c.id;
        }
    }
}

TEST(StatIds, KeysAreCanonical) {
    // A block reference counts by its low 8 bits, as its id is written.
    EXPECT_EQ(StatKey::crafted(kBlock(300)), StatKey::crafted(kBlock(44)));
    // 300 is 256 + 44. Writing 300 unreduced would land in the item range and read back as item
    // 300 instead of block 44.
    EXPECT_EQ(statId(StatKey::used(kBlock(300))), 0x1020000u + 44);
    EXPECT_EQ(StatKey::mined(7), *decodeStatId(0x1000007));
    EXPECT_NE(StatKey::crafted(kBlock(1)), StatKey::used(kBlock(1)));
    // Row i must hold the stat whose enum value is i, so rows and enumerators have to be added or
    // reordered together.
    for (size_t i = 0; i < generalStatTable.size(); ++i) {
        EXPECT_EQ(static_cast<size_t>(generalStatTable[i].stat), i);
        EXPECT_EQ(decodeStatId(generalStatTable[i].id), StatKey::general(generalStatTable[i].stat));
    }
}

TEST(StatIds, StatItemRefCountsBlocksAsTheirDrops) {
    EXPECT_EQ(statItemRef(kBlock(block::kGrass)), kBlock(block::kDirt));
    EXPECT_EQ(statItemRef(kBlock(block::kRedMushroom)), kBlock(block::kBrownMushroom));
    EXPECT_EQ(statItemRef(kBlock(block::kJackOLantern)), kBlock(block::kPumpkin));
    EXPECT_EQ(statItemRef(kBlock(block::kStone)), kBlock(block::kStone));
    // Items pass through unchanged; the mapping applies to block references.
    EXPECT_EQ(statItemRef(kItem(2)), kItem(2));
}

TEST(StatValue, ListFilters) {
    struct Case {
        StatKey key;
        bool listed;
    };
    // The filter depends on the kind as well as the subject: bedrock has a row under used but none
    // under mined.
    const Case cases[] = {
        {StatKey::mined(block::kGrass), true},
        {StatKey::mined(block::kBedrock), false},
        {StatKey::mined(block::kWool), true}, // no display name of its own, named by colour
        {StatKey::mined(block::kSlab), true},
        {StatKey::mined(block::kLeaves), false},
        {StatKey::mined(block::kStickyPiston), false},
        {StatKey::crafted(kItem(256)), true}, // iron shovel, a recipe result
        {StatKey::crafted(kItem(351)), true}, // dye
        {StatKey::crafted(kBlock(block::kWool)), true},
        {StatKey::crafted(kBlock(block::kSlab)), true},
        {StatKey::crafted(kBlock(block::kDirt)), false},
        {StatKey::crafted(kItem(265)), true},  // iron ingot from a block of iron
        {StatKey::crafted(kItem(320)), false}, // cooked pork: smelted only
        {StatKey::broken(kItem(256)), true},
        {StatKey::broken(kItem(359)), true},  // shears
        {StatKey::broken(kItem(261)), false}, // the bow does not wear
        {StatKey::broken(kItem(280)), false},
        {StatKey::broken(kBlock(1)), false},
        {StatKey::used(kBlock(block::kBedrock)), true},
        {StatKey::general(GeneralStat::Jumps), true},
        {StatKey::achievement(15), true},
    };
    StatMap map;
    // Every key gets a count, so an empty result below can come only from the filter. Each key
    // must appear once in the table, or its counter would reach 14.
    for (const Case& c : cases) incrementStat(map, c.key, 7);
    for (const Case& c : cases) {
        EXPECT_EQ(statValue(map, c.key), c.listed ? std::optional<int32_t>(7) : std::nullopt) << statId(c.key);
    }
    // A listed key that was never counted reads as 0, while an unlisted one gives nullopt. This
    // differs from find, which gives nullopt for a missing counter.
    EXPECT_EQ(statValue(StatMap{}, StatKey::mined(block::kGrass)), 0);
}

TEST(StatValue, RowOrder) {
    StatMap map;
    incrementStat(map, StatKey::mined(block::kDirt), 5);
    incrementStat(map, StatKey::mined(block::kSand), 9);
    incrementStat(map, StatKey::mined(block::kGravel), 5);
    const auto before = [&](uint16_t a, uint16_t b, SortDirection d) {
        return statRowBefore(map, StatKind::Mined, d, kBlock(a), kBlock(b));
    };
    EXPECT_TRUE(before(block::kSand, block::kDirt, SortDirection::Descending));
    EXPECT_TRUE(before(block::kDirt, block::kSand, SortDirection::Ascending));
    // Equal values and unlisted rows fall back to the id.
    EXPECT_TRUE(before(block::kDirt, block::kGravel, SortDirection::Descending));
    // The tie at 5 is broken by the lower id in both directions; ascending and descending reverse
    // only the comparison of values.
    EXPECT_FALSE(before(block::kGravel, block::kDirt, SortDirection::Ascending));
    EXPECT_TRUE(before(block::kStone, block::kCobblestone, SortDirection::Ascending)); // both 0
    // A listed row comes before an unlisted one in both directions.
    EXPECT_TRUE(before(block::kStone, block::kBedrock, SortDirection::Ascending));
    EXPECT_TRUE(before(block::kStone, block::kBedrock, SortDirection::Descending));
    // Ascending is the telling direction: an empty std::optional compares less than any number, so
    // comparing the raw results would put bedrock ahead of stone's 0.
    EXPECT_FALSE(before(block::kBedrock, block::kStone, SortDirection::Ascending));
    EXPECT_EQ(statColumnHeader(StatKind::Broken), "Times Depleted");
}

TEST(Stats, DistanceCountsRoundedCentimetres) {
    struct Case {
        double blocks;
        std::optional<int32_t> expected;
    };
    // One block is 100 centimetres. 0.004 blocks is 0.4, which rounds to 0 and creates no counter;
    // negative and NaN distances create none either. 1e12 blocks is far beyond int32_t and must
    // stop at kMax, since converting an out-of-range double to an integer is undefined in C++.
    const Case cases[] = {
        {0.125, 13}, // 12.5 rounds away from zero
        {1.0, 100},           {0.004, std::nullopt},        {0.0, std::nullopt},
        {-3.0, std::nullopt}, {std::nan(""), std::nullopt}, {1e12, kMax},
    };
    for (const Case& c : cases) {
        StatMap map;
        addDistanceStat(map, GeneralStat::DistanceWalked, c.blocks);
        EXPECT_EQ(map.find(StatKey::general(GeneralStat::DistanceWalked)), c.expected) << c.blocks;
    }
}

TEST(AchievementTable, RowsAndParents) {
    for (size_t i = 0; i < achievementTable.size(); ++i) {
        const AchievementInfo& row = achievementTable[i];
        EXPECT_EQ(findAchievementByKey(row.key), i);
        EXPECT_EQ(decodeStatId(0x500000 + static_cast<uint32_t>(i)), StatKey::achievement(static_cast<uint8_t>(i)));
        if (i == 0) {
            EXPECT_FALSE(row.parent);
        } else {
            ASSERT_TRUE(row.parent);
            // Parents at lower indexes also let pending achievements be granted from the lowest
            // bit up in a single pass.
            EXPECT_LT(*row.parent, i); // every chain ends at openInventory
        }
    }
    // The trailing space belongs to the stored text, so trimming the descriptions would fail here.
    EXPECT_EQ(achievementTable[achievement::kOnARail].description.back(), ' ');
    EXPECT_TRUE(achievementTable[achievement::kFlyPig].special);
    EXPECT_FALSE(findAchievementByKey("open_inventory"));
}

struct Granting : ::testing::Test {
    StatMap map;
    AchievementToast toast;
    // A missing counter counts as 0. The test is for at least 1, not for presence, because a
    // counter can exist with a negative value.
    bool granted(uint8_t i) const { return map.find(StatKey::achievement(i)).value_or(0) >= 1; }
};

TEST_F(Granting, NeedsItsParent) {
    grantAchievement(map, toast, achievement::kBuildPickaxe, 10);
    EXPECT_TRUE(map.values.empty());
    EXPECT_FALSE(toast.present);
}

TEST_F(Granting, WithParentsGrantsTheMissingChain) {
    // The return value counts new grants: the three missing ancestors and the pickaxe itself. The
    // toast ends on the requested achievement, not on one of its parents.
    EXPECT_EQ(grantAchievementWithParents(map, toast, achievement::kBuildPickaxe, 10), 4);
    for (uint8_t i : {0, 1, 2, 3}) EXPECT_TRUE(granted(i)) << int(i);
    EXPECT_EQ(map.values.size(), 4u);
    EXPECT_EQ(toast.index, achievement::kBuildPickaxe);
    EXPECT_EQ(grantAchievementWithParents(map, toast, achievement::kBuildBetterPickaxe, 11), 1);
    EXPECT_EQ(grantAchievementWithParents(map, toast, achievement::kBuildPickaxe, 12), 0);
    int all = 0;
    for (uint8_t i = 0; i < kAchievementCount; ++i) all += grantAchievementWithParents(map, toast, i, 13);
    // Five were granted above, 4 and then 1, so 11 of the 16 remain. Those already held add
    // nothing to the sum.
    EXPECT_EQ(all, 11);
}

TEST_F(Granting, CountsOnlyWhatEndsUpGranted) {
    incrementStat(map, StatKey::achievement(achievement::kOpenInventory), -5); // a server's statistic packet
    // The attempt raises the parent from -5 to -4, still below 1, so mineWood stays blocked and
    // the call reports 0 even though the map was modified.
    EXPECT_EQ(grantAchievementWithParents(map, toast, achievement::kMineWood, 1), 0);
    EXPECT_EQ(map.find(StatKey::achievement(achievement::kOpenInventory)), -4);
    EXPECT_FALSE(granted(achievement::kMineWood));
}

TEST_F(Granting, OnlyTheFirstGrantStartsTheToast) {
    incrementStat(map, StatKey::achievement(achievement::kOpenInventory), 3);
    grantAchievement(map, toast, achievement::kOpenInventory, 50);
    // Granting again still counts, 3 to 4, but shows no toast because the achievement was already
    // held.
    EXPECT_EQ(map.find(StatKey::achievement(achievement::kOpenInventory)), 4);
    EXPECT_FALSE(toast.present);
    grantAchievement(map, toast, achievement::kMineWood, 60);
    EXPECT_TRUE(toast.present);
    EXPECT_FALSE(toast.isHint);
    EXPECT_EQ(toast.index, achievement::kMineWood);
    EXPECT_EQ(toast.startMs, 60);
}

TEST_F(Granting, InventoryHintUntilTheInventoryOpens) {
    showInventoryHint(map, toast, 10000);
    EXPECT_TRUE(toast.present && toast.isHint);
    EXPECT_EQ(toast.index, 0);
    // The hint's start is set 2500 ms before the time passed in: 10000 - 2500 = 7500. A real grant
    // uses its time unchanged.
    EXPECT_EQ(toast.startMs, 7500);
    grantAchievement(map, toast, achievement::kOpenInventory, 10050);
    EXPECT_FALSE(toast.isHint);
    EXPECT_EQ(toast.startMs, 10050);
    // Once openInventory is granted, a hint request must leave the current toast alone, including
    // its start time.
    showInventoryHint(map, toast, 10100);
    EXPECT_FALSE(toast.isHint);
    EXPECT_EQ(toast.startMs, 10050);
}

TEST_F(Granting, PendingBitsInAscendingOrder) {
    // Bit 1 needs bit 0 granted first; bit 14 lacks its parent and is dropped.
    uint16_t pending = 1u << 14 | 1u << 1 | 1u << 0;
    grantPendingAchievements(map, toast, pending, 5);
    // The dropped bit is cleared too, so it is not retried if its parent is granted later.
    EXPECT_EQ(pending, 0);
    EXPECT_TRUE(granted(achievement::kOpenInventory));
    EXPECT_TRUE(granted(achievement::kMineWood));
    EXPECT_FALSE(granted(achievement::kKillCow));
}

TEST_F(Granting, MinecartRideOfOneKilometre) {
    // Meets the parent requirement first, so the refusal at 999 blocks can be due only to the
    // distance.
    grantAchievementWithParents(map, toast, achievement::kAcquireIron, 0);
    std::optional<BlockPos> start;
    // With no start recorded, the first call only stores the position.
    trackMinecartRide(map, toast, start, {10, 64, 10}, 1);
    EXPECT_EQ(start, BlockPos(10, 64, 10));
    trackMinecartRide(map, toast, start, {10 + 999, 64, 10}, 2);
    EXPECT_FALSE(granted(achievement::kOnARail));
    // The distance is a straight line from the start: 600² + 800² = 1000², exactly 1000 blocks,
    // and reaching the limit is enough. Adding the axes would give 1400, and the longer axis alone
    // only 800.
    trackMinecartRide(map, toast, start, {10 + 600, 64, 10 - 800}, 3);
    EXPECT_TRUE(granted(achievement::kOnARail));
    EXPECT_EQ(start, BlockPos(10, 64, 10));
}

} // namespace
} // namespace quarrow
