// What the cleaners of copies, writes and relinks take for abandoned: only
// items that a lock file of ours names and whose lock is free.
#include "outside/filehelper/TemporaryLock.hpp"
#include "support/TempTree.hpp"
#include <filehelper/FileOutStream.hpp>
#include <filehelper/LinkReplacement.hpp>
#include <filehelper/file_helper.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <fcntl.h>
#include <functional>
#include <sys/file.h>
#include <unistd.h>

using namespace com::kel::vona;
using namespace com::kel::vona::hierarchy;
using com::kel::vona::test::TempTree;

namespace {

// Fills a folder with look-alikes, leftovers of dead writers and one temporary still in use, runs
// an operation that cleans up on its way, and compares the sorted names with those that must
// remain. A temporary is a pair: a lock file whose two lines give a kind and an item name, and the
// item beside it; the digit passed to lockOf and itemOf ties the two together. prepare() sets
// m_aDir before write() and record() build upon it. The last test uses TemporaryLock directly,
// from creation to release.
std::vector<std::string> listing(const std::string& rDir)
{
    std::vector<std::string> aNames;
    EXPECT_EQ(file_helper::readDirectory(rDir, aNames), 0);
    std::sort(aNames.begin(), aNames.end());
    return aNames;
}

// Only the first character counts, repeated sixteen times: "1" gives
// ".vona-tmp-1111111111111111.lock".
std::string lockOf(const std::string& rDigit)
{
    return ".vona-tmp-" + std::string(16, rDigit[0]) + ".lock";
}

std::string itemOf(const std::string& rDigit, const std::string& rTarget)
{
    return ".vona-tmp-" + std::string(16, rDigit[0]) + "-" + rTarget;
}

class TemporaryLockTest : public ::testing::Test {
protected:
    // Two of the links that prepare() makes lead here, so a cleaner that followed one would damage
    // this file.
    void SetUp() override { tree.writeFile("outside/kept", "never followed"); }
    void TearDown() override
    {
        // Closing the descriptor also gives up its lock, and this runs even when a test has
        // failed.
        for (const int nFd : m_aLive)
            ::close(nFd);
    }

    // A folder holding a user's look-alikes, what dead writers left, and a
    // temporary whose writer is alive (its lock held here).
    std::string prepare(const std::string& rFolder)
    {
        m_aDir = tree.makeDir(rFolder);
        for (const char* pName : { ".vona-tmp-backup/thesis.txt", ".vona-tmp-notes",
                 ".vona-tmp-AAAAAAAAAAAAAAAA-notes.txt", ".vona-tmp-0123456789abcdef-notes.txt",
                 ".vona-tmp-0123456789abcdef.lock.txt", "thesis.txt", "target" })
            write(pName, "the user's");
        EXPECT_EQ(::symlink("target", (m_aDir + "/link").c_str()), 0);
        // Dead writers: a copy (a folder), a file write, a relink.
        record("1", "copy", itemOf("1", "photos"));
        // Nested on purpose: an abandoned copy has to be removed with everything below it.
        write(itemOf("1", "photos") + "/deep/x", "half copied");
        record("2", "file", itemOf("2", "doc"));
        write(itemOf("2", "doc"), "half written");
        record("3", "link", itemOf("3", "link"));
        // From inside m_aDir this resolves to the real "outside" folder, so the link itself must
        // be removed and its target left alone.
        EXPECT_EQ(::symlink("../outside", (m_aDir + "/" + itemOf("3", "link")).c_str()), 0);
        // A user's files with a lock file's name: empty, or holding anything but a record.
        write(lockOf("4"), "");
        write(lockOf("9"), "my precious notes\n");
        // Records that do not fit what stands there, or name another's file;
        // a link in a lock file's place.
        record("5", "file", itemOf("5", "dir"));
        // The record says "file" but a folder stands there, so neither the lock file nor the
        // folder may be taken for a leftover.
        write(itemOf("5", "dir") + "/mine", "the user's");
        // The record is well formed, but the name lacks the prefix of lock 6, so it must not cost
        // the user thesis.txt.
        record("6", "copy", "thesis.txt");
        EXPECT_EQ(
            ::symlink(tree.path("outside/kept").c_str(), (m_aDir + "/" + lockOf("7")).c_str()), 0);
        // A writer at work.
        record("8", "copy", itemOf("8", "live"));
        write(itemOf("8", "live") + "/y", "in progress");
        // flock belongs to the open file, not the process, so a cleaner that opens the lock file
        // again in this same process still finds it held. The descriptor has to stay open until
        // TearDown.
        m_aLive.push_back(::open((m_aDir + "/" + lockOf("8")).c_str(), O_RDONLY));
        EXPECT_EQ(::flock(m_aLive.back(), LOCK_EX), 0);
        return m_aDir;
    }

