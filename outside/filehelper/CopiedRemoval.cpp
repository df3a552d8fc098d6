// Removal of exactly what a copy took from its source.
#include "CopiedRemoval.hpp"

#include <vona/DirectoryReader.hpp>
#include <vona/FileDescriptor.hpp>
#include <vona/Path.hpp>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace com::kel::vona::hierarchy::filehelper {

namespace {

constexpr int nDirectoryFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

} // namespace

int CopiedRemoval::removeEntry(int nDir, const char* pName, const std::string& rPath)
{
    if (!m_rManifest.top())
        return leave(rPath, 0); // nothing of it is known to be copied
    return removeItem(nDir, pName, *m_rManifest.top(), rPath);
}

int CopiedRemoval::leave(const std::string& rPath, int nError)
{
    m_aLeft.push_back(rPath);
    return nError;
}

int CopiedRemoval::removeItem(
    int nDir, const char* pName, const CopyManifest::Entry& rEntry, const std::string& rPath)
{
    struct stat aNow;
    if (::fstatat(nDir, pName, &aNow, AT_SYMLINK_NOFOLLOW) != 0)
        // Gone already: someone else removed it, nothing of it is left to keep.
        return errno == ENOENT ? 0 : leave(rPath, errno);
    if (!rEntry.matches(aNow))
        return leave(rPath, 0);
    if (rEntry.isDirectory())
        return removeDirectory(nDir, pName, rEntry, rPath);
    // What is unlinked is what was just looked at, but for the moment
    // between the two calls: the kernel has no unlink by descriptor.
    return ::unlinkat(nDir, pName, 0) == 0 ? 0 : leave(rPath, errno);
}

int CopiedRemoval::removeDirectory(
    int nDir, const char* pName, const CopyManifest::Entry& rEntry, const std::string& rPath)
{
    FileDescriptor aFd(::openat(nDir, pName, nDirectoryFlags));
    struct stat aOpened;
    if (!aFd.valid())
        return leave(rPath, errno == ENOTDIR || errno == ELOOP ? 0 : errno);
    if (::fstat(aFd.get(), &aOpened) != 0)
        return leave(rPath, errno);
    if (!rEntry.matches(aOpened)) // swapped between the look and the open
        return leave(rPath, 0);
    const size_t nLeftBefore = m_aLeft.size();
    const int nError = removeContents(aFd.release(), rEntry, rPath);
    if (::unlinkat(nDir, pName, AT_REMOVEDIR) == 0)
        return nError;
    const int nRemoveError = errno;
    // Not empty although nothing below was kept: an entry came after the walk.
    if (m_aLeft.size() == nLeftBefore)
        leave(rPath, 0);
    if (nError != 0)
        return nError;
    return nRemoveError == ENOTEMPTY || nRemoveError == EEXIST ? 0 : nRemoveError;
}

int CopiedRemoval::removeContents(
    int nDirFd, const CopyManifest::Entry& rEntry, const std::string& rPath)
{
    DirectoryReader aReader(nDirFd);
    if (aReader.openError())
        return aReader.openError();
    int nFirstError = 0;
    while (const dirent* pEntry = aReader.next()) {
        const std::string aPath = joinPath(rPath, pEntry->d_name);
        const auto it = rEntry.aChildren.find(pEntry->d_name);
        const int nError = it == rEntry.aChildren.end()
            ? leave(aPath, 0)
            : removeItem(aReader.fd(), pEntry->d_name, *it->second, aPath);
        if (nFirstError == 0)
            nFirstError = nError;
    }
    return nFirstError ? nFirstError : aReader.readError();
}

} // namespace com::kel::vona::hierarchy::filehelper
