// Listings of directories, and the statuses of their entries taken on several threads at once.
#include "support/TempTree.hpp"
#include <filehelper/DirectoryListing.hpp>
#include <vona/DirectoryReader.hpp>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

using namespace com::kel::vona;
using namespace com::kel::vona::hierarchy;
using com::kel::vona::test::TempTree;

namespace {

// A folder of nCount files "f<i>", file i holding i % 50 bytes.
std::string makeFolder(const TempTree& rTree, std::size_t nCount)
{
    const std::string aDir = rTree.makeDir("many");
    const int nDirFd = ::open(aDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (std::size_t i = 0; i < nCount; ++i) {
        const int nFd = ::openat(nDirFd, ("f" + std::to_string(i)).c_str(),
            O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        EXPECT_TRUE(nFd >= 0 && ::ftruncate(nFd, static_cast<off_t>(i % 50)) == 0) << i;
        ::close(nFd);
    }
    ::close(nDirFd);
    return aDir;
}

// The names in the directory's own order, as the system gives them.
std::vector<std::string> systemOrder(const std::string& rDir)
{
    std::vector<std::string> aNames;
    DirectoryReader aReader(::open(rDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    while (const dirent* pEntry = aReader.next())
        aNames.push_back(pEntry->d_name);
    EXPECT_EQ(aReader.openError() + aReader.readError(), 0) << rDir;
    return aNames;
}

// The record the caller found, against one taken now; gone entries stay gone.
void expectRecord(
    const std::string& rDir, const std::string& rName, bool bFound, const struct stat& rFound)
{
    struct stat aNow;
    const bool bThere = ::lstat((rDir + "/" + rName).c_str(), &aNow) == 0;
    ASSERT_EQ(bFound, bThere) << rName;
    if (bThere) {
        EXPECT_EQ(rFound.st_ino, aNow.st_ino) << rName;
        EXPECT_EQ(rFound.st_size, aNow.st_size) << rName;
    }
}

} // namespace

TEST(DirectoryListing, NamesInTheDirectorysOrderAndTheirRecordsByPlace)
{
    TempTree aTree;
    const std::string aDir = makeFolder(aTree, 600);
    const DirectoryListing aListing(aDir);
    ASSERT_EQ(aListing.error(), 0);
    const std::vector<std::string> aExpected = systemOrder(aDir);
    ASSERT_EQ(aListing.size(), aExpected.size());
    for (std::size_t i = 0; i < aListing.size(); ++i)
        ASSERT_EQ(aListing.name(i), aExpected[i]) << i;
    EXPECT_EQ(aListing.names(), aExpected);

    // Some go after the reading: their records say so.
    for (std::size_t i = 0; i < aExpected.size(); i += 3)
        ASSERT_EQ(::unlink((aDir + "/" + aExpected[i]).c_str()), 0);
    struct stat aStat;
    for (std::size_t i = 0; i < aListing.size(); ++i)
        expectRecord(aDir, aExpected[i], aListing.statusOf(i, aStat), aStat);
}

TEST(DirectoryListing, AnUnreadableDirectoryHasNoNames)
{
    TempTree aTree;
    const DirectoryListing aListing(aTree.path("missing"));
    EXPECT_EQ(aListing.error(), ENOENT);
    EXPECT_EQ(aListing.size(), 0u);
    EXPECT_TRUE(aListing.names().empty());
}

// A large directory's children are made on several threads, each taking the
// statuses of its own entries.
TEST(DirectoryListingConcurrencyTest, StatusesAreTakenOnSeveralThreadsAtOnce)
{
    TempTree aTree;
    const std::string aDir = makeFolder(aTree, 2000);
    const DirectoryListing aListing(aDir);
    const std::vector<std::string>& rNames = aListing.names();
    std::vector<std::thread> aThreads;
    for (std::size_t nThread = 0; nThread < 4; ++nThread)
        aThreads.emplace_back([&, nThread] {
            struct stat aStat;
            for (std::size_t i = nThread; i < aListing.size(); i += 4)
                expectRecord(aDir, rNames[i], aListing.statusOf(i, aStat), aStat);
        });
    for (std::thread& rThread : aThreads)
        rThread.join();
}
