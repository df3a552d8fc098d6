// Turning change notification on: only by the call, only before the provider starts.
#include "support/SavedEnvironment.hpp"
#include "support/TempTree.hpp"

#include <vona/client/ChangeNotification.hpp>
#include <vona/client/ClientError.hpp>
#include <vona/client/Desktop.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace com::kel::vona::test {
namespace {

// The tests watch the setting from outside: they call enableChangeNotification and then read this
// environment variable back, both after calls that must be refused and after one that must
// succeed.
constexpr char INTERVAL[] = "VONA_CHANGENOTIFIER_UPDATEINTERVAL";

TEST(ChangeNotificationTest, RefusesIntervalsThatAreNotPositiveSeconds)
{
    SavedEnvironment aSaved({ INTERVAL });
    // The less obvious values: NaN compares false with everything, so a plain "not above zero"
    // test would let it pass. 1e-9 is positive but would read 0.000000 in six decimals, and 1e12
    // shows that there is an upper bound too.
    for (double fSeconds :
        { 0.0, -1.0, 1e-9, std::nan(""), std::numeric_limits<double>::infinity(), 1e12 }) {
        EXPECT_THROW(client::enableChangeNotification(std::chrono::duration<double>(fSeconds)),
            client::ClientError)
            << fSeconds;
        // A refusal has to come before anything is written.
        EXPECT_EQ(std::getenv(INTERVAL), nullptr) << fSeconds;
    }
}

TEST(ChangeNotificationTest, SetsTheIntervalTheProviderReads)
{
    SavedEnvironment aSaved({ INTERVAL });
    client::enableChangeNotification(std::chrono::milliseconds(1500));
    // 1500 ms become 1.5 seconds, written with six decimals.
    EXPECT_STREQ(std::getenv(INTERVAL), "1.500000");
}

// A client that does not ask gets what the provider does on its own: no polling interval.
TEST(ChangeNotificationTest, ABootAloneTurnsNothingOnAndCloses)
{
    SavedEnvironment aSaved({ INTERVAL });
    // Cleared first, so that a value found later could only come from the boot or the refused
    // call.
    SavedEnvironment::set(INTERVAL, nullptr);
    TempTree aTree;
    client::Desktop aDesktop(VONA_TEST_REGISTRY);
    aDesktop.listChildren(aDesktop.content(aTree.makeDir("folder")));
    EXPECT_EQ(std::getenv(INTERVAL), nullptr);
    try {
        // One second is a valid interval, so only the running provider can be the reason for the
        // refusal.
        client::enableChangeNotification(std::chrono::seconds(1));
        FAIL() << "no failure once the provider runs";
    } catch (const client::ClientError& rError) {
        EXPECT_EQ(rError.subject(), "change notification");
    }
    EXPECT_EQ(std::getenv(INTERVAL), nullptr);
}

} // namespace
} // namespace com::kel::vona::test
