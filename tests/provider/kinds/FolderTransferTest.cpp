// Moving and copying into a folder: live contents, failures, other file systems.
#include "provider/kinds/KindsFixture.hpp"
#include "support/TreeSnapshot.hpp"
#include "support/UnreadableFile.hpp"

#include <filehelper/file_helper.hpp>
#include <vona/DesktopRequests.hpp>
#include <vona/WorkingFolder.hpp>

#include <fcntl.h>
#include <functional>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace com::kel::vona::test {
namespace {

// Runs command 9, the transfer, on a live folder content and compares the outcome on disk with the
// task's status, the requests put to the environment and the events listeners received. The base
// fixture sets up a source folder with one file and an empty, already listed target folder; a
// derived fixture adds a second file system and an album with known sizes. An environment that
// records progress can also act in the middle of a copy, which is how aborts and concurrent
// changes are produced. The loops over cases reuse the same paths, so a round must leave them free
// for the next.
constexpr Int32 nTransfer = 9;

class FolderTransferTest : public KindsTest {
protected:
    FolderTransferTest()
    {
        m_aFrom = m_aTree.makeDir("from");
        m_aTo = m_aTree.makeDir("to");
        m_aSource = m_aTree.writeFile("from/item.txt", "data");
        m_aTarget = create(m_aTo);
        // The listener is added while to/ is still empty, so the first update has nothing to
        // report and the tests can compare complete event lists.
        m_aTarget.pContent->addContentEventListener(m_xToEvents.get());
        folder(m_aTarget)->updateMembers();
    }

    // A call without the third argument asks for a move; copies pass false. NameClash is 1
    // throughout, and with it the tests expect a taken title to be refused, not replaced.
    static Any transferInfo(
        const std::string& rSourceUrl, const std::string& rTitle, bool bMove = true)
    {
        plixo::TransferInfo aInfo;
        aInfo.MoveData = bMove;
        aInfo.SourceURL = u16(rSourceUrl);
        aInfo.NewTitle = u16(rTitle);
        aInfo.NameClash = 1;
        return Any(aInfo);
    }

    Reference<ucb::XCommandTask> transfer(const Any& rArgument)
    {
        return run(m_aTarget.pContent, nTransfer, rArgument, m_xEnvironment.get());
    }

    std::string m_aFrom;
    std::string m_aTo;
    std::string m_aSource;
    DesktopContent::ContentEntry m_aTarget;
    // Both recorders are created by their initializers, before the constructor body runs, so the
    // body can already register this one as listener.
    Reference<EventRecorder> m_xToEvents = new EventRecorder;
    Reference<ScriptedEnvironment> m_xEnvironment = new ScriptedEnvironment;
};

// An environment that also shows progress: it keeps what it was told and
// may act at each update, as a user would who presses Ctrl-C.
class ProgressEnvironment : public ScriptedEnvironment, public task::XProgressHandler {
public:
    VONA_FORWARD_REFCOUNT(ScriptedEnvironment)
    Any queryInterface(const Type& rType) override
    {
        // The progress interface is tried first and anything else goes to the base, so one object
        // takes both the requests and the progress of a transfer.
        Any aAnswer = queryInterfaces(rType, static_cast<task::XProgressHandler*>(this));
        return aAnswer.hasValue() ? aAnswer : ScriptedEnvironment::queryInterface(rType);
    }
    void push(const String& rText, Int64 nTotal) override
    {
        m_aCalls.push_back("push " + toUtf8(rText) + " " + std::to_string(nTotal));
    }
    void update(Int64 nDone) override
    {
        // Only the latest value is kept, and pop() writes it down. The tests therefore depend on
        // the final amount, not on how many updates a copy makes.
        m_nDone = nDone;
        // The function is taken out of the member before it is called, so an update arriving
        // during the call, or later, finds none and the action cannot run twice.
        if (m_aOnUpdate)
            std::exchange(m_aOnUpdate, nullptr)();
    }
    void pop() override { m_aCalls.push_back("pop " + std::to_string(m_nDone)); }

