#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/error.h"
#include "core/log.h"
#include "core/random.h"
#include "core/saturate.h"
#include "core/sine_table.h"
#include "core/types.h"

namespace quarrow {
namespace {

TEST(SineTable, EntriesAtKnownAngles) {
    const auto& t = sineTable();
    EXPECT_EQ(t[0], 0.0f);
    EXPECT_EQ(t[16384], 1.0f);
    EXPECT_EQ(t[32768], static_cast<float>(std::sin(3.141592653589793)));
    EXPECT_EQ(t[49152], -1.0f);
    EXPECT_EQ(t[8192], static_cast<float>(std::sin(3.141592653589793 / 4)));
}

TEST(SineTable, IndexRule) {
    EXPECT_EQ(tableSin(0.0f), 0.0f);
    EXPECT_EQ(tableCos(0.0f), 1.0f);
    // pi/2 * 10430.378 truncates to 16383, one entry short of the peak.
    EXPECT_EQ(tableSin(1.5707964f), sineTable()[16383]);
    // Negative angles wrap through the 16-bit mask.
    EXPECT_EQ(tableSin(-1.5707964f), sineTable()[static_cast<uint32_t>(-16383) & 0xffff]);
    EXPECT_EQ(tableSin(std::numeric_limits<float>::quiet_NaN()), 0.0f);
    EXPECT_EQ(tableCos(std::numeric_limits<float>::quiet_NaN()), sineTable()[0]); // NaN indexes entry 0
    // Saturation at +-2^31: the largest int masks to 0xffff, the smallest to 0.
    EXPECT_EQ(tableSin(1e30f), sineTable()[0xffff]);
    EXPECT_EQ(tableSin(-1e30f), sineTable()[0]);
}

TEST(Saturate, FloatToIntIsDefinedEverywhere) {
    EXPECT_EQ(saturatingCast<int32_t>(std::numeric_limits<double>::quiet_NaN()), 0);
    EXPECT_EQ(saturatingCast<int32_t>(3e9), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(saturatingCast<int32_t>(-3e9), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(saturatingCast<int32_t>(2147483648.0f), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(saturatingCast<int32_t>(-2.9), -2);
    EXPECT_EQ(floorToInt(-2.1), -3);
    EXPECT_EQ(floorDiv(-1, 16), -1);
    EXPECT_EQ(floorMod(-1, 16), 15);
    EXPECT_EQ(floorDiv(-16, 16), -1);
    EXPECT_EQ(floorDiv(-17, 16), -2);
}

TEST(ChunkKey, NegativeChunks) {
    EXPECT_EQ(chunkCoord(-1), -1);
    EXPECT_EQ(chunkCoord(-16), -1);
    EXPECT_EQ(chunkCoord(-17), -2);
    EXPECT_EQ(chunkKey(-1, 0), 0x00000000FFFFFFFFull);
    EXPECT_EQ(chunkKey(0, -1), 0xFFFFFFFF00000000ull);
    EXPECT_EQ(chunkKey(3, -2), 0xFFFFFFFE00000003ull);
    EXPECT_EQ(chunkKeyX(chunkKey(-5, 7)), -5);
    EXPECT_EQ(chunkKeyZ(chunkKey(-5, 7)), 7);
}

TEST(Box, TouchingBoxesDoNotIntersect) {
    Box a{0, 0, 0, 1, 1, 1};
    EXPECT_FALSE(a.intersects({1, 0, 0, 2, 1, 1}));
    EXPECT_TRUE(a.intersects({0.999, 0, 0, 2, 1, 1}));
}

// Facing codes above 5 step like 5, as facing blocks read metadata 6 and 7.
TEST(BlockPos, FacingStepByCode) {
    const BlockPos steps[] = {{0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1},
                              {-1, 0, 0}, {1, 0, 0}, {1, 0, 0},  {1, 0, 0}};
    for (uint8_t facing = 0; facing < std::size(steps); ++facing) {
        EXPECT_EQ(facingStep(facing), steps[facing]) << int{facing};
    }
    EXPECT_EQ(facingStep(255), (BlockPos{1, 0, 0}));
    EXPECT_EQ((BlockPos{3, 4, 5} - facingStep(1)), below(BlockPos{3, 4, 5}));
}

TEST(Errors, NamesAreTheErrorsOwn) {
    EXPECT_EQ(errorName(Error::SaveInUse), "SaveInUse");
    EXPECT_EQ(errorName(Error::StringTooLong), "StringTooLong");
    EXPECT_EQ(errorName(Error::OutOfMemory), "OutOfMemory");
    EXPECT_EQ(errorName(Error::BadPathName), "BadPathName");
}

// A broken caller contract stops the program and says which.
TEST(CheckDeathTest, BrokenContractStopsWithItsMessage) {
    GameRandom random(1);
    EXPECT_DEATH(random.nextInt(0), "check failed: nextInt bound must be positive");
}

TEST(Log, LineIsLevelColonBlankMessage) {
    EXPECT_EQ(formatLogLine(LogLevel::Warning, "disk full"), "warning: disk full\n");
    EXPECT_EQ(formatLogLine(LogLevel::Error, "SaveInUse"), "error: SaveInUse\n");
    EXPECT_EQ(formatLogLine(LogLevel::Info, "ready"), "info: ready\n");
}

} // namespace
} // namespace quarrow
