// The folder content: opening and updating its children, and changes found between reads.
#include "provider/kinds/KindsFixture.hpp"

#include <cstdio>
#include <unistd.h>

namespace com::kel::vona::test {
namespace {

using Names = std::vector<std::string>;

// Checks how a folder content follows its directory, with Google Test building a fresh fixture for
// each test. The tests start from a directory holding one subfolder and one text file, change it
// on disk, then make the folder read it through updateMembers, an open command or a property. What
// comes out is compared as recorded listener events or as delivered children. A change is seen
// only if the directory's modification time differs from the last read and the refresh interval is
// over, so the usual order is disk change, changed() or setModified(), letTimePass(), then the
// read. Action 0 reports an inserted child, 1 a removed one and 2 a deleted one.
class FolderContentTest : public KindsTest {
protected:
    FolderContentTest()
    {
        m_aDir = m_aTree.makeDir("f");
        m_aTree.makeDir("f/sub");
        m_aTree.writeFile("f/doc.txt", "text");
    }

    // The folder with a listener that records its events.
    DesktopFolderContent* watched(const std::string& rPath)
    {
        // The member keeps the content referenced, so the raw pointer returned below stays usable
        // for the rest of the test. A second call would replace the entry. The listener joins
        // before updateMembers or open is called, so it would hear events from the very first
        // read.
        m_aFolder = create(rPath);
        m_aFolder.pContent->addContentEventListener(m_xEvents.get());
        return folder(m_aFolder);
    }

