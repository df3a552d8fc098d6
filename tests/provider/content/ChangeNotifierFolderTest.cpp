// A file created in a watched folder reported by the change notifier's next pass.
#include "ChangeNotifierClient.hpp"

#include "component/SuperRootContent.hpp"
#include "support/TempTree.hpp"
#include "support/TestConnector.hpp"

#include <vona/Strings.hpp>

#include <gtest/gtest.h>

#include <sys/time.h>

#include <cstdlib>
#include <vector>

namespace com::kel::vona::test {
namespace {

const bool bIntervalSet = setenv("VONA_CHANGENOTIFIER_UPDATEINTERVAL", "1", 1) == 0;

// Every reading of the clock is five seconds after the last, as if passes
// were five seconds apart: each pass then refreshes the folder's status.
std::time_t fiveSecondsPerReading()
{
    static std::atomic<std::time_t> nNow { 1'000'000 };
    return nNow += 5;
}

class ChildRecorder : public WeakObject, public ucb::XContentEventListener {
public:
    Any queryInterface(const Type& rType) override
    {
        Any aAnswer = queryInterfaces(rType, static_cast<ucb::XContentEventListener*>(this));
        return aAnswer.hasValue() ? aAnswer : WeakObject::queryInterface(rType);
    }
    VONA_FORWARD_REFCOUNT(WeakObject)
    void disposing(const lang::EventObject&) override { }

    void contentEvent(const ucb::ContentEvent& rEvent) override
    {
        Reference<ucb::XContentIdentifier> xId
            = rEvent.Content.is() ? rEvent.Content->getIdentifier() : nullptr;
        {
            std::lock_guard aLock(m_aMutex);
            m_aEvents.emplace_back(
                rEvent.Action, xId.is() ? xId->getContentIdentifier() : String());
        }
        aCount.raise();
    }

    bool has(Int32 nAction, const String& rIdentifier) const
    {
        std::lock_guard aLock(m_aMutex);
        for (const auto& rEvent : m_aEvents)
            if (rEvent.first == nAction && rEvent.second == rIdentifier)
                return true;
        return false;
    }

    // Waits until the event has come.
    bool waitFor(Int32 nAction, const String& rIdentifier) const
    {
        for (int nSeen = aCount.value();; ++nSeen) {
            if (has(nAction, rIdentifier))
                return true;
            if (!aCount.waitFor(nSeen + 1))
                return false;
        }
    }

    Counter aCount;

private:
    mutable std::mutex m_aMutex;
    std::vector<std::pair<Int32, String>> m_aEvents;
};

TEST(ChangeNotifierFolderTest, FileCreatedInAWatchedFolderIsReportedAtTheNextPass)
{
    ASSERT_TRUE(bIntervalSet);
    TempTree aTree;
    const std::string aDir = aTree.makeDir("watched");
    aTree.writeFile("watched/old.txt", "old");
    struct stat aRootStatus { };
    ASSERT_EQ(lstat("/", &aRootStatus), 0);
    Reference<ucb::XContent> xRoot(new hierarchy::SuperRootContent({}, aRootStatus));
    DesktopContent::setTimeSource(&fiveSecondsPerReading);
    Reference<TestConnector> xConnector(new TestConnector);
    Reference<ChildRecorder> xRecorder(new ChildRecorder);

    DesktopContent::ContentEntry aFolder
        = DesktopContent::createDesktopContent(fromAscii(aDir), xConnector.get());
    ASSERT_TRUE(aFolder.is());
    aFolder.xContent->addContentEventListener(xRecorder.get());
    // The first reading tells of nothing: what the directory held then is no news.
    aFolder.pContent->updateMembers();

    aTree.writeFile("watched/new.txt", "new");
    // A second may not have passed since the first reading: make the change
    // visible in the directory's modification time.
    struct timeval aTimes[2] = { { 2'000'000'000, 0 }, { 2'000'000'000, 0 } };
    ASSERT_EQ(utimes(aDir.c_str(), aTimes), 0);

    EXPECT_TRUE(
        xRecorder->waitFor(ucb::ContentAction::INSERTED, fromAscii("file://" + aDir + "/new.txt")));
    EXPECT_FALSE(
        xRecorder->has(ucb::ContentAction::INSERTED, fromAscii("file://" + aDir + "/old.txt")));
    aFolder.xContent->removeContentEventListener(xRecorder.get());
    aFolder = {};
    DesktopContent::setTimeSource(nullptr);
}

} // namespace
} // namespace com::kel::vona::test
