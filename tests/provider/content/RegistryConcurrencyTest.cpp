// Many threads making, finding and dropping the content of one path: the
// registry never hands out a content that is being destroyed, and every
// content is disposed exactly once.
#include "provider/content/ContentFixture.hpp"

#include <unistd.h>

#include <atomic>
#include <thread>
#include <vector>

namespace com::kel::vona::test {
namespace {

std::atomic<int> g_nAlive { 0 };
std::atomic<int> g_nDisposed { 0 };

class CountedContent : public PlainContent {
public:
    using PlainContent::PlainContent;
    ~CountedContent() override { --g_nAlive; }
    void doDispose() override { ++g_nDisposed; }
};

class RegistryConcurrencyTest : public ContentTest { };

TEST_F(RegistryConcurrencyTest, LookupAndLastReleaseRaceSafely)
{
    std::string aPath = m_aTree.writeFile("shared", "");
    String aName = u16(aPath);
    struct stat aStat = lstatOf(aPath);
    std::atomic<int> nMade { 0 };
    auto aWork = [&] {
        for (int n = 0; n < 2000; ++n) {
            DesktopContent::ContentEntry aEntry;
            {
                hierarchy::ContentRegistry::Lock aLock;
                aEntry = DesktopContent::findDesktopContent(aName);
                if (!aEntry.is()) {
                    ++g_nAlive;
                    ++nMade;
                    auto* pNew = new CountedContent(aName, m_xConnector.get(), aStat);
                    aEntry = { pNew, Reference<ucb::XContent>(pNew) };
                }
            }
            // Found or made, the content answers while held.
            EXPECT_EQ(aEntry.pContent->getPath(), aName);
            if (n % 3 == 0)
                DesktopContent::findDesktopContent(aName);
        }
    };
    std::vector<std::thread> aThreads;
    for (int n = 0; n < 6; ++n)
        aThreads.emplace_back(aWork);
    for (auto& rThread : aThreads)
        rThread.join();
    EXPECT_EQ(g_nAlive.load(), 0);
    EXPECT_EQ(g_nDisposed.load(), nMade.load());
    EXPECT_FALSE(DesktopContent::findDesktopContent(aName).is());
}

TEST_F(RegistryConcurrencyTest, ThreadsMakingManyPathsShareOneContentEach)
{
    // As a folder's helpers make children: made first, then entered unless
    // one lives. Paths spread over the registry's stripes; while a thread
    // holds a path's content, that is the one the registry gives out, whoever
    // made it. Meanwhile one thread takes the whole registry and walks it.
    constexpr int nPaths = 300;
    std::vector<hierarchy::SharedPath> aPaths;
    struct stat aStat { };
    for (int n = 0; n < nPaths; ++n) {
        const std::string aPath = m_aTree.writeFile("d/f" + std::to_string(n), "");
        aStat = lstatOf(aPath);
        aPaths.emplace_back(u16(aPath));
    }
    const std::size_t nBefore = hierarchy::ContentRegistry::size();
    const String aFolder = u16(m_aTree.path("d"));
    auto aMake = [&](int nThread) {
        for (int nRound = 0; nRound < 15; ++nRound) {
            std::vector<DesktopContent::ContentEntry> aHeld;
            for (int n = 0; n < nPaths; ++n) {
                const hierarchy::SharedPath& rPath
                    = aPaths[std::size_t((n * 7 + nThread * 31) % nPaths)];
                aHeld.push_back(
                    DesktopContent::createDesktopContent(rPath, m_xConnector.get(), aStat));
                ASSERT_TRUE(aHeld.back().is());
                EXPECT_EQ(
                    hierarchy::ContentRegistry::find(rPath.view()).pContent, aHeld.back().pContent);
            }
            if (nThread == 0)
                hierarchy::ContentRegistry::reserve(4 * nPaths);
            // Half the round's contents go while the rest are still held.
            aHeld.resize(aHeld.size() / 2);
            for (const DesktopContent::ContentEntry& rHeld : aHeld)
                EXPECT_EQ(DesktopContent::findDesktopContent(rHeld.pContent->getPath()).pContent,
                    rHeld.pContent);
        }
    };
    std::atomic<bool> bMaking { true };
    std::thread aWalker([&] {
        while (bMaking.load()) {
            for (const DesktopContent::ContentEntry& rBelow :
                hierarchy::ContentRegistry::below(aFolder))
                EXPECT_TRUE(rBelow.pContent->getPath().starts_with(aFolder + u"/"));
        }
    });
    std::vector<std::thread> aThreads;
    for (int n = 0; n < 6; ++n)
        aThreads.emplace_back(aMake, n);
    for (auto& rThread : aThreads)
        rThread.join();
    bMaking.store(false);
    aWalker.join();
    EXPECT_EQ(hierarchy::ContentRegistry::size(), nBefore) << "every content left its entry";
}

TEST_F(RegistryConcurrencyTest, IdentifiersAreAskedForAndDroppedRaceSafely)
{
    // The content keeps no identifier of its own: threads that ask for it
    // while others drop theirs get the one that lives, or a new one, never
    // one that is going; threads that hold theirs see the same object.
    std::string aPath = m_aTree.writeFile("named", "");
    Reference<PlainContent> xContent = plain(aPath);
    const String aExpected = u"file://" + u16(aPath);
    Reference<ucb::XContentIdentifier> xHeld = xContent->getIdentifier();
    auto aWork = [&](bool bHold) {
        for (int n = 0; n < 3000; ++n) {
            Reference<ucb::XContentIdentifier> xAsked = xContent->getIdentifier();
            EXPECT_EQ(xAsked->getContentIdentifier(), aExpected);
            if (bHold && n % 500 == 0) {
                // A held one is given out again until it is dropped.
                Reference<ucb::XContentIdentifier> xMine = xContent->getIdentifier();
                EXPECT_TRUE(xContent->getIdentifier() == xMine);
            }
        }
    };
    std::vector<std::thread> aThreads;
    for (int n = 0; n < 6; ++n)
        aThreads.emplace_back(aWork, n % 2 == 0);
    xHeld.clear();
    for (auto& rThread : aThreads)
        rThread.join();
    // The last one given out outlives the content.
    xHeld = xContent->getIdentifier();
    xContent.clear();
    EXPECT_EQ(xHeld->getContentIdentifier(), aExpected);
}

// Reads look at the refresh stamp without the content's lock while a poller
// marks it and the clock moves, and while the content's texts come after
// being wanted: every change of the stamp is seen whole, and a poll after the
// threads are done still takes the status at once.
TEST_F(RegistryConcurrencyTest, ReadsJudgeTheRefreshStampWhilePollsMarkIt)
{
    std::string aPath = m_aTree.writeFile("polled", "1");
    m_xConnector->setEntry(u16(aPath), DesktopEntry {});
    Reference<PlainContent> xContent = plain(aPath);
    std::atomic<bool> bDone { false };
    std::vector<std::thread> aReaders;
    for (int n = 0; n < 4; ++n)
        aReaders.emplace_back([&] {
            while (!bDone.load()) {
                xContent->updateMembers();
                g_nNow += 1;
            }
        });
    for (int n = 0; n < 300; ++n) {
        xContent->pollForChanges();
        if (n == 150) {
            DesktopEntry aTitled;
            aTitled.title = u"Titled";
            m_xConnector->setEntry(u16(aPath), aTitled);
        }
    }
    bDone = true;
    for (auto& rThread : aReaders)
        rThread.join();
    // The readers may all have run before the texts came: one more update
    // must still ask for them, whatever the stamp was left at.
    xContent->updateMembers();
    EXPECT_EQ(xContent->getTitle(), u"Titled");
    ASSERT_EQ(::truncate(aPath.c_str(), 7), 0);
    xContent->pollForChanges();
    EXPECT_EQ(xContent->getStat().st_size, 7);
}

} // namespace
} // namespace com::kel::vona::test
