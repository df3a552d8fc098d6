// The trash journal: intents settled after a writer died, unique places, bounded and hostile
// indexes, items no entry names.
#include "support/TempTree.hpp"

#include <com/kel/vona/io.hpp>
#include <trash/TrashJournal.hpp>
#include <vona/Path.hpp>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace com::kel::vona::test {
namespace {

namespace fs = std::filesystem;
using State = TrashEntry::State;

constexpr const char* INDEX = "/.vona-trash-index";
constexpr const char* DEAD_OPERATION = ".vona-trash-op-00112233445566ff";

class TrashJournalTest : public ::testing::Test {
protected:
    TrashJournalTest()
    {
        m_aTrash = m_aTree.path("trash");
        m_aHome = m_aTree.makeDir("u");
        ::mkdir(m_aTrash.c_str(), 0700);
    }

    std::string index() const { return m_aTree.readFile("trash/.vona-trash-index"); }
    void writeIndex(const std::string& rText) const
    {
        m_aTree.writeFile("trash/.vona-trash-index", rText);
    }
    std::string inTrash(const std::string& rPath) const { return m_aTrash + rPath; }
    static bool exists(const std::string& rPath)
    {
        struct stat aStatus;
        return ::lstat(rPath.c_str(), &aStatus) == 0;
    }
    // Moves rOriginal into the trash the way the provider does on one file system.
    std::string trash(TrashJournal& rJournal, const std::string& rOriginal)
    {
        TrashJournal::Operation aOperation = rJournal.beginTrash(rOriginal, 1000);
        fs::create_directories(fs::path(aOperation.trashPath()).parent_path());
        EXPECT_EQ(::rename(rOriginal.c_str(), aOperation.trashPath().c_str()), 0)
            << aOperation.trashPath();
        rJournal.finish(aOperation);
        return aOperation.trashPath();
    }
    std::vector<std::pair<State, std::string>> listed(TrashJournal& rJournal)
    {
        std::vector<std::pair<State, std::string>> aListed;
        for (const TrashEntry& rEntry : rJournal.list())
            aListed.emplace_back(rEntry.eState, rEntry.aTrashPath + " <- " + rEntry.aOriginalPath);
        return aListed;
    }

    // Gives rCopy rSource's times; its change time is then later than its source's.
    static void copyTimes(const std::string& rSource, const std::string& rCopy)
    {
        struct stat aSource = lstatOf(rSource);
        const struct timespec aTimes[2] = { aSource.st_atim, aSource.st_mtim };
        ASSERT_EQ(::utimensat(AT_FDCWD, rCopy.c_str(), aTimes, AT_SYMLINK_NOFOLLOW), 0);
    }

    // A partial copy of a dead process beside rDestination, with the lock file that names it;
    // the partial copy's path.
    std::string partialCopyBeside(const std::string& rDestination) const
    {
        const std::string aFolder = dirnameOf(rDestination).substr(m_aTree.root().size() + 1);
        const std::string aName
            = std::string(".vona-tmp-") + DEAD_COPY + "-" + basenameOf(rDestination);
        m_aTree.writeFile(aFolder + "/" + aName + "/part", "half copied");
        m_aTree.writeFile(aFolder + "/.vona-tmp-" + DEAD_COPY + ".lock", "copy\n" + aName + "\n");
        return m_aTree.root() + "/" + aFolder + "/" + aName;
    }

