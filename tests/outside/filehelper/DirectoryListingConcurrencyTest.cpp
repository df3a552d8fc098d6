// Listings of directories, and the statuses taken ahead of the caller on helper threads.
#include "outside/filehelper/StatusPrefetch.hpp"
#include "support/TempTree.hpp"
#include <filehelper/DirectoryListing.hpp>

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>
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

// The names in the directory's own order, as readdir gives them.
std::vector<std::string> readdirOrder(const std::string& rDir)
{
    std::vector<std::string> aNames;
    DIR* pDir = ::opendir(rDir.c_str());
    while (const dirent* pEntry = pDir ? ::readdir(pDir) : nullptr)
        if (std::string aName = pEntry->d_name; aName != "." && aName != "..")
            aNames.push_back(aName);
    if (pDir)
        ::closedir(pDir);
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

TEST(DirectoryListing, NamesInTheDirectorysOrderAndTheirRecordsByPlaceOrByName)
{
    TempTree aTree;
    // Past the size from which helpers take the records ahead.
    const std::string aDir = makeFolder(aTree, 4200);
    const DirectoryListing aListing(aDir);
    ASSERT_EQ(aListing.error(), 0);
    const std::vector<std::string> aExpected = readdirOrder(aDir);
    ASSERT_EQ(aListing.size(), aExpected.size());
    for (std::size_t i = 0; i < aListing.size(); ++i)
        ASSERT_EQ(aListing.name(i), aExpected[i]) << i;
    EXPECT_EQ(aListing.names(), aExpected);

    // Some go after the reading: their records say so.
    for (std::size_t i = 0; i < aExpected.size(); i += 3)
        ASSERT_EQ(::unlink((aDir + "/" + aExpected[i]).c_str()), 0);
    struct stat aStat;
    for (std::size_t i = 0; i < aListing.size(); ++i) {
        // By place, and by name for every other one (the old way of asking).
        const bool bFound
            = i % 2 ? aListing.statusOf(aListing.names()[i], aStat) : aListing.statusOf(i, aStat);
        expectRecord(aDir, aExpected[i], bFound, aStat);
    }
    const std::string aOther = aExpected[1];
    EXPECT_TRUE(aListing.statusOf(aOther, aStat)); // a name of no element: by name
    EXPECT_FALSE(aListing.statusOf(std::string("absent"), aStat));
}

TEST(DirectoryListing, AnUnreadableDirectoryHasNoNames)
{
    TempTree aTree;
    const DirectoryListing aListing(aTree.path("missing"));
    EXPECT_EQ(aListing.error(), ENOENT);
    EXPECT_EQ(aListing.size(), 0u);
    EXPECT_TRUE(aListing.names().empty());
    struct stat aStat;
    EXPECT_FALSE(aListing.statusOf(std::string("x"), aStat));
}

TEST(StatusPrefetchConcurrencyTest, RecordsAreThoseOfTheEntriesAskedForInAnyOrder)
{
    TempTree aTree;
    // Several windows' worth, so that the helpers wait for the caller and wrap around.
    const std::string aDir = makeFolder(aTree, 2500);
    const std::vector<std::string> aNames = readdirOrder(aDir);
    std::string aText;
    std::vector<std::size_t> aStarts;
    for (const std::string& rName : aNames) {
        aStarts.push_back(aText.size());
        aText += rName + '\0';
    }
    const std::vector<std::size_t> aInOrder = [&] {
        std::vector<std::size_t> a(aNames.size());
        for (std::size_t i = 0; i < a.size(); ++i)
            a[i] = i;
        return a;
    }();
    const struct {
        const char* pWhat;
        std::function<std::vector<std::size_t>()> fOrder;
    } aCases[] = {
        { "every entry in order", [&] { return aInOrder; } },
        { "every seventh",
            [&] {
                std::vector<std::size_t> a;
                for (std::size_t i = 0; i < aNames.size(); i += 7)
                    a.push_back(i);
                return a;
            } },
        { "a jump ahead, then back",
            [&] {
                return std::vector<std::size_t> { 0, 1, 2000, 2001, 5, 1500, 2499, 3 };
            } },
        { "the first few only",
            [&] {
                return std::vector<std::size_t> { 0, 1, 2 };
            } },
        { "none", [&] { return std::vector<std::size_t>(); } },
    };
    const int nDirFd = ::open(aDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(nDirFd, 0);
    for (unsigned nThreads : { 1U, 2U, 3U }) { // three run as two
        for (const auto& rCase : aCases) {
            SCOPED_TRACE(std::string(rCase.pWhat) + ", threads " + std::to_string(nThreads));
            filehelper::StatusPrefetch aPrefetch(
                nDirFd, aText.data(), aStarts.data(), aNames.size(), nThreads);
            struct stat aStat;
            for (std::size_t i : rCase.fOrder())
                expectRecord(aDir, aNames[i], aPrefetch.statusOf(i, aStat), aStat);
        }
    }
    ::close(nDirFd);
}

TEST(StatusPrefetchConcurrencyTest, NoHelpersForFewEntries)
{
    EXPECT_EQ(filehelper::StatusPrefetch::threadsFor(10), 0u);
    EXPECT_LT(filehelper::StatusPrefetch::threadsFor(1000000),
        std::max(1U, std::thread::hardware_concurrency()));
}
