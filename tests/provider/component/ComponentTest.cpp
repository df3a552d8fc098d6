// The provider as a client meets it: registered by vona-register, created by
// its service name from a service manager booted from that registry, reached
// through its framework interfaces only, and connected to the real desktop
// connector service.
#include "RootFixture.hpp"
#include "content/DesktopContent.hpp"
#include "support/TempTree.hpp"

#include <com/kel/vona/hierarchy.hpp>
#include <com/kel/vona/ucb.hpp>
#include <vona/Security.hpp>
#include <vona/ServiceManager.hpp>
#include <vona/TextConversion.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>

namespace com::kel::vona::test {
namespace {

// Each test boots its own service manager, gets the root from it by service name and asks that
// object for its provider and identifier factory interfaces. Text then goes through the factory to
// become an identifier and through the provider to become a content, which is empty if nothing is
// there. Changes are observed through event recorders hung on contents. For the desktop test the
// clock is replaced by a settable one, because a rescan rereads the folder only after some seconds
// have passed.
class ComponentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_xServices = createServiceManager(VONA_TEST_REGISTRY);
        ASSERT_TRUE(m_xServices.is());
        m_xRoot = m_xServices->createInstance(u"com.kel.vona.hierarchy.Desktop");
        ASSERT_TRUE(m_xRoot.is());
        m_xProvider = Reference<ucb::XContentProvider>(m_xRoot, Query);
        m_xFactory = Reference<ucb::XContentIdentifierFactory>(m_xRoot, Query);
        ASSERT_TRUE(m_xProvider.is() && m_xFactory.is());
    }

    // Both steps can refuse a bad identifier, so a test that expects an exception covers the pair
    // and does not say which one threw.
    Reference<ucb::XContent> query(const String& rText)
    {
        return m_xProvider->queryContent(m_xFactory->createContentIdentifier(rText));
    }

    // Members are destroyed in reverse order, so the references to the provider are dropped before
    // the folder tree and the recorders go.
    Recorders m_aRecorders;
    TempTree m_aTree;
    Reference<lang::XMultiServiceFactory> m_xServices;
    Reference<lang::XInterface> m_xRoot;
    Reference<ucb::XContentProvider> m_xProvider;
    Reference<ucb::XContentIdentifierFactory> m_xFactory;
};

TEST_F(ComponentTest, ServiceIsOneRootWithItsProviderInterfaces)
{
    // Comparing references compares objects, so asking the manager again must give the very same
    // root and not an equal one.
    EXPECT_TRUE(m_xServices->createInstance(u"com.kel.vona.hierarchy.Desktop") == m_xRoot);
    EXPECT_TRUE(Reference<lang::XInitialization>(m_xRoot, Query).is());
    Reference<ucb::XContent> xTop(m_xRoot, Query);
    ASSERT_TRUE(xTop.is());
    // The top node stands above any file path, so it has no identifier; code that handles contents
    // in general must allow for that.
    EXPECT_FALSE(xTop->getIdentifier().is());
}

TEST_F(ComponentTest, ConnectsOnFirstUseAndResolvesFileIdentifiers)
{
    m_aTree.writeFile("data/notes.txt", "hello");
    String aFolder = fromUtf8(m_aTree.path("data"));

    // Nothing has called initialize, so this first query has to set up the connection itself.
    Reference<ucb::XContent> xFolder = query(u"file://" + aFolder);
    ASSERT_TRUE(xFolder.is());
    EXPECT_TRUE(Reference<ucb::XContentCreator>(xFolder, Query).is());
    Reference<ucb::XContent> xFile = query(u"file://" + aFolder + u"/notes.txt");
    ASSERT_TRUE(xFile.is());
    // Only folders can create children, so the creator interface is what tells a folder from a
    // file.
    EXPECT_FALSE(Reference<ucb::XContentCreator>(xFile, Query).is());
    EXPECT_EQ(xFile->getIdentifier()->getContentIdentifier(), u"file://" + aFolder + u"/notes.txt");

    // A well-formed identifier of something that does not exist gives an empty reference;
    // exceptions are kept for malformed ones. The scheme is compared with case, so "FILE" is
    // refused like "ftp", and an empty path is refused too.
    EXPECT_FALSE(query(u"file://" + aFolder + u"/missing").is());
    EXPECT_THROW(query(u"FILE://" + aFolder), ucb::IllegalIdentifierException);
    EXPECT_THROW(query(u"ftp://" + aFolder), ucb::IllegalIdentifierException);
    EXPECT_THROW(query(u"file://"), ucb::IllegalIdentifierException);

    // A result of 0 means equal: a trailing slash does not make a different content.
    EXPECT_EQ(m_xProvider->compareContentIds(xFolder->getIdentifier(),
                  m_xFactory->createContentIdentifier(u"file://" + aFolder + u"/")),
        0);
}

