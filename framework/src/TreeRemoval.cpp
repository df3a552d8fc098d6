// Removing a file, link or directory tree by directory descriptors, without following links.
#include <vona/TreeRemoval.hpp>

#include <vona/DirectoryReader.hpp>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace com::kel::vona {

namespace {

constexpr int nDirectoryFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

bool isDirectoryError(int nError)
{
    // unlink of a directory: EISDIR on Linux, EPERM where POSIX allows it.
    return nError == EISDIR || nError == EPERM;
}

} // namespace

int TreeRemoval::removeEntry(int nDir, const char* pName)
{
    if (unlinkObserved(nDir, pName) == 0)
        return 0;
    const int nError = errno;
    return isDirectoryError(nError) ? removeDirectory(nDir, pName) : nError;
}

// unlinkat, telling the observer how much went.
int TreeRemoval::unlinkObserved(int nDir, const char* pName)
{
    struct stat aStat;
    bool bSized = m_aObserver && ::fstatat(nDir, pName, &aStat, AT_SYMLINK_NOFOLLOW) == 0
        && !S_ISDIR(aStat.st_mode);
    if (::unlinkat(nDir, pName, 0) != 0)
        return -1;
    if (bSized)
        m_aObserver(std::uint64_t(aStat.st_size));
    return 0;
}

int TreeRemoval::removeDirectory(int nDir, const char* pName)
{
    const int nFd = ::openat(nDir, pName, nDirectoryFlags);
    if (nFd < 0) {
        // Replaced by a link or file since we looked: remove that instead.
        if (errno == ENOTDIR || errno == ELOOP)
            return unlinkObserved(nDir, pName) == 0 ? 0 : errno;
        return errno;
    }
    struct stat aStat;
    int nError = ::fstat(nFd, &aStat) != 0 ? errno : 0;
    if (!nError && !m_bDeviceKnown) {
        m_nDevice = aStat.st_dev;
        m_bDeviceKnown = true;
    } else if (!nError && aStat.st_dev != m_nDevice) {
        nError = EXDEV;
    }
    if (nError) {
        ::close(nFd);
        return nError;
    }
    if (m_bOwnTree && (aStat.st_mode & S_IRWXU) != S_IRWXU)
        ::fchmod(nFd, aStat.st_mode | S_IRWXU);
    nError = removeContents(nFd); // one descriptor per level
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
    if (nType == DT_DIR)
        return removeDirectory(nDirFd, pName);
    return removeEntry(nDirFd, pName);
}

} // namespace com::kel::vona
