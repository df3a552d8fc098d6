// The root made once under concurrent first requests, and its vocabulary shared between threads.
#include "RootFixture.hpp"
#include "support/TempTree.hpp"

#include <vona/Security.hpp>
#include <vona/Thread.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <set>
#include <thread>

namespace com::kel::vona::test {
namespace {

using namespace std::chrono_literals;

TEST(RootConcurrencyTest, ConcurrentFirstRequestsMakeOneRoot)
{
    ASSERT_EQ(SuperRootContent::getSuperRoot(), nullptr);
    Reference<FakeServiceManager> xServices = servicesWith({});
    constexpr int nThreads = 8;
    std::vector<Reference<lang::XInterface>> aRoots(nThreads);
    {
        std::vector<std::thread> aThreads;
        for (int i = 0; i < nThreads; ++i)
            aThreads.emplace_back(
                [&, i] { aRoots[i] = SuperRootContent::createSuperRootInstance(xServices.get()); });
        for (std::thread& rThread : aThreads)
            rThread.join();
    }
    for (const Reference<lang::XInterface>& xRoot : aRoots)
        EXPECT_TRUE(xRoot == aRoots[0]);

    // Once the root has gone, the next request makes a new one.
    aRoots.clear();
    EXPECT_EQ(SuperRootContent::getSuperRoot(), nullptr);
    Reference<lang::XInterface> xNew = SuperRootContent::createSuperRootInstance(xServices.get());
    ASSERT_TRUE(xNew.is());
    EXPECT_NE(SuperRootContent::getSuperRoot(), nullptr);
    EXPECT_EQ(SuperRootContent::mapProperty(String(u"Title")), 1);
}

TEST(RootConcurrencyTest, DynamicHandlesStayDistinctUnderConcurrentRegistration)
{
    Reference<SuperRootContent> xRoot = makeRoot(servicesWith({}));
    constexpr int nThreads = 8;
    constexpr int nNames = 40;
    std::vector<std::thread> aThreads;
    for (int i = 0; i < nThreads; ++i)
        aThreads.emplace_back([i] {
            for (int j = 0; j < nNames; ++j) {
                // Every thread also registers names of the others.
                SuperRootContent::addPropertyToMap(
                    fromAscii(
                        "key." + std::to_string((i + j) % nThreads) + "." + std::to_string(j)),
                    -1);
                SuperRootContent::getStaticPropertyList("folder");
            }
        });
    for (std::thread& rThread : aThreads)
        rThread.join();

    std::set<Int32> aHandles;
    for (int i = 0; i < nThreads; ++i)
        for (int j = 0; j < nNames; ++j) {
            String aName = fromAscii("key." + std::to_string(i) + "." + std::to_string(j));
            Int32 nHandle = SuperRootContent::mapProperty(aName);
            EXPECT_GE(nHandle, 256);
            EXPECT_EQ(SuperRootContent::mapProperty(nHandle), aName);
            aHandles.insert(nHandle);
        }
    EXPECT_EQ(aHandles.size(), size_t(nThreads * nNames));
}

// The root holds its content mutex while it reports new members; another
// thread must still reach the vocabulary meanwhile (a content being made
// elsewhere registers its names while the root waits for it).
TEST(RootConcurrencyTest, VocabularyIsReachableWhileTheRootHoldsItsMutex)
{
    Recorders aRecorders;
    TempTree aTree;
    Reference<FakeConnectorManager> xManager = new FakeConnectorManager;
    Reference<SuperRootContent> xRoot = makeRoot(servicesWith(xManager));
    String aUser;
    getUserName(aUser);
    xRoot->initialize(Sequence<Any>({ Any(environmentFor(aUser)) }));

    struct Probe {
        Condition aDone;
        std::atomic<Int32> nFound { -1 };
    };
    auto pProbe = std::make_shared<Probe>();
    bool bAsked = false;
    bool bAnswered = false;
    Reference<EventRecorder> xEvents = aRecorders.make();
    xEvents->m_aOnEvent = [&](const ucb::ContentEvent&) {
        if (bAsked)
            return;
        bAsked = true;
        std::thread aOther([pProbe] {
            SuperRootContent::addPropertyToMap(u"Other.Thread", -1);
            pProbe->nFound = SuperRootContent::mapProperty(String(u"Other.Thread"));
            pProbe->aDone.set();
        });
        bAnswered = pProbe->aDone.wait(60s);
        // A thread stuck on a lock we hold cannot be joined; it keeps the probe alive.
        bAnswered ? aOther.join() : aOther.detach();
    };
    xRoot->addContentEventListener(xEvents.get());
    xRoot->updateMembers();
    EXPECT_TRUE(bAnswered);
    EXPECT_GE(pProbe->nFound.load(), 256);
}

} // namespace
} // namespace com::kel::vona::test
