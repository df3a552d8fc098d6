// Work on delivered inputs done on helper threads: every result taken once, in
// the order of delivery, on the delivering thread, which never waits for a
// helper while it delivers.
#include <vona/OrderedWork.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace com::kel::vona {
namespace {

using Work = OrderedWork<int, long>;

// Uneven work, so that helpers finish out of order.
long slowSquare(const int& nInput)
{
    volatile long nSink = 0;
    for (int i = 0; i < (nInput % 7) * 500; ++i)
        nSink = nSink + i;
    return long(nInput) * nInput;
}

TEST(OrderedWorkConcurrencyTest, ResultsComeInTheOrderOfDeliveryOnTheDeliveringThread)
{
    const std::thread::id aDeliverer = std::this_thread::get_id();
    struct Case {
        int nInputs;
        unsigned nHelpers;
        Work::Pace aPace;
    } const aCases[] = { { 10, 3, {} }, { int(Work::Pace().nStartAt) + 1, 3, {} }, { 5000, 3, {} },
        { 5000, 1, {} }, { 5000, 0, {} }, { 40, 3, { 0, 1 } } };
    for (const Case& rCase : aCases) {
        std::vector<long> aTaken;
        bool bElsewhere = false;
        Work aWork(
            slowSquare,
            [&](long& rResult) {
                bElsewhere = bElsewhere || std::this_thread::get_id() != aDeliverer;
                aTaken.push_back(rResult);
            },
            rCase.aPace, rCase.nHelpers);
        for (int n = 0; n < rCase.nInputs; ++n)
            aWork.add(n);
        aWork.finish();
        ASSERT_EQ(aTaken.size(), std::size_t(rCase.nInputs)) << rCase.nInputs;
        for (int n = 0; n < rCase.nInputs; ++n)
            ASSERT_EQ(aTaken[std::size_t(n)], long(n) * n) << rCase.nInputs << ' ' << n;
        EXPECT_FALSE(bElsewhere) << rCase.nInputs;
    }
}

// A folder's lock is held while it delivers, and a helper's work may need
// it: delivery must go to its end with every helper blocked.
TEST(OrderedWorkConcurrencyTest, DeliveryNeverWaitsForTheHelpers)
{
    std::mutex aMutex;
    std::condition_variable aChanged;
    bool bDelivered = false;
    auto fBlocked = [&](const int& nInput) {
        if (nInput >= int(Work::Pace().nStartAt)) {
            std::unique_lock aLock(aMutex);
            aChanged.wait(aLock, [&] { return bDelivered; });
        }
        return long(nInput);
    };
    std::size_t nTaken = 0;
    Work aWork(
        fBlocked, [&](long&) { ++nTaken; }, {}, 2);
    const int nInputs = int(Work::Pace().nStartAt) + int(Work::Pace().nBatch * Work::Pace().nWindow) * 3;
    for (int n = 0; n < nInputs; ++n)
        aWork.add(n);
    {
        std::lock_guard aGuard(aMutex);
        bDelivered = true;
    }
    aChanged.notify_all();
    aWork.finish();
    EXPECT_EQ(nTaken, std::size_t(nInputs));
}

TEST(OrderedWorkConcurrencyTest, AFailureIsThrownInItsTurnAfterTheResultsBeforeIt)
{
    const int nFailing = 3000;
    std::vector<long> aTaken;
    Work aWork(
        [](const int& nInput) {
            if (nInput == nFailing)
                throw std::runtime_error("unreadable");
            return long(nInput);
        },
        [&](long& rResult) { aTaken.push_back(rResult); }, {}, 3);
    EXPECT_THROW(
        {
            for (int n = 0; n < 5000; ++n)
                aWork.add(n);
            aWork.finish();
        },
        std::runtime_error);
    ASSERT_EQ(aTaken.size(), std::size_t(nFailing));
    for (int n = 0; n < nFailing; ++n)
        ASSERT_EQ(aTaken[std::size_t(n)], n);
}

} // namespace
} // namespace com::kel::vona
