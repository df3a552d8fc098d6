// Whole-file replacement through a temporary file.
#include <gtest/gtest.h>

#include "support/TempTree.hpp"

#include <vona/FileReplacement.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

using namespace com::kel::vona;
using com::kel::vona::test::fileBytes;
using com::kel::vona::test::TempTree;

namespace {

// Replaces files in a fresh temporary tree, then checks the returned errno value, the contents,
// the mode and the names left in the folder. namesIn lists hidden entries too, so a temporary file
// left under either ReplacementName shows up as an extra name. The listing order is unspecified,
// so the expected lists hold a single name.
std::vector<std::string> namesIn(const std::string& rFolder)
{
    std::vector<std::string> aNames;
    for (const auto& rEntry : std::filesystem::directory_iterator(rFolder))
        aNames.push_back(rEntry.path().filename().string());
    return aNames;
}

TEST(FileReplacementTest, TheFileIsReplacedWholeAndKeepsItsMode)
{
    TempTree aTree;
    for (const ReplacementName eName : { ReplacementName::Beside, ReplacementName::Hidden }) {
        const std::string aPath = aTree.writeFile("d/f", "old");
        // The old mode differs from the 0600 passed below, so finding 0640 afterwards proves that
        // it was taken from the replaced file.
        ASSERT_EQ(::chmod(aPath.c_str(), 0640), 0);
        EXPECT_EQ(replaceFile(aPath, "new contents", 0600, eName), 0);
        EXPECT_EQ(fileBytes(aPath), "new contents");
        EXPECT_EQ(test::lstatOf(aPath).st_mode & 07777, 0640u);
        EXPECT_EQ(namesIn(aTree.path("d")), std::vector<std::string> { "f" });
    }
}

TEST(FileReplacementTest, ANewFileGetsTheGivenMode)
{
    TempTree aTree;
    const std::string aPath = aTree.path("new");
    EXPECT_EQ(replaceFile(aPath, "x", 0600), 0);
    EXPECT_EQ(test::lstatOf(aPath).st_mode & 07777, 0600u);
}

TEST(FileReplacementTest, AFailureLeavesNothingBehind)
{
    TempTree aTree;
    const std::string aFolder = aTree.makeDir("d");
    EXPECT_EQ(replaceFile(aTree.path("missing/f"), "x", 0600), ENOENT);
    // A folder in the file's place cannot be replaced by a file.
    aTree.makeDir("d/taken");
    // A temporary file not removed after this failure would be listed beside "taken".
    EXPECT_EQ(replaceFile(aTree.path("d/taken"), "x", 0600, ReplacementName::Hidden), EISDIR);
    EXPECT_EQ(namesIn(aFolder), std::vector<std::string> { "taken" });
}

// Through an open folder, the file is replaced in that folder even after its path was given to a
// link to another folder, which stays as it was.
TEST(FileReplacementTest, AnOpenFolderIsUsedWhateverItsPathLeadsToNow)
{
    TempTree aTree;
    aTree.writeFile("d/f", "old");
    aTree.writeFile("other/f", "theirs");
    // The descriptor must be opened before the rename: it stays with the folder itself, which is
    // "away" from then on.
    const int nFolder = ::open(aTree.path("d").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(nFolder, 0);
    ASSERT_EQ(::rename(aTree.path("d").c_str(), aTree.path("away").c_str()), 0);
    ASSERT_EQ(::symlink(aTree.path("other").c_str(), aTree.path("d").c_str()), 0);

    // An implementation that went back to the path "d" would follow the link and overwrite
    // "theirs" in the other folder.
    EXPECT_EQ(replaceFileAt(nFolder, "f", "new", 0600), 0);
    EXPECT_EQ(fileBytes(aTree.path("away/f")), "new");
    EXPECT_EQ(namesIn(aTree.path("away")), std::vector<std::string> { "f" });
    EXPECT_EQ(fileBytes(aTree.path("other/f")), "theirs");
    EXPECT_EQ(namesIn(aTree.path("other")), std::vector<std::string> { "f" });
    ::close(nFolder);
}

} // namespace
