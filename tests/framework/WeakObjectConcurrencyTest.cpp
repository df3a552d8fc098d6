// Weak objects while their last references go: no revival, the hook runs once.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

#include <vona/WeakObject.hpp>

using namespace com::kel::vona;

namespace {

// A registry of plain pointers, as the content registry keeps one: the
// destructor takes the entry out under the registry's mutex.
struct PlainRegistry {
    std::mutex aMutex;
    class Registered* pEntry = nullptr;
};

class Registered : public WeakObject {
public:
    Registered(PlainRegistry& rRegistry, std::atomic<int>& rLastReleases)
        : m_rRegistry(rRegistry)
        , m_rLastReleases(rLastReleases)
    {
        m_rRegistry.pEntry = this;
    }
    int value() const { return 1; }

protected:
    ~Registered() override
    {
        std::lock_guard aGuard(m_rRegistry.aMutex);
        if (m_rRegistry.pEntry == this)
            m_rRegistry.pEntry = nullptr;
    }
    void onLastRelease() override { ++m_rLastReleases; }

private:
    PlainRegistry& m_rRegistry;
    std::atomic<int>& m_rLastReleases;
};

} // namespace

TEST(WeakObjectConcurrencyTest, TryAcquireRefusesADyingObject)
{
    // One thread drops the last reference while another takes a first one through
    // the registry: the hook runs exactly once, and a reference that tryAcquire
    // gave keeps the object alive until it is released.
    for (int nRound = 0; nRound < 500; ++nRound) {
        PlainRegistry aRegistry;
        std::atomic<int> nLastReleases { 0 };
        Reference<Registered> xOwner(new Registered(aRegistry, nLastReleases));
        std::atomic<bool> bGo { false };
        std::thread aTaker([&] {
            while (!bGo) { }
            Reference<Registered> xTaken;
            {
                std::lock_guard aGuard(aRegistry.aMutex);
                if (aRegistry.pEntry && aRegistry.pEntry->tryAcquire())
                    xTaken = Reference<Registered>(aRegistry.pEntry, NoAcquire);
            }
            if (xTaken.is()) {
                EXPECT_EQ(xTaken->value(), 1);
            }
        });
        bGo = true;
        xOwner.clear();
        aTaker.join();
        EXPECT_EQ(nLastReleases, 1);
        EXPECT_EQ(aRegistry.pEntry, nullptr);
    }
}

TEST(WeakObjectConcurrencyTest, TwoLastReferencesDroppedTogetherRunTheHookOnce)
{
    for (int nRound = 0; nRound < 500; ++nRound) {
        PlainRegistry aRegistry;
        std::atomic<int> nLastReleases { 0 };
        Reference<Registered> xFirst(new Registered(aRegistry, nLastReleases));
        Reference<Registered> xSecond(xFirst);
        std::thread aOther([&] { xSecond.clear(); });
        xFirst.clear();
        aOther.join();
        EXPECT_EQ(nLastReleases, 1);
    }
}