    std::vector<std::string> m_aCalls;
    Int64 m_nDone = 0;
    std::function<void()> m_aOnUpdate; // runs at the first update only
};

// A folder on another file system than the test tree (/dev/shm), removed
// with the fixture; empty where there is none.
class OtherFileSystem {
public:
    explicit OtherFileSystem(const TempTree& rTree)
    {
        struct stat aShm, aHere;
        // mkdtemp replaces the X's in place, so this has to be a writable array and not a pointer
        // to a literal.
        char aTemplate[] = "/dev/shm/vona-transfer-XXXXXX";
        // The order matters: device numbers are compared only after both stat calls succeeded, and
        // the folder is created last, so nothing is made in /dev/shm when it shares the tree's
        // file system.
        if (::stat("/dev/shm", &aShm) == 0 && ::stat(rTree.root().c_str(), &aHere) == 0
            && aShm.st_dev != aHere.st_dev && ::mkdtemp(aTemplate))
            m_aRoot = aTemplate;
    }
    ~OtherFileSystem()
    {
        if (!m_aRoot.empty())
            hierarchy::file_helper::deletePath(m_aRoot);
    }
    // An empty string tells the tests to leave out the cases that need a second file system.
    const std::string& root() const { return m_aRoot; }

private:
    std::string m_aRoot;
};

// Transfers that copy: across file systems, and those that keep the source.
class FolderTransferCopyTest : public FolderTransferTest {
protected:
    // album/: a photo larger than a copy chunk, a note, a link, a sub-folder.
    static void makeAlbum(const std::string& rPath)
    {
        // ASSERT macros return from the function they stand in, so these helpers give back void. A
        // failure here ends the helper and is recorded, but the calling test goes on.
        ASSERT_EQ(::mkdir(rPath.c_str(), 0755), 0);
        ASSERT_EQ(::mkdir((rPath + "/sub").c_str(), 0700), 0);
        // The photo has 2097152 + 3 = 2097155 bytes and the note 4, together the 2097159 that the
        // progress check expects. Changing either size means changing that number too.
        writeAt(rPath + "/photo.jpg", std::string(2 * 1024 * 1024 + 3, 'p'));
        writeAt(rPath + "/sub/note.txt", "note");
        // The link's target is relative, so it names the photo beside it wherever the album is
        // copied.
        ASSERT_EQ(::symlink("photo.jpg", (rPath + "/cover").c_str()), 0);
    }

