// Snapshots of folder trees, to compare copies with their sources.
#include "support/TreeSnapshot.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vona/DirectoryReader.hpp>
#include <vona/Path.hpp>

namespace com::kel::vona::test {

namespace {

// Enters the entry itself, then recurses into it if it is a folder. It returns void because
// ASSERT_EQ needs that; a failed one leaves this call only, and the callers above go on.
void snapshotInto(const std::string& rRoot, const std::string& rRelative, Snapshot& rShot)
{
    const std::string aPath = rRelative.empty() ? rRoot : joinPath(rRoot, rRelative);
    rShot[rRelative] = describe(aPath);
    // lstat, not stat: a link to a folder is an entry of its own and is not entered, so looping
    // links cannot trap the walk.
    struct stat aStat;
    if (::lstat(aPath.c_str(), &aStat) != 0 || !S_ISDIR(aStat.st_mode))
        return;
    DirectoryReader aReader(::open(aPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    ASSERT_EQ(aReader.openError(), 0) << aPath;
    while (const dirent* pEntry = aReader.next())
        snapshotInto(rRoot, joinPath(rRelative, pEntry->d_name), rShot);
    ASSERT_EQ(aReader.readError(), 0) << aPath;
}

} // namespace

std::string describe(const std::string& rPath)
{
    struct stat aStat;
    if (::lstat(rPath.c_str(), &aStat) != 0)
        return "missing";
    // st_mode holds type and permissions in one number: a plain file with 0644 shows as 33188.
    std::string aText = std::to_string(aStat.st_mode) + " " + std::to_string(aStat.st_mtim.tv_sec)
        + "." + std::to_string(aStat.st_mtim.tv_nsec);
    if (S_ISLNK(aStat.st_mode)) {
        char aTarget[4096];
        const ssize_t nLength = ::readlink(rPath.c_str(), aTarget, sizeof aTarget);
        // readlink adds no terminating null, so its result gives the length; a failure (-1) gives
        // an empty target.
        aText += " -> " + std::string(aTarget, nLength > 0 ? size_t(nLength) : 0);
    } else if (S_ISREG(aStat.st_mode)) {
        std::string aData(size_t(aStat.st_size), '\0');
        const int nFd = ::open(rPath.c_str(), O_RDONLY);
        if (nFd < 0)
            return aText + " unreadable";
        // One read has to fill the buffer sized by lstat.
        EXPECT_EQ(::read(nFd, aData.data(), aData.size()), ssize_t(aData.size()));
        ::close(nFd);
        aText += " " + aData;
    }
    return aText;
}

Snapshot snapshot(const std::string& rRoot)
{
    Snapshot aShot;
    snapshotInto(rRoot, "", aShot);
    return aShot;
}

} // namespace com::kel::vona::test
