// The working folder, named whole or not at all.
#include <gtest/gtest.h>

#include "support/TempTree.hpp"

#include <vona/WorkingFolder.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

using namespace com::kel::vona;
using com::kel::vona::test::TempTree;

namespace {

// Moves the process into folders of a temporary tree and asks workingFolder for the path, which
// comes back in its argument beside 0 or an errno value. The working folder belongs to the whole
// process, so the fixture opens the starting folder first and returns to it by descriptor after
// each test. That happens in the destructor's body, before m_aTree is destroyed.
class WorkingFolderTest : public testing::Test {
protected:
    WorkingFolderTest()
        : m_nStart(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
    }
    ~WorkingFolderTest() override
    {
        EXPECT_EQ(::fchdir(m_nStart), 0);
        ::close(m_nStart);
    }

    TempTree m_aTree;

private:
    int m_nStart;
};

TEST_F(WorkingFolderTest, TheFolderIsNamedByItsPath)
{
    const std::string aFolder = m_aTree.makeDir("here");
    ASSERT_EQ(::chdir(aFolder.c_str()), 0);
    std::string aPath;
    EXPECT_EQ(workingFolder(aPath), 0);
    // The system reports the path with symbolic links resolved, so the expected one must be
    // resolved too.
    EXPECT_EQ(aPath, std::filesystem::canonical(aFolder).string());
}

TEST_F(WorkingFolderTest, AFolderThatIsGoneHasNoName)
{
    const std::string aFolder = m_aTree.makeDir("gone");
    ASSERT_EQ(::chdir(aFolder.c_str()), 0);
    ASSERT_EQ(::rmdir(aFolder.c_str()), 0);
    // Filled beforehand to show that a failure empties it.
    std::string aPath = "old";
    EXPECT_EQ(workingFolder(aPath), ENOENT);
    EXPECT_EQ(aPath, "");
}

TEST_F(WorkingFolderTest, APathLongerThanTheSystemsBufferIsNamedWhole)
{
    // 25 levels of 200 letters and a slash make 5025 bytes, beyond Linux's PATH_MAX of 4096. Hence
    // the single relative steps, down and up.
    const std::string aName(200, 'd');
    ASSERT_EQ(::chdir(m_aTree.root().c_str()), 0);
    for (int i = 0; i < 25; ++i) {
        ASSERT_EQ(::mkdir(aName.c_str(), 0700), 0);
        ASSERT_EQ(::chdir(aName.c_str()), 0);
    }
    std::string aPath;
    EXPECT_EQ(workingFolder(aPath), 0);
    EXPECT_GT(aPath.size(), 5000u);
    EXPECT_EQ(aPath.rfind("/" + aName), aPath.size() - aName.size() - 1);
    for (int i = 0; i < 25; ++i) {
        ASSERT_EQ(::chdir(".."), 0);
        std::filesystem::remove_all(aName);
    }
}

} // namespace
