// An item on the volume mounted at "/" while the home trash is on another file system (a
// separate /home partition): it goes to "/.Trash-UID" and is listed and restored from there.
// The root volume is a scratch tmpfs that a child process makes its root in a mount namespace
// of its own, so the machine's real root is never touched.
#include "support/TempTree.hpp"

#include <trash/TrashJournal.hpp>
#include <trash/TrashPlaces.hpp>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace com::kel::vona::test {
namespace {

constexpr int SKIPPED = 77;

bool writeText(const std::string& rPath, const std::string& rText)
{
    FILE* pFile = std::fopen(rPath.c_str(), "w");
    bool bWritten = pFile && std::fputs(rText.c_str(), pFile) >= 0;
    return pFile && std::fclose(pFile) == 0 && bWritten;
}

// Makes rRoot a new root holding /data/doc.txt, with /home a file system of its own. False
// where this process may not have a mount namespace.
bool enterScratchRoot(const std::string& rRoot)
{
    if (::unshare(CLONE_NEWNS) != 0
        || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
        || ::mount("tmpfs", rRoot.c_str(), "tmpfs", 0, "size=4m,mode=0755") != 0)
        return false;
    std::string aHome = rRoot + "/home";
    if (::mkdir(aHome.c_str(), 0755) != 0
        || ::mount("tmpfs", aHome.c_str(), "tmpfs", 0, "size=4m,mode=0755") != 0)
        return false;
    return ::mkdir((rRoot + "/data").c_str(), 0755) == 0
        && writeText(rRoot + "/data/doc.txt", "my notes\n")
        && writeText(rRoot + "/mountinfo",
            "20 1 0:40 / / rw - tmpfs tmpfs rw\n21 20 0:41 / /home rw - tmpfs tmpfs rw\n")
        && ::chroot(rRoot.c_str()) == 0 && ::chdir("/") == 0;
}

// Trashes, lists and restores /data/doc.txt; the number of the first step that failed, 0.
int trashListAndRestore()
{
    ::setenv("HOME", "/home", 1);
    ::setenv("XDG_DATA_HOME", "/home/.local/share", 1);
    ::setenv("VONA_MOUNT_TABLE", "/mountinfo", 1);
    ::mkdir("/home/.local", 0700);
    ::mkdir("/home/.local/share", 0700);
    const std::string aItem = "/data/doc.txt";
    TrashPlaces aPlaces(TrashPlaces::Layout::FREEDESKTOP, TrashPlaces::homeTrash());
    std::shared_ptr<const TrashLayout> pTrash = aPlaces.forItem(aItem);
    if (pTrash->directory() != "/.Trash-" + std::to_string(::geteuid()))
        return 1;
    TrashJournal aJournal(pTrash);
    TrashJournal::Operation aTrash = aJournal.beginTrash(aItem, std::time(nullptr));
    if (::rename(aItem.c_str(), aTrash.trashPath().c_str()) != 0)
        return 2;
    aJournal.finish(aTrash);
    std::vector<TrashEntry> aListed = TrashJournal(aPlaces.holding(aTrash.trashPath())).list();
    if (aListed.size() != 1 || aListed[0].eState != TrashEntry::State::DONE
        || aListed[0].aOriginalPath != aItem)
        return 3;
    TrashJournal::Operation aRestore = aJournal.beginRestore(aTrash.trashPath());
    if (aRestore.originalPath() != aItem
        || ::rename(aTrash.trashPath().c_str(), aItem.c_str()) != 0)
        return 4;
    aJournal.finish(aRestore);
    struct stat aStatus;
    return ::stat(aItem.c_str(), &aStatus) == 0 && aJournal.list().empty() ? 0 : 5;
}

TEST(TrashRootVolumeTest, AnItemOnTheRootVolumeIsListedAndRestoredFromItsTrash)
{
    TempTree aTree;
    const std::string aRoot = aTree.makeDir("root");
    pid_t nChild = ::fork();
    ASSERT_GE(nChild, 0);
    if (nChild == 0) {
        if (!enterScratchRoot(aRoot))
            ::_exit(SKIPPED);
        int nFailed = 6;
        try {
            nFailed = trashListAndRestore();
        } catch (...) {
        }
        ::_exit(nFailed);
    }
    int nStatus = 0;
    ASSERT_EQ(::waitpid(nChild, &nStatus, 0), nChild);
    ASSERT_TRUE(WIFEXITED(nStatus));
    if (WEXITSTATUS(nStatus) == SKIPPED)
        GTEST_SKIP() << "no mount namespace can be made here";
    EXPECT_EQ(WEXITSTATUS(nStatus), 0) << "the step that failed";
}

} // namespace
} // namespace com::kel::vona::test
