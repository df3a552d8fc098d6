// Renaming that never replaces what is at the new name.
#include "SafeRename.hpp"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace com::kel::vona::hierarchy::filehelper {

namespace {

constexpr unsigned int nRenameNoReplace = 1; // RENAME_NOREPLACE of the kernel

int kernelRenameNoReplace(int nOldDir, const char* pOldName, int nNewDir, const char* pNewName)
{
#ifdef SYS_renameat2
    // Called directly so that a C library without the wrapper still gets it.
    if (::syscall(SYS_renameat2, nOldDir, pOldName, nNewDir, pNewName, nRenameNoReplace) == 0)
        return 0;
    return errno;
#else
    return ENOSYS;
#endif
}

// A file moves by a second hard link, which fails with EEXIST if the name is
// taken, and removal of the old name.
int linkThenUnlink(int nOldDir, const char* pOldName, int nNewDir, const char* pNewName)
{
    if (::linkat(nOldDir, pOldName, nNewDir, pNewName, 0) != 0)
        return errno;
    if (::unlinkat(nOldDir, pOldName, 0) == 0)
        return 0;
    const int nError = errno;
    ::unlinkat(nNewDir, pNewName, 0); // the item stays only where it was
    return nError;
}

// A directory claims the new name with an exclusive mkdir; a plain rename
// may then replace that empty directory and nothing else.
int claimThenRename(int nOldDir, const char* pOldName, int nNewDir, const char* pNewName)
{
    if (::mkdirat(nNewDir, pNewName, 0700) != 0)
        return errno;
    if (::renameat(nOldDir, pOldName, nNewDir, pNewName) == 0)
        return 0;
    const int nError = errno;
    ::unlinkat(nNewDir, pNewName, AT_REMOVEDIR); // only succeeds while still empty
    return nError;
}

} // namespace

int renameNoReplace(int nOldDir, const char* pOldName, int nNewDir, const char* pNewName)
{
    const int nError = kernelRenameNoReplace(nOldDir, pOldName, nNewDir, pNewName);
    // EINVAL and ENOSYS are how a kernel or file system without the flag
    // answers; anything else is the real outcome.
    if (nError != EINVAL && nError != ENOSYS)
        return nError;
    return renameNoReplaceWithoutFlag(nOldDir, pOldName, nNewDir, pNewName);
}

int renameNoReplaceWithoutFlag(int nOldDir, const char* pOldName, int nNewDir, const char* pNewName)
{
    struct stat aStat;
    if (::fstatat(nOldDir, pOldName, &aStat, AT_SYMLINK_NOFOLLOW) != 0)
        return errno;
    if (S_ISDIR(aStat.st_mode))
        return claimThenRename(nOldDir, pOldName, nNewDir, pNewName);
    return linkThenUnlink(nOldDir, pOldName, nNewDir, pNewName);
}

} // namespace com::kel::vona::hierarchy::filehelper
