// Repointing a symbolic link by renaming a new one over it.
#include "filehelper/LinkReplacement.hpp"

#include "TemporaryLock.hpp"
#include <vona/FileDescriptor.hpp>

#include <vona/Path.hpp>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace com::kel::vona::hierarchy {

using namespace filehelper;

namespace {

// Repoints a symbolic link by making a new one under a temporary name in the same directory and
// renaming it over the old, so the name is not absent in between. The steps share one directory
// descriptor, so they stay in the same directory even if its path changes.
bool isSymbolicLink(int nDirFd, const std::string& rName)
{
    struct stat aStatus;
    return ::fstatat(nDirFd, rName.c_str(), &aStatus, AT_SYMLINK_NOFOLLOW) == 0
        && S_ISLNK(aStatus.st_mode);
}

} // namespace

vona::Int32 LinkReplacement::repoint(const std::string& rLinkPath, const std::string& rTarget)
{
    const std::string aName = basenameOf(rLinkPath);
    const FileDescriptor aDir(
        ::open(dirnameOf(rLinkPath).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!aDir.valid())
        return errno;
    if (!isSymbolicLink(aDir.get(), aName))
        return EINVAL;
    removeAbandoned(aDir.get());
    TemporaryLock aLock;
    if (const int nError = aLock.create(aDir.get(), aName, TemporaryLock::Kind::Link))
        return nError;
    const std::string& rTemporary = aLock.itemName();
    if (::symlinkat(rTarget.c_str(), aDir.get(), rTemporary.c_str()) != 0)
        return errno;
    int nError = 0;
    // Looked at again right before the rename, which would replace a regular file just as readily
    // as a link.
    if (!isSymbolicLink(aDir.get(), aName))
        nError = EINVAL;
    else if (::renameat(aDir.get(), rTemporary.c_str(), aDir.get(), aName.c_str()) != 0)
        nError = errno;
    // After a successful rename the temporary name is gone; only a failure leaves a link to
    // remove.
    if (nError != 0)
        ::unlinkat(aDir.get(), rTemporary.c_str(), 0);
    return nError;
}

} // namespace com::kel::vona::hierarchy