    void write(const std::string& rName, const std::string& rContents)
    {
        // writeFile wants a path relative to the root, so the root and its slash are cut off: with
        // root "/t/x", "/t/x/copy" becomes "copy".
        tree.writeFile(m_aDir.substr(tree.root().size() + 1) + "/" + rName, rContents);
    }

    void record(const std::string& rDigit, const std::string& rKind, const std::string& rItem)
    {
        write(lockOf(rDigit), rKind + "\n" + rItem + "\n");
    }

    TempTree tree;
    std::string m_aDir;
    std::vector<int> m_aLive;
};

} // namespace

TEST_F(TemporaryLockTest, CleanersRemoveOnlyWhatDeadWritersOfOursLeft)
{
    struct Operation {
        const char* pName;
        std::function<void(const std::string&)> aRun;
        bool bMakes;
    };
    const std::string aOutside = tree.path("outside");
    const Operation aOperations[] = {
        { "copy",
            [&](const std::string& rDir) {
                // The destination comes first and the source second, so "outside" is copied to
                // "made".
                EXPECT_EQ(file_helper::copyPath(rDir + "/made", aOutside, true), 0);
            },
            true },
        { "write",
            [](const std::string& rDir) {
                Reference<FileOutStream> xStream(new FileOutStream(rDir + "/made"));
                ASSERT_TRUE(xStream->isOpen());
                xStream->closeOutput();
            },
            true },
        { "relink",
            [](const std::string& rDir) {
                EXPECT_EQ(LinkReplacement::repoint(rDir + "/link", "thesis.txt"), 0);
            },
            false },
    };
    for (const Operation& rOperation : aOperations) {
        SCOPED_TRACE(rOperation.pName);
        const std::string aDir = prepare(rOperation.pName);
        rOperation.aRun(aDir);
        // Just the locks and items of 1, 2 and 3 are gone. The operation's own temporary and lock
        // would also show up here if it left them behind.
        std::vector<std::string> aExpected { ".vona-tmp-0123456789abcdef-notes.txt",
            ".vona-tmp-0123456789abcdef.lock.txt", ".vona-tmp-AAAAAAAAAAAAAAAA-notes.txt",
            ".vona-tmp-backup", ".vona-tmp-notes", lockOf("4"), lockOf("9"), lockOf("5"),
            itemOf("5", "dir"), lockOf("6"), lockOf("7"), lockOf("8"), itemOf("8", "live"), "link",
            "target", "thesis.txt" };
        if (rOperation.bMakes)
            aExpected.push_back("made");
        std::sort(aExpected.begin(), aExpected.end());
        EXPECT_EQ(listing(aDir), aExpected);
        const std::string aFolder = rOperation.pName;
        // The listing compares names only, so the contents of what survived are checked one by
        // one.
        EXPECT_EQ(tree.readFile(aFolder + "/.vona-tmp-backup/thesis.txt"), "the user's");
        EXPECT_EQ(tree.readFile(aFolder + "/" + itemOf("5", "dir") + "/mine"), "the user's");
        EXPECT_EQ(tree.readFile(aFolder + "/" + itemOf("8", "live") + "/y"), "in progress");
        EXPECT_EQ(tree.readFile("outside/kept"), "never followed");
        EXPECT_EQ(tree.readFile(aFolder + "/" + lockOf("9")), "my precious notes\n");
    }
}

TEST_F(TemporaryLockTest, ALockNamesAnItemWithinNameMaxAndGoesWhenReleased)
{
    const std::string aDir = tree.makeDir("dir");
    const int nDir = ::open(aDir.c_str(), O_RDONLY | O_DIRECTORY);
    filehelper::TemporaryLock aLock;
    // The target name already fills NAME_MAX, and the prefix adds 27 characters (10 for
    // ".vona-tmp-", 16 and a dash). With a limit of 255 that would be 282, so the name has to be
    // shortened.
    ASSERT_EQ(
        aLock.create(nDir, std::string(NAME_MAX, 'n'), filehelper::TemporaryLock::Kind::File), 0);
    EXPECT_LE(aLock.itemName().size(), std::size_t(NAME_MAX));
    EXPECT_EQ(aLock.itemName().rfind(".vona-tmp-", 0), 0u);
    // The one entry is the lock file: create() only chooses the item's name and leaves making the
    // item to the caller.
    EXPECT_EQ(listing(aDir).size(), 1u);
    aLock.release();
    EXPECT_TRUE(listing(aDir).empty());
    ::close(nDir);
}
