// Relative TARGETs lie below the working folder, however deep it is; where it is gone they name
// nothing, and nothing stands in for it. What the working folder holds is never loaded as code.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "support/TempTree.hpp"
#include "support/VdeskRunner.hpp"

using namespace com::kel::vona::test;
namespace fs = std::filesystem;

namespace {

bool contains(const std::string& rText, const std::string& rPart)
{
    return rText.find(rPart) != std::string::npos;
}

// Runs the test's commands in another working folder and comes back to the first one.
class WorkingFolder {
public:
    WorkingFolder()
        : m_nHome(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
    }
    ~WorkingFolder()
    {
        EXPECT_EQ(::fchdir(m_nHome), 0);
        ::close(m_nHome);
    }
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;

private:
    int m_nHome;
};

// A folder whose path is longer than any the system takes whole: nLevels folders of 200 bytes
// below rBase, made and removed one step at a time, as no single call may name it.
class DeepFolder {
public:
    static constexpr std::size_t NAME_BYTES = 200;

    DeepFolder(const std::string& rBase, int nLevels)
        : m_aBase(rBase)
        , m_nLevels(nLevels)
    {
        const std::string aName(NAME_BYTES, 'd');
        EXPECT_EQ(::chdir(m_aBase.c_str()), 0);
        for (int i = 0; i < m_nLevels; ++i) {
            EXPECT_EQ(::mkdir(aName.c_str(), 0700), 0);
            EXPECT_EQ(::chdir(aName.c_str()), 0);
        }
    }
    ~DeepFolder()
    {
        const std::string aName(NAME_BYTES, 'd');
        for (int i = 0; i < m_nLevels; ++i) {
            EXPECT_EQ(::chdir(".."), 0);
            fs::remove_all(aName);
        }
    }
    DeepFolder(const DeepFolder&) = delete;
    DeepFolder& operator=(const DeepFolder&) = delete;

    std::size_t pathBytes() const { return m_aBase.size() + m_nLevels * (NAME_BYTES + 1); }

private:
    std::string m_aBase;
    int m_nLevels;
};

TEST(VdeskWorkingFolderTest, ARelativeTargetInADeletedWorkingFolderNamesNothing)
{
    TempTree aTree;
    // What "/" + TARGET would name if "/" stood in for the working folder.
    const std::string aVictim = aTree.writeFile("x/victim", "keep me\n");
    const std::string aRelative = aVictim.substr(1);
    const std::string aGone = aTree.makeDir("gone");
    VdeskResult aRemoval, aListing, aAbsolute;
    {
        WorkingFolder aBack;
        ASSERT_EQ(::chdir(aGone.c_str()), 0);
        ASSERT_EQ(::rmdir(aGone.c_str()), 0);
        aRemoval = runVdesk({ "rm", aRelative });
        aListing = runVdesk({ "ls", "." });
        aAbsolute = runVdesk({ "cat", aVictim });
    }
    EXPECT_EQ(aRemoval.nExit, 1);
    EXPECT_EQ(aRemoval.aErr,
        "vdesk: cannot resolve '" + aRelative + "': the working folder no longer exists\n");
    EXPECT_TRUE(fs::exists(aVictim));
    EXPECT_EQ(aListing.nExit, 1);
    EXPECT_TRUE(contains(aListing.aErr, "cannot resolve '.': the working folder no longer exists"))
        << aListing.aErr;
    EXPECT_EQ(aListing.aOut, "");
    // Absolute TARGETs need no working folder.
    EXPECT_EQ(aAbsolute.nExit, 0) << aAbsolute.aErr;
    EXPECT_EQ(aAbsolute.aOut, "keep me\n");
}

TEST(VdeskWorkingFolderTest, AWorkingFolderDeeperThanAPathIsNamedWhole)
{
    TempTree aTree;
    VdeskResult aListing, aRemoval;
    std::size_t nBytes = 0;
    {
        WorkingFolder aBack;
        DeepFolder aDeep(aTree.root(), 25);
        nBytes = aDeep.pathBytes();
        ASSERT_EQ(::close(::open("f", O_CREAT | O_WRONLY | O_CLOEXEC, 0600)), 0);
        aListing = runVdesk({ "ls", "." });
        aRemoval = runVdesk({ "rm", "f" });
        EXPECT_EQ(::access("f", F_OK), 0) << "a path the system cannot take removed nothing";
    }
    ASSERT_GT(nBytes, 5000u);
    // The system cannot take a path that long whole: each fails for that reason, and nothing
    // shorter stands in for it.
    for (const VdeskResult* pResult : { &aListing, &aRemoval }) {
        EXPECT_EQ(pResult->nExit, 1);
        EXPECT_TRUE(contains(pResult->aErr, "file name too long")) << pResult->aErr;
        EXPECT_EQ(pResult->aOut, "");
    }
}

// The loader searches the folders the program names for its libraries; an empty one would be the
// working folder, and a user listing a downloaded folder would run whatever library it holds.
TEST(VdeskWorkingFolderTest, ALibraryInTheWorkingFolderIsNeverLoaded)
{
    TempTree aTree;
    const std::string aFolder = aTree.makeDir("downloaded");
    aTree.writeFile("downloaded/libstdc++.so.6", "not a library\n");
    VdeskResult aListing;
    {
        WorkingFolder aBack;
        ASSERT_EQ(::chdir(aFolder.c_str()), 0);
        aListing = runVdesk({ "ls", "." });
    }
    EXPECT_EQ(aListing.nExit, 0) << aListing.aErr;
    EXPECT_EQ(aListing.aOut, "libstdc++.so.6\n");
}

} // namespace
