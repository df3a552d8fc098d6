// Removing a file, link or directory tree by directory descriptors.
#include "TreeRemoval.hpp"

#include "DirectoryReader.hpp"
#include "FileDescriptor.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace com::kel::vona::hierarchy::filehelper {

namespace {

// Deletes an entry by unlinking it and turns to directory removal when the refusal looks like that
// of a directory. removeDirectory opens the directory, removeContents walks it and removeChild
// leads back to the first two, so the recursion is as deep as the tree. The device of the first
// directory opened is kept in the object and later ones are compared with it.
constexpr int nDirectoryFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

bool isDirectoryError(int nError)
{
    // unlink of a directory: EISDIR on Linux, EPERM where POSIX allows it.
    return nError == EISDIR || nError == EPERM;
}

} // namespace

int TreeRemoval::removeEntry(int nDir, const char* pName)
{
    if (::unlinkat(nDir, pName, 0) == 0)
        return 0;
    const int nError = errno;
    // EPERM may also come from a file that may not be deleted; opening it as a directory then
    // gives ENOTDIR, and the second unlink reports the real error.
    return isDirectoryError(nError) ? removeDirectory(nDir, pName) : nError;
}

int TreeRemoval::removeDirectory(int nDir, const char* pName)
{
    FileDescriptor aFd(::openat(nDir, pName, nDirectoryFlags));
    if (!aFd.valid()) {
        // Replaced by a link or file since we looked: remove that instead.
        if (errno == ENOTDIR || errno == ELOOP)
            return ::unlinkat(nDir, pName, 0) == 0 ? 0 : errno;
        return errno;
    }
    struct stat aStat;
    if (::fstat(aFd.get(), &aStat) != 0)
        return errno;
    if (!m_bDeviceKnown) {
        m_nDevice = aStat.st_dev;
        m_bDeviceKnown = true;
    } else if (aStat.st_dev != m_nDevice) {
        return EXDEV;
    }
    if (m_bOwnTree && (aStat.st_mode & S_IRWXU) != S_IRWXU)
        ::fchmod(aFd.get(), aStat.st_mode | S_IRWXU);
    const int nError = removeContents(aFd.release()); // one descriptor per level
    // Tried even after a failure inside, but the earlier error is returned, since ENOTEMPTY would
    // hide the cause.
    if (::unlinkat(nDir, pName, AT_REMOVEDIR) != 0 && nError == 0)
        return errno;
    return nError;
}

int TreeRemoval::removeContents(int nDirFd)
{
    DirectoryReader aReader(nDirFd);
    if (aReader.openError())
        return aReader.openError();
    int nFirstError = 0;
    while (const dirent* pEntry = aReader.next()) {
        const int nError = removeChild(aReader.fd(), pEntry->d_name, pEntry->d_type);
        if (nFirstError == 0)
            nFirstError = nError;
    }
    return nFirstError ? nFirstError : aReader.readError();
}

int TreeRemoval::removeChild(int nDirFd, const char* pName, unsigned char nType)
{
    // DT_UNKNOWN, which some file systems report, takes the other path, where unlink finds out the
    // type.
    if (nType == DT_DIR)
        return removeDirectory(nDirFd, pName);
    return removeEntry(nDirFd, pName);
}

} // namespace com::kel::vona::hierarchy::filehelper
