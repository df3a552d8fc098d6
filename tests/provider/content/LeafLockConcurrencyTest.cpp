// The one-word lock of a content's state: threads that meet at it take turns,
// and what one wrote under it the next one reads.
#include "content/LeafLock.hpp"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>

namespace com::kel::vona::test {
namespace {

using hierarchy::LeafLock;

TEST(LeafLockConcurrencyTest, ThreadsTakeTurns)
{
    // Two counters changed apart under the lock: a step that ran beside
    // another would lose an increment or see them differ.
    constexpr int nThreads = 6;
    constexpr int nSteps = 20000;
    LeafLock aLock;
    long nFirst = 0;
    long nSecond = 0;
    int nMismatches = 0;
    std::vector<std::thread> aThreads;
    for (int i = 0; i < nThreads; ++i)
        aThreads.emplace_back([&] {
            for (int nStep = 0; nStep < nSteps; ++nStep) {
                std::lock_guard aGuard(aLock);
                if (nFirst != nSecond)
                    ++nMismatches;
                ++nFirst;
                ++nSecond;
            }
        });
    for (std::thread& rThread : aThreads)
        rThread.join();
    EXPECT_EQ(nFirst, long(nThreads) * nSteps);
    EXPECT_EQ(nSecond, nFirst);
    EXPECT_EQ(nMismatches, 0);
}

} // namespace
} // namespace com::kel::vona::test
