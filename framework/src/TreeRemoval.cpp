// Removing a file, link or directory tree by directory descriptors, without following links.
#include <vona/TreeRemoval.hpp>

#include <vona/DirectoryReader.hpp>

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace com::kel::vona {

namespace {

constexpr int nDirectoryFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
// Folders of the walk kept open at once, the deepest ones; well below any
// descriptor limit, deep enough that a tree of common depth is never reopened.
constexpr std::size_t nOpenLevels = 48;
// enter(): the entry was no directory after all and has been unlinked.
constexpr int nUnlinkedInstead = -1;

bool isDirectoryError(int nError)
{
    // unlink of a directory: EISDIR on Linux, EPERM where POSIX allows it.
    return nError == EISDIR || nError == EPERM;
}

} // namespace

// One folder on the way down: its name in the folder above, who it is, and
// its reader while it is open. Entries that stay (they could not be removed)
// are skipped when the folder is read again after being reopened.
struct TreeRemoval::Level {
    std::string aName;
    dev_t nDevice = 0;
    ino_t nInode = 0;
    std::unique_ptr<DirectoryReader> pReader;
    bool bReadThrough = false;
    std::set<std::string> aKept;

    const dirent* next()
    {
        const dirent* pEntry = pReader->next();
        while (pEntry && aKept.count(pEntry->d_name))
            pEntry = pReader->next();
        return pEntry;
    }
};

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

int TreeRemoval::enter(int nDir, const char* pName, Level& rLevel)
{
    const int nFd = ::openat(nDir, pName, nDirectoryFlags);
    if (nFd < 0) {
        // Replaced by a link or file since we looked: remove that instead.
        if (errno == ENOTDIR || errno == ELOOP)
            return unlinkObserved(nDir, pName) == 0 ? nUnlinkedInstead : errno;
        return errno;
    }
    rLevel.pReader = std::make_unique<DirectoryReader>(nFd);
    struct stat aStat;
    if (::fstat(nFd, &aStat) != 0)
        return errno;
    if (!m_bDeviceKnown) {
        m_nDevice = aStat.st_dev;
        m_bDeviceKnown = true;
    } else if (aStat.st_dev != m_nDevice) {
        return EXDEV;
    }
    if (m_bOwnTree && (aStat.st_mode & S_IRWXU) != S_IRWXU)
        ::fchmod(nFd, aStat.st_mode | S_IRWXU);
    if (rLevel.pReader->openError())
        return rLevel.pReader->openError();
    rLevel.aName = pName;
    rLevel.nDevice = aStat.st_dev;
    rLevel.nInode = aStat.st_ino;
    return 0;
}

// The walk goes down by an explicit list of levels rather than by recursion,
// so that neither descriptors nor the stack grow with the depth of the tree.
int TreeRemoval::removeDirectory(int nDir, const char* pName)
{
    std::vector<Level> aLevels(1);
    if (const int nError = enter(nDir, pName, aLevels.back()))
        return nError == nUnlinkedInstead ? 0 : nError;
    int nFirstError = 0;
    while (!aLevels.empty()) {
        if (!aLevels.back().bReadThrough) {
            step(aLevels, nFirstError);
            continue;
        }
        const int nError = leave(aLevels, nDir, pName);
        if (nFirstError == 0)
            nFirstError = nError;
    }
    return nFirstError;
}

void TreeRemoval::step(std::vector<Level>& rLevels, int& rFirstError)
{
    Level& rLevel = rLevels.back();
    const dirent* pEntry = rLevel.next();
    if (!pEntry) {
        if (rFirstError == 0)
            rFirstError = rLevel.pReader->readError();
        rLevel.bReadThrough = true;
        return;
    }
    const std::string aName = pEntry->d_name;
    const int nFd = rLevel.pReader->fd();
    int nError = 0;
    if (pEntry->d_type != DT_DIR && unlinkObserved(nFd, aName.c_str()) == 0)
        return;
    if (pEntry->d_type != DT_DIR && !isDirectoryError(errno)) {
        nError = errno;
    } else {
        Level aChild;
        nError = enter(nFd, aName.c_str(), aChild);
        if (nError == 0) {
            rLevels.push_back(std::move(aChild));
            closeShallowLevels(rLevels);
            return;
        }
    }
    if (nError == nUnlinkedInstead)
        return;
    rLevel.aKept.insert(aName);
    if (rFirstError == 0)
        rFirstError = nError;
}

void TreeRemoval::closeShallowLevels(std::vector<Level>& rLevels)
{
    if (rLevels.size() > nOpenLevels)
        rLevels[rLevels.size() - nOpenLevels - 1].pReader.reset();
}

int TreeRemoval::leave(std::vector<Level>& rLevels, int nTopDir, const char* pTopName)
{
    Level aDone = std::move(rLevels.back());
    rLevels.pop_back();
    if (rLevels.empty()) {
        aDone.pReader.reset();
        return ::unlinkat(nTopDir, pTopName, AT_REMOVEDIR) == 0 ? 0 : errno;
    }
    Level& rParent = rLevels.back();
    if (!rParent.pReader) {
        if (const int nError = reopenAbove(aDone, rParent)) {
            rLevels.clear(); // moved away meanwhile: nothing above is ours to walk into
            return nError;
        }
    }
    aDone.pReader.reset();
    if (::unlinkat(rParent.pReader->fd(), aDone.aName.c_str(), AT_REMOVEDIR) == 0)
        return 0;
    const int nError = errno;
    rParent.aKept.insert(aDone.aName);
    return nError;
}

// The way back up: ".." of the folder just emptied, which must still be the
// folder it was entered from (ENOENT otherwise: the tree was moved).
int TreeRemoval::reopenAbove(const Level& rBelow, Level& rAbove)
{
    auto pReader
        = std::make_unique<DirectoryReader>(::openat(rBelow.pReader->fd(), "..", nDirectoryFlags));
    if (pReader->openError())
        return pReader->openError();
    struct stat aStat;
    if (::fstat(pReader->fd(), &aStat) != 0)
        return errno;
    if (aStat.st_dev != rAbove.nDevice || aStat.st_ino != rAbove.nInode)
        return ENOENT;
    rAbove.pReader = std::move(pReader);
    return 0;
}

} // namespace com::kel::vona