    static void writeAt(const std::string& rPath, const std::string& rData)
    {
        // Without O_TRUNC an existing file keeps its bytes and grows. makeAlbum() creates files
        // this way, and a later test uses the same call to change the photo during a move.
        const int nFd = ::open(rPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        ASSERT_GE(nFd, 0) << rPath;
        ASSERT_EQ(::write(nFd, rData.data(), rData.size()), ssize_t(rData.size()));
        ::close(nFd);
    }

    Reference<ucb::XCommandTask> transferWith(
        const Reference<ScriptedEnvironment>& xEnvironment, const Any& rArgument)
    {
        return run(m_aTarget.pContent, nTransfer, rArgument, xEnvironment.get());
    }

    static std::vector<std::string> listing(const std::string& rDir)
    {
        std::vector<std::string> aNames;
        // EXPECT and not ASSERT, because a function that returns a value cannot use the latter.
        // The names are sorted below so that comparisons do not depend on directory order.
        EXPECT_EQ(hierarchy::file_helper::readDirectory(rDir, aNames), 0) << rDir;
        std::sort(aNames.begin(), aNames.end());
        return aNames;
    }

    static void remove(const std::string& rPath)
    {
        ASSERT_EQ(hierarchy::file_helper::deletePath(rPath), 0) << rPath;
    }

    // Built from the tree, which belongs to a base class and so exists before this member and
    // outlives it.
    OtherFileSystem m_aOther { m_aTree };
};

TEST_F(FolderTransferTest, EveryFailureRaisesTheOneRequestAndMovesNothing)
{
    m_aTree.writeFile("to/taken", "other");
    const std::vector<std::pair<std::string, Any>> aCases = {
        { "argument of another type", Any(u16(url(m_aSource))) },
        { "no argument", Any() },
        { "copy onto an existing target", transferInfo(url(m_aSource), "taken", false) },
        { "copy of a missing source", transferInfo(url(m_aTree.path("from/none")), "n", false) },
        { "copy of a folder into itself", transferInfo(url(m_aTo), "inner", false) },
        { "scheme in capitals", transferInfo("FILE://" + m_aSource, "upper") },
        { "another scheme", transferInfo("ftp://" + m_aSource, "ftp") },
        { "existing target", transferInfo(url(m_aSource), "taken") },
        { "empty title", transferInfo(url(m_aSource), "") },
        { "dot", transferInfo(url(m_aSource), ".") },
        { "dot dot", transferInfo(url(m_aSource), "..") },
        { "title with a slash", transferInfo(url(m_aSource), "../elsewhere") },
        { "missing source", transferInfo(url(m_aTree.path("from/none")), "none") },
    };
    // From the tree, a host part read as a relative path would find the item.
    std::string aCwd;
    ASSERT_EQ(workingFolder(aCwd), 0);
    // The working folder belongs to the whole process, so it is read first and set back once the
    // loop has run through.
    ASSERT_EQ(::chdir(m_aTree.root().c_str()), 0);
    for (const auto& [aWhat, aArgument] : aCases) {
        SCOPED_TRACE(aWhat);
        // One environment serves all rows; without clearing, the second row would already find two
        // requests.
        m_xEnvironment->m_aRequests.clear();
        m_xEnvironment->m_aOffered.clear();
        m_xEnvironment->m_aHadContext.clear();
        EXPECT_EQ(transfer(aArgument)->getStatus(), ucb::ContentTaskStatus::ABORTED);
        // ASSERT, since the lines below read the first element.
        ASSERT_EQ(m_xEnvironment->m_aRequests.size(), 1U);
        EXPECT_EQ(m_xEnvironment->m_aOffered, std::vector<Int32> { 1 }) << "abort only";
        const auto aRequest = m_xEnvironment->m_aRequests[0].get<ucb::InteractivePLIXOException>();
        EXPECT_EQ(aRequest.ID, 122962);
        EXPECT_EQ(aRequest.Classification, task::InteractionClassification::ERROR);
        EXPECT_EQ(aRequest.Message,
            u"Einen umständlicheren Weg, dies Ding abzuliefern, konnte man sich wohl nicht "
            u"ausdenken ?");
        EXPECT_EQ(aRequest.Arguments.getLength(), 0);
    }
    ASSERT_EQ(::chdir(aCwd.c_str()), 0);
    EXPECT_EQ(m_aTree.readFile("from/item.txt"), "data");
    EXPECT_EQ(m_aTree.readFile("to/taken"), "other");
    // Joined to to/, the title ../elsewhere would have landed here, beside the target folder.
    EXPECT_FALSE(exists(m_aTree.path("elsewhere")));
    EXPECT_TRUE(m_xToEvents->events().empty());
}

TEST_F(FolderTransferTest, LiveContentMovesWithItsEvents)
{
    DesktopContent::ContentEntry aFrom = create(m_aFrom);
    Reference<EventRecorder> xFromEvents = new EventRecorder;
    aFrom.pContent->addContentEventListener(xFromEvents.get());
    // The source folder has to list the item before the move, so that there is an entry whose
    // removal it can report.
    folder(aFrom)->updateMembers();
    DesktopContent::ContentEntry aItem = create(m_aSource);
    Reference<EventRecorder> xItemEvents = new EventRecorder;
    aItem.pContent->addContentEventListener(xItemEvents.get());
    // Read before the transfer, because afterwards the same content answers with its new
    // identifier.
    const String aOldId = aItem.xContent->getIdentifier()->getContentIdentifier();

    EXPECT_EQ(transfer(transferInfo(url(m_aSource), "moved.txt"))->getStatus(),
        ucb::ContentTaskStatus::DONE);

    const std::string aMoved = m_aTree.path("to/moved.txt");
    EXPECT_EQ(m_aTree.readFile("to/moved.txt"), "data");
    EXPECT_FALSE(exists(m_aSource));
    EXPECT_EQ(aItem.pContent->getPath(), u16(aMoved));
    EXPECT_EQ(aItem.xContent->getIdentifier()->getContentIdentifier(), u16(url(aMoved)));
    EXPECT_EQ(aItem.pContent->getParent().pContent, m_aTarget.pContent);

    // The item itself gets action 4, the folder it left gets 1 and the folder it entered gets 0.
    // The event for the item carries the old identifier, so a listener can tell which one was
    // given up.
    ASSERT_EQ(xItemEvents->actions(), (std::vector<Int32> { 4 }));
    EXPECT_EQ(xItemEvents->events()[0].Id->getContentIdentifier(), aOldId);
    // The single entry also shows that the first update reported nothing for item.txt, although
    // the listener was already registered.
    EXPECT_EQ(xFromEvents->actions(), (std::vector<Int32> { 1 }));
    ASSERT_EQ(m_xToEvents->actions(), (std::vector<Int32> { 0 }));
    EXPECT_TRUE(m_xToEvents->events()[0].Content == aItem.xContent);

    // The lookup by path must follow the move: the old path finds nothing, the new one finds the
    // very same object and not a second one.
    EXPECT_FALSE(DesktopContent::findDesktopContent(u16(m_aSource)).is());
    EXPECT_TRUE(DesktopContent::findDesktopContent(u16(aMoved)).xContent == aItem.xContent);
    EXPECT_TRUE(m_xEnvironment->m_aRequests.empty());
}

TEST_F(FolderTransferTest, FileWithoutContentObjectIsReportedAtTheNextUpdate)
{
    // No content was created for the item here, so the transfer has no object to put into an event
    // and the target's listener hears nothing yet.
    EXPECT_EQ(transfer(transferInfo(url(m_aSource), "moved.txt"))->getStatus(),
        ucb::ContentTaskStatus::DONE);
    EXPECT_EQ(m_aTree.readFile("to/moved.txt"), "data");
    EXPECT_TRUE(m_xToEvents->events().empty());

    // Both steps prepare the update: changed() gives the directory a new modification time, here
    // 100001, and letTimePass() moves the clock on by 10, past the refresh interval.
    changed(m_aTo);
    letTimePass();
    folder(m_aTarget)->updateMembers();
    EXPECT_EQ(m_xToEvents->actions(), (std::vector<Int32> { 0 }));
}

TEST_F(FolderTransferTest, MovedFolderTakesItsKnownChildrenAlong)
{
    const std::string aSub = m_aTree.makeDir("from/sub");
    m_aTree.writeFile("from/sub/inner", "x");
    DesktopContent::ContentEntry aSubContent = create(aSub);
    // This update makes the sub-folder list its child, which is the simple case; the next test
    // covers contents that no folder lists.
    folder(aSubContent)->updateMembers();
    DesktopContent::ContentEntry aInner = create(m_aTree.path("from/sub/inner"));

    EXPECT_EQ(transfer(transferInfo(url(aSub), "sub2"))->getStatus(), ucb::ContentTaskStatus::DONE);
    EXPECT_EQ(aSubContent.pContent->getPath(), u16(m_aTree.path("to/sub2")));
    // The folder's part of the path is exchanged and the rest kept: from/sub/inner becomes
    // to/sub2/inner.
    EXPECT_EQ(aInner.pContent->getPath(), u16(m_aTree.path("to/sub2/inner")));
    EXPECT_TRUE(DesktopContent::findDesktopContent(u16(m_aTree.path("to/sub2/inner"))).xContent
        == aInner.xContent);
}

// A live content deep below a moved folder, though no folder between them
// lists it (nobody opened them, or nobody holds them), moves along: it takes
// its new path, identifier and registry entry and is never reported deleted.
TEST_F(FolderTransferTest, EverythingLiveBelowAMovedFolderMovesAlong)
{
    // The script performs the rename on disk and writes the new path back into the entry. The cut
    // keeps the slash, so from/R with the title R3 gives from/R3. It returns 0 when the rename
    // fails.
    m_xConnector->setRenameScript([](hierarchy::DesktopEntry& rEntry) {
        const String aNewPath
            = rEntry.filename.substr(0, rEntry.filename.rfind(u'/') + 1) + rEntry.title;
        if (::rename(toUtf8(rEntry.filename).c_str(), toUtf8(aNewPath).c_str()) != 0)
            return 0;
        rEntry.filename = aNewPath;
        return 1 | 4;
    });
    struct Case {
        const char* pHow;
        bool bFolderHeld;
        std::string aMovedTo; // below the tree
    };
    // The Title row renames in place, so its result stays below from/. It needs the folder held,
    // because the property is set through aHeld.
    const Case aCases[] = {
        { "transfer", true, "to/R1" },
        { "transfer", false, "to/R2" },
        { "Title", true, "from/R3" },
    };
    for (const Case& rCase : aCases) {
        SCOPED_TRACE(std::string(rCase.pHow) + " to " + rCase.aMovedTo);
        // The round before moved or renamed this folder away, so the same path can be built
        // afresh.
        const std::string aFolder = m_aTree.makeDir("from/R");
        m_aTree.makeDir("from/R/sub");
        const std::string aDeep = m_aTree.writeFile("from/R/sub/deep.txt", "x");
        std::optional<DesktopContent::ContentEntry> aHeld;
        if (rCase.bFolderHeld)
            aHeld = create(aFolder);
        // No updateMembers() was called on the folders above, and sub never gets a content, so no
        // parent's list leads to this one.
        DesktopContent::ContentEntry aContent = create(aDeep);
        Reference<EventRecorder> xEvents = new EventRecorder;
        aContent.pContent->addContentEventListener(xEvents.get());

        const std::string aName = rCase.aMovedTo.substr(rCase.aMovedTo.rfind('/') + 1);
        // Made a std::string so that the text is compared and not two pointers.
        if (std::string(rCase.pHow) == "transfer")
            EXPECT_EQ(transfer(transferInfo(url(aFolder), aName))->getStatus(),
                ucb::ContentTaskStatus::DONE);
        else
            EXPECT_EQ(
                aHeld->pContent->setProperty(1, Any(u16(aName)), nullptr), DesktopContent::propOk);

        const std::string aMoved = m_aTree.path(rCase.aMovedTo + "/sub/deep.txt");
        EXPECT_EQ(aContent.pContent->getPath(), u16(aMoved));
        EXPECT_EQ(aContent.xContent->getIdentifier()->getContentIdentifier(), u16(url(aMoved)));
        EXPECT_TRUE(DesktopContent::findDesktopContent(u16(aMoved)).xContent == aContent.xContent);
        EXPECT_FALSE(DesktopContent::findDesktopContent(u16(aDeep)).is());
        // A content still tied to its old path would notice at this update that the file is gone.
        // That the list still holds only the 4 shows it was not reported deleted.
        letTimePass();
        aContent.pContent->updateMembers();
        EXPECT_EQ(xEvents->actions(), (std::vector<Int32> { 4 }));
    }
}

TEST_F(FolderTransferCopyTest, MovesAcrossFileSystemsAndCopiesAsAskedNeverReplacing)
{
    struct Case {
        const char* pName;
        bool bOtherFileSystem;
        bool bMove;
    };
    const Case aCases[] = {
        { "move from another file system", true, true },
        { "copy from another file system", true, false },
        { "copy on the same file system", false, false },
    };
    for (const Case& rCase : aCases) {
        SCOPED_TRACE(rCase.pName);
        // Only the rows that need the second file system are left out; the copy within the tree
        // still runs.
        if (rCase.bOtherFileSystem && m_aOther.root().empty())
            continue;
        const std::string aAlbum
            = (rCase.bOtherFileSystem ? m_aOther.root() : m_aTree.path("from")) + "/album";
        makeAlbum(aAlbum);
        // Kept alive during the transfer to show that a content follows a move but stays with the
        // original on a copy.
        DesktopContent::ContentEntry aItem = create(aAlbum);
        const Snapshot aBefore = snapshot(aAlbum);
        // A new environment for each row, because the calls and requests below are compared as
        // complete lists.
        Reference<ProgressEnvironment> xEnvironment = new ProgressEnvironment;

        EXPECT_EQ(transferWith(xEnvironment, transferInfo(url(aAlbum), "pictures", rCase.bMove))
                      ->getStatus(),
            ucb::ContentTaskStatus::DONE);
        const std::string aTarget = m_aTree.path("to/pictures");
        EXPECT_EQ(snapshot(aTarget), aBefore);
        EXPECT_TRUE(xEnvironment->m_aRequests.empty());
        EXPECT_EQ(xEnvironment->m_aCalls,
            (std::vector<std::string> { "push album 2097159", "pop 2097159" }));
        EXPECT_EQ(exists(aAlbum), !rCase.bMove);
        EXPECT_EQ(aItem.pContent->getPath(), u16(rCase.bMove ? aTarget : aAlbum));

        // A second time the target is taken: the one request, nothing replaced.
        if (!rCase.bMove) {
            EXPECT_EQ(transferWith(xEnvironment, transferInfo(url(aAlbum), "pictures", false))
                          ->getStatus(),
                ucb::ContentTaskStatus::ABORTED);
            ASSERT_EQ(xEnvironment->m_aRequests.size(), 1u);
            EXPECT_EQ(
                xEnvironment->m_aRequests[0].get<ucb::InteractivePLIXOException>().ID, 122962);
            EXPECT_EQ(snapshot(aTarget), aBefore);
            // Only a copy leaves the album behind; after a move there is nothing here to delete.
            remove(aAlbum);
        }
        // Frees the title pictures, which the next row would otherwise find taken.
        remove(aTarget);
    }
}

// A copy that fails or is aborted part way: the source stays whole, no
// target and no temporary remain, the task ends aborted.
TEST_F(FolderTransferCopyTest, FailurePartWayLeavesTheSourceWholeAndNoTarget)
{
    struct Case {
        const char* pName;
        bool bOtherFileSystem;
        bool bMove;
        bool bAbort; // else a file deep in the folder that cannot be read
    };
    const Case aCases[] = {
        { "move across file systems, aborted", true, true, true },
        { "move across file systems, an unreadable file", true, true, false },
        { "copy, aborted", false, false, true },
        { "copy, an unreadable file", false, false, false },
    };
    for (const Case& rCase : aCases) {
        SCOPED_TRACE(rCase.pName);
        if (rCase.bOtherFileSystem && m_aOther.root().empty())
            continue;
        const std::string aAlbum
            = (rCase.bOtherFileSystem ? m_aOther.root() : m_aTree.path("from")) + "/album";
        makeAlbum(aAlbum);
        std::optional<UnreadableFile> aUnreadable;
        // Where such a file cannot be made the row is dropped, but the album must go first:
        // makeAlbum() fails on a folder that exists.
        if (!rCase.bAbort && !aUnreadable.emplace(aAlbum + "/sub/zz-unreadable").made()) {
            remove(aAlbum);
            continue;
        }
        // Taken after the unreadable file was added, so that it counts as part of the source that
        // must stay whole.
        const Snapshot aBefore = snapshot(aAlbum);
        Reference<ProgressEnvironment> xEnvironment = new ProgressEnvironment;
        Reference<ucb::XCommandTask> xTask;
        // The function refers to the variable, which is still empty here and is filled before
        // execute() starts. That is why the task is created and executed in two steps: the abort
        // needs it while it is running.
        if (rCase.bAbort)
            xEnvironment->m_aOnUpdate = [&] { xTask->abort(); };
        ucb::Command aCommand;
        aCommand.Handle = nTransfer;
        aCommand.Argument = transferInfo(url(aAlbum), "pictures", rCase.bMove);
        xTask = m_aTarget.pContent->createCommandTask(aCommand, {}, xEnvironment.get());
        xTask->execute();

        EXPECT_EQ(xTask->getStatus(), ucb::ContentTaskStatus::ABORTED);
        EXPECT_EQ(snapshot(aAlbum), aBefore);
        EXPECT_EQ(listing(m_aTo), std::vector<std::string> {}) << "no target, no temporary";
        // An abort asked for needs no request; a failure names its cause.
        EXPECT_EQ(xEnvironment->m_aRequests.size(), rCase.bAbort ? 0u : 1u);
        if (!rCase.bAbort) {
            ASSERT_TRUE(xEnvironment->m_aRequests[0].has<ucb::InteractiveIOException>());
            EXPECT_EQ(xEnvironment->m_aRequests[0].get<ucb::InteractiveIOException>().Message,
                u"cannot copy 'album/sub/zz-unreadable': permission denied");
        }
        // Ends the unreadable file's guard while the folder around it still exists.
        aUnreadable.reset();
        remove(aAlbum);
    }
}

// What changed while it was being moved stays where it was and is named;
// the rest is moved, and the task does not end as done.
TEST_F(FolderTransferCopyTest, WhatChangesDuringAMoveStaysInPlace)
{
    if (m_aOther.root().empty())
        GTEST_SKIP() << "no other file system to move from";
    const std::string aAlbum = m_aOther.root() + "/album";
    makeAlbum(aAlbum);
    Reference<ProgressEnvironment> xEnvironment = new ProgressEnvironment;
    // The first update comes while the move is under way, so the photo grows by nine bytes after
    // the transfer has begun.
    xEnvironment->m_aOnUpdate = [&] { writeAt(aAlbum + "/photo.jpg", "retouched"); };

    EXPECT_EQ(transferWith(xEnvironment, transferInfo(url(aAlbum), "pictures"))->getStatus(),
        ucb::ContentTaskStatus::ABORTED);
    ASSERT_EQ(xEnvironment->m_aRequests.size(), 1u);
    const auto aRequest = xEnvironment->m_aRequests[0].get<ucb::InteractivePLIXOException>();
    // Its own ID: a client must not take it for the refusal, whose text it does not have.
    EXPECT_EQ(aRequest.ID, hierarchy::TRANSFER_LEFT_IN_PLACE_REQUEST_ID);
    EXPECT_EQ(
        aRequest.Message, u"some items changed while they were moved; they were left in place");
    EXPECT_EQ(aRequest.Arguments.getLength(), 1);
    // The argument is the full path at the source, where the changed item still is.
    EXPECT_EQ(aRequest.Arguments[0], u16(aAlbum + "/photo.jpg"));
    // The photo ends up in both places: the source keeps the changed one, the target has a copy,
    // and the note's folder and the link are gone from the source.
    EXPECT_EQ(listing(aAlbum), std::vector<std::string> { "photo.jpg" });
    EXPECT_EQ(listing(m_aTree.path("to/pictures")),
        (std::vector<std::string> { "cover", "photo.jpg", "sub" }));
}

} // namespace
} // namespace com::kel::vona::test
