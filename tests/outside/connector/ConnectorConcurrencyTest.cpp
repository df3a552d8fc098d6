// One connector serves the contents of many threads at once.
#include "outside/connector/ConnectorAccess.hpp"
#include "support/TempTree.hpp"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace com::kel::vona;
using namespace com::kel::vona::test;

namespace {

// Compares the answers of a connector shared by eight threads with those of one used by a single
// thread. The main thread first records the expected entry for each path, then the workers query
// the same paths in different orders while some also reset the environment or load bitmaps.
// sameTexts decides whether two answers agree.
bool sameTexts(const hierarchy::DesktopEntry& rLeft, const hierarchy::DesktopEntry& rRight)
{
    return rLeft.title == rRight.title && rLeft.mimetype == rRight.mimetype
        && rLeft.iconfile == rRight.iconfile && rLeft.smalliconfile == rRight.smalliconfile;
}

} // namespace

TEST(ConnectorConcurrency, ParallelQueriesGiveTheAnswersOfASingleThread)
{
    TempTree aTree;
    // The 140 files give 20 for each of these seven suffixes.
    const char* const aSuffixes[] = { ".txt", ".png", ".pdf", ".tar.gz", ".desktop", "", ".c" };
    std::vector<std::string> aPaths;
    for (int i = 0; i < 140; ++i) {
        const char* pSuffix = aSuffixes[i % std::size(aSuffixes)];
        aPaths.push_back(aTree.writeFile("d/f" + std::to_string(i) + pSuffix,
            "[Desktop Entry]\nName=Item " + std::to_string(i) + "\n"));
    }
    aPaths.push_back(aTree.makeDir("d/folder"));

    // The answers of a connector that no other thread touches.
    std::vector<hierarchy::DesktopEntry> aExpected;
    auto xReference = makeConnector();
    for (const std::string& rPath : aPaths)
        aExpected.push_back(infoFor(xReference, rPath));

    // A fresh connector: its icon themes and caches are filled while the threads race.
    auto xShared = makeConnector();
    constexpr int THREADS = 8;
    // One counter per thread, so counting needs no lock.
    std::vector<int> aMismatches(THREADS, 0);
    std::vector<std::thread> aThreads;
    for (int t = 0; t < THREADS; ++t)
        aThreads.emplace_back([&, t] {
            for (std::size_t n = 0; n < aPaths.size(); ++n) {
                // There are 141 paths and 7 shares no factor with 141, so each thread visits every
                // path once. Thread 0 starts with 0, 7, 14 and thread 1 with 13, 20, 27.
                std::size_t i = (n * 7 + static_cast<std::size_t>(t) * 13) % aPaths.size();
                if (!sameTexts(infoFor(xShared, aPaths[i]), aExpected[i]))
                    ++aMismatches[static_cast<std::size_t>(t)];
                // Writes back the environment just read, which must not alter the answers other
                // threads get meanwhile.
                if (t == 0 && n % 10 == 0) {
                    hierarchy::UnxDesktopEnvironment aEnvironment = xShared->getEnvironment();
                    xShared->setEnvironment(aEnvironment);
                }
                if (t == 1 && !aExpected[i].iconfile.empty())
                    xShared->getBitmap(aExpected[i].iconfile);
            }
            xShared->scanDesktopDirectory(u"");
        });
    // The counters may be read only after all threads have ended.
    for (std::thread& rThread : aThreads)
        rThread.join();
    for (int t = 0; t < THREADS; ++t)
        EXPECT_EQ(aMismatches[static_cast<std::size_t>(t)], 0) << "thread " << t;
}
