// The change notifier: its interval, its worker's lifetime and each polling pass.
#include "ChangeNotifierClient.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>

namespace com::kel::vona::test {
namespace {

// Read once per process, at the first registration: set before any test runs.
const bool bIntervalSet = setenv("VONA_CHANGENOTIFIER_UPDATEINTERVAL", "1", 1) == 0;

TEST(ChangeNotifierTest, IntervalIsReadLikeAtol)
{
    // Reading stops at the first character that does not fit, so "12abc" gives 12 and "abc" gives
    // 0. Unlike plain atol, a negative value becomes 0 and one too large for Int32 is held at
    // 2147483647. A null pointer stands for an unset variable.
    const std::pair<const char*, Int32> aCases[] = {
        { nullptr, 0 },
        { "", 0 },
        { "5", 5 },
        { "5 seconds", 5 },
        { "12abc", 12 },
        { "abc", 0 },
        { " 7", 7 },
        { "+3", 3 },
        { "0", 0 },
        { "-4", 0 },
        { "x5", 0 },
        { "99999999999", 2147483647 },
    };
    for (const auto& [pValue, nSeconds] : aCases)
        EXPECT_EQ(DesktopChangeNotifier::parseInterval(pValue), nSeconds)
            << (pValue ? pValue : "unset");
}

TEST(ChangeNotifierTest, IntervalMayHaveAFractionOfASecond)
{
    struct Case {
        const char* pValue;
        long nSeconds;
        long nMicroseconds;
    };
    // The fraction is cut after six digits, not rounded: "0.1234567" gives 123456 microseconds.
    // Shorter fractions are filled up, so "2.25" gives 250000. Without a digit before the point,
    // as in ".5", the result is zero, and so it is for a negative value.
    const Case aCases[] = {
        { "0.5", 0, 500000 },
        { "2.25", 2, 250000 },
        { " +1.000001", 1, 1 },
        { "0.1234567", 0, 123456 },
        { "3.x", 3, 0 },
        { "-0.5", 0, 0 },
        { ".5", 0, 0 },
        { "5", 5, 0 },
        { nullptr, 0, 0 },
    };
    for (const Case& rCase : aCases) {
        const struct timeval aInterval = DesktopChangeNotifier::parseIntervalTime(rCase.pValue);
        // A null value cannot be streamed as text, so the message prints "unset" in its place.
        EXPECT_EQ(aInterval.tv_sec, rCase.nSeconds) << (rCase.pValue ? rCase.pValue : "unset");
        EXPECT_EQ(aInterval.tv_usec, rCase.nMicroseconds)
            << (rCase.pValue ? rCase.pValue : "unset");
    }
}

TEST(ChangeNotifierTest, FirstClientStartsTheWorkerAndLastOneStopsIt)
{
    ASSERT_TRUE(bIntervalSet);
    // A client left over from an earlier test would keep a worker running and spoil every lifetime
    // check below.
    ASSERT_FALSE(currentNotifier());
    Reference<TimerClient> xFirst(new TimerClient);
    std::shared_ptr<DesktopChangeNotifier> pWorker = currentNotifier();
    ASSERT_TRUE(pWorker);
    Reference<TimerClient> xSecond(new TimerClient);
    EXPECT_EQ(currentNotifier(), pWorker) << "one worker serves every client";

    // A second update shows that the worker polls repeatedly and does not stop after one pass.
    EXPECT_TRUE(xFirst->aUpdates.waitFor(2));
    EXPECT_TRUE(xSecond->aUpdates.waitFor(2));

    // The client leaves the list in its destructor before it signals its end, so the notifier is
    // looked at after the removal is complete.
    ASSERT_TRUE(releaseClient(xFirst));
    EXPECT_EQ(currentNotifier(), pWorker);
    ASSERT_TRUE(releaseClient(xSecond));
    EXPECT_FALSE(currentNotifier());
    // The test's own shared pointer makes it possible to wait for the worker after DesktopContent
    // has let go of it.
    pWorker->waitFinished();
    EXPECT_EQ(registeredClients(), 0u);

    // The variable was read once; changing it now changes nothing.
    setenv("VONA_CHANGENOTIFIER_UPDATEINTERVAL", "0", 1);
    Reference<TimerClient> xAgain(new TimerClient);
    std::shared_ptr<DesktopChangeNotifier> pNewWorker = currentNotifier();
    ASSERT_TRUE(pNewWorker);
    // A stopped worker is not started again. pWorker is still held here, so the new object cannot
    // share the old one's address and the comparison means something.
    EXPECT_NE(pNewWorker, pWorker);
    EXPECT_TRUE(xAgain->aUpdates.waitFor(1));
    // Puts back the value this file sets at start-up.
    setenv("VONA_CHANGENOTIFIER_UPDATEINTERVAL", "1", 1);
    ASSERT_TRUE(releaseClient(xAgain));
    pNewWorker->waitFinished();
}

TEST(ChangeNotifierTest, ClientRegisteredTwiceIsUpdatedTwicePerPass)
{
    Reference<TimerClient> xClient(new TimerClient);
    Reference<TimerClient> xPacer(new TimerClient);
    // The constructor has registered the client once already, so the list now holds the client
    // twice and the pacer once.
    DesktopContent::addTimerClient(xClient.get());
    EXPECT_EQ(registeredClients(), 3u);

    // After the pacer's third update, the client has had two passes at least.
    ASSERT_TRUE(xPacer->aUpdates.waitFor(3));
    // Two whole passes with two entries make 4 updates. The third pass may have reached the client
    // as well, hence a lower bound instead of an exact count.
    EXPECT_GE(xClient->aUpdates.value(), 4);
    DesktopContent::removeTimerClient(xClient.get());
    EXPECT_EQ(registeredClients(), 1u) << "removal takes every entry of the client";
    // The destructor removes the client a second time, so removing one that is no longer listed
    // has to be harmless.
    EXPECT_TRUE(releaseClient(xClient));
    EXPECT_TRUE(releaseClient(xPacer));
}

TEST(ChangeNotifierTest, FailingUpdateDoesNotEndThePass)
{
    // The client raises its counter before it runs the script, so an update that throws is counted
    // too.
    Reference<TimerClient> xFailing(new TimerClient([] { throw std::runtime_error("gone"); }));
    Reference<TimerClient> xFine(new TimerClient);

    ASSERT_TRUE(xFine->aUpdates.waitFor(2));
    // A count of 2 shows that the failing client stays registered and is asked again after its
    // first exception.
    EXPECT_GE(xFailing->aUpdates.value(), 2);
    // The list mutex is free again.
    Reference<TimerClient> xLater(new TimerClient);
    EXPECT_TRUE(xLater->aUpdates.waitFor(1));
    for (Reference<TimerClient>* pClient : { &xFailing, &xFine, &xLater })
        EXPECT_TRUE(releaseClient(*pClient));
}

// The client's last reference goes while the worker updates it: the worker's
// own reference is then the last, and the client dies on the worker.
TEST(ChangeNotifierTest, ClientReleasedDuringItsUpdateDiesOnTheWorker)
{
    // The two counters form a gate: the worker reports that it is inside the update and then stays
    // there until the test has dropped its reference. The script captures them by reference, so
    // they have to outlive the client.
    Counter aEntered;
    Counter aProceed;
    auto pDestroyed = std::make_shared<Counter>();
    std::thread::id aDestroyedOn;
    Reference<TimerClient> xClient(new TimerClient([&] {
        aEntered.raise();
        aProceed.waitFor(1);
    }));
    xClient->pDestroyed = pDestroyed;
    xClient->pDestroyedOn = &aDestroyedOn;
    // Fetched while the client is registered, because the current notifier is gone once the last
    // client leaves.
    std::shared_ptr<DesktopChangeNotifier> pWorker = currentNotifier();
    ASSERT_TRUE(pWorker);

    ASSERT_TRUE(aEntered.waitFor(1));
    xClient.clear();
    // The worker is still held in the script, so its own reference has to be what keeps the client
    // alive.
    EXPECT_EQ(pDestroyed->value(), 0);
    aProceed.raise();

    // The destructor writes the thread's id before it raises this counter, so waiting here makes
    // aDestroyedOn ready to read.
    ASSERT_TRUE(pDestroyed->waitFor(1));
    pWorker->waitFinished();
    EXPECT_NE(aDestroyedOn, std::this_thread::get_id());
    EXPECT_EQ(registeredClients(), 0u);
    EXPECT_FALSE(currentNotifier()) << "the last client stopped the worker from the worker";
}

} // namespace
} // namespace com::kel::vona::test
