// The change notifier without an interval: nothing registered, no worker.
#include "ChangeNotifierClient.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

namespace com::kel::vona::test {
namespace {

const bool bIntervalUnset = unsetenv("VONA_CHANGENOTIFIER_UPDATEINTERVAL") == 0;

TEST(ChangeNotifierOffTest, WithoutIntervalNothingIsRegisteredAndNoWorkerRuns)
{
    ASSERT_TRUE(bIntervalUnset);
    Reference<TimerClient> xClient(new TimerClient);
    EXPECT_EQ(registeredClients(), 0u);
    EXPECT_FALSE(currentNotifier());

    // Setting it later does not switch polling on: it was read once.
    setenv("VONA_CHANGENOTIFIER_UPDATEINTERVAL", "1", 1);
    Reference<TimerClient> xSecond(new TimerClient);
    DesktopContent::removeTimerClient(xClient.get());
    EXPECT_EQ(registeredClients(), 0u);
    EXPECT_FALSE(currentNotifier());
    unsetenv("VONA_CHANGENOTIFIER_UPDATEINTERVAL");
}

} // namespace
} // namespace com::kel::vona::test
