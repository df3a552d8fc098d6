// Mutexes, guards, conditions and threads: exclusion, waking waiters, stopping, detaching.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include <vona/Condition.hpp>
#include <vona/Mutex.hpp>
#include <vona/Thread.hpp>

using namespace com::kel::vona;
using namespace std::chrono_literals;

namespace {

// Long enough that a correct program never reaches it.
constexpr auto GENEROUS = 60s;

// Tries the mutex from a second thread, because a recursive mutex would let its holder in again
// and prove nothing. What the thread takes it also releases, from the same thread, so asking does
// not change who holds the mutex.
bool tryFromOtherThread(Mutex& rMutex)
{
    std::atomic<bool> bGot { false };
    Thread aThread;
    aThread.create([&] {
        bGot = rMutex.tryAcquire();
        if (bGot)
            rMutex.release();
    });
    aThread.join();
    return bGot;
}

} // namespace

TEST(MutexTest, IsRecursiveAndExcludesOtherThreads)
{
    Mutex aMutex;
    aMutex.acquire();
    ASSERT_TRUE(aMutex.tryAcquire()) << "the holder may take it again";
    // Two acquires need two releases: this one takes the count from 2 to 1, so the other thread
    // must still be refused.
    aMutex.release();
    EXPECT_FALSE(tryFromOtherThread(aMutex)) << "still held once";
    aMutex.release();
    EXPECT_TRUE(tryFromOtherThread(aMutex));
}

TEST(MutexTest, AWaiterGetsTheMutexWhenTheHolderLetsGo)
{
    Mutex aMutex;
    Condition aStarted;
    std::atomic<bool> bGot { false };
    aMutex.acquire();
    Thread aThread;
    aThread.create([&] {
        // Set before the guard: the main thread waits for this signal while holding the mutex, so
        // setting it after the guard would leave both waiting until GENEROUS runs out.
        aStarted.set();
        Guard aGuard(aMutex);
        bGot = true;
    });
    ASSERT_TRUE(aStarted.wait(GENEROUS));
    // Holds however far the waiter has come, as the release follows only below; no sleep is needed
    // to make the check reliable.
    EXPECT_FALSE(bGot) << "held here all along";
    aMutex.release();
    aThread.join();
    EXPECT_TRUE(bGot);
    EXPECT_TRUE(tryFromOtherThread(aMutex)) << "the waiter let go again";
}

TEST(MutexTest, ClearableGuardReleasesOnceEarly)
{
    Mutex aMutex;
    {
        ClearableGuard aGuard(aMutex);
        EXPECT_FALSE(tryFromOtherThread(aMutex));
        aGuard.clear();
        EXPECT_TRUE(tryFromOtherThread(aMutex));
        // Clearing an already cleared guard must do nothing, just like the destructor that
        // follows.
        aGuard.clear();
    }
    EXPECT_TRUE(tryFromOtherThread(aMutex)) << "the scope's end must not release a second time";
}

TEST(MutexTest, GuardsSerialiseCounting)
{
    Mutex aMutex;
    long nCount = 0;
    std::vector<std::unique_ptr<Thread>> aThreads;
    for (int i = 0; i < 8; ++i) {
        // Held by pointer, so that a growing vector does not move a Thread whose function already
        // runs.
        aThreads.push_back(std::make_unique<Thread>());
        aThreads.back()->create([&] {
            for (int k = 0; k < 10000; ++k) {
                Guard aGuard(aMutex);
                // Nested on purpose: when aAgain goes, the mutex must stay held until aGuard goes
                // too.
                Guard aAgain(aMutex);
                // A plain long, so increments that overlap could get lost; only full exclusion
                // gives 8 * 10000 = 80000.
                ++nCount;
            }
        });
    }
    for (auto& pThread : aThreads)
        pThread->join();
    EXPECT_EQ(nCount, 80000);
}

// Threads that found the mutex held long enough to sleep and threads that take
// it while spinning meet: every one gets it, and no wake-up is lost (a lost one
// hangs the join).
TEST(MutexTest, SleepingAndSpinningWaitersAllGetTheMutex)
{
    Mutex aMutex;
    long nCount = 0;
    std::atomic<int> nStarted { 0 };
    std::vector<std::unique_ptr<Thread>> aThreads;
    // Taken before the first thread starts, so that all eight meet a held mutex.
    aMutex.acquire();
    for (int i = 0; i < 8; ++i) {
        aThreads.push_back(std::make_unique<Thread>());
        aThreads.back()->create([&] {
            // Counted before the first guard, which cannot be passed yet; the main thread releases
            // only after seeing all eight.
            ++nStarted;
            for (int k = 0; k < 2000; ++k) {
                Guard aGuard(aMutex);
                ++nCount;
            }
        });
    }
    while (nStarted.load() < 8)
        std::this_thread::yield();
    // Some waiters may still spin; most sleep by now. Either way they must all come through.
    aMutex.release();
    for (auto& pThread : aThreads)
        pThread->join();
    EXPECT_EQ(nCount, 16000);
}

