// The change notifier while clients and folders come and go during its polling.
#include "ChangeNotifierClient.hpp"

#include "component/SuperRootContent.hpp"
#include "support/TempTree.hpp"
#include "support/TestConnector.hpp"

#include <vona/Strings.hpp>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace com::kel::vona::test {
namespace {

const bool bIntervalSet = setenv("VONA_CHANGENOTIFIER_UPDATEINTERVAL", "1", 1) == 0;

constexpr int nThreads = 4;
constexpr int nPasses = 3;

// Clients come and go while the worker runs its passes; folders make their
// children under the registry mutex, which comes before the list mutex, and
// their updates take the registry mutex again.
TEST(ChangeNotifierConcurrencyTest, ClientsComeAndGoWhileTheWorkerPolls)
{
    ASSERT_TRUE(bIntervalSet);
    Reference<TimerClient> xPacer(new TimerClient([] { hierarchy::ContentRegistry::Lock aLock; }));
    std::atomic<bool> bDone { false };
    std::vector<std::thread> aThreads;
    for (int i = 0; i < nThreads; ++i)
        aThreads.emplace_back([&] {
            while (!bDone.load()) {
                Reference<TimerClient> xClient;
                {
                    hierarchy::ContentRegistry::Lock aLock;
                    xClient = new TimerClient([] { hierarchy::ContentRegistry::Lock aInner; });
                }
                yieldThread();
                xClient.clear();
            }
        });

    EXPECT_TRUE(xPacer->aUpdates.waitFor(nPasses));
    bDone = true;
    for (std::thread& rThread : aThreads)
        rThread.join();
    // The worker may still hold the last thread's client in its update; the
    // client unregisters when the worker lets go, and the worker then ends.
    std::shared_ptr<DesktopChangeNotifier> pNotifier = currentNotifier();
    ASSERT_TRUE(pNotifier);
    EXPECT_TRUE(releaseClient(xPacer));
    pNotifier->waitFinished();
    EXPECT_EQ(registeredClients(), 0u);
}

// Real folders: clients open them and delete their files while the worker
// compares them with the disk.
TEST(ChangeNotifierConcurrencyTest, FoldersOpenedAndEmptiedWhileTheWorkerPolls)
{
    TempTree aTree;
    struct stat aRootStatus { };
    ASSERT_EQ(lstat("/", &aRootStatus), 0);
    Reference<ucb::XContent> xRoot(new hierarchy::SuperRootContent({}, aRootStatus));
    Reference<TestConnector> xConnector(new TestConnector);
    std::vector<std::string> aDirs;
    for (int i = 0; i < nThreads; ++i) {
        aDirs.push_back(aTree.makeDir("folder" + std::to_string(i)));
        for (int j = 0; j < 20; ++j)
            aTree.writeFile("folder" + std::to_string(i) + "/file" + std::to_string(j), "x");
    }
    Reference<TimerClient> xPacer(new TimerClient);
    std::atomic<bool> bDone { false };
    std::vector<std::thread> aThreads;
    for (int i = 0; i < nThreads; ++i)
        aThreads.emplace_back([&, i] {
            ucb::OpenCommandArgument aArgument;
            int nNext = 0;
            while (!bDone.load()) {
                // Each thread opens its neighbour's folder and empties its own.
                DesktopContent::ContentEntry aFolder = DesktopContent::createDesktopContent(
                    fromAscii(aDirs[(i + 1) % nThreads]), xConnector.get());
                ASSERT_TRUE(aFolder.is());
                Reference<ucb::XCommandTaskProcessor> xProcessor(aFolder.xContent, Query);
                Reference<ucb::XCommandTask> xTask
                    = xProcessor->createCommandTask({ u"open", -1, Any(aArgument) }, {}, {});
                xTask->execute();
                if (nNext < 20)
                    ::unlink((aDirs[i] + "/file" + std::to_string(nNext++)).c_str());
                yieldThread();
            }
        });

    EXPECT_TRUE(xPacer->aUpdates.waitFor(nPasses));
    bDone = true;
    for (std::thread& rThread : aThreads)
        rThread.join();
    EXPECT_TRUE(releaseClient(xPacer));
}

} // namespace
} // namespace com::kel::vona::test
