// FileOutStream: a framework output stream that replaces a file when it is closed.
#include "filehelper/FileOutStream.hpp"

#include "FileAttributes.hpp"
#include "TemporaryLock.hpp"
#include "filehelper/file_helper.hpp"
#include <vona/Errno.hpp>
#include <vona/FileDescriptor.hpp>
#include <vona/Path.hpp>
#include <vona/SystemError.hpp>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace com::kel::vona::hierarchy {

using namespace filehelper;

namespace {

constexpr int nMaxLinks = 40; // as the kernel's own limit on following links
constexpr off_t nWriteBackStep = 8 * 1024 * 1024;

// The path that writing to rPath really changes: links are followed, so
// that writing through a link replaces the file it names, not the link.
int followLinks(const std::string& rPath, std::string& rTarget)
{
    rTarget = rPath;
    for (int nHop = 0; nHop < nMaxLinks; ++nHop) {
        struct stat aStat;
        if (::lstat(rTarget.c_str(), &aStat) != 0 || !S_ISLNK(aStat.st_mode))
            return 0;
        rTarget = file_helper::resolveLink(rTarget);
        if (rTarget.empty())
            return errno ? errno : EINVAL;
    }
    return ELOOP;
}

// The file that writing to rPath changes, opened by the kernel: it follows
// the links on the way with its own protections, so that a link another
// user planted in a sticky folder (fs.protected_symlinks) leads nowhere. A
// dangling link gets its target made, as any writer through it would, and
// rMade says so. No descriptor and 0: nothing is there yet.
int openExisting(const std::string& rPath, FileDescriptor& rFile, bool& rMade)
{
    rMade = false;
    rFile = FileDescriptor(::open(rPath.c_str(), O_PATH | O_CLOEXEC));
    if (rFile.valid() || errno != ENOENT)
        return rFile.valid() ? 0 : errno;
    struct stat aLink;
    if (::lstat(rPath.c_str(), &aLink) != 0 || !S_ISLNK(aLink.st_mode))
        return 0;
    rFile = FileDescriptor(
        ::open(rPath.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666));
    rMade = rFile.valid();
    return rMade ? 0 : errno;
}

bool sameFile(const struct stat& rA, const struct stat& rB)
{
    return rA.st_dev == rB.st_dev && rA.st_ino == rB.st_ino;
}

// The temporary takes over the target's permission bits, its user extended
// attributes and, where we may, its owner and group, so that replacing the
// file changes nothing but its contents.
int adoptAttributes(int nFd, const std::string& rTarget, const struct stat& rStat)
{
    mode_t nMode = 0;
    if (const int nError = keepOwner(nFd, rStat, nMode))
        return nError;
    // A file the user may write but not read keeps attributes nobody can
    // read to carry over.
    const FileDescriptor aOld(
        ::open(rTarget.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (aOld.valid())
        if (const int nError = copyUserAttributes(aOld.get(), nFd))
            return nError;
    return ::fchmod(nFd, nMode) == 0 ? 0 : errno;
}

} // namespace

FileOutStream::FileOutStream(const std::string& rPath)
{
    m_nError = openTarget(rPath);
    if (m_nError == 0)
        m_eState = State::Open;
    else
        discardTemporary();
}

int FileOutStream::openTarget(const std::string& rPath)
{
    FileDescriptor aExisting;
    bool bMade = false;
    if (const int nError = openExisting(rPath, aExisting, bMade))
        return nError;
    struct stat aStat;
    const bool bExists = aExisting.valid();
    if (bExists && ::fstat(aExisting.get(), &aStat) != 0)
        return errno;
    if (bExists && S_ISDIR(aStat.st_mode))
        return EISDIR;
    // Only a regular file can be replaced by renaming: a device or pipe would
    // be swapped for a plain file.
    if (bExists && !S_ISREG(aStat.st_mode))
        return EINVAL;
    std::string aTarget;
    if (const int nError = followLinks(rPath, aTarget))
        return nError;
    // Replacing by rename needs no write permission on the file; a file the
    // user may not write stays as it is, as with any other writer.
    if (bExists && !bMade && ::faccessat(AT_FDCWD, aTarget.c_str(), W_OK, AT_EACCESS) != 0)
        return errno;
    m_aTargetName = basenameOf(aTarget);
    m_nDirFd = ::open(dirnameOf(aTarget).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_nDirFd < 0)
        return errno;
    // What is replaced is the file the kernel opened, never another one that
    // the name has come to stand for since.
    struct stat aNamed;
    if (bExists
        && (::fstatat(m_nDirFd, m_aTargetName.c_str(), &aNamed, AT_SYMLINK_NOFOLLOW) != 0
            || !sameFile(aNamed, aStat)))
        return EAGAIN;
    if (bMade)
        m_nMadeTarget = aStat.st_ino;
    removeAbandoned(m_nDirFd);
    m_pLock = std::make_unique<TemporaryLock>();
    if (const int nError = m_pLock->create(m_nDirFd, m_aTargetName, TemporaryLock::Kind::File))
        return nError;
    m_nFd = ::openat(m_nDirFd, m_pLock->itemName().c_str(),
        O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (m_nFd < 0) {
        const int nError = errno;
        m_pLock.reset(); // nothing of ours is at the name
        return nError;
    }
    return bExists ? adoptAttributes(m_nFd, aTarget, aStat) : 0;
}

FileOutStream::~FileOutStream()
{
    discardTemporary();
    removeMadeTarget();
    if (m_nDirFd >= 0)
        ::close(m_nDirFd);
}

void FileOutStream::discardTemporary()
{
    if (m_nFd >= 0)
        ::close(m_nFd);
    m_nFd = -1;
    // Held only while the temporary file is ours.
    if (m_pLock)
        ::unlinkat(m_nDirFd, m_pLock->itemName().c_str(), 0);
    m_pLock.reset();
}

// The empty file made through a dangling link goes again unless it became the new file.
void FileOutStream::removeMadeTarget()
{
    struct stat aNow;
    if (m_nMadeTarget != 0 && m_eState != State::Committed
        && ::fstatat(m_nDirFd, m_aTargetName.c_str(), &aNow, AT_SYMLINK_NOFOLLOW) == 0
        && aNow.st_ino == m_nMadeTarget && aNow.st_size == 0)
        ::unlinkat(m_nDirFd, m_aTargetName.c_str(), 0);
}

bool FileOutStream::isOpen() const
{
    Guard aGuard(m_aMutex);
    return m_eState == State::Open;
}

int FileOutStream::getError() const
{
    Guard aGuard(m_aMutex);
    return m_nError;
}

Any FileOutStream::queryInterface(const Type& rType)
{
    Any aAnswer = queryInterfaces(
        rType, static_cast<io::XOutputStream*>(this), static_cast<io::XStreamDescriptor*>(this));
    return aAnswer.hasValue() ? aAnswer : WeakObject::queryInterface(rType);
}

void FileOutStream::fail(int nError, const char* pWhat)
{
    m_nError = nError;
    m_eState = State::Failed;
    discardTemporary();
    throw io::IOException(fromUtf8(std::string(pWhat) + ": " + systemErrorText(nError)));
}

void FileOutStream::writeBytes(const Sequence<Int8>& rData)
{
    Guard aGuard(m_aMutex);
    if (m_eState != State::Open)
        throw io::NotConnectedException(u"the file is not open for writing");
    if (const int nError = writeAll(m_nFd, rData.getConstArray(), rData.size()))
        fail(nError, "write failed");
    wrote(rData.size());
}

Int32 FileOutStream::getDescriptor()
{
    Guard aGuard(m_aMutex);
    return m_eState == State::Open ? m_nFd : -1;
}

void FileOutStream::bypassed(Int64 nBytes)
{
    Guard aGuard(m_aMutex);
    wrote(nBytes);
}

// The disk starts on what is written while the rest comes, so that the sync before the rename
// waits only for the last part.
void FileOutStream::wrote(Int64 nBytes)
{
    m_nWritten += nBytes;
    if (m_nWritten - m_nWriteBackFrom < nWriteBackStep)
        return;
    ::sync_file_range(
        m_nFd, m_nWriteBackFrom, m_nWritten - m_nWriteBackFrom, SYNC_FILE_RANGE_WRITE);
    m_nWriteBackFrom = m_nWritten;
}

void FileOutStream::flush()
{
    Guard aGuard(m_aMutex);
    // Nothing is held back in memory; the data reaches the disk at closeOutput.
    if (m_eState != State::Open)
        throw io::NotConnectedException(u"the file is not open for writing");
}

void FileOutStream::closeOutput()
{
    Guard aGuard(m_aMutex);
    if (m_eState == State::Committed)
        return;
    if (m_eState != State::Open)
        throw io::NotConnectedException(u"the file was not written");
    commit();
}

void FileOutStream::commit()
{
    // Data on disk before the new name, so that a crash leaves the old file
    // or the new one, never an empty or partial one.
    if (::fsync(m_nFd) != 0)
        fail(errno, "cannot save the file");
    const int nClose = ::close(m_nFd);
    m_nFd = -1;
    if (nClose != 0 && errno != EINTR)
        fail(errno, "cannot save the file");
    if (::renameat(m_nDirFd, m_pLock->itemName().c_str(), m_nDirFd, m_aTargetName.c_str()) != 0)
        fail(errno, "cannot replace the file");
    m_pLock.reset();
    m_eState = State::Committed;
    ::fsync(m_nDirFd); // the old file is safe either way; this only makes the new one last
}

} // namespace com::kel::vona::hierarchy
