// The status refresh rule in its 4-byte stamp: more than 4 seconds after the
// last refresh, at any time a clock can show, forward or back.
#include "content/RefreshStamp.hpp"

#include <gtest/gtest.h>

namespace com::kel::vona::test {
namespace {

using hierarchy::RefreshStamp;

constexpr std::time_t nTwoTo31 = std::time_t(1) << 31;
constexpr std::time_t nTwoTo32 = std::time_t(1) << 32;

TEST(RefreshStampTest, DecidesAsOnWholeTimes)
{
    // Last refreshes at and around the points where low bits wrap: the
    // epoch, 2038 (2^31), 2106 (2^32), before 1970, and today.
    const std::time_t aLast[] = { 0, 1, 1798761600, nTwoTo31 - 3, nTwoTo31, nTwoTo32 - 2, nTwoTo32,
        3 * nTwoTo32 + 7, -1, -nTwoTo31 - 1, 100 };
    // Steps of the clock after them: the interval's edge, and a clock gone back.
    const std::time_t aSteps[] = { 0, 1, 4, 5, 6, 60, 86400, 365 * 86400, 30LL * 365 * 86400, -1,
        -4, -5, -3600, -30LL * 365 * 86400 };
    for (std::time_t nLast : aLast) {
        for (std::time_t nStep : aSteps) {
            const RefreshStamp aStamp(nLast);
            EXPECT_EQ(aStamp.due(nLast + nStep), nStep > RefreshStamp::s_nInterval)
                << "last " << nLast << ", step " << nStep;
        }
    }
}

TEST(RefreshStampTest, AMarkedStampIsDueUntilRefreshed)
{
    const std::time_t nLast = 1798761600;
    RefreshStamp aStamp(nLast);
    aStamp.markDue();
    for (std::time_t nStep : { std::time_t(0), std::time_t(-100), std::time_t(3), nTwoTo31 })
        EXPECT_TRUE(aStamp.due(nLast + nStep)) << "step " << nStep;
    aStamp.refreshed(nLast + 10);
    EXPECT_FALSE(aStamp.due(nLast + 10));
    EXPECT_FALSE(aStamp.due(nLast + 14));
    EXPECT_TRUE(aStamp.due(nLast + 15));
}

} // namespace
} // namespace com::kel::vona::test