TEST_F(ComponentTest, InitializeWithAnEnvironmentConnects)
{
    Reference<lang::XInitialization> xInit(m_xRoot, Query);
    String aUser;
    ASSERT_TRUE(getUserName(aUser));
    hierarchy::UnxDesktopEnvironment aEnvironment;
    aEnvironment.user = aUser;
    aEnvironment.lang = u"C";
    aEnvironment.encoding = VONA_TEXTENCODING_UTF8;
    // The environment travels as the single element of the argument sequence.
    xInit->initialize(Sequence<Any>({ Any(aEnvironment) }));
    EXPECT_TRUE(query(u"file:///").is());
}

// The clock hook is a plain function pointer that cannot carry state, so the time it reports lives
// here.
std::atomic<std::time_t> s_nNow { 2000000 };
std::time_t testClock() { return s_nNow.load(); }

std::vector<String> pathsOf(const std::vector<ucb::ContentEvent>& rEvents, Int32 nAction)
{
    std::vector<String> aPaths;
    for (const ucb::ContentEvent& rEvent : rEvents)
        if (rEvent.Action == nAction && rEvent.Content.is())
            aPaths.push_back(rEvent.Content->getIdentifier()->getContentIdentifier().substr(7));
    std::sort(aPaths.begin(), aPaths.end());
    return aPaths;
}

TEST_F(ComponentTest, TopNodeListsRootHomeAndDesktopAndFollowsTheDesktop)
{
    // Set before the first scan, so that the scan is stamped with the test's time and the later
    // steps can be counted from it.
    hierarchy::DesktopContent::setTimeSource(&testClock);
    String aFirst = fromUtf8(m_aTree.writeFile("home/Desktop/first.txt", "1"));
    String aSecond = fromUtf8(m_aTree.writeFile("home/Desktop/second.txt", "2"));

    Reference<ucb::XContent> xTop(m_xRoot, Query);
    Reference<EventRecorder> xEvents = m_aRecorders.make();
    xTop->addContentEventListener(xEvents.get());
    // "open" rescans the members before it looks for a result acceptor.
    Reference<ucb::XCommandTaskProcessor> xCommands(m_xRoot, Query);
    ucb::Command aOpen;
    aOpen.Name = u"open";
    aOpen.Argument = Any(ucb::OpenCommandArgument());
    auto rescan = [&] { xCommands->createCommandTask(aOpen, {}, {})->execute(); };

    rescan();
    String aHome;
    // The home folder depends on the machine, so it is found as the path left over. If none or
    // more than one were left, the comparison with the four expected paths would fail.
    for (const String& rPath : pathsOf(xEvents->events(), ucb::ContentAction::INSERTED))
        if (rPath != u"/" && rPath != aFirst && rPath != aSecond)
            aHome = rPath;
    std::vector<String> aExpected = { u"/", aHome, aFirst, aSecond };
    std::sort(aExpected.begin(), aExpected.end());
    EXPECT_EQ(pathsOf(xEvents->events(), ucb::ContentAction::INSERTED), aExpected);
    EXPECT_EQ(aHome, SuperRootContent::getHomeDirectory());

    // Holding this content with its own listener shows that a deletion reaches the member as well
    // as its parent.
    Reference<ucb::XContent> xSecond = query(u"file://" + aSecond);
    ASSERT_TRUE(xSecond.is());
    Reference<EventRecorder> xSecondEvents = m_aRecorders.make();
    xSecond->addContentEventListener(xSecondEvents.get());
    // The file is removed without the provider's help, so only a rescan can notice it.
    ASSERT_EQ(
        std::remove(convertUnicodeToText(aSecond, VONA_TEXTENCODING_UTF8, VONA_UNICODETOTEXT_FLAGS)
                        .c_str()),
        0);

    xEvents->clear();
    // The first scan was at 2000000. At 2000004 the desktop is not read again and the deletion
    // goes unseen; one second later, at 2000005, five seconds have passed and it is found.
    s_nNow += 4;
    rescan();
    EXPECT_TRUE(xEvents->events().empty());
    EXPECT_TRUE(xSecondEvents->events().empty());

    s_nNow += 1;
    rescan();
    // One deletion gives two kinds of event: the content itself reports DELETED, and the top node
    // reports REMOVED with that content.
    ASSERT_EQ(xSecondEvents->events().size(), 1u);
    EXPECT_EQ(xSecondEvents->events()[0].Action, ucb::ContentAction::DELETED);
    EXPECT_EQ(
        pathsOf(xEvents->events(), ucb::ContentAction::REMOVED), std::vector<String> { aSecond });
    // The time source is shared by the whole process, so later tests would otherwise run on the
    // stopped clock.
    hierarchy::DesktopContent::setTimeSource(nullptr);
}

} // namespace
} // namespace com::kel::vona::test
