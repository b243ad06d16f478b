// The callbacks without an application record: a start that never finished.
#include <gtest/gtest.h>

#include "client/app/platform.h"

namespace quarrow {
namespace {

TEST(AppCallbacks, WithoutARecordIterateAndEventFailAndTouchNothing) {
    SDL_Event event{};
    event.type = SDL_QUIT;
    EXPECT_EQ(appIterate(nullptr), AppResult::Failure);
    EXPECT_EQ(appEvent(nullptr, event), AppResult::Failure);
}

TEST(AppCallbacks, ExitStatusIsZeroOnlyForSuccess) {
    EXPECT_EQ(exitStatus(AppResult::Success), 0);
    EXPECT_EQ(exitStatus(AppResult::Failure), 1);
}

} // namespace
} // namespace quarrow
