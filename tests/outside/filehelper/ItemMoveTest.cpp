// The move engine: rename where it can, else a copy into place and the
// removal of exactly what was copied; a copy keeps its source.
#include "support/OtherFileSystemFolder.hpp"
#include "support/TempTree.hpp"
#include "support/TreeSnapshot.hpp"
#include <filehelper/ItemMove.hpp>
#include <filehelper/file_helper.hpp>

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using com::kel::vona::hierarchy::file_helper;
using com::kel::vona::hierarchy::ItemMove;
using com::kel::vona::test::lstatOf;
using com::kel::vona::test::OtherFileSystemFolder;
using com::kel::vona::test::snapshot;
using com::kel::vona::test::Snapshot;
using com::kel::vona::test::TempTree;

namespace {

// Runs ItemMove on real files: a test builds a small tree, moves or copies it, and compares a
// snapshot taken beforehand with what stands at the source and destination afterwards.
// Destinations inside m_aTree allow a rename, while those under m_aOther force a copy, and rounds
// that have to write there are left out when its path is empty. Hooks, keepSource and open folders
// are given to the ItemMove before run() or place(). run() does the whole move, while place()
// followed by removeSource() does it in two steps, so that the state between them can be checked.
class ItemMoveTest : public ::testing::Test {
protected:
    // item/: a file, a folder with a file, a link.
    std::string makeItem(const std::string& rPath)
    {
        // Failures here are EXPECTs because the function returns a value, and a fatal ASSERT
        // compiles only in a function returning void.
        EXPECT_EQ(::mkdir(rPath.c_str(), 0755), 0) << rPath;
        EXPECT_EQ(::mkdir((rPath + "/sub").c_str(), 0700), 0);
        writeAt(rPath + "/a.txt", "alpha");
        // The lengths written here and in a.txt are what the progress totals in the tests add up,
        // so a change to either needs new totals there.
        writeAt(rPath + "/sub/b.txt", std::string(100000, 'b'));
        // The target is relative, so the link reads the same and still finds the a.txt beside it
        // wherever the tree arrives.
        EXPECT_EQ(::symlink("a.txt", (rPath + "/to-a").c_str()), 0);
        return rPath;
    }

    static void writeAt(const std::string& rPath, const std::string& rData)
    {
        FILE* pFile = std::fopen(rPath.c_str(), "w");
        // A failed ASSERT leaves only this helper, before the null stream is used; the calling
        // test records the failure and carries on.
        ASSERT_NE(pFile, nullptr) << rPath;
        std::fwrite(rData.data(), 1, rData.size(), pFile);
        std::fclose(pFile);
    }