TEST(ConditionTest, StaysSetUntilReset)
{
    Condition aCondition;
    EXPECT_FALSE(aCondition.check());
    EXPECT_FALSE(aCondition.wait(1ms)) << "nobody sets it";
    aCondition.set();
    EXPECT_TRUE(aCondition.check());
    EXPECT_TRUE(aCondition.wait(0ms));
    // With no time limit: had the wait above used up the set state, this one would hang.
    aCondition.wait();
    EXPECT_TRUE(aCondition.check()) << "waiting does not consume it";
    aCondition.reset();
    EXPECT_FALSE(aCondition.check());
}

TEST(ConditionTest, SetReleasesEveryWaiter)
{
    Condition aGo;
    std::atomic<int> nPassed { 0 };
    std::vector<std::unique_ptr<Thread>> aThreads;
    for (int i = 0; i < 4; ++i) {
        aThreads.push_back(std::make_unique<Thread>());
        // A thread may reach its wait only after set() below; since the condition stays set,
        // latecomers pass as well and the count is 4 in either order.
        aThreads.back()->create([&] {
            if (aGo.wait(GENEROUS))
                ++nPassed;
        });
    }
    aGo.set();
    for (auto& pThread : aThreads)
        pThread->join();
    EXPECT_EQ(nPassed, 4);
}

TEST(ThreadTest, RunsTheFunctionAndJoins)
{
    Thread aThread;
    // Needs no atomic, because join() orders the thread's write before the read below.
    int nValue = 0;
    ASSERT_TRUE(aThread.create([&] { nValue = 42; }));
    aThread.join();
    EXPECT_EQ(nValue, 42);
    EXPECT_FALSE(aThread.isRunning());
    aThread.join(); // a second join does nothing
}

TEST(ThreadTest, RefusesASecondFunctionWhileRunning)
{
    Condition aRelease;
    Thread aThread;
    // The function blocks until aRelease is set, so isRunning() and the refused create() are
    // checked while it surely runs.
    ASSERT_TRUE(aThread.create([&] { aRelease.wait(GENEROUS); }));
    EXPECT_TRUE(aThread.isRunning());
    EXPECT_FALSE(aThread.create([] {}));
    aRelease.set();
    aThread.join();
    EXPECT_TRUE(aThread.create([] {})) << "free again once joined";
}

TEST(ThreadTest, StopRequestWakesASleepingFunction)
{
    Thread aThread;
    Condition aAsleep;
    std::atomic<bool> bStopSeen { false };
    aThread.create([&] {
        aAsleep.set();
        // True means a stop was requested, false that the time ran out, so bStopSeen also shows
        // that the request ended the wait.
        bStopSeen = aThread.waitForStop(GENEROUS);
    });
    aAsleep.wait();
    EXPECT_FALSE(aThread.stopRequested());
    aThread.requestStop();
    aThread.join();
    // The request outlasts the join; it is not cleared when the function ends.
    EXPECT_TRUE(aThread.stopRequested());
    EXPECT_TRUE(bStopSeen);
    EXPECT_FALSE(Thread().waitForStop(0ms));
}

TEST(ThreadTest, DestructionStopsAndWaitsForTheThread)
{
    // Declared outside the block, so that it outlives the Thread whose function writes it.
    std::atomic<bool> bEnded { false };
    {
        Thread aThread;
        aThread.create([&] {
            // Only a stop request ends this loop, and nobody but the destructor makes one. A
            // destructor that did not also wait could leave bEnded false at the check.
            while (!aThread.waitForStop(GENEROUS)) { }
            bEnded = true;
        });
    }
    EXPECT_TRUE(bEnded);
}

TEST(ThreadTest, DetachedThreadRunsOnAfterItsObjectIsGone)
{
    Condition aRelease;
    Condition aDone;
    {
        Thread aThread;
        aThread.create([&] {
            aRelease.wait();
            yieldThread();
            aDone.set();
        });
        // Without this the destructor would wait for a function that itself waits for aRelease,
        // which is set only after the block: a deadlock.
        aThread.detach();
    }
    aRelease.set();
    EXPECT_TRUE(aDone.wait(GENEROUS));
}

TEST(ThreadTest, ThreadMayDestroyItsOwnObject)
{
    Condition aDone;
    auto* pThread = new Thread;
    pThread->create([&aDone, pThread] {
        // A destructor that joined here would wait for its own thread. The captured aDone is used
        // after the delete, so the running function must not live only inside the Thread object.
        delete pThread;
        aDone.set();
    });
    EXPECT_TRUE(aDone.wait(GENEROUS));
}
