// The super root: its members, rescanning the desktop and items gone from it.
#include "RootFixture.hpp"
#include "support/TempTree.hpp"

#include <vona/Security.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>

namespace com::kel::vona::test {
namespace {

// Static, so the time carries over from one test to the next and is never set back. Tests count on
// differences made by advance(), not on absolute values.
std::atomic<std::time_t> s_nNow { 1000000 };
std::time_t testClock() { return s_nNow.load(); }

// A missing content or identifier gives an empty string, so a bad event shows up as a mismatch in
// the compared lists, not as a crash.
String pathOf(const Reference<ucb::XContent>& xContent)
{
    Reference<ucb::XContentIdentifier> xIdentifier
        = xContent.is() ? xContent->getIdentifier() : nullptr;
    return xIdentifier.is() ? xIdentifier->getContentIdentifier().substr(7) : String();
}

std::vector<String> pathsOf(const std::vector<ucb::ContentEvent>& rEvents, Int32 nAction)
{
    std::vector<String> aPaths;
    for (const ucb::ContentEvent& rEvent : rEvents)
        if (rEvent.Action == nAction)
            aPaths.push_back(pathOf(rEvent.Content));
    // The order in which members are reported is not under test. An expected list of more than one
    // path has to be sorted too.
    std::sort(aPaths.begin(), aPaths.end());
    return aPaths;
}

// A connected root over a scripted desktop in a temporary tree, with a clock
// the test moves.
class SuperRootNodeTest : public ::testing::Test {
protected:
    // The listener joins after initialize() but before any updateMembers(), so the INSERTED events
    // of the first update, those for "/" and the home directory included, all reach it.
    void SetUp() override
    {
        hierarchy::DesktopContent::setTimeSource(&testClock);
        String aUser;
        getUserName(aUser);
        m_xRoot->initialize(Sequence<Any>({ Any(environmentFor(aUser)) }));
        m_aHome = SuperRootContent::getHomeDirectory();
        m_xRoot->addContentEventListener(m_xEvents.get());
    }
    // The time source belongs to the class, not to one root. Left in place, testClock would go on
    // serving whatever test runs next in this process.
    void TearDown() override { hierarchy::DesktopContent::setTimeSource(nullptr); }

    // Writes a real file, since a desktop path where nothing exists makes no member. The file
    // counts as a desktop item only once its path is given to setDesktop().
    String item(const std::string& rName)
    {
        return fromUtf8(m_aTree.writeFile("Desktop/" + rName, "x"));
    }
    void advance(std::time_t nSeconds) { s_nNow += nSeconds; }

