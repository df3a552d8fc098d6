// A folder watch as a client uses it: change notification turned on by the call alone, events
// from the provider's threads, and a watch that ends from within its own function.
#include "support/TempTree.hpp"

#include <vona/Path.hpp>
#include <vona/client/ChangeNotification.hpp>
#include <vona/client/FolderWatch.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <memory>
#include <mutex>

namespace com::kel::vona::test {
namespace {

using Kind = client::FolderChange::Kind;

// What a watch reported, one line per change ("inserted b", "renamed c was b").
class Seen {
public:
    client::FolderChangeFunction recorder()
    {
        return [this](const client::FolderChange& rChange) { record(rChange); };
    }

    void record(const client::FolderChange& rChange)
    {
        static const char* const aWords[]
            = { "inserted", "removed", "renamed", "changed", "deleted" };
        std::string aLine = aWords[int(rChange.What)] + (" " + name(rChange.Content));
        if (rChange.What == Kind::RENAMED)
            aLine += " was " + basenameOf(client::Desktop::pathOf(rChange.OldIdentifier));
        std::lock_guard aLock(m_aMutex);
        m_aLines.push_back(aLine);
        m_aChanged.notify_all();
    }

    // Waits until the line was seen; the bound only keeps a broken build from hanging.
    bool waitFor(const std::string& rLine)
    {
        std::unique_lock aLock(m_aMutex);
        return m_aChanged.wait_for(aLock, std::chrono::seconds(60),
            [&] { return std::find(m_aLines.begin(), m_aLines.end(), rLine) != m_aLines.end(); });
    }

    std::string lines()
    {
        std::lock_guard aLock(m_aMutex);
        std::string aAll;
        for (const std::string& rLine : m_aLines)
            aAll += rLine + "\n";
        return aAll;
    }

    std::size_t count()
    {
        std::lock_guard aLock(m_aMutex);
        return m_aLines.size();
    }

private:
    static std::string name(const Reference<ucb::XContent>& xContent)
    {
        return basenameOf(client::Desktop::pathOf(xContent));
    }

    std::mutex m_aMutex;
    std::condition_variable m_aChanged;
    std::vector<std::string> m_aLines;
};

class FolderWatchConcurrencyTest : public ::testing::Test {
protected:
    // The kernel tells of the changes; the polling net stays out of the way.
    static void SetUpTestSuite() { client::enableChangeNotification(std::chrono::seconds(30)); }

    TempTree m_aTree;
    client::Desktop m_aDesktop { VONA_TEST_REGISTRY };
};

TEST_F(FolderWatchConcurrencyTest, ReportsWhatHappensInTheFolder)
{
    const std::string aFolder = m_aTree.makeDir("watched");
    m_aTree.writeFile("watched/present", "1");
    m_aTree.writeFile("watched/old", "");
    Seen aSeen;
    client::FolderWatch aWatch(m_aDesktop, m_aDesktop.content(aFolder), aSeen.recorder());
    m_aTree.writeFile("watched/new", "");
    EXPECT_TRUE(aSeen.waitFor("inserted new")) << aSeen.lines();
    // Renamed through the provider, which tells of it at once (a rename on disk may meet a
    // polling pass first, which sees a removal and an insertion).
    const auto aWritten = m_aDesktop.setProperties(m_aDesktop.content(aFolder + "/old"),
        { beans::PropertyValue { String(client::properties::TITLE), -1, Any(String(u"renamed")),
            beans::PropertyState::DIRECT_VALUE } });
    EXPECT_EQ(aWritten.infos()[0].ValueState, ucb::PropertyValueState::PROCESSED);
    EXPECT_TRUE(aSeen.waitFor("renamed renamed was old")) << aSeen.lines();
    std::ofstream(aFolder + "/present", std::ios::app) << "more";
    EXPECT_TRUE(aSeen.waitFor("changed present")) << aSeen.lines();
    ASSERT_EQ(std::remove((aFolder + "/new").c_str()), 0);
    EXPECT_TRUE(aSeen.waitFor("removed new")) << aSeen.lines();
}

TEST_F(FolderWatchConcurrencyTest, EndsFromWithinItsFunction)
{
    const std::string aFolder = m_aTree.makeDir("watched");
    const Reference<ucb::XContent> xFolder = m_aDesktop.content(aFolder);
    Seen aFirst;
    std::unique_ptr<client::FolderWatch> pWatch;
    std::mutex aWatchMutex;
    {
        std::lock_guard aLock(aWatchMutex);
        pWatch = std::make_unique<client::FolderWatch>(
            m_aDesktop, xFolder, [&](const client::FolderChange& rChange) {
                aFirst.record(rChange);
                std::lock_guard aLock(aWatchMutex);
                pWatch.reset();
            });
    }
    Seen aSecond;
    client::FolderWatch aWatch(m_aDesktop, xFolder, aSecond.recorder());
    m_aTree.writeFile("watched/one", "");
    EXPECT_TRUE(aFirst.waitFor("inserted one"));
    EXPECT_TRUE(aSecond.waitFor("inserted one"));
    m_aTree.writeFile("watched/two", "");
    EXPECT_TRUE(aSecond.waitFor("inserted two"));
    EXPECT_EQ(aFirst.count(), 1u);
}

} // namespace
} // namespace com::kel::vona::test
