// Copying, moving, deleting and reading trees in the file helper, failures included.
#include "outside/filehelper/SafeRename.hpp"
#include "support/TempTree.hpp"
#include "support/TreeSnapshot.hpp"
#include "support/UnreadableFile.hpp"
#include <filehelper/file_helper.hpp>
#include <vona/WorkingFolder.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

using com::kel::vona::workingFolder;
using com::kel::vona::hierarchy::file_helper;
using com::kel::vona::test::describe;
using com::kel::vona::test::snapshot;
using com::kel::vona::test::Snapshot;
using com::kel::vona::test::TempTree;
using com::kel::vona::test::UnreadableFile;

namespace {

// Sorts the names because the order in which a directory yields its entries is unspecified, so
// that callers can compare the result with a literal list. A read error is recorded with EXPECT,
// as ASSERT cannot be used in a function that returns a value; the test then goes on with whatever
// names were filled in.
std::vector<std::string> listing(const std::string& rDir)
{
    std::vector<std::string> aNames;
    EXPECT_EQ(file_helper::readDirectory(rDir, aNames), 0) << rDir;
    std::sort(aNames.begin(), aNames.end());
    return aNames;
}

// AT_SYMLINK_NOFOLLOW sets the times of a link itself, not of its target. A failed ASSERT leaves
// only this helper, so the caller carries on with its next line.
void setTimes(const std::string& rPath, time_t nSeconds)
{
    // Access time first, modification time second. The fraction in the second one would be lost by
    // a copy that keeps whole seconds only.
    const struct timespec aTimes[2] = { { nSeconds, 0 }, { nSeconds, 123456789 } };
    ASSERT_EQ(::utimensat(AT_FDCWD, rPath.c_str(), aTimes, AT_SYMLINK_NOFOLLOW), 0) << rPath;
}

// A source tree with what a copy must carry over faithfully: nested
// directories (one read-only), modes, old mtimes, relative and dangling
// links, an empty file and a file larger than one copy chunk.
class FileHelperTree : public ::testing::Test {
protected:
    // The order matters: making an entry changes the modification time of its folder, so all
    // entries exist before the first folder gets its time. Setting the times or mode of an entry
    // leaves its parent's modification time alone.
    void SetUp() override
    {
        m_aSource = tree.makeDir("src/item");
        tree.writeFile("src/item/a.txt", "alpha");
        tree.writeFile("src/item/empty", "");
        // 3145735 bytes, an odd number and so no multiple of any power-of-two chunk: the last
        // piece of a chunked copy is a short one.
        tree.writeFile("src/item/sub/deeper/b.bin", std::string(3 * 1024 * 1024 + 7, 'b'));
        tree.writeFile("src/item/locked/c.txt", "gamma");
        ASSERT_EQ(::symlink("../a.txt", tree.path("src/item/sub/link-to-a").c_str()), 0);
        ASSERT_EQ(::symlink("/nonexistent/target", tree.path("src/item/dangling").c_str()), 0);
        ASSERT_EQ(::chmod(tree.path("src/item/a.txt").c_str(), 0640), 0);
        ASSERT_EQ(::chmod(tree.path("src/item/sub/deeper/b.bin").c_str(), 0755), 0);
        setTimes(tree.path("src/item/sub/link-to-a"), 1000000);
        setTimes(tree.path("src/item/a.txt"), 1100000);
        setTimes(tree.path("src/item/sub/deeper"), 1200000);
        setTimes(tree.path("src/item/locked/c.txt"), 1250000);
        setTimes(tree.path("src/item/sub"), 1300000);
        // Write permission goes only after c.txt is inside, since a user other than root could not
        // create it in a 0555 folder.
        ASSERT_EQ(::chmod(tree.path("src/item/locked").c_str(), 0555), 0);
        setTimes(tree.path("src/item/locked"), 1350000);
        setTimes(m_aSource, 1400000);
    }

