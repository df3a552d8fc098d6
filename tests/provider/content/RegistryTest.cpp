// The content registry, the choice of kind, construction, the status refresh
// and the end of a content's life.
#include "provider/content/ContentFixture.hpp"

#include "kinds/DesktopFileContent.hpp"
#include "kinds/DesktopFolderContent.hpp"
#include "kinds/DesktopLinkContent.hpp"
#include "kinds/DesktopURLContent.hpp"

#include <typeinfo>

namespace com::kel::vona::test {
namespace {

using hierarchy::DesktopFileContent;
using hierarchy::DesktopFolderContent;
using hierarchy::DesktopLinkContent;
using hierarchy::DesktopURLContent;

class RegistryTest : public ContentTest { };

TEST_F(RegistryTest, KindFollowsTheItemsOwnStatusThenTheExtension)
{
    m_aTree.makeDir("d.url");
    m_aTree.makeDir("dir");
    // This file differs from b.url in the case of its extension and in being empty, and is
    // expected to stay a plain file content.
    m_aTree.writeFile("a.URL", "");
    m_aTree.writeFile("b.url", "[InternetShortcut]\nURL=file:///\n");
    m_aTree.writeFile("plain", "");
    // The link has a shortcut's extension and leads to a folder, yet neither counts: its own
    // status makes it a link content.
    ASSERT_EQ(::symlink(m_aTree.path("dir").c_str(), m_aTree.path("l.url").c_str()), 0);
    // Opening a pipe for reading waits for a writer, so choosing the kind by opening the item
    // would hang here.
    ASSERT_EQ(::mkfifo(m_aTree.path("pipe").c_str(), 0600), 0);

    struct Case {
        const char* pName;
        // typeid objects live until the program ends, so keeping a reference to one is sound.
        const std::type_info& rKind;
    } const aCases[] = {
        { "d.url", typeid(DesktopFolderContent) },
        { "dir", typeid(DesktopFolderContent) },
        { "l.url", typeid(DesktopLinkContent) },
        { "a.URL", typeid(DesktopFileContent) },
        { "b.url", typeid(DesktopURLContent) },
        { "plain", typeid(DesktopFileContent) },
        { "pipe", typeid(DesktopFileContent) },
    };
    for (const Case& rCase : aCases) {
        DesktopContent::ContentEntry aEntry = create(m_aTree.path(rCase.pName));
        // This has to stop the test: applying typeid to a dereferenced null pointer throws.
        ASSERT_TRUE(aEntry.is()) << rCase.pName;
        // The dereference matters, as typeid then gives the kind of the object made; on the
        // pointer it would give the declared pointer type.
        EXPECT_EQ(typeid(*aEntry.pContent), rCase.rKind) << rCase.pName;
    }
}

TEST_F(RegistryTest, OnePathOneObjectHoweverItIsSpelled)
{
    m_aTree.writeFile("a/b.txt", "x");
    // The entry holds a reference through the whole test. If it were dropped, the content would be
    // destroyed and a later create would make another one, so comparing pointers would prove
    // nothing.
    DesktopContent::ContentEntry aFirst = create(m_aTree.path("a/b.txt"));
    ASSERT_TRUE(aFirst.is());
    for (const char* pSpelling : { "a/b.txt", "a//b.txt", "a/./b.txt", "a/../a/b.txt" })
        EXPECT_EQ(create(m_aTree.path(pSpelling)).pContent, aFirst.pContent) << pSpelling;
    // A lookup must normalize its path just as creation does, or a differently spelled path would
    // miss the living content.
    EXPECT_EQ(DesktopContent::findDesktopContent(u16(m_aTree.path("a//b.txt"))).pContent,
        aFirst.pContent);

    EXPECT_FALSE(create(m_aTree.path("a/missing")).is());
    // The failed creation must not leave an entry behind for the missing path.
    EXPECT_FALSE(DesktopContent::findDesktopContent(u16(m_aTree.path("a/missing"))).is());
}

TEST_F(RegistryTest, RelativePathsHaveNoContent)
{
    // They exist relative to the working directory, which means nothing here.
    for (const char* pPath : { "", ".", "tests", "./CMakeLists.txt", "a/.." })
        EXPECT_FALSE(create(pPath).is()) << pPath;
}

TEST_F(RegistryTest, ANewContentHasItsIdentifierAndTheConnectorsTexts)
{
    std::string aPath = m_aTree.writeFile("note.txt", "x");
    DesktopEntry aTexts;
    aTexts.title = u"Note";
    aTexts.mimetype = u"text/plain";
    // The entry has to be set before the content is made, because the texts are asked for at that
    // time.
    m_xConnector->setEntry(u16(aPath), aTexts);
    Reference<PlainContent> xContent = plain(aPath);
    EXPECT_EQ(xContent->getIdentifier()->getContentIdentifier(), u"file://" + u16(aPath));
    EXPECT_EQ(xContent->getIdentifier()->getContentProviderScheme(), u"file");
    EXPECT_EQ(xContent->getTitle(), u"Note");
    EXPECT_EQ(xContent->getContentType(), u"text/plain");
    // Creation has already entered the content in the registry, with no further call needed.
    EXPECT_EQ(DesktopContent::findDesktopContent(u16(aPath)).pContent, xContent.get());
}

TEST_F(RegistryTest, AContentGivesOutOneIdentifierWhileItIsHeld)
{
    std::string aPath = m_aTree.writeFile("kept.txt", "x");
    Reference<PlainContent> xContent = plain(aPath);
    Reference<ucb::XContentIdentifier> xHeld = xContent->getIdentifier();
    EXPECT_TRUE(xContent->getIdentifier() == xHeld) << "the same object while one is held";
    // With the last reference gone, the next call may give out a new object, so from here on only
    // the text is compared.
    xHeld.clear();
    EXPECT_EQ(xContent->getIdentifier()->getContentIdentifier(), u"file://" + u16(aPath));

    // A moved content names its new path; an identifier held from before, the old one.
    xHeld = xContent->getIdentifier();
    const std::string aMoved = m_aTree.path("moved.txt");
    // This tells the content about a move without moving the file on the disk, and the identifier
    // must follow the new path alone.
    xContent->handleRenamed(u16(aMoved), nullptr);
    EXPECT_EQ(xHeld->getContentIdentifier(), u"file://" + u16(aPath));
    EXPECT_EQ(xContent->getIdentifier()->getContentIdentifier(), u"file://" + u16(aMoved));
    // Although xHeld is still alive, it names the old path and so must not be given out again.
    EXPECT_FALSE(xContent->getIdentifier() == xHeld);

    // An identifier may outlive its content.
    xHeld = xContent->getIdentifier();
    // This drops the content while xHeld stays, so the identifier has to answer without the object
    // that gave it out.
    xContent.clear();
    EXPECT_EQ(xHeld->getContentIdentifier(), u"file://" + u16(aMoved));
}

TEST_F(RegistryTest, TheTopNodeIsRegisteredWithoutIdentifierOrTexts)
{
    DesktopContent::ContentEntry aTop
        = DesktopContent::findDesktopContent(DesktopContent::s_aTopNodeName);
    // The cast compares both sides as DesktopContent pointers; the fixture's root must be the very
    // object registered under the top node's name.
    ASSERT_EQ(aTop.pContent, static_cast<DesktopContent*>(m_xRoot.get()));
    EXPECT_FALSE(m_xRoot->getIdentifier().is());
    EXPECT_EQ(m_xRoot->getContentType(), u"");
}

TEST_F(RegistryTest, AContentWithoutPathIsNotRealYet)
{
    struct stat aStat { };
    // Both the path and the status are empty, as for an item still to be created.
    Reference<PlainContent> xNew = new PlainContent(String(), m_xConnector.get(), aStat);
    EXPECT_FALSE(xNew->getIdentifier().is());
    EXPECT_FALSE(DesktopContent::findDesktopContent(String()).is());
    // 100 seconds are far beyond the refresh interval, so a missing call below cannot be due to
    // the clock.
    g_nNow += 100;
    xNew->updateMembers();
    // A real content with an empty title asks the connector at each update; without a path there
    // is nothing to ask about.
    EXPECT_EQ(m_xConnector->fileInfoCalls(String()), 0);
}

TEST_F(RegistryTest, StatusIsRefreshedOnlyAfterMoreThanFourSeconds)
{
    std::string aPath = m_aTree.writeFile("f", "1");
    Reference<PlainContent> xContent = plain(aPath);
    Reference<ContentEvents> xEvents = new ContentEvents;
    xContent->addContentEventListener(xEvents.get());
    // The file grows from 1 to 5 bytes, so the size reported tells whether the old or the new
    // status is in use.
    ASSERT_EQ(::truncate(aPath.c_str(), 5), 0);

    // The interval must be exceeded, not just reached: 4 seconds after creation the old size
    // stays, and at 5 the new one is read.
    g_nNow += 4;
    xContent->updateMembers();
    EXPECT_EQ(xContent->getStat().st_size, 1) << "no refresh within the first 4 seconds";
    g_nNow += 1;
    xContent->updateMembers();
    EXPECT_EQ(xContent->getStat().st_size, 5);

    ASSERT_EQ(::unlink(aPath.c_str()), 0);
    // The refresh above restarted the interval, so the 4 seconds count from there and the missing
    // file goes unnoticed until one second later.
    g_nNow += 4;
    xContent->updateMembers();
    EXPECT_TRUE(xEvents->actions().empty()) << "the vanished file is noticed at the next refresh";
    g_nNow += 1;
    xContent->updateMembers();
    EXPECT_EQ(xEvents->actions(), std::vector<Int32> { ucb::ContentAction::DELETED });
    EXPECT_EQ(xContent->getStat().st_size, 5) << "the old status stays";
}

// Every later refresh finds the path missing too; a content reports its
// vanishing once, and again only after it has been back.
TEST_F(RegistryTest, AVanishedPathIsReportedOnceUntilItComesBack)
{
    std::string aPath = m_aTree.writeFile("f", "1");
    Reference<PlainContent> xContent = plain(aPath);
    Reference<ContentEvents> xEvents = new ContentEvents;
    xContent->addContentEventListener(xEvents.get());
    const std::vector<Int32> aOnce { ucb::ContentAction::DELETED };
    const std::vector<Int32> aTwice { ucb::ContentAction::DELETED, ucb::ContentAction::DELETED };
    auto refresh = [&](int nTimes) {
        for (int i = 0; i < nTimes; ++i) {
            // Ten seconds exceed the interval, so each round really looks at the disk. Three
            // rounds on a missing path must therefore give one event through the content's own
            // memory of it, not through a skipped refresh.
            g_nNow += 10;
            xContent->updateMembers();
        }
    };

    ASSERT_EQ(::unlink(aPath.c_str()), 0);
    refresh(3);
    EXPECT_EQ(xEvents->actions(), aOnce);
    // The return sends no event of its own, but it arms the report again: the second unlink below
    // brings the second DELETED.
    m_aTree.writeFile("f", "2");
    refresh(1);
    EXPECT_EQ(xEvents->actions(), aOnce);
    ASSERT_EQ(::unlink(aPath.c_str()), 0);
    refresh(3);
    EXPECT_EQ(xEvents->actions(), aTwice);
}

TEST_F(RegistryTest, OnlyAVanishedPathCountsAsDeleted)
{
    // A loop of links makes lstat fail with ELOOP: the item may still be there.
    std::string aPath = m_aTree.writeFile("d/f", "1");
    Reference<PlainContent> xContent = plain(aPath);
    Reference<ContentEvents> xEvents = new ContentEvents;
    xContent->addContentEventListener(xEvents.get());
    ASSERT_EQ(::rename(m_aTree.path("d").c_str(), m_aTree.path("moved").c_str()), 0);
    // The folder's name now is a link to itself, so resolving "d/f" fails on the way with ELOOP
    // rather than with a missing entry.
    ASSERT_EQ(::symlink(m_aTree.path("d").c_str(), m_aTree.path("d").c_str()), 0);
    g_nNow += 10;
    xContent->updateMembers();
    EXPECT_TRUE(xEvents->actions().empty());
    // A status that could not be read leaves the earlier one in place, as it does for a vanished
    // file.
    EXPECT_EQ(xContent->getStat().st_size, 1);
}

TEST_F(RegistryTest, TheConnectorIsAskedAgainOnlyWhileTheTitleIsEmpty)
{
    std::string aPath = m_aTree.writeFile("untitled", "");
    // An entry without a title keeps the content asking.
    m_xConnector->setEntry(u16(aPath), DesktopEntry {});
    Reference<PlainContent> xContent = plain(aPath);
    xContent->updateMembers();
    xContent->updateMembers();
    // One call came from making the content and one from each of the two updates. The clock stands
    // still here, so asking for texts does not wait for the refresh interval.
    EXPECT_EQ(m_xConnector->fileInfoCalls(u16(aPath)), 3);

    DesktopEntry aTitled;
    aTitled.title = u"Now";
    m_xConnector->setEntry(u16(aPath), aTitled);
    xContent->updateMembers();
    xContent->updateMembers();
    // The first update after the change fetches the title, and the second finds it filled and no
    // longer asks: 3 + 1 = 4.
    EXPECT_EQ(m_xConnector->fileInfoCalls(u16(aPath)), 4);
    EXPECT_EQ(xContent->getTitle(), u"Now");
}

// A content that asks for its texts at every update takes its status by the
// same rule as any other, before the texts come and after.
TEST_F(RegistryTest, AContentAskingForItsTextsTakesItsStatusByTheSameRule)
{
    std::string aPath = m_aTree.writeFile("untitled", "1");
    m_xConnector->setEntry(u16(aPath), DesktopEntry {});
    Reference<PlainContent> xContent = plain(aPath);
    // Sets the size on the disk, moves the clock on and returns the size the content reports after
    // an update. The old size coming back means that no refresh took place.
    auto sizeSeen = [&](off_t nSize, std::time_t nSeconds) {
        // The ASSERT macros need a function returning void, so this lambda, which returns a size,
        // uses EXPECT.
        EXPECT_EQ(::truncate(aPath.c_str(), nSize), 0);
        g_nNow += nSeconds;
        xContent->updateMembers();
        return xContent->getStat().st_size;
    };
    // Four seconds after creation the old size 1 stays; the next line adds one second and sees 2.
    // Both updates also ask for the missing texts, which makes 3 calls with the one at creation.
    EXPECT_EQ(sizeSeen(2, 4), 1);
    EXPECT_EQ(sizeSeen(2, 1), 2);
    EXPECT_EQ(m_xConnector->fileInfoCalls(u16(aPath)), 3);
    ASSERT_EQ(::truncate(aPath.c_str(), 3), 0);
    xContent->pollForChanges();
    EXPECT_EQ(xContent->getStat().st_size, 3) << "a poll takes the status at once";

    DesktopEntry aTitled;
    aTitled.title = u"Now";
    m_xConnector->setEntry(u16(aPath), aTitled);
    // The texts arrive with this update, but no time has passed since the poll, so the status must
    // stay as it was.
    EXPECT_EQ(sizeSeen(4, 0), 3);
    EXPECT_EQ(xContent->getTitle(), u"Now");
    // The interval runs from the poll: 0 + 4 seconds is still too early, and one second more
    // brings size 4.
    EXPECT_EQ(sizeSeen(4, 4), 3);
    EXPECT_EQ(sizeSeen(4, 1), 4);
    ASSERT_EQ(::truncate(aPath.c_str(), 5), 0);
    xContent->pollForChanges();
    EXPECT_EQ(xContent->getStat().st_size, 5);
    // After the 3 calls above, the first poll asked once more and the update that brought the
    // title made the fifth. Nothing later asks, the second poll included.
    EXPECT_EQ(m_xConnector->fileInfoCalls(u16(aPath)), 5);
}

// Records disposal calls in one shared log.
class DisposeLog : public WeakObject, public lang::XEventListener {
public:
    VONA_FORWARD_REFCOUNT(WeakObject)
    DisposeLog(std::vector<std::pair<int, lang::XInterface*>>& rLog, int nId)
        : m_rLog(rLog)
        , m_nId(nId)
    {
    }
    Any queryInterface(const Type& rType) override
    {
        // The listener interface is tried first, and whatever it does not answer is left to the
        // base class.
        Any aAnswer = queryInterfaces(rType, static_cast<lang::XEventListener*>(this));
        return aAnswer.hasValue() ? aAnswer : WeakObject::queryInterface(rType);
    }
    void disposing(const lang::EventObject& rEvent) override
    {
        // The source is stored as a bare address for comparison. The content may be gone when the
        // log is read, so the pointer must not be followed.
        m_rLog.emplace_back(m_nId, rEvent.Source.get());
        if (m_aOnDisposing)
            m_aOnDisposing();
    }
    // Optional step run during disposal, after the call has been logged. It is tested before use
    // because calling an empty std::function throws.
    std::function<void()> m_aOnDisposing;

private:
    // The log belongs to the test, which declares it before the listeners so that it outlives
    // them.
    std::vector<std::pair<int, lang::XInterface*>>& m_rLog;
    int m_nId;
};

TEST_F(RegistryTest, TheLastReleaseDisposesOnceTellsListenersInOrderAndUnregisters)
{
    std::string aPath = m_aTree.writeFile("f", "");
    std::vector<std::pair<int, lang::XInterface*>> aLog;
    Reference<DisposeLog> xFirst = new DisposeLog(aLog, 1);
    Reference<DisposeLog> xSecond = new DisposeLog(aLog, 2);
    lang::XInterface* pIdentity;
    {
        Reference<PlainContent> xContent = plain(aPath);
        // Asking for XInterface gives the object's identity, the pointer that the events must
        // carry as their source. The temporary reference ends with this statement and does not
        // keep the content alive.
        pIdentity = Reference<lang::XInterface>(xContent, Query).get();
        xContent->addEventListener(xFirst.get());
        xContent->addEventListener(xSecond.get());
    }
    // The end of the block dropped the last reference. Two entries mean one call for each
    // listener; a second disposal would have made it four.
    ASSERT_EQ(aLog.size(), 2u);
    EXPECT_EQ(aLog[0], std::make_pair(1, pIdentity));
    EXPECT_EQ(aLog[1], std::make_pair(2, pIdentity));
    EXPECT_FALSE(DesktopContent::findDesktopContent(u16(aPath)).is());
}

TEST_F(RegistryTest, AListenerThatRemovesItselfWhileDisposingDoesNotSilenceTheNext)
{
    std::vector<std::pair<int, lang::XInterface*>> aLog;
    Reference<DisposeLog> xFirst = new DisposeLog(aLog, 1);
    Reference<DisposeLog> xSecond = new DisposeLog(aLog, 2);
    Reference<PlainContent> xContent = plain(m_aTree.writeFile("f", ""));
    // The first listener changes the list while it is being told. Walking the live list would let
    // the second one slip into the freed place and be passed over.
    xFirst->m_aOnDisposing = [&] { xContent->removeEventListener(xFirst.get()); };
    xContent->addEventListener(xFirst.get());
    xContent->addEventListener(xSecond.get());
    xContent->dispose();
    ASSERT_EQ(aLog.size(), 2u);
    EXPECT_EQ(aLog[1].first, 2);
}

TEST_F(RegistryTest, InterfacesAnswered)
{
    Reference<PlainContent> xContent = plain(m_aTree.writeFile("f", ""));
    // The content does not answer to XComponent, even though the tests call dispose and
    // addEventListener on it directly.
    EXPECT_FALSE(Reference<lang::XComponent>(xContent, Query).is());
    Reference<hierarchy::XContentHierarchy> xHierarchy(xContent, Query);
    // The address must be that of the object's own hierarchy interface, so the answer comes from
    // the content itself and not from a helper.
    EXPECT_EQ(static_cast<void*>(xHierarchy.get()),
        static_cast<void*>(static_cast<hierarchy::XContentHierarchy*>(xContent.get())));
    for (const Type& rType : { getType<ucb::XContent>(), getType<ucb::XCommandTaskProcessor>(),
             getType<ucb::XPropertyTaskProcessor>(), getType<ucb::XCommandInfo>(),
             getType<beans::XPropertySetInfo>(), getType<lang::XWeak>() })
        EXPECT_TRUE(xContent->queryInterface(rType).hasValue()) << toAscii(rType.getTypeName());
}

TEST_F(RegistryTest, AListenerAddedTwiceIsGoneAfterOneRemoval)
{
    Reference<PlainContent> xContent = plain(m_aTree.writeFile("f", ""));
    Reference<ContentEvents> xEvents = new ContentEvents;
    xContent->addContentEventListener(xEvents.get());
    xContent->addContentEventListener(xEvents.get());
    ucb::ContentEvent aEvent;
    xContent->broadcastContentEvent(aEvent);
    // Both registrations count, so one broadcast arrives twice.
    EXPECT_EQ(xEvents->events().size(), 2u);
    xContent->removeContentEventListener(xEvents.get());
    xContent->broadcastContentEvent(aEvent);
    // A single removal takes out both registrations: the second broadcast leaves the total at 2,
    // where one left behind would have made it 3.
    EXPECT_EQ(xEvents->events().size(), 2u);
}

} // namespace
} // namespace com::kel::vona::test
