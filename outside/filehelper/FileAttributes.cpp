// Owners, groups and user extended attributes carried over to a new file.
#include "FileAttributes.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace com::kel::vona::hierarchy::filehelper {

namespace {

// Carries ownership and "user." attributes from one open file to another, treating what the
// process or file system does not permit as nothing to carry. keepOwner tries owner and group,
// then the group alone, and hands back the mode bits that remain fitting. copyUserAttributes lists
// the names, then reads and writes the values one at a time.
bool isUserAttribute(const char* pName) { return std::string(pName).rfind("user.", 0) == 0; }

// The names of nFd's extended attributes, each ending in a NUL.
int listAttributes(int nFd, std::vector<char>& rNames)
{
    for (;;) {
        const ssize_t nSize = ::flistxattr(nFd, nullptr, 0);
        if (nSize < 0)
            return errno;
        rNames.clear();
        if (nSize == 0) // most files have none: no second call
            return 0;
        rNames.resize(static_cast<size_t>(nSize));
        const ssize_t nRead = ::flistxattr(nFd, rNames.data(), rNames.size());
        if (nRead >= 0) {
            rNames.resize(static_cast<size_t>(nRead));
            return 0;
        }
        if (errno != ERANGE) // ERANGE: one was added meanwhile
            return errno;
    }
}

int readAttribute(int nFd, const char* pName, std::vector<char>& rValue)
{
    for (;;) {
        const ssize_t nSize = ::fgetxattr(nFd, pName, nullptr, 0);
        if (nSize < 0)
            return errno;
        rValue.resize(static_cast<size_t>(nSize));
        const ssize_t nRead = ::fgetxattr(nFd, pName, rValue.data(), rValue.size());
        if (nRead >= 0) {
            rValue.resize(static_cast<size_t>(nRead));
            return 0;
        }
        if (errno != ERANGE)
            return errno;
    }
}

bool isWithoutAttributes(int nError) { return nError == ENOTSUP || nError == EOPNOTSUPP; }

} // namespace

bool isOwnerRefused(int nError) { return nError == EPERM || nError == EINVAL; }

namespace {

// fChown(uid, gid) sets the owner of the new file, as chown does.
template <class Chown> int keepOwnerWith(Chown fChown, const struct stat& rStat, mode_t& rMode)
{
    rMode = rStat.st_mode & 07777;
    if (fChown(rStat.st_uid, rStat.st_gid) == 0)
        return 0;
    if (!isOwnerRefused(errno))
        return errno;
    // The group alone, for a user who belongs to it.
    if (fChown(static_cast<uid_t>(-1), rStat.st_gid) != 0 && !isOwnerRefused(errno))
        return errno;
    rMode &= ~(S_ISUID | S_ISGID);
    return 0;
}

} // namespace

int keepOwner(int nFd, const struct stat& rStat, mode_t& rMode)
{
    return keepOwnerWith(
        [nFd](uid_t nUser, gid_t nGroup) { return ::fchown(nFd, nUser, nGroup); }, rStat, rMode);
}

int keepOwnerAt(int nDir, const char* pName, const struct stat& rStat, mode_t& rMode)
{
    return keepOwnerWith(
        [nDir, pName](uid_t nUser, gid_t nGroup) {
            return ::fchownat(nDir, pName, nUser, nGroup, AT_SYMLINK_NOFOLLOW);
        },
        rStat, rMode);
}

// An attribute removed while the copy runs is skipped.
int copyUserAttributes(int nIn, int nOut)
{
    std::vector<char> aNames;
    if (const int nError = listAttributes(nIn, aNames))
        return isWithoutAttributes(nError) ? 0 : nError;
    std::vector<char> aValue;
    // Steps over each name and its NUL: "user.a" and "user.bc" start at 0 and 7, and the walk ends
    // at 15.
    for (size_t nAt = 0; nAt < aNames.size(); nAt += std::strlen(&aNames[nAt]) + 1) {
        const char* pName = &aNames[nAt];
        if (!isUserAttribute(pName))
            continue;
        if (const int nError = readAttribute(nIn, pName, aValue)) {
            if (nError == ENODATA)
                continue;
            return nError;
        }
        if (::fsetxattr(nOut, pName, aValue.data(), aValue.size(), 0) != 0)
            return isWithoutAttributes(errno) ? 0 : errno;
    }
    return 0;
}

} // namespace com::kel::vona::hierarchy::filehelper