    // The test framework builds a new fixture object for each test, so a test may change or remove
    // its tree without affecting the others.
    TempTree tree;
    std::string m_aSource;
};

TEST_F(FileHelperTree, CopyCarriesTheWholeTreeOverAndCreatesParents)
{
    // Taken before the copy, so that one value checks both sides: the copy must equal it, and the
    // source must still do so.
    const Snapshot aBefore = snapshot(m_aSource);
    const std::string aDest = tree.path("dest/new/parents/item");
    ASSERT_EQ(file_helper::copyPath(aDest, m_aSource, true), 0);
    EXPECT_EQ(snapshot(aDest), aBefore);
    EXPECT_EQ(snapshot(m_aSource), aBefore);
    // A temporary name left beside the finished copy would show up as a second entry here.
    EXPECT_EQ(listing(tree.path("dest/new/parents")), std::vector<std::string> { "item" });
}

TEST_F(FileHelperTree, CopyWithoutTheFlagTakesSingleItemsOnly)
{
    // The refusal must come before any parent is created, which the missing "dest" on the next
    // line proves.
    EXPECT_EQ(file_helper::copyPath(tree.path("dest/item"), m_aSource, false), EISDIR);
    EXPECT_FALSE(file_helper::pathExists(tree.path("dest")));
    // The flag is false here and "dest" is still created: it governs whether folders are copied,
    // not whether parents are made.
    ASSERT_EQ(file_helper::copyPath(tree.path("dest/a.txt"), m_aSource + "/a.txt", false), 0);
    EXPECT_EQ(describe(tree.path("dest/a.txt")), describe(m_aSource + "/a.txt"));
    // The link is copied as a link. Following it would fail, as its target does not exist.
    ASSERT_EQ(file_helper::copyPath(tree.path("dest/l"), m_aSource + "/dangling", false), 0);
    EXPECT_EQ(describe(tree.path("dest/l")), describe(m_aSource + "/dangling"));
}

TEST_F(FileHelperTree, MoveAndCopyNeverReplaceOrMerge)
{
    tree.writeFile("taken/file", "keep me");
    tree.writeFile("taken/dir/inside", "keep me too");
    // An empty folder needs its own case because a plain rename silently replaces one with another
    // folder, just as it replaces a file with a file.
    tree.makeDir("taken/emptydir");
    // An existence check that follows links would take this name for free, although an entry holds
    // it.
    ASSERT_EQ(::symlink("/nonexistent", tree.path("taken/dangling").c_str()), 0);
    const std::string aSingle = tree.writeFile("single", "single");
    const Snapshot aTaken = snapshot(tree.path("taken"));
    const Snapshot aSource = snapshot(m_aSource);
    // Four kinds of occupied destination, each met by a folder and by a file, moved and copied:
    // sixteen calls, all of which must give EEXIST.
    for (const char* pName : { "file", "dir", "emptydir", "dangling" }) {
        const std::string aDest = tree.path("taken/") + pName;
        SCOPED_TRACE(aDest);
        EXPECT_EQ(file_helper::movePath(aDest, m_aSource), EEXIST);
        EXPECT_EQ(file_helper::movePath(aDest, aSingle), EEXIST);
        EXPECT_EQ(file_helper::copyPath(aDest, m_aSource, true), EEXIST);
        EXPECT_EQ(file_helper::copyPath(aDest, aSingle, true), EEXIST);
    }
    // Compared once after the loop, as a lasting change made by any of the calls would still be
    // visible.
    EXPECT_EQ(snapshot(tree.path("taken")), aTaken);
    EXPECT_EQ(snapshot(m_aSource), aSource);
    EXPECT_EQ(tree.readFile("single"), "single");
}

// Calls the rename function directly, so the outcome does not depend on which way movePath would
// take on the file system at hand.
TEST_F(FileHelperTree, FallbackRenameNeverReplaces)
{
    using com::kel::vona::hierarchy::filehelper::renameNoReplaceWithoutFlag;
    const std::string aFile = tree.writeFile("f1", "one");
    tree.writeFile("f2", "two");
    tree.makeDir("d1/x");
    tree.makeDir("d2");
    // The paths are absolute, so the AT_FDCWD arguments have no influence on where they lead.
    const auto rename = [&](const char* pOld, const char* pNew) {
        return renameNoReplaceWithoutFlag(
            AT_FDCWD, tree.path(pOld).c_str(), AT_FDCWD, tree.path(pNew).c_str());
    };
    // A plain rename would succeed for f1 to f2 and for d1 to the empty d2, and would report
    // EISDIR and ENOTDIR for the two mixed pairs. Here each occupied name must give the same
    // EEXIST.
    EXPECT_EQ(rename("f1", "f2"), EEXIST);
    EXPECT_EQ(rename("f1", "d2"), EEXIST);
    EXPECT_EQ(rename("d1", "d2"), EEXIST);
    EXPECT_EQ(rename("d1", "f2"), EEXIST);
    EXPECT_EQ(tree.readFile("f1"), "one");
    EXPECT_EQ(tree.readFile("f2"), "two");
    EXPECT_EQ(listing(tree.path("d1")), std::vector<std::string> { "x" });
    EXPECT_TRUE(listing(tree.path("d2")).empty());

    EXPECT_EQ(rename("f1", "f3"), 0);
    EXPECT_EQ(rename("d1", "d3"), 0);
    // The old name must be gone as well; a second link to the same file under the new name would
    // satisfy the content check alone.
    EXPECT_FALSE(file_helper::pathExists(aFile));
    EXPECT_EQ(tree.readFile("f3"), "one");
    EXPECT_EQ(listing(tree.path("d3")), std::vector<std::string> { "x" });
}

TEST_F(FileHelperTree, MoveCreatesParentsAndLeavesNothingBehind)
{
    // Must be taken first, as there is no source left to compare with after the move.
    const Snapshot aBefore = snapshot(m_aSource);
    const std::string aDest = tree.path("trash/files/item");
    ASSERT_EQ(file_helper::movePath(aDest, m_aSource), 0);
    EXPECT_FALSE(file_helper::pathExists(m_aSource));
    EXPECT_EQ(snapshot(aDest), aBefore);
}

TEST_F(FileHelperTree, NothingGoesIntoItself)
{
    const Snapshot aBefore = snapshot(m_aSource);
    // The first destination lacks its parent "new" inside the source. Creating parents before
    // checking would already alter the source, which the final snapshot would reveal.
    for (const std::string& rDest : { m_aSource + "/sub/new/copy", m_aSource + "/copy" }) {
        EXPECT_EQ(file_helper::copyPath(rDest, m_aSource, true), EINVAL) << rDest;
        EXPECT_EQ(file_helper::movePath(rDest, m_aSource), EINVAL) << rDest;
    }
    // The same through a link that hides where the destination really is.
    ASSERT_EQ(::symlink(m_aSource.c_str(), tree.path("alias").c_str()), 0);
    // alias/sub/copy is really src/item/sub/copy, yet its text does not begin with the source
    // path, so comparing the two strings is not enough to detect it.
    EXPECT_EQ(file_helper::copyPath(tree.path("alias/sub/copy"), m_aSource, true), EINVAL);
    EXPECT_EQ(snapshot(m_aSource), aBefore);
}

TEST_F(FileHelperTree, CopyFailingPartWayLeavesNoDestinationAndAnIntactSource)
{
    // A fault deep inside, met after much of the tree has been made.
    const std::string aFaulty = m_aSource + "/sub/deeper/zz-unreadable";
    const UnreadableFile aUnreadable(aFaulty);
    if (!aUnreadable.made())
        GTEST_SKIP() << "no file this thread cannot read";
    // Taken after the unreadable file was added, so that it belongs to the expected state of the
    // source.
    const Snapshot aBefore = snapshot(m_aSource);
    EXPECT_EQ(file_helper::copyPath(tree.path("dest/made/item"), m_aSource, true), EACCES);
    // Checks the topmost parent: "dest" and "dest/made" were both missing before the call, so a
    // failed copy has to take back the parents too, not just the item.
    EXPECT_FALSE(file_helper::pathExists(tree.path("dest")));
    EXPECT_EQ(snapshot(m_aSource), aBefore);

    // An existing destination folder keeps exactly what it had: no
    // temporary leftovers beside the destination name.
    tree.writeFile("dest2/other", "x");
    EXPECT_EQ(file_helper::copyPath(tree.path("dest2/item"), m_aSource, true), EACCES);
    EXPECT_EQ(listing(tree.path("dest2")), std::vector<std::string> { "other" });
}

TEST_F(FileHelperTree, CrossDeviceMoveFailsAndCopyTakesOver)
{
    // The test needs two file systems, told apart by their device numbers. On a single one the
    // move would simply succeed instead of giving EXDEV.
    struct stat aShm, aHere;
    if (::stat("/dev/shm", &aShm) != 0 || ::stat(tree.root().c_str(), &aHere) != 0
        || aShm.st_dev == aHere.st_dev || ::access("/dev/shm", W_OK) != 0)
        GTEST_SKIP() << "no writable /dev/shm on another file system than " << tree.root();
    // A writable array, because mkdtemp replaces the X characters in place; afterwards it holds
    // the name of the new folder.
    char aTemplate[] = "/dev/shm/vona-filehelper-XXXXXX";
    ASSERT_NE(::mkdtemp(aTemplate), nullptr);
    const std::string aOther = aTemplate;
    const std::string aDest = aOther + "/trash/item";
    const Snapshot aBefore = snapshot(m_aSource);

    // movePath reports the device boundary and does not copy by itself. Falling back to copyPath
    // followed by deletePath is left to the caller, as the rest of this test does.
    EXPECT_EQ(file_helper::movePath(aDest, m_aSource), EXDEV);
    EXPECT_EQ(snapshot(m_aSource), aBefore);
    std::vector<std::string> aNames;
    EXPECT_EQ(file_helper::readDirectory(aOther, aNames), 0);
    EXPECT_TRUE(aNames.empty()) << "parents made for the failed move stay behind";

    EXPECT_EQ(file_helper::copyPath(aDest, m_aSource, true), 0);
    EXPECT_EQ(snapshot(aDest), aBefore);
    // Like rm, deletion leaves a folder without write permission alone
    // (which only root passes), so both copies are opened up first.
    for (const std::string& rTree : { m_aSource, aDest })
        ::chmod((rTree + "/locked").c_str(), 0755);
    EXPECT_EQ(file_helper::deletePath(m_aSource), 0);
    EXPECT_FALSE(file_helper::pathExists(m_aSource));
    // Also the clean-up for this test, as the folder lies in /dev/shm and not within the temporary
    // tree.
    EXPECT_EQ(file_helper::deletePath(aOther), 0);
}

TEST_F(FileHelperTree, DeleteRemovesLinksNeverWhatTheyPointTo)
{
    const std::string aOutside = tree.makeDir("outside");
    tree.writeFile("outside/precious", "data");
    // A deletion that descended through this link would empty the outside folder, which the
    // snapshot taken below would show.
    ASSERT_EQ(::symlink(aOutside.c_str(), tree.path("src/item/sub/to-outside").c_str()), 0);
    ASSERT_EQ(
        ::symlink(tree.path("outside/precious").c_str(), tree.path("src/item/file-link").c_str()),
        0);
    const Snapshot aOutsideBefore = snapshot(aOutside);

    ASSERT_EQ(::symlink(aOutside.c_str(), tree.path("dirlink").c_str()), 0);
    EXPECT_EQ(file_helper::deletePath(tree.path("dirlink")), 0);
    // ENOENT the second time proves that the first call removed the link itself.
    EXPECT_EQ(file_helper::deletePath(tree.path("dirlink")), ENOENT);

    ::chmod((m_aSource + "/locked").c_str(), 0755); // see CrossDeviceMoveFailsAndCopyTakesOver
    // A trailing slash still names the folder and is accepted, unlike the endings "/." and "/..",
    // which deletePath refuses with EINVAL.
    EXPECT_EQ(file_helper::deletePath(m_aSource + "/"), 0);
    EXPECT_FALSE(file_helper::pathExists(m_aSource));
    EXPECT_EQ(snapshot(aOutside), aOutsideBefore);
    EXPECT_EQ(listing(tree.path("src")), std::vector<std::string> {});
}

TEST_F(FileHelperTree, DeleteRefusesNamesThatAreNoEntry)
{
    const Snapshot aBefore = snapshot(m_aSource);
    // "sub/.." is the source folder under another name. The last two paths are the real root
    // folder, so the refusal has to come before anything is removed.
    for (const std::string& rPath :
        { m_aSource + "/.", m_aSource + "/sub/..", std::string("/"), std::string("//") })
        EXPECT_EQ(file_helper::deletePath(rPath), EINVAL) << rPath;
    EXPECT_EQ(file_helper::deletePath(""), ENOENT);
    EXPECT_EQ(snapshot(m_aSource), aBefore);
}

TEST_F(FileHelperTree, ReadDirectoryTellsFailureFromEmpty)
{
    // The old entry shows whether the result is cleared when the call fails; a caller ignoring the
    // error must not see names from an earlier read.
    std::vector<std::string> aNames { "stale" };
    EXPECT_EQ(file_helper::readDirectory(tree.path("missing"), aNames), ENOENT);
    EXPECT_TRUE(aNames.empty());
    aNames = { "stale" };
    EXPECT_EQ(file_helper::readDirectory(m_aSource + "/a.txt", aNames), ENOTDIR);
    EXPECT_TRUE(aNames.empty());
    // Same empty list as in the two failures above; only the return value 0 tells an empty folder
    // from an unreadable one.
    EXPECT_EQ(file_helper::readDirectory(tree.makeDir("empty"), aNames), 0);
    EXPECT_TRUE(aNames.empty());
    tree.writeFile("src/item/.hidden", "");
    // Hidden names are reported, while "." and ".." are left out.
    EXPECT_EQ(listing(m_aSource),
        (std::vector<std::string> { ".hidden", "a.txt", "dangling", "empty", "locked", "sub" }));
}

TEST_F(FileHelperTree, PathExistsSeesDanglingLinks)
{
    // The entry itself counts: a check through stat would follow the link and report the missing
    // target.
    EXPECT_TRUE(file_helper::pathExists(m_aSource + "/dangling"));
    EXPECT_TRUE(file_helper::pathExists(m_aSource));
    EXPECT_FALSE(file_helper::pathExists(m_aSource + "/nothing"));
}

TEST_F(FileHelperTree, ResolveLinkGivesAbsoluteNormalizedPaths)
{
    tree.makeDir("links");
    // A relative target counts from the folder of the link: links/../src//item/./sub becomes
    // src/item/sub below the root of the tree.
    ASSERT_EQ(::symlink("../src//item/./sub", tree.path("links/relative").c_str()), 0);
    // The doubled slash, the pair "lib/.." and the final slash all disappear, leaving /usr/bin.
    ASSERT_EQ(::symlink("/usr//lib/../bin/", tree.path("links/absolute").c_str()), 0);
    EXPECT_EQ(file_helper::resolveLink(tree.path("links/relative")), m_aSource + "/sub");
    EXPECT_EQ(file_helper::resolveLink(tree.path("links/absolute")), "/usr/bin");
    EXPECT_EQ(file_helper::resolveLink(tree.path("src/item/sub/link-to-a")), m_aSource + "/a.txt");
    // An empty string is the answer for an entry that is not a link.
    EXPECT_EQ(file_helper::resolveLink(m_aSource + "/a.txt"), "");

    // A link given by a relative path still resolves to an absolute one.
    std::string aCwd;
    // The working folder belongs to the whole process, so it is saved here and restored before the
    // result is checked; otherwise later tests would run inside this tree.
    ASSERT_EQ(workingFolder(aCwd), 0);
    ASSERT_EQ(::chdir(tree.path("links").c_str()), 0);
    const std::string aResolved = file_helper::resolveLink("relative");
    ASSERT_EQ(::chdir(aCwd.c_str()), 0);
    EXPECT_EQ(aResolved, m_aSource + "/sub");
}

} // namespace
