// Removing trees by descriptors: any depth with few descriptors, and never
// out of the tree when it is moved during the walk.
#include "support/DeepTree.hpp"
#include "support/TempTree.hpp"
#include <vona/FileDescriptor.hpp>
#include <vona/TreeRemoval.hpp>

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

using com::kel::vona::FileDescriptor;
using com::kel::vona::TreeRemoval;
using com::kel::vona::test::FewDescriptors;
using com::kel::vona::test::makeDeepTree;
using com::kel::vona::test::nDeepestFileSize;
using com::kel::vona::test::TempTree;

namespace {

constexpr int nDirectoryFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

TEST(TreeRemoval, RemovesATwentyThousandDeepTreeWithFewDescriptors)
{
    TempTree aTree;
    const std::string aTop = aTree.makeDir("deep");
    makeDeepTree(aTop, 20000);
    const FileDescriptor aRoot(::open(aTree.root().c_str(), nDirectoryFlags));
    int nRemoved = 0;
    int nError = -1;
    {
        const FewDescriptors aFew(128);
        nError = TreeRemoval(false, [&](std::uint64_t) {
            ++nRemoved;
        }).removeEntry(aRoot.get(), "deep");
    }
    EXPECT_EQ(nError, 0);
    EXPECT_EQ(nRemoved, 20000);
    struct stat aStat;
    EXPECT_NE(::lstat(aTop.c_str(), &aStat), 0);
}

// A folder high above the walk is moved elsewhere while the walk is deep
// below it: on the way back up the walk finds that ".." is no longer the
// folder it came from and stops, and nothing of the folder it now lies in
// is touched.
TEST(TreeRemoval, NeverClimbsOutOfATreeMovedDuringTheWalk)
{
    TempTree aTree;
    const std::string aTop = aTree.makeDir("tree");
    aTree.writeFile("elsewhere/keep", "precious");
    makeDeepTree(aTop, 200);
    const FileDescriptor aRoot(::open(aTree.root().c_str(), nDirectoryFlags));
    std::string aMoved = aTop;
    for (int nLevel = 0; nLevel < 10; ++nLevel)
        aMoved += "/d";
    bool bMoved = false;
    const int nError = TreeRemoval(false, [&](std::uint64_t nSize) {
        if (nSize == nDeepestFileSize && !std::exchange(bMoved, true)) {
            EXPECT_EQ(::rename(aMoved.c_str(), aTree.path("elsewhere/d").c_str()), 0);
        }
    }).removeEntry(aRoot.get(), "tree");

    EXPECT_EQ(nError, ENOENT);
    EXPECT_EQ(aTree.readFile("elsewhere/keep"), "precious");
    struct stat aStat;
    EXPECT_EQ(::lstat(aTree.path("elsewhere").c_str(), &aStat), 0);
    EXPECT_EQ(::lstat(aTop.c_str(), &aStat), 0) << "the part above the move stays";
}

} // namespace
