// Copies inside the kernel between files, pipes and other file systems, and what reads and
// writes must finish where the kernel cannot.
#include <gtest/gtest.h>

#include "support/OtherFileSystemFolder.hpp"
#include "support/TempTree.hpp"
#include <vona/DescriptorCopy.hpp>
#include <vona/Errno.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <thread>

using namespace com::kel::vona;
using namespace com::kel::vona::test;

namespace {

// Not a multiple of any chunk or page: the last move is a short one.
std::string patterned(std::size_t nSize)
{
    std::string aData(nSize, '\0');
    for (std::size_t i = 0; i < nSize; ++i)
        aData[i] = char((i * 7 + i / 4093) & 0xFF);
    return aData;
}

std::string readRest(int nFd)
{
    std::string aData;
    char aBuffer[65536];
    for (ssize_t n; (n = retryOnInterrupt(::read, nFd, aBuffer, sizeof aBuffer)) > 0;)
        aData.append(aBuffer, std::size_t(n));
    return aData;
}

// What a copier does: the kernel first, then reads and writes for whatever is left.
std::size_t copyAll(int nIn, int nOut)
{
    DescriptorCopy aCopy(nIn, nOut);
    std::size_t nByKernel = 0;
    while (const std::size_t nMoved = aCopy.move(1 << 20))
        nByKernel += nMoved;
    const std::string aRest = readRest(nIn);
    EXPECT_EQ(writeAll(nOut, aRest), 0);
    return nByKernel;
}

int openOut(const std::string& rPath, int nExtraFlags = 0)
{
    return ::open(rPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | nExtraFlags, 0600);
}

struct Case {
    const char* pName;
    bool bInPipe, bOutPipe;
    int nOutFlags;
    bool bOtherFileSystem;
    bool bKernelMoves; // else the kernel refuses and reads and writes do it all
};

const Case g_aCases[] = {
    { "file to file", false, false, 0, false, true },
    { "file to file on another file system", false, false, 0, true, true },
    { "file to pipe", false, true, 0, false, true },
    { "pipe to file", true, false, 0, false, true },
    { "file to appending file", false, false, O_APPEND, false, false },
};

} // namespace

TEST(DescriptorCopyTest, EveryByteArrivesInTheKernelOrAfterIt)
{
    const std::string aData = patterned(3 * (1 << 20) + 12345);
    for (const Case& r : g_aCases) {
        SCOPED_TRACE(r.pName);
        TempTree aTree;
        const std::string aSource = aTree.writeFile("source", aData);
        const OtherFileSystemFolder aFolder(aTree.root());
        const std::string aOther = r.bOtherFileSystem ? aFolder.path() : "";
        if (r.bOtherFileSystem && aOther.empty()) {
            std::printf("no second file system beside the tree: case skipped\n");
            continue;
        }
        const std::string aTarget = (aOther.empty() ? aTree.root() : aOther) + "/target";
        int aPipe[2] = { -1, -1 };
        if (r.bInPipe || r.bOutPipe) {
            ASSERT_EQ(::pipe2(aPipe, O_CLOEXEC), 0);
        }
        const int nIn = r.bInPipe ? aPipe[0] : ::open(aSource.c_str(), O_RDONLY | O_CLOEXEC);
        const int nOut = r.bOutPipe ? aPipe[1] : openOut(aTarget, r.nOutFlags);
        ASSERT_GE(nIn, 0);
        ASSERT_GE(nOut, 0);
        // The far end of the pipe, fed or drained by a thread of its own.
        std::string aDrained;
        std::thread aFarEnd;
        if (r.bInPipe)
            aFarEnd = std::thread([&] {
                EXPECT_EQ(writeAll(aPipe[1], aData), 0);
                ::close(aPipe[1]);
            });
        if (r.bOutPipe)
            aFarEnd = std::thread([&] { aDrained = readRest(aPipe[0]); });
        const std::size_t nByKernel = copyAll(nIn, nOut);
        ::close(nOut); // a drained pipe ends here
        if (aFarEnd.joinable())
            aFarEnd.join();
        ::close(nIn);
        if (r.bOutPipe)
            ::close(aPipe[0]);
        EXPECT_EQ(nByKernel > 0, r.bKernelMoves) << nByKernel;
        const std::string aCopied = r.bOutPipe ? aDrained : fileBytes(aTarget);
        EXPECT_TRUE(aCopied == aData) << aCopied.size() << " bytes of " << aData.size();
    }
}

// A file that shows no size yet has bytes to read: whatever the kernel makes of it, the copy
// ends with all of them.
TEST(DescriptorCopyTest, AFileWithoutSizeIsCopiedWhole)
{
    TempTree aTree;
    const int nIn = ::open("/proc/version", O_RDONLY | O_CLOEXEC);
    if (nIn < 0)
        GTEST_SKIP() << "no /proc/version here";
    const std::string aExpected = readRest(nIn);
    ASSERT_EQ(::lseek(nIn, 0, SEEK_SET), 0);
    const int nOut = openOut(aTree.path("version"));
    copyAll(nIn, nOut);
    ::close(nIn);
    ::close(nOut);
    EXPECT_EQ(fileBytes(aTree.path("version")), aExpected);
}

// A terminal's end of input is read once: the kernel leaves it, and every line of it, to reads.
TEST(DescriptorCopyTest, ATerminalIsLeftToReads)
{
    TempTree aTree;
    const int nMaster = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (nMaster < 0 || ::grantpt(nMaster) != 0 || ::unlockpt(nMaster) != 0)
        GTEST_SKIP() << "no terminals here";
    const int nTerminal = ::open(::ptsname(nMaster), O_RDONLY | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(nTerminal, 0);
    ASSERT_EQ(writeAll(nMaster, "typed\n"), 0);
    const int nOut = openOut(aTree.path("typed"));
    DescriptorCopy aCopy(nTerminal, nOut);
    EXPECT_EQ(aCopy.move(1 << 20), 0u);
    char aLine[16];
    EXPECT_EQ(::read(nTerminal, aLine, sizeof aLine), 6);
    ::close(nOut);
    ::close(nTerminal);
    ::close(nMaster);
}

// A pipe the bytes go into is widened so that each move can carry more, and a pipe someone
// made wider still is left as it is.
TEST(DescriptorCopyTest, APipeCopiedIntoIsWidenedAndNeverNarrowed)
{
    TempTree aTree;
    const std::string aSource = aTree.writeFile("source", "bytes");
    const int nIn = ::open(aSource.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(nIn, 0);
    for (const int nBefore : { 1 << 16, 1 << 22 }) {
        SCOPED_TRACE(nBefore);
        int aPipe[2] = { -1, -1 };
        ASSERT_EQ(::pipe2(aPipe, O_CLOEXEC), 0);
        if (::fcntl(aPipe[1], F_SETPIPE_SZ, nBefore) < 0) {
            std::printf("a pipe of %d bytes is not allowed here: case skipped\n", nBefore);
        } else {
            DescriptorCopy aCopy(nIn, aPipe[1]);
            EXPECT_EQ(::fcntl(aPipe[1], F_GETPIPE_SZ), std::max(nBefore, 1 << 20));
        }
        ::close(aPipe[0]);
        ::close(aPipe[1]);
    }
    ::close(nIn);
}
