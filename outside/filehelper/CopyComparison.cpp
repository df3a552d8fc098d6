// A source compared with its finished copy, entry by entry.
#include "CopyComparison.hpp"

#include <vona/DirectoryReader.hpp>
#include <vona/FileDescriptor.hpp>

#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace com::kel::vona::hierarchy::filehelper {

namespace {

// Walks a source and its finished copy in step and records the source entries that the copy still
// matches. compare judges one pair: a mismatch or a failed look ends it without a record, a file
// or link goes straight into the manifest, and a directory goes to compareDirectory, which calls
// compare again for each name it reads from the source. Names found only in the copy are never
// visited.
constexpr int nDirectoryFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

bool isLater(const struct timespec& rA, const struct timespec& rB)
{
    return rA.tv_sec != rB.tv_sec ? rA.tv_sec > rB.tv_sec : rA.tv_nsec > rB.tv_nsec;
}

// The copy took the source's size and times when it was made, and its own change time then: a
// source changed since (even with its size and modification time put back, or replaced by
// another file) has a later change time than its copy.
bool sameState(const struct stat& rSource, const struct stat& rCopy)
{
    if ((rSource.st_mode & S_IFMT) != (rCopy.st_mode & S_IFMT))
        return false;
    return S_ISDIR(rSource.st_mode)
        || (rSource.st_size == rCopy.st_size && rSource.st_mtim.tv_sec == rCopy.st_mtim.tv_sec
            && rSource.st_mtim.tv_nsec == rCopy.st_mtim.tv_nsec
            && !isLater(rSource.st_ctim, rCopy.st_ctim));
}

std::string linkTarget(int nDir, const char* pName, const struct stat& rStat)
{
    // The extra byte shows a grown target: with a size of 5 the buffer holds 6, so a result of 6
    // means more than was looked at.
    std::vector<char> aTarget(static_cast<size_t>(rStat.st_size) + 1);
    const ssize_t nLength = ::readlinkat(nDir, pName, aTarget.data(), aTarget.size());
    // A target longer than the size looked at is a link that changed.
    if (nLength < 0 || static_cast<size_t>(nLength) >= aTarget.size())
        return std::string(1, '\0'); // no link target can contain a NUL
    return std::string(aTarget.data(), static_cast<size_t>(nLength));
}

} // namespace

void CopyComparison::compare(int nSrcDir, const char* pSrcName, int nCopyDir, const char* pCopyName)
{
    struct stat aSource, aCopy;
    if (::fstatat(nSrcDir, pSrcName, &aSource, AT_SYMLINK_NOFOLLOW) != 0
        || ::fstatat(nCopyDir, pCopyName, &aCopy, AT_SYMLINK_NOFOLLOW) != 0
        || !sameState(aSource, aCopy))
        return;
    if (S_ISDIR(aSource.st_mode))
        return compareDirectory(nSrcDir, pSrcName, nCopyDir, pCopyName);
    if (S_ISLNK(aSource.st_mode)
        && linkTarget(nSrcDir, pSrcName, aSource) != linkTarget(nCopyDir, pCopyName, aCopy))
        return;
    m_rManifest.add(pSrcName, aSource);
}

void CopyComparison::compareDirectory(
    int nSrcDir, const char* pSrcName, int nCopyDir, const char* pCopyName)
{
    DirectoryReader aSource(::openat(nSrcDir, pSrcName, nDirectoryFlags));
    const FileDescriptor aCopy(::openat(nCopyDir, pCopyName, nDirectoryFlags));
    struct stat aOpened;
    if (aSource.openError() || !aCopy.valid() || ::fstat(aSource.fd(), &aOpened) != 0)
        return;
    // Entered before the walk so that the children are recorded beneath it, with the status of the
    // directory actually opened.
    m_rManifest.enter(pSrcName, aOpened);
    while (const dirent* pEntry = aSource.next())
        compare(aSource.fd(), pEntry->d_name, aCopy.get(), pEntry->d_name);
    m_rManifest.leave();
}

} // namespace com::kel::vona::hierarchy::filehelper
