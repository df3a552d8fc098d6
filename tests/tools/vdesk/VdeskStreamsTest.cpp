// cat and put between every kind of end: pipes, files on this and another file system, an
// appending output; the kernel copies where it can and reads and writes do the rest.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "support/OtherFileSystemFolder.hpp"
#include "support/TempTree.hpp"

using namespace com::kel::vona::test;

namespace {

std::string quoted(const std::string& rText) { return "'" + rText + "'"; }

struct Case {
    const char* pName;
    // A shell command; VDESK, SRC (the source file), DST (the target) and ERR are replaced.
    const char* pCommand;
    bool bSourceElsewhere; // the source lies on another file system
    bool bTargetElsewhere;
    const char* pTargetBefore; // what DST holds before, or null for no DST
    bool bAppends; // what DST held stays in front
};

const Case g_aCases[] = {
    { "put from a pipe", "cat SRC | VDESK put DST - 2>ERR", false, false, "old", false },
    { "put from a file", "VDESK put DST SRC 2>ERR", false, false, "old", false },
    { "put from another file system", "VDESK put DST SRC 2>ERR", true, false, "old", false },
    { "put onto another file system", "VDESK put DST SRC 2>ERR", false, true, nullptr, false },
    { "cat into a pipe", "VDESK cat SRC 2>ERR | cat >DST", false, false, nullptr, false },
    { "cat into a file", "VDESK cat SRC >DST 2>ERR", false, false, nullptr, false },
    { "cat into a file on another file system", "VDESK cat SRC >DST 2>ERR", false, true, nullptr,
        false },
    { "cat appending to a file", "VDESK cat SRC >>DST 2>ERR", false, false, "head\n", true },
};

std::string replaced(std::string aText, const std::string& rWhat, const std::string& rBy)
{
    for (std::size_t n = aText.find(rWhat); n != std::string::npos;
         n = aText.find(rWhat, n + rBy.size()))
        aText.replace(n, rWhat.size(), rBy);
    return aText;
}

} // namespace

TEST(VdeskStreamsTest, EveryByteArrivesBetweenEveryKindOfEnd)
{
    TempTree aTree;
    const OtherFileSystemFolder aOther(aTree.root());
    // Larger than a pipe and than one kernel move, and no multiple of a page.
    std::string aData(9 * 1024 * 1024 + 333, '\0');
    for (std::size_t i = 0; i < aData.size(); ++i)
        aData[i] = char((i * 31 + i / 4099) & 0xFF);
    int nCase = 0;
    for (const Case& r : g_aCases) {
        SCOPED_TRACE(r.pName);
        if ((r.bSourceElsewhere || r.bTargetElsewhere) && aOther.path().empty()) {
            std::printf("no second file system at /dev/shm: case skipped\n");
            continue;
        }
        const std::string aName = "case" + std::to_string(++nCase);
        const std::string aHere = aTree.makeDir(aName);
        const std::string aSource
            = (r.bSourceElsewhere ? aOther.path() : aHere) + "/source" + aName;
        const std::string aTarget
            = (r.bTargetElsewhere ? aOther.path() : aHere) + "/target" + aName;
        std::ofstream(aSource, std::ios::binary) << aData;
        if (r.pTargetBefore)
            std::ofstream(aTarget, std::ios::binary) << r.pTargetBefore;
        std::string aCommand = replaced(r.pCommand, "VDESK", VONA_TEST_BINDIR "/vdesk");
        aCommand = replaced(aCommand, "SRC", quoted(aSource));
        aCommand = replaced(aCommand, "DST", quoted(aTarget));
        aCommand = replaced(aCommand, "ERR", quoted(aHere + "/err"));
        const int nStatus = std::system(aCommand.c_str());
        ASSERT_TRUE(WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0) << aCommand << "\n"
                                                                     << fileBytes(aHere + "/err");
        EXPECT_EQ(fileBytes(aHere + "/err"), "");
        const std::string aExpected = (r.bAppends ? std::string(r.pTargetBefore) : "") + aData;
        const std::string aArrived = fileBytes(aTarget);
        EXPECT_TRUE(aArrived == aExpected) << aArrived.size() << " bytes of " << aExpected.size();
    }
}

// A write that fails on the data's own thread still names what was written.
TEST(VdeskStreamsTest, AFullDiskNamesTheFileBeingWritten)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "preloading does not mix with the sanitizers";
#else
    const std::string aLibrary = VONA_TEST_LIBDIR "/libvona_faults.so";
    if (::access(aLibrary.c_str(), R_OK) != 0)
        GTEST_SKIP() << "no fault library built";
    TempTree aTree;
    const std::string aTarget = aTree.writeFile("home/p", "old");
    const std::string aCommand = "head -c 100000 /dev/zero | LD_PRELOAD=" + quoted(aLibrary)
        + " VONA_FAULT_WRITE_AFTER=1000 VONA_FAULT_PREFIX=" + quoted(aTree.home() + "/") + " "
        + quoted(VONA_TEST_BINDIR "/vdesk") + " put " + quoted(aTarget) + " - 2>"
        + quoted(aTree.path("err"));
    const int nStatus = std::system(aCommand.c_str());
    EXPECT_EQ(WEXITSTATUS(nStatus), 1);
    const std::string aSaid = fileBytes(aTree.path("err"));
    EXPECT_EQ(aSaid.rfind("vdesk: cannot write ", 0), 0u) << aSaid;
    EXPECT_NE(aSaid.find(aTarget), std::string::npos) << aSaid;
    EXPECT_TRUE(aSaid.ends_with(": no space left on device\n")) << aSaid;
    EXPECT_EQ(fileBytes(aTarget), "old");
#endif
}