    static constexpr const char* DEAD_COPY = "0123456789abcdef";
    TempTree m_aTree;
    std::string m_aTrash;
    std::string m_aHome;
};

TEST_F(TrashJournalTest, TheIntentIsRecordedBeforeAnythingMovesAndFinishedAfter)
{
    std::string aItem = m_aTree.writeFile("u/a", "x");
    TrashJournal aJournal(m_aTrash);
    TrashJournal::Operation aOperation = aJournal.beginTrash(aItem, 1000);
    EXPECT_EQ(aOperation.trashPath(), inTrash(aItem));
    EXPECT_EQ(index().rfind("pending\t.vona-trash-op-", 0), 0u) << index();
    EXPECT_NE(
        index().find("\ttrash\t1970-01-01T00:16:40Z\t" + inTrash(aItem) + "\t" + aItem + "\n"),
        std::string::npos);
    EXPECT_TRUE(listed(aJournal).empty()) << "an operation under way is not listed";
    fs::create_directories(fs::path(aOperation.trashPath()).parent_path());
    ASSERT_EQ(::rename(aItem.c_str(), aOperation.trashPath().c_str()), 0);
    aJournal.finish(aOperation);
    // The finished form is the one every earlier reader knows.
    EXPECT_EQ(index(), "1970-01-01T00:16:40Z\t" + inTrash(aItem) + "\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(m_aTrash), {}), 2) << "the index and the item";
}

// What a process killed in the middle of an operation left, settled by the next call.
TEST_F(TrashJournalTest, ADeadWritersOperationIsFinishedOrRolledBack)
{
    struct Case {
        const char* pName;
        const char* pAction;
        bool bInTrash, bAtHome;
        bool bListed; // in the trash afterwards
    } const aCases[] = {
        { "trash-not-moved", "trash", false, true, false },
        { "trash-moved", "trash", true, false, true },
        { "restore-not-moved", "restore", true, false, true },
        { "restore-moved", "restore", false, true, false },
        { "copy-removal-cut-off", "trash-copy", true, true, true },
        { "copy-cut-off", "trash-copy", false, true, false },
        { "copy-back-cut-off", "restore-copy", true, false, true },
        { "purge-cut-off", "purge", true, false, true },
        { "purge-done", "purge", false, false, false },
    };
    for (const Case& rCase : aCases) {
        SCOPED_TRACE(rCase.pName);
        std::string aItem = m_aHome + "/" + rCase.pName;
        std::string aPlace = inTrash(aItem);
        const bool bCopy = std::string(rCase.pAction).ends_with("-copy");
        if (rCase.bAtHome)
            m_aTree.writeFile("u/" + std::string(rCase.pName), bCopy ? "same" : "home");
        if (rCase.bInTrash)
            m_aTree.writeFile("trash" + aItem, bCopy ? "same" : "trash");
        if (rCase.bAtHome && rCase.bInTrash)
            // A whole copy, made after its source.
            copyTimes(aItem, aPlace);
        // What the copy had made of its item when it was cut off, beside the destination.
        const std::string aTo = std::string(rCase.pAction) == "restore-copy" ? aItem : aPlace;
        const std::string aPartial = bCopy ? partialCopyBeside(aTo) : std::string();
        writeIndex(std::string("pending\t") + DEAD_OPERATION + "\t" + rCase.pAction
            + "\t2026-12-20T10:00:00Z\t" + aPlace + "\t" + aItem + "\n");
        m_aTree.writeFile("trash/" + std::string(DEAD_OPERATION), "");
        m_aTree.writeFile("trash/.vona-trash-index.Ab12Cd", "a dead writer's index");

        TrashJournal aJournal(m_aTrash);
        std::vector<TrashEntry> aListed = aJournal.list();
        ASSERT_EQ(aListed.size(), rCase.bListed ? 1u : 0u);
        if (rCase.bListed) {
            EXPECT_EQ(aListed[0].eState, State::DONE);
            EXPECT_EQ(aListed[0].aOriginalPath, aItem);
        }
        EXPECT_EQ(index().find("pending"), std::string::npos) << index();
        EXPECT_FALSE(exists(m_aTrash + "/" + DEAD_OPERATION));
        EXPECT_FALSE(exists(m_aTrash + "/.vona-trash-index.Ab12Cd"));
        if (std::string(rCase.pAction) != "purge") {
            EXPECT_EQ(exists(aItem) || exists(aPlace), true) << "nothing is lost";
        }
        if (bCopy) {
            EXPECT_FALSE(rCase.bAtHome && rCase.bInTrash && exists(aItem))
                << "the source equal to its copy goes";
            EXPECT_FALSE(exists(aPartial)) << "a dead copy's partial item goes";
            EXPECT_FALSE(exists(dirnameOf(aTo) + "/.vona-tmp-" + DEAD_COPY + ".lock"));
        }
        fs::remove(aItem);
        fs::remove(aPlace);
    }
}

TEST_F(TrashJournalTest, ALiveOperationIsLeftAlone)
{
    std::string aItem = m_aTree.writeFile("u/live", "x");
    TrashJournal aJournal(m_aTrash);
    TrashJournal::Operation aLive = aJournal.beginTrash(aItem, 1000);
    // Another journal of the same trash, as in another process.
    TrashJournal aOther(m_aTrash);
    EXPECT_TRUE(aOther.list().empty());
    EXPECT_NE(index().find("pending"), std::string::npos) << "not settled while its writer lives";
    aJournal.cancel(aLive);
    EXPECT_EQ(index(), "");
    EXPECT_TRUE(exists(aItem));
}

TEST_F(TrashJournalTest, ATakenPlaceGivesANumberedSiblingThatRestoreFollows)
{
    TrashJournal aJournal(m_aTrash);
    std::string aFile = m_aHome + "/f";
    std::string aProject = m_aHome + "/proj";
    struct Step {
        std::string aItem;
        std::string aExpected;
    } const aSteps[] = {
        { aFile, inTrash(aFile) }, // the first keeps the layout's place
        { aFile, inTrash(aFile) + ".2" }, // the same path again
        { aProject + "/a", inTrash(aProject + "/a") },
        { aProject, inTrash(aProject) + ".2" }, // an ancestor of a trashed item
        { aFile + "/x", inTrash(aFile) + ".3/x" }, // below a trashed item
    };
    for (const Step& rStep : aSteps) {
        SCOPED_TRACE(rStep.aItem);
        std::string aRelative = rStep.aItem.substr(m_aTree.root().size() + 1);
        m_aTree.writeFile(aRelative + (rStep.aItem == aProject ? "/c" : ""), "x");
        EXPECT_EQ(trash(aJournal, rStep.aItem), rStep.aExpected);
    }
    std::vector<TrashEntry> aListed = aJournal.list();
    ASSERT_EQ(aListed.size(), std::size(aSteps));
    for (std::size_t i = 0; i < aListed.size(); ++i) {
        EXPECT_EQ(aListed[i].aTrashPath, aSteps[i].aExpected);
        EXPECT_EQ(aListed[i].aOriginalPath, aSteps[i].aItem);
    }
    // Restore takes the original place from the index.
    TrashJournal::Operation aRestore = aJournal.beginRestore(inTrash(aProject) + ".2");
    EXPECT_EQ(aRestore.originalPath(), aProject);
    aJournal.cancel(aRestore);
    EXPECT_EQ(aJournal.list().size(), std::size(aSteps));
}

TEST_F(TrashJournalTest, HostileAndOversizedEntriesAreListedAsDamagedAndNeverFollowed)
{
    std::string aKept = m_aTree.writeFile("trash" + m_aHome + "/kept", "x");
    m_aTree.writeFile("x/passwd", "secret");
    std::string aGood = "2026-12-20T10:00:00Z\t" + aKept + "\n";
    struct Case {
        const char* pName;
        std::string aLine;
    } const aCases[] = {
        { "dot-dot", "2026-12-20T10:00:00Z\t" + m_aTrash + "/../x/passwd" },
        { "outside", "2026-12-20T10:00:00Z\t" + m_aTree.path("x/passwd") },
        { "the-index", "2026-12-20T10:00:00Z\t" + m_aTrash + INDEX },
        { "pending-outside",
            std::string("pending\t") + DEAD_OPERATION + "\trestore\t2026-12-20T10:00:00Z\t"
                + m_aTree.path("x/passwd") + "\t/etc/passwd" },
        { "over-long", "2026-12-20T10:00:00Z\t" + m_aTrash + "/" + std::string(70000, 'a') },
    };
    for (const Case& rCase : aCases) {
        SCOPED_TRACE(rCase.pName);
        writeIndex(rCase.aLine + "\n" + aGood);
        TrashJournal aJournal(m_aTrash);
        std::vector<TrashEntry> aListed = aJournal.list();
        ASSERT_EQ(aListed.size(), 2u);
        EXPECT_EQ(aListed[0].aTrashPath, aKept);
        EXPECT_EQ(aListed[1].eState, State::DAMAGED);
        EXPECT_EQ(aListed[1].aTrashPath, "");
        EXPECT_THROW(aJournal.beginRestore(m_aTree.path("x/passwd")), io::IOException);
        EXPECT_EQ(m_aTree.readFile("x/passwd"), "secret");
    }
}

TEST_F(TrashJournalTest, AnIndexThatIsNoRegularFileOrTooLargeStopsTheTrashBeforeAnythingMoves)
{
    std::string aItem = m_aTree.writeFile("u/a", "x");
    TrashJournal aJournal(m_aTrash);
    ASSERT_EQ(::mkfifo((m_aTrash + INDEX).c_str(), 0600), 0);
    EXPECT_THROW(aJournal.beginTrash(aItem, 1000), io::IOException) << "and does not hang";
    EXPECT_THROW(aJournal.list(), io::IOException);
    ::unlink((m_aTrash + INDEX).c_str());

    ASSERT_EQ(::symlink("/dev/zero", (m_aTrash + INDEX).c_str()), 0);
    EXPECT_THROW(aJournal.beginTrash(aItem, 1000), io::IOException);
    ::unlink((m_aTrash + INDEX).c_str());

    std::string aLine = "2026-12-20T10:00:00Z\t" + m_aTrash + "/gone\n";
    std::string aHuge;
    while (aHuge.size() <= (16u << 20))
        aHuge += aLine;
    writeIndex(aHuge);
    EXPECT_THROW(aJournal.beginTrash(aItem, 1000), io::IOException)
        << "a rewrite would lose entries";
    std::vector<TrashEntry> aListed = aJournal.list();
    ASSERT_FALSE(aListed.empty());
    EXPECT_EQ(aListed.back().eState, State::DAMAGED);
    EXPECT_TRUE(exists(aItem));
}

TEST_F(TrashJournalTest, AnItemNoEntryNamesIsFoundAndRestorable)
{
    TrashJournal aJournal(m_aTrash);
    std::string aNamed = m_aTree.writeFile("u/named", "x");
    trash(aJournal, aNamed);
    std::string aOrphan = m_aTree.writeFile("trash" + m_aHome + "/orphan/inside", "x");
    m_aTree.makeDir("trash" + m_aHome + "/emptyparent"); // a folder of the layout, but no item
    m_aTree.makeDir("u/emptyparent");
    m_aTree.writeFile("trash/.vona-tmp-0123456789abcdef-copy", "a copy under way");
    std::vector<std::pair<State, std::string>> aExpected {
        { State::DONE, inTrash(aNamed) + " <- " + aNamed },
        { State::FOUND, inTrash(m_aHome + "/orphan") + " <- " + m_aHome + "/orphan" },
    };
    EXPECT_EQ(listed(aJournal), aExpected);
    TrashJournal::Operation aRestore = aJournal.beginRestore(inTrash(m_aHome + "/orphan"));
    EXPECT_EQ(aRestore.originalPath(), m_aHome + "/orphan");
    aJournal.cancel(aRestore);
    EXPECT_EQ(listed(aJournal).size(), 2u);
}

// A deletion for good: the entry goes only after the item, and a part left keeps it listed.
TEST_F(TrashJournalTest, APurgedItemsEntryGoesOnlyOnceNothingOfItIsLeft)
{
    TrashJournal aJournal(m_aTrash);
    std::string aKept = trash(aJournal, m_aTree.writeFile("u/docs/kept", "x"));
    m_aTree.writeFile("u/docs/folder/a", "a");
    m_aTree.writeFile("u/docs/folder/sub/b", "b");
    std::string aFolder = trash(aJournal, m_aHome + "/docs/folder");
    std::string aDeep = trash(aJournal, m_aTree.writeFile("u/deep/er/c", "c"));

    TrashJournal::Operation aPurge = aJournal.beginPurge(aFolder);
    EXPECT_NE(index().find("	purge	"), std::string::npos) << index();
    EXPECT_EQ(listed(aJournal).size(), 2u) << "an item under deletion is not listed";
    fs::remove_all(aFolder + "/sub");
    aJournal.finish(aPurge);
    EXPECT_EQ(listed(aJournal).size(), 3u) << "what is left of it stays listed";
    EXPECT_EQ(index().find("pending"), std::string::npos) << index();

    for (const std::string& rItem : { aFolder, aDeep }) {
        TrashJournal::Operation aAgain = aJournal.beginPurge(rItem);
        fs::remove_all(rItem);
        aJournal.finish(aAgain);
    }
    EXPECT_EQ(listed(aJournal),
        (std::vector<std::pair<State, std::string>> {
            { State::DONE, aKept + " <- " + m_aHome + "/docs/kept" } }));
    EXPECT_EQ(index(), "1970-01-01T00:16:40Z\t" + aKept + "\n");
    EXPECT_FALSE(exists(inTrash(m_aHome + "/deep"))) << "the layout's folders on the way go";
    EXPECT_TRUE(exists(aKept));

    // Only what the trash holds can be deleted from it.
    std::string aOutside = m_aTree.writeFile("u/outside", "x");
    for (const std::string& rPath : { aOutside, inTrash(aOutside), m_aTrash + INDEX })
        EXPECT_THROW(aJournal.beginPurge(rPath), io::IOException) << rPath;
    EXPECT_TRUE(exists(aOutside));
}

TEST_F(TrashJournalTest, RemovedEntriesGoOnceTheyOutnumberTheLiveOnes)
{
    TrashJournal aJournal(m_aTrash);
    std::string aText;
    for (int i = 0; i < 3; ++i)
        aText += "2026-12-20T10:00:00Z\t" + m_aTrash + "/gone" + std::to_string(i) + "\n";
    std::string aKept = m_aTree.writeFile("trash" + m_aHome + "/kept", "x");
    aText += "2026-12-20T10:00:00Z\t" + aKept + "\n";
    writeIndex(aText);
    aJournal.record(aKept, 1000); // named already: a rewrite only if something changed
    EXPECT_EQ(index(), aText);
    // An operation touches only its own entry, which it adds in the form that notes its original
    // place; the listing, which looks at every item, drops the others.
    trash(aJournal, m_aTree.writeFile("u/new", "x"));
    const std::string aNew = "1970-01-01T00:16:40Z\t" + inTrash(m_aHome + "/new") + "\n";
    const std::string aNoted
        = aNew + "original\t" + inTrash(m_aHome + "/new") + "\t" + m_aHome + "/new\n";
    EXPECT_EQ(index().substr(0, aText.size() + aNoted.size()), aText + aNoted);
    EXPECT_EQ(index().find_first_not_of('\n', aText.size() + aNoted.size()), std::string::npos);
    EXPECT_EQ(aJournal.list().size(), 2u);
    EXPECT_EQ(index(), "2026-12-20T10:00:00Z\t" + aKept + "\n" + aNew);
}

TEST_F(TrashJournalTest, ATrashAndARestoreWriteOnlyTheirOwnEntryInPlace)
{
    TrashJournal aJournal(m_aTrash);
    std::string aText;
    for (int i = 0; i < 3; ++i)
        aText += "2026-12-20T10:00:00Z\t"
            + m_aTree.writeFile("trash" + m_aHome + "/old" + std::to_string(i), "x") + "\n";
    writeIndex(aText);
    const std::string aIndex = m_aTrash + INDEX;
    const ino_t nInode = lstatOf(aIndex).st_ino;

    // The intent is added after the others, the finished entry written over it, and the trash
    // can hearing of the item finds it named there.
    std::string aTrashed = trash(aJournal, m_aTree.writeFile("u/new", "x"));
    aJournal.record(aTrashed, 2000);
    const std::string aNoted = "1970-01-01T00:16:40Z\t" + aTrashed + "\noriginal\t" + aTrashed
        + "\t" + m_aHome + "/new\n";
    EXPECT_EQ(index().substr(0, aText.size() + aNoted.size()), aText + aNoted);

    // A restore leaves the other entries as they were; its item's entry and its intent become
    // empty lines.
    std::string aBefore = index();
    const std::string aOld1 = "2026-12-20T10:00:00Z\t" + inTrash(m_aHome + "/old1") + "\n";
    TrashJournal::Operation aRestore = aJournal.beginRestore(inTrash(m_aHome + "/old1"));
    ASSERT_EQ(::rename(aRestore.trashPath().c_str(), aRestore.originalPath().c_str()), 0);
    aJournal.finish(aRestore);
    aBefore.replace(aBefore.find(aOld1), aOld1.size(), std::string(aOld1.size(), '\n'));
    EXPECT_EQ(index().substr(0, aBefore.size()), aBefore);
    EXPECT_EQ(index().find_first_not_of('\n', aBefore.size()), std::string::npos);
    EXPECT_EQ(lstatOf(aIndex).st_ino, nInode) << "the index was written whole";

    EXPECT_EQ(listed(aJournal),
        (std::vector<std::pair<State, std::string>> {
            { State::DONE, inTrash(m_aHome + "/old0") + " <- " + m_aHome + "/old0" },
            { State::DONE, inTrash(m_aHome + "/old2") + " <- " + m_aHome + "/old2" },
            { State::DONE, aTrashed + " <- " + m_aHome + "/new" } }));
    EXPECT_TRUE(exists(m_aHome + "/old1"));
    // Trashed again, the item has its own place again.
    EXPECT_EQ(trash(aJournal, m_aHome + "/old1"), inTrash(m_aHome + "/old1"));
}

// A restore or a deletion for good of one item among many writes only that item's entry and its
// own intent, in place; the folders of the layout a deletion leaves empty go, and a folder the
// layout makes on the way to a later item in the same place is never taken for the item that left.
TEST_F(TrashJournalTest, AnItemThatLeavesTakesOnlyItsOwnEntryWithIt)
{
    struct Case {
        const char* pName;
        State eAction;
    } const aCases[] = { { "restore", State::RESTORING }, { "purge", State::PURGING } };
    for (const Case& rCase : aCases) {
        SCOPED_TRACE(rCase.pName);
        fs::remove_all(m_aTrash);
        ::mkdir(m_aTrash.c_str(), 0700);
        std::string aText;
        for (int i = 0; i < 3; ++i)
            aText += "2026-12-20T10:00:00Z\t"
                + m_aTree.writeFile("trash" + m_aHome + "/old" + std::to_string(i), "x") + "\n";
        const std::string aFolder = m_aHome + "/" + rCase.pName + "/deep/folder";
        const std::string aPlace = inTrash(aFolder);
        m_aTree.writeFile("trash" + aFolder + "/inside", "x");
        const std::string aEntry = "2026-12-20T10:00:00Z\t" + aPlace + "\n";
        writeIndex(aText + aEntry);
        const ino_t nInode = lstatOf(m_aTrash + INDEX).st_ino;

        TrashJournal aJournal(m_aTrash);
        TrashJournal::Operation aOperation = rCase.eAction == State::RESTORING
            ? aJournal.beginRestore(aPlace)
            : aJournal.beginPurge(aPlace);
        EXPECT_TRUE(listed(aJournal).size() == 3u) << "an item under way is not listed";
        if (rCase.eAction == State::RESTORING) {
            fs::create_directories(fs::path(aFolder).parent_path());
            ASSERT_EQ(::rename(aPlace.c_str(), aFolder.c_str()), 0);
        } else {
            fs::remove_all(aPlace);
        }
        aJournal.finish(aOperation);
        EXPECT_EQ(lstatOf(m_aTrash + INDEX).st_ino, nInode) << "the index was written whole";
        EXPECT_EQ(index().substr(0, aText.size()), aText);
        EXPECT_EQ(index().find_first_not_of('\n', aText.size()), std::string::npos) << index();
        if (rCase.eAction == State::PURGING) {
            EXPECT_FALSE(exists(inTrash(m_aHome + "/" + rCase.pName)))
                << "the layout's folders it left empty go";
        }

        // A later item below the same place: the folders on the way to it are no item.
        const std::string aLater
            = m_aTree.writeFile(aFolder.substr(m_aTree.root().size() + 1) + "/later/file", "x");
        const std::string aLaterPlace = trash(aJournal, aLater);
        EXPECT_EQ(aLaterPlace, inTrash(aLater));
        EXPECT_EQ(listed(aJournal).size(), 4u);
        EXPECT_EQ(
            listed(aJournal).back(), std::make_pair(State::DONE, aLaterPlace + " <- " + aLater));
        fs::remove_all(m_aHome + "/" + rCase.pName);
    }
}

// The deletion time of an entry is the moment its line says, whatever the day: leap days, the
// ends of months and years, before 1970 and after 2038, a day past its month's end as the C
// library counts it.
TEST_F(TrashJournalTest, AnEntrysTimeIsTheMomentItsLineSays)
{
    const char* const aTimes[] = { "1970-01-01T00:00:00Z", "1969-12-31T23:59:59Z",
        "2000-02-29T12:34:56Z", "2024-12-31T23:59:59Z", "2100-03-01T00:00:00Z",
        "2040-07-15T08:09:10Z", "2026-02-31T00:00:00Z", "0001-01-01T00:00:00Z" };
    std::string aText;
    for (std::size_t i = 0; i < std::size(aTimes); ++i)
        aText += std::string(aTimes[i]) + "\t"
            + m_aTree.writeFile("trash" + m_aHome + "/t" + std::to_string(i), "x") + "\n";
    writeIndex(aText);
    TrashJournal aJournal(m_aTrash);
    std::vector<TrashEntry> aListed = aJournal.list();
    ASSERT_EQ(aListed.size(), std::size(aTimes));
    for (std::size_t i = 0; i < std::size(aTimes); ++i) {
        SCOPED_TRACE(aTimes[i]);
        struct tm aTime { };
        ASSERT_NE(::strptime(aTimes[i], "%Y-%m-%dT%H:%M:%SZ", &aTime), nullptr);
        EXPECT_EQ(aListed[i].nTime, ::timegm(&aTime));
    }
}

} // namespace
} // namespace com::kel::vona::test
