// Emptying the trash when the disk that holds it is full, the moment people most need it: the
// home is a 2 MiB tmpfs in a mount namespace of a child process (skipped where none can be
// made), filled to the last block after an item went to the trash.
#include "support/TempTree.hpp"
#include "support/VdeskRunner.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace com::kel::vona::test;

namespace {

constexpr int SKIPPED = 77;

// Writes into rPath until the file system has no block left; whether it filled up.
bool fillUp(const std::string& rPath)
{
    int nFd = ::open(rPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (nFd < 0)
        return false;
    const std::string aBlock(4096, 'f');
    while (::write(nFd, aBlock.data(), aBlock.size()) > 0) { }
    bool bFull = errno == ENOSPC;
    // The last partial block as well.
    while (::write(nFd, "f", 1) == 1) { }
    ::close(nFd);
    return bFull;
}

unsigned long long freeBytes(const std::string& rPath)
{
    struct statvfs aStatus;
    return ::statvfs(rPath.c_str(), &aStatus) == 0
        ? (unsigned long long)aStatus.f_bavail * aStatus.f_frsize
        : 0;
}

// Pads the trash index in rTrash with empty lines (which every reader skips) to the end of its
// last page: the next line added needs a block of its own.
bool padToAPage(const std::string& rTrash)
{
    int nFd = ::open((rTrash + "/.vona-trash-index").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    off_t nSize = nFd < 0 ? -1 : ::lseek(nFd, 0, SEEK_END);
    const std::string aPad(nSize < 0 ? 0 : (4096 - nSize % 4096) % 4096, '\n');
    bool bPadded = nSize >= 0 && ::write(nFd, aPad.data(), aPad.size()) == ssize_t(aPad.size());
    if (nFd >= 0)
        ::close(nFd);
    return bPadded;
}

// In the child: the home on a full small disk, then the emptying (of the item named, or of all).
// Writes what it saw to rReport and exits with 0 when the trash was emptied.
[[noreturn]] void emptyOnAFullDisk(
    const TempTree& rTree, const std::string& rLayout, bool bNamed, const std::string& rReport)
{
    if (::unshare(CLONE_NEWNS) != 0
        || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
        || ::mount("tmpfs", rTree.home().c_str(), "tmpfs", 0, "size=2m,mode=0700") != 0)
        ::_exit(SKIPPED);
    for (const char* pDir : { "home/.config", "home/.config/vona", "home/.local",
             "home/.local/share", "home/.cache", "home/docs" })
        ::mkdir(rTree.path(pDir).c_str(), 0700);
    rTree.writeFile("home/.config/vona/settings", "Trash-Layout = " + rLayout + "\n");
    rTree.writeFile("home/docs/big", std::string(1200 * 1024, 'b'));
    std::ofstream aReport(rReport);
    VdeskResult aTrash = runVdesk({ "rm", "--trash", rTree.path("home/docs/big") });
    const std::string aTrashFolder
        = rTree.path(rLayout == "own" ? "home/.qv-fsys-trash" : "home/.local/share/Trash");
    if (aTrash.nExit != 0 || !padToAPage(aTrashFolder) || !fillUp(rTree.path("home/filler"))) {
        aReport << "could not set up: " << aTrash.aErr;
        ::_exit(1);
    }
    unsigned long long nBefore = freeBytes(rTree.home());
    std::vector<std::string> aEmptying { "--answer", "approve", "trash", "--empty" };
    if (bNamed)
        aEmptying.push_back(rTree.path("home/docs/big"));
    VdeskResult aEmpty = runVdesk(aEmptying);
    unsigned long long nAfter = freeBytes(rTree.home());
    VdeskResult aList = runVdesk({ "trash" });
    aReport << "exit " << aEmpty.nExit << "\nerror " << aEmpty.aErr << "\nfreed "
            << (nAfter - nBefore) << "\nlisted " << aList.aOut << "\n";
    aReport.close();
    ::_exit(aEmpty.nExit == 0 && aList.aOut.empty() && nAfter >= nBefore + 1024 * 1024 ? 0 : 1);
}

} // namespace

TEST(VdeskTrashFullDiskTest, EmptyingWorksOnAFullDisk)
{
    for (const auto& [pLayout, bNamed] : { std::pair { "own", false }, { "own", true },
             { "freedesktop", false }, { "freedesktop", true } }) {
        SCOPED_TRACE(std::string(pLayout) + (bNamed ? ", the item named" : ", all"));
        TempTree aTree;
        const std::string aReport = aTree.path("report");
        pid_t nChild = ::fork();
        ASSERT_GE(nChild, 0);
        if (nChild == 0)
            emptyOnAFullDisk(aTree, pLayout, bNamed, aReport);
        int nStatus = 0;
        ASSERT_EQ(::waitpid(nChild, &nStatus, 0), nChild);
        ASSERT_TRUE(WIFEXITED(nStatus));
        if (WEXITSTATUS(nStatus) == SKIPPED)
            GTEST_SKIP() << "no mount namespace can be made here";
        std::ifstream aIn(aReport);
        std::string aSeen((std::istreambuf_iterator<char>(aIn)), std::istreambuf_iterator<char>());
        EXPECT_EQ(WEXITSTATUS(nStatus), 0) << aSeen;
        std::cout << pLayout << (bNamed ? " full-disk empty of the item: " : " full-disk empty: ")
                  << aSeen.substr(0, aSeen.find('\n')) << ", " << aSeen.substr(aSeen.find("freed "))
                  << std::flush;
    }
}