    // The order of these members matters, as each is initialised in turn: m_xEvents needs
    // m_aRecorders, and m_xRoot needs m_xManager.
    Recorders m_aRecorders;
    TempTree m_aTree;
    Reference<FakeConnectorManager> m_xManager = new FakeConnectorManager;
    Reference<SuperRootContent> m_xRoot = makeRoot(servicesWith(m_xManager));
    Reference<EventRecorder> m_xEvents = m_aRecorders.make();
    String m_aHome;
};

TEST_F(SuperRootNodeTest, MembersAreTheRootTheHomeAndTheDesktopItems)
{
    String aFirst = item("a.txt");
    String aSecond = item("b.txt");
    m_xManager->m_xConnector->setDesktop(
        { aFirst, aSecond, m_aHome, fromUtf8(m_aTree.path("Desktop/missing")) });
    m_xRoot->updateMembers();

    // Four members from four desktop entries, but not one for one: "/" and the home directory come
    // without the desktop's help, a.txt and b.txt come from it, and the other two entries add
    // nothing.
    std::vector<String> aExpected = { u"/", m_aHome, aFirst, aSecond };
    std::sort(aExpected.begin(), aExpected.end());
    // The home directory named again by the desktop is no second member; a
    // path where nothing exists is left out.
    EXPECT_EQ(pathsOf(m_xEvents->events(), ucb::ContentAction::INSERTED), aExpected);
    for (const ucb::ContentEvent& rEvent : m_xEvents->events())
        EXPECT_FALSE(rEvent.Id.is());
}

TEST_F(SuperRootNodeTest, RescansAtMostOnceInFiveSeconds)
{
    String aFirst = item("a.txt");
    m_xManager->m_xConnector->setDesktop({ aFirst });
    m_xRoot->updateMembers();
    ASSERT_EQ(m_xManager->m_xConnector->scans(), 1);

    String aSecond = item("b.txt");
    m_xManager->m_xConnector->setDesktop({ aFirst, aSecond });
    // Forgets the first update's events, so that what follows shows only what the later calls
    // report.
    m_xEvents->clear();
    // Four seconds after the scan the next one is not yet due: the call neither asks the connector
    // nor reports b.txt.
    advance(4);
    m_xRoot->updateMembers();
    EXPECT_EQ(m_xManager->m_xConnector->scans(), 1);
    EXPECT_TRUE(m_xEvents->events().empty());

    // Now 4 + 1 = 5 seconds after the first scan, and five is enough. The skipped call did not
    // restart the interval, or only one second would have passed and the count would stay at 1.
    advance(1);
    m_xRoot->updateMembers();
    EXPECT_EQ(m_xManager->m_xConnector->scans(), 2);
    EXPECT_EQ(pathsOf(m_xEvents->events(), ucb::ContentAction::INSERTED),
        std::vector<String> { aSecond });
}

TEST_F(SuperRootNodeTest, ItemGoneFromTheDesktopReportsItselfDeletedAndIsRemoved)
{
    String aFirst = item("a.txt");
    String aSecond = item("b.txt");
    m_xManager->m_xConnector->setDesktop({ aFirst, aSecond });
    m_xRoot->updateMembers();

    // Fetched while the item is still on the desktop. The events are later compared with this very
    // object, so it has to be the one the root is about to drop.
    Reference<ucb::XContent> xGoing
        = m_xRoot->queryContent(m_xRoot->createContentIdentifier(u"file://" + aSecond));
    ASSERT_TRUE(xGoing.is());
    Reference<EventRecorder> xItemEvents = m_aRecorders.make();
    xGoing->addContentEventListener(xItemEvents.get());

    m_xManager->m_xConnector->setDesktop({ aFirst });
    m_xEvents->clear();
    // Makes the next scan due; without it updateMembers() would keep the old members and report
    // nothing.
    advance(5);
    m_xRoot->updateMembers();

    std::vector<ucb::ContentEvent> aItemEvents = xItemEvents->events();
    // The file itself is still on disk. Leaving the desktop's list is enough for the item to
    // report DELETED to its own listeners, with its identifier.
    ASSERT_EQ(aItemEvents.size(), 1u);
    EXPECT_EQ(aItemEvents[0].Action, ucb::ContentAction::DELETED);
    EXPECT_TRUE(aItemEvents[0].Source == xGoing);
    EXPECT_EQ(aItemEvents[0].Id->getContentIdentifier(), u"file://" + aSecond);

    // The root tells the same loss from its side: REMOVED, with the item as content and no
    // identifier.
    std::vector<ucb::ContentEvent> aRootEvents = m_xEvents->events();
    ASSERT_EQ(aRootEvents.size(), 1u);
    EXPECT_EQ(aRootEvents[0].Action, ucb::ContentAction::REMOVED);
    EXPECT_TRUE(aRootEvents[0].Content == xGoing);
    EXPECT_TRUE(aRootEvents[0].Source == m_xRoot);
    EXPECT_FALSE(aRootEvents[0].Id.is());

    // "/" and the home directory stay although the desktop is empty now.
    m_xManager->m_xConnector->setDesktop({});
    m_xEvents->clear();
    advance(5);
    m_xRoot->updateMembers();
    // b.txt went in the round before, so a.txt alone is left to go. Had "/" or the home directory
    // been dropped, it would stand in this list as well.
    EXPECT_EQ(
        pathsOf(m_xEvents->events(), ucb::ContentAction::REMOVED), std::vector<String> { aFirst });
}

TEST_F(SuperRootNodeTest, UnconnectedRootSkipsTheRescan)
{
    // getSuperRoot() knows one root for the whole process, so the fixture's root goes before
    // another is made.
    m_xRoot.clear();
    // No connector manager is offered and initialize() is not called. Not even "/" and the home
    // directory are reported then.
    Reference<SuperRootContent> xLonely = makeRoot(servicesWith({}));
    Reference<EventRecorder> xEvents = m_aRecorders.make();
    xLonely->addContentEventListener(xEvents.get());
    xLonely->updateMembers();
    EXPECT_TRUE(xEvents->events().empty());
}

TEST_F(SuperRootNodeTest, SubPathsAndFullPaths)
{
    String aItem = item("report.txt");
    m_xManager->m_xConnector->setDesktop({ aItem });
    m_xRoot->updateMembers();

    struct Case {
        String aPath;
        String aExpected;
    };
    // An empty expectation means that the path leads nowhere. In the fourth case "report.txt"
    // gives the item's path, "inner/.." cancels out and "deeper" is appended. Nothing of that name
    // exists below the plain file, so the rest of the path is worked out as text, not looked up on
    // disk.
    const Case aCases[] = {
        { u"/tmp//x/", u"/tmp/x" },
        { u"/", u"/" },
        // A relative path starts at the member of that name.
        { u"report.txt", aItem },
        { u"report.txt/inner/../deeper", aItem + u"/deeper" },
        { u"no-such-member/x", u"" },
        { u"", u"" },
    };
    for (const Case& rCase : aCases)
        EXPECT_EQ(m_xRoot->getSubPath(rCase.aPath), rCase.aExpected) << toAscii(rCase.aPath);

    EXPECT_EQ(
        m_xRoot->getFullPath(Sequence<Any>({ Any(String(u"report.txt")), Any(String(u"x")) })),
        aItem + u"/x");
    // An empty first component stands for the file system's root.
    EXPECT_EQ(m_xRoot->getFullPath(Sequence<Any>({ Any(String()), Any(String(u"report.txt")) })),
        u"/report.txt");
    EXPECT_EQ(m_xRoot->getFullPath(Sequence<Any>({ Any(String()) })), u"/");
    // A component that is no string spoils the whole path: the result is empty, not the part
    // resolved so far.
    EXPECT_EQ(
        m_xRoot->getFullPath(Sequence<Any>({ Any(String(u"report.txt")), Any(Int32(3)) })), u"");
}

// What the top node answers for a content leads back to that content, for a
// desktop item, for what lies below one and for the file system's root.
TEST_F(SuperRootNodeTest, HierarchyIdentifiersLeadBackToTheirContents)
{
    const String aItem = item("report.txt");
    m_xManager->m_xConnector->setDesktop({ aItem });
    m_xRoot->updateMembers();
    // Written beside the Desktop directory and not named to setDesktop(), so it is no member of
    // the root and is asked for by its full path.
    const String aDeep = fromUtf8(m_aTree.writeFile("h3/deeper/x.txt", "x"));

    for (const String& rPath : { aItem, aDeep, String(u"/") }) {
        Reference<ucb::XContent> xContent
            = m_xRoot->queryContent(m_xRoot->createContentIdentifier(u"file://" + rPath));
        ASSERT_TRUE(xContent.is()) << toAscii(rPath);
        const Sequence<Any> aId = m_xRoot->getHierarchyIdentifierFromContent(xContent);
        EXPECT_FALSE(aId.empty()) << toAscii(rPath);
        // The way back has to end at the same content object, not merely at one with an equal
        // path.
        EXPECT_TRUE(m_xRoot->getContentFromHierarchyIdentifier(aId) == xContent) << toAscii(rPath);
    }
}

} // namespace
} // namespace com::kel::vona::test
