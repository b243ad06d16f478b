// The GL table: its name list and how missing entry points are reported.
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "client/render/gl_procs.h"

namespace quarrow {
namespace {

TEST(GlTable, NamesTheWholeCoreProfileInOrder) {
    EXPECT_EQ(kGlProcNames.front(), "glActiveTexture");
    EXPECT_EQ(kGlProcNames.back(), "glWaitSync");
    for (size_t i = 1; i < kGlProcNames.size(); ++i) EXPECT_LT(kGlProcNames[i - 1], kGlProcNames[i]);
    // Not in the core profile of 3.3.
    EXPECT_EQ(std::count(kGlProcNames.begin(), kGlProcNames.end(), "glGetPointerv"), 0);
}

// Any non-null address will do: nothing is called.
void* fakeAddress(const char* name) { return const_cast<char*>(name); }

TEST(GlTable, EveryMissingNameIsLoggedAndTheLoadFails) {
    const std::set<std::string> missing = {"glClear", "glDrawElements", "glWaitSync"};
    GlProcs table;
    ::testing::internal::CaptureStderr();
    auto r = loadGlProcs(table, [&](const char* name) { return missing.count(name) ? nullptr : fakeAddress(name); });
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(r.error(), Error::GlInitFailed);
    EXPECT_EQ(log, "error: GL proc unavailable: glClear\n"
                   "error: GL proc unavailable: glDrawElements\n"
                   "error: GL proc unavailable: glWaitSync\n");
    EXPECT_EQ(table.Clear, nullptr);
    EXPECT_NE(table.ClearColor, nullptr); // the names after a missing one are still looked up
    EXPECT_NE(table.Viewport, nullptr);
}

TEST(GlTable, CompleteLookupFillsEverySlotByName) {
    GlProcs table;
    std::set<std::string> asked;
    auto r = loadGlProcs(table, [&](const char* name) {
        asked.insert(name);
        return fakeAddress(name);
    });
    EXPECT_TRUE(r.has_value());
    EXPECT_EQ(asked.size(), kGlProcCount);
    EXPECT_EQ(reinterpret_cast<const char*>(table.BindVertexArray), std::string_view("glBindVertexArray"));
    const auto* slots = reinterpret_cast<void* const*>(&table);
    for (size_t i = 0; i < kGlProcCount; ++i) {
        EXPECT_EQ(static_cast<const char*>(slots[i]), kGlProcNames[i]) << i; // slot i holds name i
    }
}

} // namespace
} // namespace quarrow
