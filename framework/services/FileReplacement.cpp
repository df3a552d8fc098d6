// Whole-file reads, replacement through a temporary file and directory making for the services.
#include "FileReplacement.hpp"

#include <vona/Errno.hpp>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace com::kel::vona {

// Reads and replaces whole files and makes chains of directories, reporting 0 or an errno value.
// replaceFile() fills a temporary file and renames it over the target, so a reader finds either
// the old content or the new, and a failure before the rename leaves the target as it was.
int readWholeFile(const std::string& rPath, std::string& rData, std::size_t nLimit)
{
    // O_NONBLOCK: a FIFO in the file's place must not stall the reader.
    int nFd = ::open(rPath.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (nFd < 0)
        return errno;
    rData.clear();
    struct stat aStat;
    int nError = ::fstat(nFd, &aStat) != 0 ? errno : !S_ISREG(aStat.st_mode) ? EINVAL : 0;
    char aBuffer[16384];
    while (nError == 0) {
        ssize_t nRead = retryOnInterrupt(::read, nFd, aBuffer, sizeof aBuffer);
        if (nRead <= 0) {
            nError = nRead < 0 ? errno : 0;
            break;
        }
        // The file may have grown since fstat: the bound holds for what is read.
        if (std::size_t(nRead) > nLimit - rData.size())
            nError = EFBIG;
        else
            rData.append(aBuffer, std::size_t(nRead));
    }
    ::close(nFd);
    // A failed read hands back no partial data.
    if (nError != 0)
        rData.clear();
    return nError;
}

int replaceFile(const std::string& rPath, const std::string& rData, mode_t nNewMode)
{
    struct stat aOld;
    // The mask drops the file type bits: 0100644 becomes 0644.
    mode_t nMode = ::stat(rPath.c_str(), &aOld) == 0 ? (aOld.st_mode & 07777) : nNewMode;
    // The temporary file sits in the target's directory because rename() cannot cross file
    // systems.
    std::string aTemp = rPath + ".XXXXXX";
    int nFd = ::mkstemp(aTemp.data());
    if (nFd < 0)
        return errno;
    int nError = writeAll(nFd, rData);
    if (!nError && ::fchmod(nFd, nMode) != 0)
        nError = errno;
    // The data must reach the disk before the rename, or a crash could leave the target's name on
    // incomplete content.
    if (!nError && ::fsync(nFd) != 0)
        nError = errno;
    if (::close(nFd) != 0 && !nError)
        nError = errno;
    if (!nError && ::rename(aTemp.c_str(), rPath.c_str()) != 0)
        nError = errno;
    if (nError)
        ::unlink(aTemp.c_str());
    return nError;
}

int makeDirectories(const std::string& rPath, mode_t nMode)
{
    // Starting at 1 skips the root's slash: "/a/b" makes "/a" and then, with no slash left, the
    // whole path.
    for (std::size_t nSlash = rPath.find('/', 1);; nSlash = rPath.find('/', nSlash + 1)) {
        std::string aPart = rPath.substr(0, nSlash);
        if (!aPart.empty() && ::mkdir(aPart.c_str(), nMode) != 0 && errno != EEXIST)
            return errno;
        if (nSlash == std::string::npos)
            break;
    }
    // mkdir() also gives EEXIST for a plain file, so only this check shows that the path is a
    // directory.
    struct stat aStat;
    if (::stat(rPath.c_str(), &aStat) != 0)
        return errno;
    return S_ISDIR(aStat.st_mode) ? 0 : ENOTDIR;
}

} // namespace com::kel::vona
