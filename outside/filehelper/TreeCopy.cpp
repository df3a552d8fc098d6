// Copying a file, link or directory tree between open directories.
#include "TreeCopy.hpp"

#include "FileAttributes.hpp"
#include <vona/DirectoryReader.hpp>
#include <vona/FileDescriptor.hpp>
#include <vona/Path.hpp>

#include <vona/DescriptorCopy.hpp>
#include <vona/Errno.hpp>

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace com::kel::vona::hierarchy::filehelper {

namespace {

constexpr int nDirectoryFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
constexpr size_t nChunk = 1024 * 1024;

bool stopped(const CopyControl* pControl) { return pControl && pControl->aborted(); }

void report(CopyControl* pControl, ssize_t nBytes)
{
    if (pControl)
        pControl->copied(static_cast<std::uint64_t>(nBytes));
}

// The buffer is the copy's own, made once: a fresh one for each of many
// small files would cost more than their data.
int readWriteRest(int nIn, int nOut, CopyControl* pControl, std::vector<char>& rBuffer)
{
    rBuffer.resize(nChunk);
    for (;;) {
        if (stopped(pControl))
            return ECANCELED;
        const ssize_t nRead = retryOnInterrupt(::read, nIn, rBuffer.data(), rBuffer.size());
        if (nRead < 0)
            return errno;
        if (nRead == 0)
            return 0;
        if (const int nError = writeAll(nOut, rBuffer.data(), static_cast<size_t>(nRead)))
            return nError;
        report(pControl, nRead);
    }
}

// The kernel moves the data where it can (a reflinking file system shares the
// blocks); plain reads and writes carry on from where it stopped.
// Between two regular files.
int copyData(int nIn, int nOut, CopyControl* pControl, std::vector<char>& rBuffer)
{
    DescriptorCopy aCopy(nIn, S_IFREG, nOut, S_IFREG);
    for (;;) {
        if (stopped(pControl))
            return ECANCELED;
        const std::size_t nMoved = aCopy.move(nChunk);
        if (nMoved == 0)
            return readWriteRest(nIn, nOut, pControl, rBuffer);
        report(pControl, static_cast<ssize_t>(nMoved));
    }
}

struct TimeStamps {
    struct timespec aTimes[2];
    explicit TimeStamps(const struct stat& rStat)
        : aTimes { rStat.st_atim, rStat.st_mtim }
    {
    }
};

// Finishes a copied inode: owner, permission bits and times as the source
// had them, data on disk. The owner goes first, since changing it may clear
// set-ID bits.
int finish(int nFd, const struct stat& rStat)
{
    mode_t nMode = 0;
    if (const int nError = keepOwner(nFd, rStat, nMode))
        return nError;
    if (::fchmod(nFd, nMode) != 0)
        return errno;
    const TimeStamps aStamps(rStat);
    if (::futimens(nFd, aStamps.aTimes) != 0)
        return errno;
    return ::fsync(nFd) == 0 ? 0 : errno;
}

int readLinkTarget(int nDir, const char* pName, size_t nSizeHint, std::string& rTarget)
{
    std::vector<char> aBuffer(nSizeHint + 2);
    for (;;) {
        const ssize_t nLength = ::readlinkat(nDir, pName, aBuffer.data(), aBuffer.size());
        if (nLength < 0)
            return errno;
        if (static_cast<size_t>(nLength) < aBuffer.size()) {
            rTarget.assign(aBuffer.data(), static_cast<size_t>(nLength));
            return 0;
        }
        aBuffer.resize(aBuffer.size() * 2); // the link grew since it was looked at
    }
}

} // namespace

int TreeCopy::copyEntry(int nSrcDir, const char* pSrcName, int nDestDir, const char* pDestName)
{
    m_bMadeTop = false;
    m_aFailedEntry.clear();
    m_aSourceTop = pSrcName;
    m_aDestTop = pDestName;
    m_nTopDir = nDestDir;
    m_aEntered.clear();
    m_aCopiedLinks.clear();
    return copyItem(nSrcDir, pSrcName, nDestDir, pDestName, true);
}

int TreeCopy::copyItem(int nSrcDir, const char* pSrcName, int nDestDir, const char* pDestName,
    bool bTop, unsigned char nType)
{
    if (stopped(m_pControl))
        return ECANCELED;
    // The kind the directory gives saves a status for most entries; others,
    // and an entry that is no longer a regular file (ENOTSUP, ELOOP: nothing
    // made yet), are looked at first.
    int nError = nType == DT_REG ? copyFile(nSrcDir, pSrcName, nDestDir, pDestName, bTop) : ENOTSUP;
    if (nError == ENOTSUP || nError == ELOOP)
        nError = copyByKind(nSrcDir, pSrcName, nDestDir, pDestName, bTop);
    // The deepest entry names the failure; the top one is the caller's to name.
    if (nError != 0 && nError != ECANCELED && !bTop && m_aFailedEntry.empty())
        m_aFailedEntry = below(m_aSourceTop, pSrcName);
    return nError;
}

int TreeCopy::copyByKind(
    int nSrcDir, const char* pSrcName, int nDestDir, const char* pDestName, bool bTop)
{
    struct stat aStat;
    int nError = 0;
    if (::fstatat(nSrcDir, pSrcName, &aStat, AT_SYMLINK_NOFOLLOW) != 0)
        nError = errno;
    else if (S_ISREG(aStat.st_mode))
        nError = copyFile(nSrcDir, pSrcName, nDestDir, pDestName, bTop);
    else if (S_ISDIR(aStat.st_mode))
        nError = m_bRecursive ? copyDirectory(nSrcDir, pSrcName, aStat, nDestDir, pDestName, bTop)
                              : EISDIR;
    else if (S_ISLNK(aStat.st_mode))
        nError = copyLink(nSrcDir, pSrcName, aStat, nDestDir, pDestName, bTop);
    else
        nError = copyNode(pSrcName, aStat, nDestDir, pDestName, bTop);
    return nError;
}

std::string TreeCopy::below(const std::string& rTop, const char* pName) const
{
    std::string aPath = rTop;
    for (const std::string& rEntered : m_aEntered)
        aPath = joinPath(aPath, rEntered);
    return joinPath(aPath, pName);
}

int TreeCopy::linkToCopied(const struct stat& rStat, int nDestDir, const char* pDestName, bool bTop)
{
    if (bTop || rStat.st_nlink < 2)
        return -1;
    const auto aFound = m_aCopiedLinks.find({ rStat.st_dev, rStat.st_ino });
    if (aFound == m_aCopiedLinks.end())
        return -1;
    if (::linkat(m_nTopDir, aFound->second.c_str(), nDestDir, pDestName, 0) != 0)
        // Deeper than one path can name: this name gets a copy of its own.
        return errno == ENAMETOOLONG ? -1 : errno;
    // Its data counts as copied, so that the progress still reaches the total.
    if (S_ISREG(rStat.st_mode))
        report(m_pControl, rStat.st_size);
    return 0;
}

void TreeCopy::rememberCopied(const struct stat& rStat, const char* pDestName, bool bTop)
{
    if (!bTop && rStat.st_nlink > 1)
        m_aCopiedLinks.emplace(
            std::make_pair(rStat.st_dev, rStat.st_ino), below(m_aDestTop, pDestName));
}

int TreeCopy::copyFile(
    int nSrcDir, const char* pSrcName, int nDestDir, const char* pDestName, bool bTop)
{
    // O_NONBLOCK: should the entry have become a pipe meanwhile, opening it
    // must not wait for a writer.
    FileDescriptor aIn(
        ::openat(nSrcDir, pSrcName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!aIn.valid())
        return errno;
    struct stat aStat;
    if (::fstat(aIn.get(), &aStat) != 0)
        return errno;
    if (!S_ISREG(aStat.st_mode))
        return ENOTSUP;
    if (m_pManifest)
        m_pManifest->add(pSrcName, aStat);
    if (const int nLinked = linkToCopied(aStat, nDestDir, pDestName, bTop); nLinked >= 0)
        return nLinked;
    FileDescriptor aOut(
        ::openat(nDestDir, pDestName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!aOut.valid())
        return errno;
    m_bMadeTop = m_bMadeTop || bTop;
    if (const int nError = copyData(aIn.get(), aOut.get(), m_pControl, m_aBuffer))
        return nError;
    if (const int nError = copyUserAttributes(aIn.get(), aOut.get()))
        return nError;
    if (const int nError = finish(aOut.get(), aStat))
        return nError;
    if (const int nError = aOut.close())
        return nError;
    rememberCopied(aStat, pDestName, bTop);
    return 0;
}

int TreeCopy::copyDirectory(int nSrcDir, const char* pSrcName, const struct stat& rStat,
    int nDestDir, const char* pDestName, bool bTop)
{
    FileDescriptor aSrc(::openat(nSrcDir, pSrcName, nDirectoryFlags));
    if (!aSrc.valid())
        return errno;
    struct stat aOpened;
    if (::fstat(aSrc.get(), &aOpened) != 0)
        return errno;
    // Owner-only and writable while filling; the source's mode comes last.
    if (::mkdirat(nDestDir, pDestName, 0700) != 0)
        return errno;
    m_bMadeTop = m_bMadeTop || bTop;
    FileDescriptor aDest(::openat(nDestDir, pDestName, nDirectoryFlags));
    if (!aDest.valid())
        return errno;
    if (const int nError = copyUserAttributes(aSrc.get(), aDest.get()))
        return nError;
    if (m_pManifest)
        m_pManifest->enter(pSrcName, aOpened);
    if (!bTop)
        m_aEntered.push_back(pSrcName);
    const int nError = copyContents(aSrc.release(), aDest.get());
    if (!bTop)
        m_aEntered.pop_back();
    if (m_pManifest)
        m_pManifest->leave();
    if (nError != 0)
        return nError;
    // Times last: every entry made inside changed the directory's mtime.
    return finish(aDest.get(), rStat);
}

int TreeCopy::copyContents(int nSrcFd, int nDestFd)
{
    DirectoryReader aReader(nSrcFd);
    if (aReader.openError())
        return aReader.openError();
    while (const dirent* pEntry = aReader.next()) {
        if (const int nError = copyItem(
                aReader.fd(), pEntry->d_name, nDestFd, pEntry->d_name, false, pEntry->d_type))
            return nError;
    }
    return aReader.readError();
}

int TreeCopy::copyLink(int nSrcDir, const char* pSrcName, const struct stat& rStat, int nDestDir,
    const char* pDestName, bool bTop)
{
    std::string aTarget;
    if (const int nError
        = readLinkTarget(nSrcDir, pSrcName, static_cast<size_t>(rStat.st_size), aTarget))
        return nError;
    if (::symlinkat(aTarget.c_str(), nDestDir, pDestName) != 0)
        return errno;
    m_bMadeTop = m_bMadeTop || bTop;
    if (m_pManifest)
        m_pManifest->add(pSrcName, rStat);
    mode_t nUnused = 0; // a link has no permission bits of its own
    if (const int nError = keepOwnerAt(nDestDir, pDestName, rStat, nUnused))
        return nError;
    const TimeStamps aStamps(rStat);
    if (::utimensat(nDestDir, pDestName, aStamps.aTimes, AT_SYMLINK_NOFOLLOW) != 0)
        return errno;
    return 0;
}

// A pipe, socket or device node is made anew, of the same kind and device
// number, as cp -a and mv do; what the process may not make (a device without
// the right to) fails the copy, never leaves a gap in a moved tree.
int TreeCopy::copyNode(
    const char* pSrcName, const struct stat& rStat, int nDestDir, const char* pDestName, bool bTop)
{
    if (m_pManifest)
        m_pManifest->add(pSrcName, rStat);
    if (const int nLinked = linkToCopied(rStat, nDestDir, pDestName, bTop); nLinked >= 0)
        return nLinked;
    // Owner-only until its owner is settled, as a copied file is.
    if (::mknodat(nDestDir, pDestName, (rStat.st_mode & S_IFMT) | S_IRUSR | S_IWUSR, rStat.st_rdev)
        != 0)
        return errno;
    m_bMadeTop = m_bMadeTop || bTop;
    mode_t nMode = 0;
    if (const int nError = keepOwnerAt(nDestDir, pDestName, rStat, nMode))
        return nError;
    if (::fchmodat(nDestDir, pDestName, nMode, 0) != 0)
        return errno;
    const TimeStamps aStamps(rStat);
    if (::utimensat(nDestDir, pDestName, aStamps.aTimes, AT_SYMLINK_NOFOLLOW) != 0)
        return errno;
    rememberCopied(rStat, pDestName, bTop);
    return 0;
}

} // namespace com::kel::vona::hierarchy::filehelper
