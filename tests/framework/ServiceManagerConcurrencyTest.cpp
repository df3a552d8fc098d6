// Threads asking the service manager for one service at once load its component once.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <vector>

#include "support/TempTree.hpp"
#include <com/kel/vona/frame.hpp>
#include <vona/Condition.hpp>
#include <vona/ServiceManager.hpp>
#include <vona/Thread.hpp>

using namespace com::kel::vona;

namespace {

// Lets eight threads ask one service manager for the same services at once and checks that they
// all share one factory. The register tool first writes a registry for the test component. A
// condition then holds the threads back until all have been created, after which each registers a
// built-in service and creates instances.
Reference<lang::XInterface> createNothing(const Reference<lang::XMultiServiceFactory>& xManager)
{
    return Reference<lang::XInterface>(xManager, Query);
}

} // namespace

TEST(ServiceManagerConcurrencyTest, ThreadsAskingAtOnceLoadTheComponentOnce)
{
    test::TempTree aTree;
    std::string aRegistry = aTree.path("vona.registry");
    std::string aCommand = std::string("'") + VONA_TEST_BINDIR + "/vona-register' '" + aRegistry
        + "' '" + VONA_TEST_COMPONENT + "'";
    ASSERT_EQ(std::system(aCommand.c_str()), 0);
    Reference<lang::XMultiServiceFactory> xManager = createServiceManager(aRegistry);

    constexpr int THREADS = 8;
    Condition aGo;
    // Sized in advance: each thread writes only its own element, so no lock is needed, and the
    // elements are read after the joins.
    std::vector<String> aSeen(THREADS);
    std::vector<std::unique_ptr<Thread>> aThreads;
    for (int i = 0; i < THREADS; ++i) {
        // Earlier threads already run while this vector grows; the pointers keep each Thread at
        // its address.
        aThreads.push_back(std::make_unique<Thread>());
        aThreads.back()->create([&, i] {
            aGo.wait();
            // Built-in registrations may come at the same time as requests.
            registerBuiltinService(u"test.Concurrent" + String(1, char16_t(u'a' + i)),
                { u"test.Concurrent" }, &createNothing);
            EXPECT_TRUE(xManager->createInstance(u"test.Concurrent").is());
            Reference<frame::XConfigManager> xEcho(
                xManager->createInstance(u"com.kel.vona.test.Echo"), Query);
            aSeen[std::size_t(i)] = xEcho.is() ? xEcho->substituteVariables(u"$(factories)") : u"";
        });
    }
    aGo.set();
    for (auto& pThread : aThreads)
        pThread->join();
    for (const String& rSeen : aSeen)
        EXPECT_EQ(rSeen, u"1") << "one factory for all threads";
}