    std::string m_aDir;
    DesktopContent::ContentEntry m_aFolder;
    // One recorder serves the whole test and is not cleared between steps, so actions() gives
    // everything reported since watched() was called.
    Reference<EventRecorder> m_xEvents = new EventRecorder;
};

// What the directory held when the folder first read it is no news to a
// listener that came before: only what changes after that is reported.
TEST_F(FolderContentTest, FirstUpdateReportsNothingOfWhatWasThere)
{
    DesktopFolderContent* pFolder = watched(m_aDir);
    // The first read only sets the state to compare with: sub and doc.txt become children without
    // an event.
    pFolder->updateMembers();
    EXPECT_TRUE(m_xEvents->events().empty());
    EXPECT_TRUE(pFolder->hasFolder());
    EXPECT_TRUE(pFolder->hasFile());

    m_aTree.writeFile("f/new.txt", "");
    changed(m_aDir);
    // Without this wait the update could fall within the refresh interval and leave the directory
    // unread.
    letTimePass();
    pFolder->updateMembers();
    ASSERT_EQ(m_xEvents->actions(), (std::vector<Int32> { 0 }));
    // An insertion names two contents: Id is the folder that reports, Content is the child that
    // came.
    const ucb::ContentEvent aEvent = m_xEvents->events()[0];
    EXPECT_EQ(aEvent.Id->getContentIdentifier(), u16(url(m_aDir)));
    EXPECT_EQ(aEvent.Content->getIdentifier()->getContentIdentifier(),
        u16(url(m_aTree.path("f/new.txt"))));
}

TEST_F(FolderContentTest, OpenModesChooseByFileType)
{
    // The link points to a directory but is itself neither a directory nor a regular file, which
    // separates the open modes below.
    ASSERT_EQ(::symlink(m_aTree.path("f/sub").c_str(), m_aTree.path("f/link").c_str()), 0);
    DesktopFolderContent* pFolder = watched(m_aDir);

    // Mode 0 delivers all three children, 1 only real directories and 3 only regular files. The
    // link therefore appears under 0 alone, and the modes 2 and -1 deliver nothing rather than
    // fail.
    const std::vector<std::pair<Int32, Names>> aCases = { { 0, { "doc.txt", "link", "sub" } },
        { 1, { "sub" } }, { 3, { "doc.txt" } }, { 2, {} }, { -1, {} } };
    for (const auto& [nMode, aExpected] : aCases)
        EXPECT_EQ(listed(pFolder, nMode), aExpected) << "mode " << nMode;
}

TEST_F(FolderContentTest, HasFoldersAndHasDocumentsLookAtTheChildrenOwnTypes)
{
    const std::string aOnlyLink = m_aTree.makeDir("g");
    ASSERT_EQ(::symlink(m_aTree.path("f/sub").c_str(), (aOnlyLink + "/link").c_str()), 0);
    const std::string aEmpty = m_aTree.makeDir("h");

    // A link to a directory is a document of its folder, not a folder.
    const std::vector<std::tuple<std::string, bool, bool>> aCases
        = { { m_aDir, true, true }, { aOnlyLink, false, true }, { aEmpty, false, false } };
    // Property 9 is HasFolders and 8 is HasDocuments. Neither an update nor an open comes first,
    // so reading the property must itself bring in the children. For the directory holding only a
    // link the answers are false and true, although open mode 3 leaves links out.
    for (const auto& [aPath, bFolders, bDocuments] : aCases) {
        DesktopContent::ContentEntry aEntry = create(aPath);
        Any aHasFolders;
        Any aHasDocuments;
        EXPECT_EQ(aEntry.pContent->getProperty(9, aHasFolders, nullptr), DesktopContent::propOk);
        EXPECT_EQ(aEntry.pContent->getProperty(8, aHasDocuments, nullptr), DesktopContent::propOk);
        EXPECT_EQ(aHasFolders.get<bool>(), bFolders) << aPath;
        EXPECT_EQ(aHasDocuments.get<bool>(), bDocuments) << aPath;
    }
}

TEST_F(FolderContentTest, EmptyFolderDeliversEmptyResultOrNothing)
{
    DesktopContent::ContentEntry aEmpty = create(m_aTree.makeDir("empty"));

    Reference<ResultCollector> xComplete = new ResultCollector(false);
    run(aEmpty.pContent, 1, openArgument(0), {}, xComplete.get());
    // A collector that declines the partial channel still gets its one completeResult call, with
    // no contents, so it learns that the open has finished.
    EXPECT_EQ(xComplete->m_aCalls,
        (std::vector<std::string> { "usePartialResultChannel", "completeResult" }));
    EXPECT_TRUE(xComplete->m_aContents.empty());

    Reference<ResultCollector> xPartial = new ResultCollector(true);
    run(aEmpty.pContent, 1, openArgument(0), {}, xPartial.get());
    // With the partial channel accepted, calls are made per child, so an empty folder makes none
    // after the opening question.
    EXPECT_EQ(xPartial->m_aCalls, (std::vector<std::string> { "usePartialResultChannel" }));
}

TEST_F(FolderContentTest, PartialChannelGetsEachChild)
{
    DesktopFolderContent* pFolder = watched(m_aDir);
    Reference<ResultCollector> xPartial = new ResultCollector(true);
    run(pFolder, 1, openArgument(0), {}, xPartial.get());
    // Two children give two partialResult calls, and no completeResult follows them.
    EXPECT_EQ(xPartial->m_aCalls,
        (std::vector<std::string> { "usePartialResultChannel", "partialResult", "partialResult" }));
}

TEST_F(FolderContentTest, OpenUpdateAndSynchronizeDeliverAlike)
{
    DesktopFolderContent* pFolder = watched(m_aDir);
    // The handles are open, update and synchronize. The later two runs find the directory
    // unchanged and still deliver both children, not just what is new.
    for (Int32 nHandle : { 1, 7, 8 }) {
        Reference<ResultCollector> xCollector = new ResultCollector;
        Reference<ucb::XCommandTask> xTask
            = run(pFolder, nHandle, openArgument(0), {}, xCollector.get());
        EXPECT_EQ(xCollector->m_aContents.size(), 2U) << "command " << nHandle;
        EXPECT_EQ(xTask->getStatus(), ucb::ContentTaskStatus::DONE);
    }
}

TEST_F(FolderContentTest, OpenWithoutAcceptorOrWithWrongArgumentAborts)
{
    DesktopFolderContent* pFolder = watched(m_aDir);
    // With no acceptor there is nobody to deliver to, and the task ends as aborted, not done.
    EXPECT_EQ(run(pFolder, 1, openArgument(0))->getStatus(), ucb::ContentTaskStatus::ABORTED);

    Reference<ResultCollector> xCollector = new ResultCollector;
    ucb::Command aCommand;
    aCommand.Handle = 1;
    aCommand.Argument = Any(String(u"all"));
    // The task is created here, not through run(), so that the test still holds it after execute()
    // throws and can read its status.
    Reference<ucb::XCommandTask> xTask = pFolder->createCommandTask(aCommand, xCollector.get(), {});
    EXPECT_THROW(xTask->execute(), lang::IllegalArgumentException);
    EXPECT_EQ(xTask->getStatus(), ucb::ContentTaskStatus::ABORTED);
    // The argument is checked before the acceptor is touched: not even usePartialResultChannel is
    // called.
    EXPECT_TRUE(xCollector->m_aCalls.empty());
}

TEST_F(FolderContentTest, CloseThenOpenReportsEveryEntryAgain)
{
    DesktopFolderContent* pFolder = watched(m_aDir);
    EXPECT_EQ(listed(pFolder, 0).size(), 2U);
    EXPECT_TRUE(m_xEvents->events().empty());

    // Command 2 is close. It drops the known children, so hasFile() turns false while doc.txt is
    // still on disk.
    run(pFolder, 2);
    EXPECT_FALSE(pFolder->hasFile());
    // Within the refresh interval: close alone makes the next open read again,
    // and a folder that forgot its children cannot tell old ones from new.
    EXPECT_EQ(listed(pFolder, 0).size(), 2U);
    EXPECT_EQ(m_xEvents->actions(), (std::vector<Int32> { 0, 0 }));
}

TEST_F(FolderContentTest, UnchangedModificationTimeHidesAChange)
{
    DesktopFolderContent* pFolder = watched(m_aDir);
    // Pinning the time before the first read gives a known value that can be put back after a
    // later change.
    setModified(m_aDir, 5000);
    pFolder->updateMembers();
    EXPECT_EQ(listed(pFolder, 0).size(), 2U);

    m_aTree.writeFile("f/new.txt", "");
    setModified(m_aDir, 5000); // changed, but the time says not
    // The interval is over after this, so only the equal time of 5000 keeps the folder from
    // reading. Moving it to 6000 below is enough to bring new.txt in.
    letTimePass();
    EXPECT_EQ(listed(pFolder, 0).size(), 2U);

    setModified(m_aDir, 6000);
    letTimePass();
    EXPECT_EQ(listed(pFolder, 0), (Names { "doc.txt", "new.txt", "sub" }));
}

// A child that found itself gone tells its folder only after the folder read
// its directory again, with the child back in it: the directory's time then
// says nothing changed, yet the next update must show the child.
TEST_F(FolderContentTest, AChildBackBeforeItsLateDeletionReportIsListedAgain)
{
    DesktopFolderContent* pFolder = watched(m_aDir);
    setModified(m_aDir, 5000);
    pFolder->updateMembers();
    DesktopContent::ContentEntry aDoc = create(m_aTree.path("f/doc.txt"));
    ASSERT_TRUE(aDoc.is());

    const std::string aAway = m_aTree.path("away.txt");
    ASSERT_EQ(std::rename(m_aTree.path("f/doc.txt").c_str(), aAway.c_str()), 0);
    letTimePass();
    aDoc.pContent->updateMembers(); // finds itself gone and says so
    ASSERT_EQ(std::rename(aAway.c_str(), m_aTree.path("f/doc.txt").c_str()), 0);
    setModified(m_aDir, 5000); // the time the folder read last
    letTimePass();
    // The time is 5000 as at the last read, so it gives no cause to read. doc.txt can reappear
    // only because its deletion report made the folder read again.
    EXPECT_EQ(listed(pFolder, 0), (Names { "doc.txt", "sub" }));
}

TEST_F(FolderContentTest, VanishedChildIsDeletedDisposedThenRemoved)
{
    DesktopFolderContent* pFolder = watched(m_aDir);
    pFolder->updateMembers();
    // This reference keeps the child alive after the folder lets it go, so its parent can still be
    // asked for at the end.
    DesktopContent::ContentEntry aSub = create(m_aTree.path("f/sub"));

    // One log for both listeners shows the order across them.
    std::vector<std::string> aLog;
    // Writes one line per call, such as "child 2" followed by the URL for a deletion, so that a
    // single vector comparison checks both the events and their order.
    struct Recorder : public WeakObject, public ucb::XContentEventListener {
        VONA_FORWARD_REFCOUNT(WeakObject)
        Recorder(std::vector<std::string>& rLog, std::string aWho)
            : m_rLog(rLog)
            , m_aWho(std::move(aWho))
        {
        }
        Any queryInterface(const Type& rType) override
        {
            // The two listener interfaces are tried first. An empty answer means another type was
            // asked for, which WeakObject then handles.
            Any aAnswer = queryInterfaces(rType, static_cast<ucb::XContentEventListener*>(this),
                static_cast<lang::XEventListener*>(this));
            return aAnswer.hasValue() ? aAnswer : WeakObject::queryInterface(rType);
        }
        void contentEvent(const ucb::ContentEvent& rEvent) override
        {
            m_rLog.push_back(m_aWho + " " + std::to_string(rEvent.Action) + " "
                + toUtf8(rEvent.Content->getIdentifier()->getContentIdentifier()));
        }
        void disposing(const lang::EventObject&) override
        {
            m_rLog.push_back(m_aWho + " disposed");
        }
        std::vector<std::string>& m_rLog;
        std::string m_aWho;
    };
    Reference<Recorder> xChild = new Recorder(aLog, "child");
    Reference<Recorder> xParent = new Recorder(aLog, "folder");
    aSub.pContent->addContentEventListener(xChild.get());
    // The same recorder is registered for content events and for disposal, yet the expected log
    // holds just one "child disposed" line.
    aSub.pContent->addEventListener(xChild.get());
    pFolder->addContentEventListener(xParent.get());

    ASSERT_EQ(::rmdir(m_aTree.path("f/sub").c_str()), 0);
    changed(m_aDir);
    letTimePass();
    pFolder->updateMembers();

    const std::string aSubUrl = url(m_aTree.path("f/sub"));
    // The child's own listener hears of the deletion and the disposal before the folder reports
    // the removal. By then the child has no parent any more, as the next check shows.
    EXPECT_EQ(aLog,
        (std::vector<std::string> {
            "child 2 " + aSubUrl, "child disposed", "folder 1 " + aSubUrl }));
    EXPECT_EQ(aSub.pContent->getParent().pContent, nullptr);
    EXPECT_EQ(listed(pFolder, 0), (Names { "doc.txt" }));
}

TEST_F(FolderContentTest, UnreadableDirectoryKeepsItsChildren)
{
    DesktopFolderContent* pFolder = watched(m_aDir);
    pFolder->updateMembers();
    // The path no longer reads as a directory (it still exists): the listing fails.
    const std::string aAway = m_aTree.path("away");
    ASSERT_EQ(::rename(m_aDir.c_str(), aAway.c_str()), 0);
    m_aTree.writeFile("f", "");
    changed(m_aDir);
    letTimePass();
    pFolder->updateMembers();
    // A failed listing must not count as an empty one, which would have reported both children as
    // removed. The folder keeps what it knew.
    EXPECT_TRUE(m_xEvents->events().empty());
    EXPECT_TRUE(pFolder->hasFolder());
    EXPECT_TRUE(pFolder->hasFile());

    // Readable again: read at the next update, though within the refresh interval.
    ASSERT_EQ(::unlink(m_aDir.c_str()), 0);
    ASSERT_EQ(::rename(aAway.c_str(), m_aDir.c_str()), 0);
    ASSERT_EQ(::unlink(m_aTree.path("f/doc.txt").c_str()), 0);
    changed(m_aDir);
    // There is no letTimePass() before this update: the failed read left the folder due for
    // another. Only doc.txt was unlinked, so one removal is reported and sub stays.
    pFolder->updateMembers();
    EXPECT_EQ(m_xEvents->actions(), (std::vector<Int32> { 1 }));
}

TEST_F(FolderContentTest, ChildRenamedByTitleMovesToItsNewName)
{
    // Does the rename on disk that a title change asks for. The path is kept up to and including
    // its last slash and the title is appended, so ".../f/doc.txt" with the title "renamed.txt"
    // becomes ".../f/renamed.txt". The new path goes back through the entry, and a failed rename
    // returns 0 with the entry's filename untouched.
    m_xConnector->setRenameScript([](hierarchy::DesktopEntry& rEntry) {
        const String aNewPath
            = rEntry.filename.substr(0, rEntry.filename.rfind(u'/') + 1) + rEntry.title;
        if (::rename(toUtf8(rEntry.filename).c_str(), toUtf8(aNewPath).c_str()) != 0)
            return 0;
        rEntry.filename = aNewPath;
        return 1 | 4;
    });
    DesktopFolderContent* pFolder = watched(m_aDir);
    pFolder->updateMembers();
    DesktopContent::ContentEntry aDoc = create(m_aTree.path("f/doc.txt"));

    // Property 1 is the title, and setting it runs the script above.
    EXPECT_EQ(aDoc.pContent->setProperty(1, Any(String(u"renamed.txt")), nullptr),
        DesktopContent::propOk);
    changed(m_aDir);
    letTimePass();
    // The directory now lacks doc.txt and holds renamed.txt. Compared by old names this would be
    // one removal and one insertion, so the child must already be known by its new path when the
    // folder reads.
    pFolder->updateMembers();

    // Neither deleted nor removed nor inserted anew: the same child under its new name.
    EXPECT_TRUE(m_xEvents->events().empty());
    Reference<ResultCollector> xCollector = new ResultCollector;
    run(pFolder, 1, openArgument(3), {}, xCollector.get());
    ASSERT_EQ(xCollector->m_aContents.size(), 1U);
    EXPECT_TRUE(xCollector->m_aContents[0] == aDoc.xContent);
    EXPECT_EQ(aDoc.pContent->getPath(), u16(m_aTree.path("f/renamed.txt")));
}

TEST_F(FolderContentTest, DisposedFolderReadsItsDirectoryWhenHandedOutAgain)
{
    DesktopFolderContent* pFolder = watched(m_aDir);
    DesktopContent::ContentEntry aSub = create(m_aTree.path("f/sub"));
    pFolder->updateMembers();
    m_aTree.writeFile("f/sub/inner", "");
    setModified(m_aTree.path("f/sub"), 7000);
    // This read makes the subfolder remember time 7000 together with its child, which is the state
    // that disposal has to clear.
    EXPECT_EQ(listed(aSub.pContent, 0), (Names { "inner" }));

    // Gone on disk: the folder disposes the child. Back with the same time:
    // only a forgotten directory state makes it read again.
    const std::string aAway = m_aTree.path("away");
    ASSERT_EQ(::rename(m_aTree.path("f/sub").c_str(), aAway.c_str()), 0);
    changed(m_aDir);
    letTimePass();
    pFolder->updateMembers();
    ASSERT_EQ(::rename(aAway.c_str(), m_aTree.path("f/sub").c_str()), 0);
    setModified(m_aTree.path("f/sub"), 7000);
    changed(m_aDir);
    letTimePass();
    pFolder->updateMembers();

    // The test has held the child throughout, and the same content is handed out again after its
    // disposal, not a second one for the same path.
    EXPECT_TRUE(create(m_aTree.path("f/sub")).xContent == aSub.xContent);
    EXPECT_EQ(listed(aSub.pContent, 0), (Names { "inner" }));
}

TEST_F(FolderContentTest, RootDirectoryIsTitledSlash)
{
    // The title alone: a property read would list the whole root directory.
    EXPECT_EQ(create("/").pContent->getTitle(), u"/");
}

TEST_F(FolderContentTest, ListsAndCreatorInterface)
{
    DesktopFolderContent* pFolder = watched(m_aDir);
    std::vector<std::string> aCommands;
    for (const auto& rInfo : pFolder->getCommands())
        aCommands.push_back(toUtf8(rInfo.Name));
    EXPECT_EQ(aCommands,
        (std::vector<std::string> { "delete", "undelete", "search", "insert", "open", "update",
            "synchronize", "close", "transfer" }));
    const auto aProperties = pFolder->getProperties();
    // The checks below index from the end, so a shorter list has to stop the test here.
    ASSERT_GE(aProperties.getLength(), 2);
    EXPECT_EQ(aProperties[aProperties.getLength() - 2].Name, u"HasFolders");
    EXPECT_EQ(aProperties[aProperties.getLength() - 1].Name, u"HasDocuments");
    EXPECT_EQ(
        aProperties[aProperties.getLength() - 1].Attributes, beans::PropertyAttribute::READONLY);

    // A query leaves the reference empty when the interface is not offered. Folders can create
    // contents, while a plain file must not claim to.
    EXPECT_TRUE(Reference<ucb::XContentCreator>(m_aFolder.xContent, Query).is());
    DesktopContent::ContentEntry aDoc = create(m_aTree.path("f/doc.txt"));
    EXPECT_FALSE(Reference<ucb::XContentCreator>(aDoc.xContent, Query).is());
}

} // namespace
} // namespace com::kel::vona::test
