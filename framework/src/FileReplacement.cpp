// Replacement through a temporary file, and directory making.
#include <vona/FileReplacement.hpp>

#include <vona/Errno.hpp>
#include <vona/RandomHex.hpp>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace com::kel::vona {

namespace {

// Replaces a file whole: the new data goes to a temporary file in the same folder, which is then
// renamed over the old name, so that a reader opens either the old content or the new. replaceFile
// hands over to replaceFileAt, which returns 0 or an errno value. makeDirectories stands apart and
// makes the missing folders of a path.
constexpr int MAX_NAME_TRIES = 100;

// Stays in the target's folder, as a rename cannot cross file systems. "/etc/app" gives
// "/etc/app." for Beside and "/etc/.app." otherwise; without a slash npos + 1 wraps to 0 and the
// folder part is empty.
std::string temporaryPrefix(const std::string& rPath, ReplacementName eName)
{
    if (eName == ReplacementName::Beside)
        return rPath + ".";
    const std::size_t nSlash = rPath.rfind('/');
    return rPath.substr(0, nSlash + 1) + "." + rPath.substr(nSlash + 1) + ".";
}

// A new file of the prefix and six random characters (as mkstemp names them) in nFolder: its
// descriptor, or -1 with errno set.
int createTemporary(int nFolder, const std::string& rPrefix, std::string& rName)
{
    for (int nTry = 0; nTry < MAX_NAME_TRIES; ++nTry) {
        std::string aRandom = randomHex16();
        if (aRandom.empty())
            return -1;
        rName = rPrefix + aRandom.substr(0, 6);
        int nFd = ::openat(
            nFolder, rName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (nFd >= 0 || errno != EEXIST)
            return nFd;
    }
    errno = EEXIST;
    return -1;
}

} // namespace

int replaceFile(
    const std::string& rPath, const std::string& rData, mode_t nNewMode, ReplacementName eName)
{
    return replaceFileAt(AT_FDCWD, rPath, rData, nNewMode, eName);
}

int replaceFileAt(int nFolder, const std::string& rName, const std::string& rData, mode_t nNewMode,
    ReplacementName eName)
{
    struct stat aOld;
    mode_t nMode
        = ::fstatat(nFolder, rName.c_str(), &aOld, 0) == 0 ? (aOld.st_mode & 07777) : nNewMode;
    std::string aTemp;
    int nFd = createTemporary(nFolder, temporaryPrefix(rName, eName), aTemp);
    if (nFd < 0)
        return errno;
    int nError = writeAll(nFd, rData);
    // Follows the write, which may clear set-id bits; unlike the mode given to openat, this one is
    // not cut by the umask.
    if (!nError && ::fchmod(nFd, nMode) != 0)
        nError = errno;
    // The data must be on disk before the rename, or a crash could leave the name on an incomplete
    // file.
    if (!nError && ::fsync(nFd) != 0)
        nError = errno;
    if (::close(nFd) != 0 && !nError)
        nError = errno;
    if (!nError && ::renameat(nFolder, aTemp.c_str(), nFolder, rName.c_str()) != 0)
        nError = errno;
    if (nError)
        ::unlinkat(nFolder, aTemp.c_str(), 0);
    return nError;
}

int makeDirectories(const std::string& rPath, mode_t nMode)
{
    for (std::size_t nSlash = rPath.find('/', 1);; nSlash = rPath.find('/', nSlash + 1)) {
        std::string aPart = rPath.substr(0, nSlash);
        // EEXIST also comes for a plain file of that name, so the stat after the loop decides.
        if (!aPart.empty() && ::mkdir(aPart.c_str(), nMode) != 0 && errno != EEXIST)
            return errno;
        if (nSlash == std::string::npos)
            break;
    }
    struct stat aStat;
    if (::stat(rPath.c_str(), &aStat) != 0)
        return errno;
    return S_ISDIR(aStat.st_mode) ? 0 : ENOTDIR;
}

} // namespace com::kel::vona
