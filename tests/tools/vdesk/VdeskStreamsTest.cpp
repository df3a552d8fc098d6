// cat and put between every kind of end: pipes, files on this and another file system, an
// appending output; the kernel copies where it can and reads and writes do the rest.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/TempTree.hpp"

using namespace com::kel::vona::test;
namespace fs = std::filesystem;

namespace {

std::string contentsOf(const std::string& rPath)
{
    std::ifstream aIn(rPath, std::ios::binary);
    std::ostringstream aText;
    aText << aIn.rdbuf();
    return aText.str();
}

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

class VdeskStreamsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        struct stat aShm, aHere;
        char aTemplate[] = "/dev/shm/vona-streams-XXXXXX";
        if (::stat("/dev/shm", &aShm) == 0 && ::stat(m_aTree.root().c_str(), &aHere) == 0
            && aShm.st_dev != aHere.st_dev && ::mkdtemp(aTemplate))
            m_aShm = aTemplate;
    }
    void TearDown() override
    {
        if (!m_aShm.empty())
            fs::remove_all(m_aShm);
    }

    TempTree m_aTree;
    std::string m_aShm; // on another file system, or empty
};

} // namespace

TEST_F(VdeskStreamsTest, EveryByteArrivesBetweenEveryKindOfEnd)
{
    // Larger than a pipe and than one kernel move, and no multiple of a page.
    std::string aData(9 * 1024 * 1024 + 333, '\0');
    for (std::size_t i = 0; i < aData.size(); ++i)
        aData[i] = char((i * 31 + i / 4099) & 0xFF);
    int nCase = 0;
    for (const Case& r : g_aCases) {
        SCOPED_TRACE(r.pName);
        if ((r.bSourceElsewhere || r.bTargetElsewhere) && m_aShm.empty()) {
            std::printf("no second file system at /dev/shm: case skipped\n");
            continue;
        }
        const std::string aName = "case" + std::to_string(++nCase);
        const std::string aHere = m_aTree.makeDir(aName);
        const std::string aSource = (r.bSourceElsewhere ? m_aShm : aHere) + "/source";
        const std::string aTarget = (r.bTargetElsewhere ? m_aShm : aHere) + "/target";
        std::ofstream(aSource, std::ios::binary) << aData;
        if (r.pTargetBefore)
            std::ofstream(aTarget, std::ios::binary) << r.pTargetBefore;
        std::string aCommand = replaced(r.pCommand, "VDESK", VONA_TEST_BINDIR "/vdesk");
        aCommand = replaced(aCommand, "SRC", quoted(aSource));
        aCommand = replaced(aCommand, "DST", quoted(aTarget));
        aCommand = replaced(aCommand, "ERR", quoted(aHere + "/err"));
        const int nStatus = std::system(aCommand.c_str());
        ASSERT_TRUE(WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0) << aCommand << "\n"
                                                                     << contentsOf(aHere + "/err");
        EXPECT_EQ(contentsOf(aHere + "/err"), "");
        const std::string aExpected = (r.bAppends ? std::string(r.pTargetBefore) : "") + aData;
        const std::string aArrived = contentsOf(aTarget);
        EXPECT_TRUE(aArrived == aExpected) << aArrived.size() << " bytes of " << aExpected.size();
    }
}
