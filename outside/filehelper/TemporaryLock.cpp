// Lock files that guard items under construction, and the cleaner of abandoned ones.
#include "TemporaryLock.hpp"

#include "TemporaryName.hpp"
#include <vona/DirectoryReader.hpp>
#include <vona/TreeRemoval.hpp>

#include <vona/Errno.hpp>

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace com::kel::vona::hierarchy::filehelper {

namespace {

constexpr int nCreateTries = 16;
// A record is a kind and a name of at most NAME_MAX bytes.
constexpr std::size_t nMaxRecord = 512;

const char* kindWord(TemporaryLock::Kind eKind)
{
    switch (eKind) {
    case TemporaryLock::Kind::File:
        return "file";
    case TemporaryLock::Kind::Link:
        return "link";
    default:
        return "copy";
    }
}

// Whether an item of this type may stand under a lock of that kind.
bool fitsKind(const std::string& rKind, mode_t nMode)
{
    if (rKind == "file")
        return S_ISREG(nMode);
    if (rKind == "link")
        return S_ISLNK(nMode);
    return rKind == "copy" && (S_ISREG(nMode) || S_ISDIR(nMode) || S_ISLNK(nMode));
}

bool sameFile(const struct stat& rA, const struct stat& rB)
{
    return rA.st_dev == rB.st_dev && rA.st_ino == rB.st_ino;
}

// Whether rName in nDirFd is still the item open as nFd.
bool stillNamed(int nDirFd, const std::string& rName, int nFd)
{
    struct stat aOpened, aNamed;
    return ::fstat(nFd, &aOpened) == 0
        && ::fstatat(nDirFd, rName.c_str(), &aNamed, AT_SYMLINK_NOFOLLOW) == 0
        && sameFile(aOpened, aNamed);
}

// The record of a lock file: its kind and its item's name, "" for both
// when it holds none (the writer died before writing it).
void readRecord(int nFd, std::string& rKind, std::string& rItem)
{
    char aBuffer[nMaxRecord];
    const ssize_t nRead = retryOnInterrupt(::pread, nFd, aBuffer, sizeof aBuffer, 0);
    const std::string aRecord(aBuffer, nRead > 0 ? static_cast<std::size_t>(nRead) : 0);
    const std::size_t nFirst = aRecord.find('\n');
    const std::size_t nSecond
        = nFirst == std::string::npos ? std::string::npos : aRecord.find('\n', nFirst + 1);
    if (nSecond == std::string::npos || nSecond + 1 != aRecord.size())
        return;
    rKind = aRecord.substr(0, nFirst);
    rItem = aRecord.substr(nFirst + 1, nSecond - nFirst - 1);
}

// Removes the item a lock records if it is of the recorded kind; whether
// nothing of it is left.
bool removeItem(int nDirFd, const std::string& rKind, const std::string& rItem)
{
    struct stat aItem;
    if (::fstatat(nDirFd, rItem.c_str(), &aItem, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT;
    if (!fitsKind(rKind, aItem.st_mode))
        return false;
    if (S_ISDIR(aItem.st_mode))
        return TreeRemoval(true).removeEntry(nDirFd, rItem.c_str()) == 0;
    return ::unlinkat(nDirFd, rItem.c_str(), 0) == 0 || errno == ENOENT;
}

void removeIfAbandoned(int nDirFd, const std::string& rLockName, const std::string& rRandom)
{
    // O_NOFOLLOW: a link planted under such a name is never followed.
    const FileDescriptor aFd(
        ::openat(nDirFd, rLockName.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat aLock;
    if (!aFd.valid() || ::fstat(aFd.get(), &aLock) != 0 || !S_ISREG(aLock.st_mode)
        || aLock.st_uid != ::geteuid() || ::flock(aFd.get(), LOCK_EX | LOCK_NB) != 0
        || !stillNamed(nDirFd, rLockName, aFd.get()))
        return;
    std::string aKind, aItem;
    readRecord(aFd.get(), aKind, aItem);
    // Only a lock file that records an item of its own name is ours: a file that merely has
    // such a name (empty, or holding anything else) is the user's and stays. A writer killed
    // before it wrote its record, where the file system cannot make a lock file whole at once,
    // leaves an empty file behind.
    // Removed while locked, so a writer that locks it late finds it gone.
    if (TemporaryName::isItemOf(aItem, rRandom) && removeItem(nDirFd, aKind, aItem))
        ::unlinkat(nDirFd, rLockName.c_str(), 0);
}

} // namespace

int TemporaryLock::create(int nDirFd, const std::string& rTargetName, Kind eKind)
{
    release();
    int nError = EEXIST;
    for (int nTry = 0; nTry < nCreateTries && nError == EEXIST; ++nTry)
        nError = createOnce(nDirFd, rTargetName, eKind);
    return nError;
}

int TemporaryLock::createOnce(int nDirFd, const std::string& rTargetName, Kind eKind)
{
    const std::string aRandom = TemporaryName::randomPart();
    const std::string aLockName = TemporaryName::lockName(aRandom);
    const std::string aItemName = TemporaryName::itemName(aRandom, rTargetName);
    const std::string aRecord = std::string(kindWord(eKind)) + "\n" + aItemName + "\n";
    FileDescriptor aFd;
    int nError = linkLockFile(nDirFd, aLockName, aRecord, aFd);
    if (nError == ENOTSUP)
        nError = makeLockFile(nDirFd, aLockName, aRecord, aFd);
    if (nError)
        return nError;
    m_nDirFd = nDirFd;
    m_aFd = std::move(aFd);
    m_aLockName = aLockName;
    m_aItemName = aItemName;
    return 0;
}

int TemporaryLock::linkLockFile(
    int nDirFd, const std::string& rLockName, const std::string& rRecord, FileDescriptor& rFd)
{
    // Locked and written before it has a name, so that a kill never leaves a lock file without
    // its record (which no cleaner would take for ours).
    FileDescriptor aFd(::openat(nDirFd, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
    if (!aFd.valid())
        return errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL ? ENOTSUP : errno;
    retryOnInterrupt(::flock, aFd.get(), LOCK_EX);
    if (const int nError = writeAll(aFd.get(), rRecord))
        return nError;
    const std::string aOpened = "/proc/self/fd/" + std::to_string(aFd.get());
    if (::linkat(AT_FDCWD, aOpened.c_str(), nDirFd, rLockName.c_str(), AT_SYMLINK_FOLLOW) != 0)
        return errno == ENOENT ? ENOTSUP : errno; // no /proc: made the other way
    rFd = std::move(aFd);
    return 0;
}

int TemporaryLock::makeLockFile(
    int nDirFd, const std::string& rLockName, const std::string& rRecord, FileDescriptor& rFd)
{
    FileDescriptor aFd(::openat(
        nDirFd, rLockName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!aFd.valid())
        return errno;
    // Where the file system has no locks it is used unlocked: a cleaner
    // might then take the item, and the final rename fails, safely.
    retryOnInterrupt(::flock, aFd.get(), LOCK_EX);
    // A cleaner may have taken the new lock file before it was locked.
    if (!stillNamed(nDirFd, rLockName, aFd.get()))
        return EEXIST;
    if (const int nError = writeAll(aFd.get(), rRecord)) {
        ::unlinkat(nDirFd, rLockName.c_str(), 0);
        return nError;
    }
    rFd = std::move(aFd);
    return 0;
}

void TemporaryLock::release()
{
    if (!m_aFd.valid())
        return;
    ::unlinkat(m_nDirFd, m_aLockName.c_str(), 0);
    m_aFd = FileDescriptor();
    m_aLockName.clear();
    m_aItemName.clear();
}

void removeAbandoned(int nDirFd)
{
    std::vector<std::pair<std::string, std::string>> aLocks;
    DirectoryReader aReader(::dup(nDirFd));
    while (const dirent* pEntry = aReader.next()) {
        std::string aRandom = TemporaryName::randomOfLock(pEntry->d_name);
        if (!aRandom.empty())
            aLocks.emplace_back(pEntry->d_name, std::move(aRandom));
    }
    for (const auto& [rLockName, rRandom] : aLocks)
        removeIfAbandoned(nDirFd, rLockName, rRandom);
}

} // namespace com::kel::vona::hierarchy::filehelper
