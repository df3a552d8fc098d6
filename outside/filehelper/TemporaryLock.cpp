#include "TemporaryLock.hpp"

#include "DirectoryReader.hpp"
#include "FileDescriptor.hpp"
#include "TreeRemoval.hpp"

#include <vona/Errno.hpp>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace com::kel::vona::hierarchy::filehelper {

namespace {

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

} // namespace

int lockCreated(int nDirFd, const std::string& rName, int nFd)
{
    if (retryOnInterrupt(::flock, nFd, LOCK_EX) != 0)
        return 0;
    return stillNamed(nDirFd, rName, nFd) ? 0 : EEXIST;
}

void removeAbandoned(int nDirFd, const std::function<bool(const std::string&)>& rIsCandidate)
{
    std::vector<std::string> aCandidates;
    DirectoryReader aReader(::dup(nDirFd));
    while (const dirent* pEntry = aReader.next()) {
        if (rIsCandidate(pEntry->d_name))
            aCandidates.emplace_back(pEntry->d_name);
    }
    for (const std::string& rName : aCandidates) {
        // O_NOFOLLOW: a link planted under such a name is never followed.
        const FileDescriptor aFd(
            ::openat(nDirFd, rName.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat aOpened;
        if (!aFd.valid() || ::fstat(aFd.get(), &aOpened) != 0
            || !(S_ISREG(aOpened.st_mode) || S_ISDIR(aOpened.st_mode))
            || ::flock(aFd.get(), LOCK_EX | LOCK_NB) != 0 || !stillNamed(nDirFd, rName, aFd.get()))
            continue;
        // Removed while locked, so a writer that locks it late finds it gone.
        if (S_ISDIR(aOpened.st_mode))
            TreeRemoval(true).removeEntry(nDirFd, rName.c_str());
        else
            ::unlinkat(nDirFd, rName.c_str(), 0);
    }
}

} // namespace com::kel::vona::hierarchy::filehelper