    TempTree m_aTree;
    // Must be declared after m_aTree, whose root it takes, and is therefore destroyed before it.
    OtherFileSystemFolder m_aOther { m_aTree.root() };
};

TEST_F(ItemMoveTest, RenamesWithinAFileSystemWithoutCopying)
{
    const std::string aItem = makeItem(m_aTree.path("item"));
    const Snapshot aBefore = snapshot(aItem);
    // A rename keeps the inode number and a copy gets a new one. The snapshot cannot tell the two
    // apart, since it also compares equal for copies, so the number is noted separately.
    const ino_t nInode = lstatOf(aItem + "/a.txt").st_ino;
    bool bCopyStarted = false;
    // Neither "made" nor "made/parents" exists yet, so the move has to create the missing parents
    // before it can rename.
    ItemMove aMove(aItem, m_aTree.path("made/parents/moved"));
    aMove.setBeforeCopy([&] { bCopyStarted = true; });

    ASSERT_EQ(aMove.run(), 0);
    EXPECT_FALSE(aMove.copied());
    EXPECT_FALSE(bCopyStarted);
    EXPECT_FALSE(file_helper::pathExists(aItem));
    EXPECT_EQ(snapshot(m_aTree.path("made/parents/moved")), aBefore);
    EXPECT_EQ(lstatOf(m_aTree.path("made/parents/moved/a.txt")).st_ino, nInode);
}

TEST_F(ItemMoveTest, MovesAcrossFileSystemsByACopyAndRemovesTheSource)
{
    if (m_aOther.path().empty())
        GTEST_SKIP() << "no other file system";
    const std::string aItem = makeItem(m_aTree.path("item"));
    const Snapshot aBefore = snapshot(aItem);
    int nCopiesStarted = 0;
    std::uint64_t nLastDone = 0;
    ItemMove aMove(aItem, m_aOther.path() + "/moved");
    aMove.setBeforeCopy([&] { ++nCopiesStarted; });
    aMove.setProgress([&](std::uint64_t nDone, std::uint64_t) { nLastDone = nDone; });

    ASSERT_EQ(aMove.place(), 0);
    EXPECT_TRUE(aMove.copied());
    EXPECT_EQ(nCopiesStarted, 1);
    // Only file contents count towards progress: 5 bytes of a.txt and 100000 of sub/b.txt make
    // 100005, and the folders and the link add nothing.
    EXPECT_EQ(nLastDone, 100005u);
    EXPECT_EQ(snapshot(aItem), aBefore) << "the source stays until removeSource";
    ASSERT_EQ(aMove.removeSource(), 0);
    EXPECT_FALSE(file_helper::pathExists(aItem));
    EXPECT_EQ(snapshot(m_aOther.path() + "/moved"), aBefore);
}

TEST_F(ItemMoveTest, ACopyKeepsItsSourceOnOneFileSystemAndAcross)
{
    const std::string aItem = makeItem(m_aTree.path("item"));
    const Snapshot aBefore = snapshot(aItem);
    // The first round stays on the source's own file system, where a rename would work; keepSource
    // has to turn it into a real copy there too.
    for (const std::string& rRoot : { m_aTree.root(), m_aOther.path() }) {
        if (rRoot.empty())
            continue;
        const std::string aTo = rRoot + "/copy";
        SCOPED_TRACE(aTo);
        ItemMove aCopy(aItem, aTo);
        aCopy.keepSource();
        ASSERT_EQ(aCopy.run(), 0);
        EXPECT_EQ(snapshot(aItem), aBefore);
        EXPECT_EQ(snapshot(aTo), aBefore);
        // Equal snapshots would also result from hard links to the source; differing inode numbers
        // show that a.txt was written anew.
        EXPECT_NE(lstatOf(aTo + "/a.txt").st_ino, lstatOf(aItem + "/a.txt").st_ino);
    }
}

TEST_F(ItemMoveTest, RefusalsAndAnAbortChangeNothing)
{
    const std::string aItem = makeItem(m_aTree.path("item"));
    m_aTree.writeFile("taken", "mine");
    // Taken of the whole root and after "taken" is written, so an overwritten target, a half-made
    // "new" or a forgotten temporary would all show as a difference.
    const Snapshot aBefore = snapshot(m_aTree.root());
    struct Case {
        const char* pName;
        std::string aFrom;
        std::string aTo;
        bool bAbort;
        int nError;
    };
    const Case aCases[] = {
        { "taken", aItem, m_aTree.path("taken"), false, EEXIST },
        { "missing source", m_aTree.path("nothing"), m_aTree.path("new"), false, ENOENT },
        { "into itself", aItem, aItem + "/sub/inside", false, EINVAL },
        { "aborted", aItem, m_aTree.path("new"), true, ECANCELED },
        { "aborted across", aItem, m_aOther.path() + "/new", true, ECANCELED },
    };
    // Each case runs once as a move and once as a copy against the same snapshot, which works only
    // because no run may leave a trace for the next.
    for (const Case& rCase : aCases) {
        SCOPED_TRACE(rCase.pName);
        for (bool bKeep : { false, true }) {
            ItemMove aMove(rCase.aFrom, rCase.aTo);
            if (bKeep)
                aMove.keepSource();
            // Answers true from the first call. The "aborted" case could be done by a rename, so
            // its ECANCELED shows that the check is asked on that path as well.
            if (rCase.bAbort)
                aMove.setAbortCheck([] { return true; });
            EXPECT_EQ(aMove.run(), rCase.nError);
            EXPECT_FALSE(aMove.copied());
            EXPECT_EQ(snapshot(m_aTree.root()), aBefore);
        }
    }
}

// Pipes, sockets and device nodes arrive as new ones of their kind; names of
// one file stay names of one file.
TEST_F(ItemMoveTest, SpecialFilesAndHardLinksArriveAsTheyWere)
{
    const std::string aItem = makeItem(m_aTree.path("item"));
    ASSERT_EQ(::mkfifo((aItem + "/fifo").c_str(), 0640), 0);
    ASSERT_EQ(::mknod((aItem + "/sub/socket").c_str(), S_IFSOCK | 0600, 0), 0);
    // Making a device node needs privileges that a test run may lack, so the outcome is remembered
    // and the device is checked only where it could be made.
    const bool bDevice = ::mknod((aItem + "/null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    // Both pairs of names lie in different folders, so a copy has to remember linked files across
    // the whole tree and not just within one folder.
    ASSERT_EQ(::link((aItem + "/a.txt").c_str(), (aItem + "/sub/same-a").c_str()), 0);
    ASSERT_EQ(::link((aItem + "/fifo").c_str(), (aItem + "/sub/same-fifo").c_str()), 0);
    const Snapshot aBefore = snapshot(aItem);
    for (const std::string& rRoot : { m_aTree.path("to"), m_aOther.path() }) {
        if (rRoot.empty())
            continue;
        SCOPED_TRACE(rRoot);
        const std::string aTo = rRoot + "/copied";
        ItemMove aCopy(aItem, aTo);
        aCopy.keepSource();
        std::uint64_t nLastDone = 0;
        aCopy.setProgress([&](std::uint64_t nDone, std::uint64_t) { nLastDone = nDone; });
        ASSERT_EQ(aCopy.run(), 0) << aCopy.failedEntry();
        EXPECT_EQ(snapshot(aTo), aBefore);
        EXPECT_TRUE(S_ISFIFO(lstatOf(aTo + "/fifo").st_mode));
        EXPECT_TRUE(S_ISSOCK(lstatOf(aTo + "/sub/socket").st_mode));
        if (bDevice) {
            EXPECT_TRUE(S_ISCHR(lstatOf(aTo + "/null").st_mode));
            EXPECT_EQ(lstatOf(aTo + "/null").st_rdev, makedev(1, 3));
        }
        EXPECT_EQ(lstatOf(aTo + "/a.txt").st_ino, lstatOf(aTo + "/sub/same-a").st_ino);
        EXPECT_EQ(lstatOf(aTo + "/fifo").st_ino, lstatOf(aTo + "/sub/same-fifo").st_ino);
        // The two names are a.txt and sub/same-a of the copy; a copy linked to its source would
        // count more.
        EXPECT_EQ(lstatOf(aTo + "/a.txt").st_nlink, 2u);
        // a.txt brings 5 bytes, sub/same-a the same 5 again and sub/b.txt 100000, which makes
        // 100010.
        EXPECT_EQ(nLastDone, 100010u) << "a linked file's bytes count once per name";
    }
    if (m_aOther.path().empty())
        return;
    // The copies above left the source whole, so it can now be moved for real, which also tests
    // the removal of special files and linked names.
    ASSERT_EQ(ItemMove(aItem, m_aOther.path() + "/moved").run(), 0);
    EXPECT_FALSE(file_helper::pathExists(aItem));
    EXPECT_EQ(snapshot(m_aOther.path() + "/moved"), aBefore);
}

// A folder given open is used in place of its path: swapped for a link to someone else's folder
// after it was opened, the move still goes from and to the folder that was opened, by a rename
// and by a copy, and nothing reaches the link's folder.
TEST_F(ItemMoveTest, AFolderGivenOpenIsUsedAndASwappedInLinkIsNotFollowed)
{
    const struct {
        const char* pName;
        bool bSwapSource; // else the destination's folder
        bool bAcross;
    } aCases[] = {
        { "destination, rename", false, false },
        { "destination, copy", false, true },
        { "source, rename", true, false },
        { "source, copy", true, true },
    };
    for (const auto& rCase : aCases) {
        SCOPED_TRACE(rCase.pName);
        if (rCase.bAcross && m_aOther.path().empty())
            GTEST_SKIP() << "no other file system";
        const std::string aBase = rCase.bAcross ? m_aOther.path() : m_aTree.root();
        // Fails if the folder is still there, so each round relies on the clean-up at the end of
        // the one before.
        ASSERT_EQ(::mkdir(m_aTree.path("from").c_str(), 0700), 0);
        ASSERT_EQ(::mkdir((aBase + "/to").c_str(), 0700), 0);
        const std::string aAttacker = m_aTree.makeDir("attacker");
        m_aTree.writeFile("attacker/item", "not yours");
        const std::string aItem = makeItem(m_aTree.path("from/item"));
        const Snapshot aBefore = snapshot(aItem);
        const std::string aSwapped = rCase.bSwapSource ? m_aTree.path("from") : aBase + "/to";
        // Opened before the swap: a descriptor stays with its folder when that is renamed, while
        // the path will lead to the link.
        const int nFolder = ::open(aSwapped.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(nFolder, 0);
        const std::string aAway = aSwapped + ".away";
        ASSERT_EQ(::rename(aSwapped.c_str(), aAway.c_str()), 0);
        ASSERT_EQ(::symlink(aAttacker.c_str(), aSwapped.c_str()), 0);
        const Snapshot aAttackers = snapshot(aAttacker);

        // Both paths are still the original ones, and one of them now runs through the link; the
        // descriptor set below has to take precedence over it.
        ItemMove aMove(m_aTree.path("from/item"), aBase + "/to/item");
        if (rCase.bSwapSource)
            aMove.setSourceFolder(nFolder);
        else
            aMove.setDestinationFolder(nFolder);
        EXPECT_EQ(aMove.run(), 0);
        EXPECT_EQ(aMove.copied(), rCase.bAcross);
        EXPECT_EQ(snapshot(aAttacker), aAttackers) << "nothing reaches the link's folder";
        // With the destination swapped, the item lands in the opened folder under its new name,
        // "to.away/item". With the source swapped, the destination's path is untouched and holds
        // good as it is.
        const std::string aArrived = rCase.bSwapSource ? aBase + "/to/item" : aAway + "/item";
        EXPECT_EQ(snapshot(aArrived), aBefore);
        EXPECT_FALSE(file_helper::pathExists(
            rCase.bSwapSource ? aAway + "/item" : m_aTree.path("from/item")));
        ::close(nFolder);
        // remove_all takes a link away without entering its target and accepts names that do not
        // exist, so one list serves all four cases.
        for (const std::string& rMade : { m_aTree.path("from"), m_aTree.path("from.away"),
                 aBase + "/to", aBase + "/to.away", aAttacker })
            std::filesystem::remove_all(rMade);
    }
}

} // namespace
