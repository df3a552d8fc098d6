// Copy-then-remove moves: what they carry over and what they leave in place.
#include "support/TempTree.hpp"
#include "support/TreeSnapshot.hpp"
#include <filehelper/CrossDeviceMove.hpp>
#include <filehelper/file_helper.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

using com::kel::vona::hierarchy::CrossDeviceMove;
using com::kel::vona::hierarchy::file_helper;
using com::kel::vona::test::snapshot;
using com::kel::vona::test::Snapshot;
using com::kel::vona::test::TempTree;

namespace {

// Runs CrossDeviceMove on real trees and checks that it removes from the source only what the
// destination holds, and reports the rest through leftInPlace(). Some tests call copy() and
// removeSource() apart, to change files in between; others call move() and step in through the
// progress callback; the last one copies with one object and lets a new one call finishRemoval().
// makeItem builds the sample tree they share, and snapshots compare trees before and after. The
// change functions return callables that the case tables run once the copy is in place.
std::vector<std::string> sorted(std::vector<std::string> aNames)
{
    std::sort(aNames.begin(), aNames.end());
    return aNames;
}

std::vector<std::string> listing(const std::string& rDir)
{
    std::vector<std::string> aNames;
    // EXPECT rather than ASSERT, because a fatal assertion can only stand in a function that
    // returns nothing. Sorting makes the result independent of the directory's own order.
    EXPECT_EQ(file_helper::readDirectory(rDir, aNames), 0) << rDir;
    return sorted(aNames);
}

void setTimes(const std::string& rPath, time_t nSeconds)
{
    // The first entry is the access time and the second the modification time. Its nanoseconds
    // make a copy that keeps whole seconds only come out different.
    const struct timespec aTimes[2] = { { nSeconds, 0 }, { nSeconds, 987654321 } };
    // Sets the times of a link itself, which also works when its target does not exist. A failure
    // here ends this helper, not the test that called it.
    ASSERT_EQ(::utimensat(AT_FDCWD, rPath.c_str(), aTimes, AT_SYMLINK_NOFOLLOW), 0) << rPath;
}

// A folder on another file system than the test tree, where there is one.
std::string otherFileSystem(const TempTree& rTree)
{
    struct stat aShm, aHere;
    // Different device numbers tell that two paths lie on different file systems. An empty result
    // means there is no second one to write to, and the caller skips that round.
    if (::stat("/dev/shm", &aShm) != 0 || ::stat(rTree.root().c_str(), &aHere) != 0
        || aShm.st_dev == aHere.st_dev || ::access("/dev/shm", W_OK) != 0)
        return std::string();
    // mkdtemp writes the final name over the X signs, so this has to be a writable array. The
    // caller deletes the folder.
    char aTemplate[] = "/dev/shm/vona-move-XXXXXX";
    return ::mkdtemp(aTemplate) ? std::string(aTemplate) : std::string();
}

// src/item: files (one larger than a copy chunk, one with its own mode),
// folders (one empty), a relative and a dangling link, old times.
void makeItem(const TempTree& rTree)
{
    const std::string aItem = rTree.makeDir("src/item");
    rTree.writeFile("src/item/a.txt", "alpha");
    rTree.writeFile("src/item/sub/b.bin", std::string(3 * 1024 * 1024 + 5, 'b'));
    rTree.writeFile("src/item/sub/deeper/c.txt", "gamma");
    rTree.makeDir("src/item/empty");
    // From sub this leads to item/a.txt. Moved on its own, the link no longer finds its target, so
    // it has to be copied as a link and not followed.
    ASSERT_EQ(::symlink("../a.txt", rTree.path("src/item/sub/to-a").c_str()), 0);
    ASSERT_EQ(::symlink("/nonexistent", rTree.path("src/item/dangling").c_str()), 0);
    // Others may read but the group may not, a mode that ordinary file creation does not give, so
    // the copy must set it explicitly.
    ASSERT_EQ(::chmod(rTree.path("src/item/a.txt").c_str(), 0604), 0);
    // Times are set last, since making an entry in a folder renews that folder's modification
    // time.
    setTimes(rTree.path("src/item/sub/to-a"), 1000000);
    setTimes(rTree.path("src/item/a.txt"), 1100000);
    setTimes(rTree.path("src/item/sub"), 1200000);
    setTimes(aItem, 1300000);
}

// A change of one file of the tree after it was read: a byte appended.
auto appendTo(const char* pRelative)
{
    // Captures only the pointer, so the argument must outlive the callable; string literals do.
    // The tree is passed in later because each case makes its own.
    return [pRelative](const TempTree& rTree) {
        // Opens without O_CREAT, so a wrong path fails the assertion instead of making a new file.
        const int nFd = ::open(rTree.path(pRelative).c_str(), O_WRONLY | O_APPEND);
        ASSERT_GE(nFd, 0);
        ASSERT_EQ(::write(nFd, "!", 1), 1);
        ::close(nFd);
    };
}

// Waits until the file system's clock stamps a change later than rCopy's last one (the clock
// ticks coarsely), so that a change made now is one made after the copy.
void waitForLaterChange(const TempTree& rTree, const std::string& rCopy)
{
    struct stat aCopy, aProbe;
    ASSERT_EQ(::lstat(rTree.path(rCopy).c_str(), &aCopy), 0);
    const std::string aProbePath = rTree.path("src/probe");
    // Writes the probe again until its change time has passed the copy's. With the copy at 100 s
    // and 500 ns, a probe at 100 s and 500 ns goes round again and one at 100 s and 900 ns ends
    // the loop; a different second ends it too.
    do {
        rTree.writeFile("src/probe", "p");
        ASSERT_EQ(::lstat(aProbePath.c_str(), &aProbe), 0);
    } while (aProbe.st_ctim.tv_sec == aCopy.st_ctim.tv_sec
        && aProbe.st_ctim.tv_nsec <= aCopy.st_ctim.tv_nsec);
    ::unlink(aProbePath.c_str());
}

// Another program edits the file in place after the copy and puts its size and times back
// (as touch -r does), or puts another file of that size and those times in its place.
auto disguisedChangeOf(const char* pRelative, bool bReplaced)
{
    return [pRelative, bReplaced](const TempTree& rTree) {
        const std::string aPath = rTree.path(std::string("src/") + pRelative);
        struct stat aBefore;
        ASSERT_EQ(::lstat(aPath.c_str(), &aBefore), 0);
        // Looks for the copy under the same relative path in dest/, so this callable can only run
        // after the copy.
        waitForLaterChange(rTree, std::string("dest/") + pRelative);
        // As many bytes as before but other contents: "alpha" becomes "XXXXX".
        std::string aNew(static_cast<std::size_t>(aBefore.st_size), 'X');
        if (bReplaced) {
            // The replacement is made beside the item, not in it, and renamed over the file. The
            // path then leads to another inode, and no extra entry stays in the item.
            rTree.writeFile("src/replacement", aNew);
            ASSERT_EQ(::rename(rTree.path("src/replacement").c_str(), aPath.c_str()), 0);
        } else {
            // Opens without O_TRUNC and writes over the old bytes, so inode and size stay the
            // same.
            const int nFd = ::open(aPath.c_str(), O_WRONLY);
            ASSERT_GE(nFd, 0);
            ASSERT_EQ(::pwrite(nFd, aNew.data(), aNew.size(), 0), ssize_t(aNew.size()));
            ::close(nFd);
        }
        // Puts back access and modification time only. The change time cannot be set this way: the
        // call itself renews it, so it stays later than the copy's.
        const struct timespec aTimes[2] = { aBefore.st_atim, aBefore.st_mtim };
        ASSERT_EQ(::utimensat(AT_FDCWD, aPath.c_str(), aTimes, AT_SYMLINK_NOFOLLOW), 0);
    };
}

TEST(CrossDeviceMove, MovesWholeItemsAndLeavesInPlaceWhatChangedAfterTheCopy)
{
    struct Case {
        const char* pName;
        const char* pItem; // below src/
        // Run between the copy and the removal of the source.
        std::function<void(const TempTree&)> aMeanwhile;
        // Compared with a sorted list, so several names would have to stand in order here. Empty
        // means that the whole source goes and removeSource() returns 0.
        std::vector<std::string> aLeft; // below src/
    };
    const Case aCases[] = {
        { "file", "item/a.txt", nullptr, {} },
        { "folder", "item", nullptr, {} },
        { "link", "item/sub/to-a", nullptr, {} },
        { "dangling link", "item/dangling", nullptr, {} },
        { "file changed", "item", appendTo("src/item/sub/deeper/c.txt"),
            { "item/sub/deeper/c.txt" } },
        { "mode changed", "item",
            [](const TempTree& rTree) {
                // Goes from 0604 to 0600, which leaves contents, size and modification time as
                // they were.
                ASSERT_EQ(::chmod(rTree.path("src/item/a.txt").c_str(), 0600), 0);
            },
            { "item/a.txt" } },
        { "file added", "item",
            [](const TempTree& rTree) { rTree.writeFile("src/item/empty/new.txt", "new"); },
            { "item/empty/new.txt" } },
        { "folder swapped for another", "item",
            [](const TempTree& rTree) {
                // The copied folder lives on under another name, and a new one takes its path. The
                // new folder is reported as one entry, without the photo in it.
                ASSERT_EQ(
                    ::rename(rTree.path("src/item").c_str(), rTree.path("src/item.old").c_str()),
                    0);
                rTree.writeFile("src/item/photo.jpg", "photo");
            },
            { "item" } },
        { "link replaced", "item",
            [](const TempTree& rTree) {
                // The new link has the old name but another target, so finding a link at the path
                // is not enough to remove it.
                ASSERT_EQ(::unlink(rTree.path("src/item/dangling").c_str()), 0);
                ASSERT_EQ(::symlink("/elsewhere", rTree.path("src/item/dangling").c_str()), 0);
            },
            { "item/dangling" } },
    };
    for (const Case& rCase : aCases) {
        SCOPED_TRACE(rCase.pName);
        const TempTree tree;
        makeItem(tree);
        const auto source = [&](const std::string& rPath) { return tree.path("src/" + rPath); };
        const auto dest = [&](const std::string& rPath) { return tree.path("dest/" + rPath); };
        const Snapshot aBefore = snapshot(source(rCase.pItem));
        // Nothing in the test makes dest/made, so copy() has to provide the parent folder.
        CrossDeviceMove aMove(source(rCase.pItem), dest("made/item"));
        ASSERT_EQ(aMove.copy(), 0);
        EXPECT_TRUE(aMove.copied());
        // Must be compared before the change below runs, while the destination should still equal
        // the source as it was.
        EXPECT_EQ(snapshot(dest("made/item")), aBefore);
        if (rCase.aMeanwhile)
            rCase.aMeanwhile(tree);
        std::vector<std::string> aLeft;
        for (const std::string& rPath : rCase.aLeft)
            aLeft.push_back(source(rPath));
        EXPECT_EQ(aMove.removeSource(), aLeft.empty() ? 0 : ENOTEMPTY);
        EXPECT_EQ(sorted(aMove.leftInPlace()), aLeft);
        for (const std::string& rPath : aLeft)
            EXPECT_TRUE(file_helper::pathExists(rPath)) << rPath;
        if (aLeft.empty()) {
            EXPECT_FALSE(file_helper::pathExists(source(rCase.pItem)));
        }
        // Nothing but the item may stand beside it, so no temporary name of the copy may be left
        // over.
        EXPECT_EQ(listing(dest("made")), std::vector<std::string> { "item" });
    }
}

// A file made in the source while the copy runs is either copied (and then
// removed from the source) or left in place and reported: never lost.
TEST(CrossDeviceMove, FileAddedDuringTheCopyIsNeverLost)
{
    const TempTree tree;
    makeItem(tree);
    CrossDeviceMove aMove(tree.path("src/item"), tree.path("dest/item"));
    bool bAdded = false;
    aMove.setProgress([&](std::uint64_t, std::uint64_t) {
        // The exchange returns the old value, so the files are added at the first report only.
        // They go to two depths because the order in which folders are read is not fixed.
        if (!std::exchange(bAdded, true)) {
            tree.writeFile("src/item/added.txt", "late");
            tree.writeFile("src/item/sub/deeper/added.txt", "late");
        }
    });
    const int nResult = aMove.move();
    // Without a report nothing would have been added, and the checks below would say nothing about
    // late files.
    ASSERT_TRUE(bAdded);
    EXPECT_EQ(nResult, aMove.leftInPlace().empty() ? 0 : ENOTEMPTY);
    for (const char* pName : { "item/added.txt", "item/sub/deeper/added.txt" }) {
        SCOPED_TRACE(pName);
        const std::string aSource = tree.path(std::string("src/") + pName);
        const bool bLeft = file_helper::pathExists(aSource);
        // Exactly one of the two places may hold the file: in both it would be a leftover, in
        // neither it would be lost.
        EXPECT_NE(bLeft, file_helper::pathExists(tree.path(std::string("dest/") + pName)));
        const auto& rLeft = aMove.leftInPlace();
        // A file still in the source must be on the list, and one that has gone must not be.
        EXPECT_EQ(bLeft, std::find(rLeft.begin(), rLeft.end(), aSource) != rLeft.end());
    }
}

TEST(CrossDeviceMove, AbortPartWayLeavesTheSourceWholeAndNoDestination)
{
    const TempTree tree;
    makeItem(tree);
    // Makes dest exist beforehand with an entry of its own, while dest/new does not. After the
    // abort only "other" may remain, so the folder made for the move has to go as well.
    tree.writeFile("dest/other", "x");
    const Snapshot aBefore = snapshot(tree.path("src/item"));
    std::atomic<bool> bAbort { false };
    std::vector<std::pair<std::uint64_t, std::uint64_t>> aReports;
    CrossDeviceMove aMove(tree.path("src/item"), tree.path("dest/new/item"));
    aMove.setAbortFlag(&bAbort);
    aMove.setProgress([&](std::uint64_t nDone, std::uint64_t nTotal) {
        aReports.emplace_back(nDone, nTotal);
        // Raised during the first report; the single report expected below shows that the flag is
        // obeyed before another one is made.
        bAbort = true;
    });
    EXPECT_EQ(aMove.move(), ECANCELED);
    EXPECT_FALSE(aMove.copied());
    ASSERT_EQ(aReports.size(), 1u);
    EXPECT_GT(aReports[0].first, 0u);
    // The total is already complete at the first report: 3145733 bytes of b.bin and 5 each of
    // a.txt and c.txt make 3145743. Links add nothing.
    EXPECT_EQ(aReports[0].second, 3u * 1024 * 1024 + 5 + 5 + 5);
    EXPECT_EQ(snapshot(tree.path("src/item")), aBefore);
    EXPECT_EQ(listing(tree.path("dest")), std::vector<std::string> { "other" });
    EXPECT_EQ(aMove.removeSource(), EINVAL) << "nothing was copied, nothing may go";
    EXPECT_EQ(snapshot(tree.path("src/item")), aBefore);
}

TEST(CrossDeviceMove, ProgressCountsEveryByteOnce)
{
    const TempTree tree;
    makeItem(tree);
    std::uint64_t nLast = 0, nTotal = 0;
    CrossDeviceMove aMove(tree.path("src/item"), tree.path("dest/item"));
    aMove.setProgress([&](std::uint64_t nDone, std::uint64_t nAll) {
        EXPECT_GE(nDone, nLast);
        nLast = nDone;
        nTotal = nAll;
    });
    ASSERT_EQ(aMove.move(), 0);
    // Ends exactly at 3145743, the sum of the three files. A byte counted twice would carry it
    // past that.
    EXPECT_EQ(nLast, 3u * 1024 * 1024 + 15);
    EXPECT_EQ(nTotal, nLast);
}

// As cp -a: owner and group (where the process may set them: root may),
// every mode bit, user extended attributes; here and across file systems.
TEST(CrossDeviceMove, KeepsOwnersModesAndUserAttributes)
{
    const TempTree tree;
    const std::string aOther = otherFileSystem(tree);
    for (const std::string& rDestRoot : { tree.path("dest"), aOther }) {
        if (rDestRoot.empty())
            continue;
        SCOPED_TRACE(rDestRoot);
        // The move of the round before took src/item away, so the source is built anew for each
        // destination.
        const std::string aFile = tree.writeFile("src/item/private.txt", "mine");
        const std::string aLink = tree.path("src/item/link");
        ASSERT_EQ(::symlink("private.txt", aLink.c_str()), 0);
        ASSERT_EQ(::chmod(aFile.c_str(), 02600), 0);
        // The file system may not support user attributes; the checks on them are then left out.
        // The lengths 6 and 7 leave out the closing zero.
        const bool bAttributes = ::setxattr(aFile.c_str(), "user.origin", "camera", 6, 0) == 0
            && ::setxattr(tree.path("src/item").c_str(), "user.tag", "holiday", 7, 0) == 0;
        const bool bRoot = ::geteuid() == 0;
        if (bRoot) {
            // lchown changes the link itself; chown would follow it to private.txt.
            for (const std::string& rPath : { tree.path("src/item"), aFile, aLink })
                ASSERT_EQ(::lchown(rPath.c_str(), 65534, 65534), 0) << rPath;
            ASSERT_EQ(::chmod(aFile.c_str(), 02600), 0); // chown cleared the set-ID bit
        }
        const std::string aDest = rDestRoot + "/item";
        CrossDeviceMove aMove(tree.path("src/item"), aDest);
        ASSERT_EQ(aMove.move(), 0);
        const struct stat aCopy = com::kel::vona::test::lstatOf(aDest + "/private.txt");
        // The mask keeps the permission, set-ID and sticky bits and drops the file type that
        // st_mode also holds.
        EXPECT_EQ(aCopy.st_mode & 07777, 02600u);
        if (bRoot) {
            for (const std::string& rPath : { aDest, aDest + "/private.txt", aDest + "/link" }) {
                const struct stat aStat = com::kel::vona::test::lstatOf(rPath);
                EXPECT_EQ(aStat.st_uid, 65534u) << rPath;
                EXPECT_EQ(aStat.st_gid, 65534u) << rPath;
            }
        }
        // getxattr adds no closing zero, so the zeros already in the array end the string "camera"
        // after its 6 bytes.
        char aValue[16] = {};
        if (bAttributes) {
            EXPECT_EQ(
                ::getxattr((aDest + "/private.txt").c_str(), "user.origin", aValue, sizeof aValue),
                6);
            EXPECT_STREQ(aValue, "camera");
            EXPECT_EQ(::getxattr(aDest.c_str(), "user.tag", aValue, sizeof aValue), 7);
        }
        EXPECT_EQ(file_helper::deletePath(aDest), 0);
    }
    if (!aOther.empty()) {
        // This folder lies in /dev/shm, outside the test tree, so it needs a removal of its own.
        EXPECT_EQ(file_helper::deletePath(aOther), 0);
    }
}

// After a kill during the removal the manifest is gone; the copy in place
// tells what may still go.
TEST(CrossDeviceMove, FinishingTheRemovalTakesOnlyWhatTheCopyHolds)
{
    struct Case {
        const char* pName;
        std::function<void(const TempTree&)> aBeforeFinish;
        std::vector<std::string> aLeft; // below src/
        // Kept apart from aLeft, because an empty list goes with 0 in some cases and with ENOENT
        // where there is no copy.
        int nResult;
    };
    const Case aCases[] = {
        { "nothing removed yet", nullptr, {}, 0 },
        { "part removed already",
            [](const TempTree& rTree) {
                // Entries missing from the source count as removed already. Deleting sub also
                // renews the modification time of item, which must not pass for a change made by
                // someone else.
                ASSERT_EQ(file_helper::deletePath(rTree.path("src/item/sub")), 0);
            },
            {}, 0 },
        { "source gone already",
            [](const TempTree& rTree) {
                // A missing source with the copy in place is a finished move and gives 0, unlike a
                // missing copy, which gives ENOENT.
                ASSERT_EQ(file_helper::deletePath(rTree.path("src/item")), 0);
            },
            {}, 0 },
        { "source file changed", appendTo("src/item/a.txt"), { "item/a.txt" }, ENOTEMPTY },
        { "source edited keeping its size and times", disguisedChangeOf("item/a.txt", false),
            { "item/a.txt" }, ENOTEMPTY },
        { "source replaced by a file of its size and times", disguisedChangeOf("item/a.txt", true),
            { "item/a.txt" }, ENOTEMPTY },
        { "copy changed", appendTo("dest/item/sub/deeper/c.txt"), { "item/sub/deeper/c.txt" },
            ENOTEMPTY },
        { "link retargeted",
            [](const TempTree& rTree) {
                ASSERT_EQ(::unlink(rTree.path("dest/item/dangling").c_str()), 0);
                // The new target is as long as the old one, 12 characters, and both links get the
                // same times below. Only reading the targets tells them apart.
                ASSERT_EQ(::symlink("/nonexistenX", rTree.path("dest/item/dangling").c_str()), 0);
                setTimes(rTree.path("dest/item/dangling"), 5);
                setTimes(rTree.path("src/item/dangling"), 5);
            },
            { "item/dangling" }, ENOTEMPTY },
        { "file added", [](const TempTree& rTree) { rTree.writeFile("src/item/new", "n"); },
            { "item/new" }, ENOTEMPTY },
        { "no copy in place",
            [](const TempTree& rTree) {
                ASSERT_EQ(file_helper::deletePath(rTree.path("dest/item")), 0);
            },
            {}, ENOENT },
    };
    for (const Case& rCase : aCases) {
        SCOPED_TRACE(rCase.pName);
        const TempTree tree;
        makeItem(tree);
        // This object is gone at the end of the statement and its knowledge of the copy with it,
        // as after a kill. The one made below has only the two trees to go by.
        ASSERT_EQ(CrossDeviceMove(tree.path("src/item"), tree.path("dest/item")).copy(), 0);
        if (rCase.aBeforeFinish)
            rCase.aBeforeFinish(tree);
        // Taken after the case's change, so it shows the source as finishRemoval() finds it.
        const Snapshot aBefore = snapshot(tree.path("src/item"));
        CrossDeviceMove aFinish(tree.path("src/item"), tree.path("dest/item"));
        EXPECT_EQ(aFinish.finishRemoval(), rCase.nResult);
        std::vector<std::string> aLeft;
        for (const std::string& rPath : rCase.aLeft)
            aLeft.push_back(tree.path("src/" + rPath));
        EXPECT_EQ(sorted(aFinish.leftInPlace()), aLeft);
        if (rCase.nResult == ENOENT) {
            // Without a copy the source may be the only one there is, so nothing in it may have
            // changed.
            EXPECT_EQ(snapshot(tree.path("src/item")), aBefore);
        } else if (aLeft.empty()) {
            EXPECT_FALSE(file_helper::pathExists(tree.path("src/item")));
        }
        for (const std::string& rPath : aLeft)
            EXPECT_TRUE(file_helper::pathExists(rPath)) << rPath;
    }
}

} // namespace
