// Replacement through a temporary file, and directory making.
#include <vona/FileReplacement.hpp>

#include <vona/Errno.hpp>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace com::kel::vona {

namespace {

std::string temporaryTemplate(const std::string& rPath, ReplacementName eName)
{
    if (eName == ReplacementName::Beside)
        return rPath + ".XXXXXX";
    const std::size_t nSlash = rPath.rfind('/');
    return rPath.substr(0, nSlash + 1) + "." + rPath.substr(nSlash + 1) + ".XXXXXX";
}

} // namespace

int replaceFile(
    const std::string& rPath, const std::string& rData, mode_t nNewMode, ReplacementName eName)
{
    struct stat aOld;
    mode_t nMode = ::stat(rPath.c_str(), &aOld) == 0 ? (aOld.st_mode & 07777) : nNewMode;
    std::string aTemp = temporaryTemplate(rPath, eName);
    int nFd = ::mkstemp(aTemp.data());
    if (nFd < 0)
        return errno;
    int nError = writeAll(nFd, rData);
    if (!nError && ::fchmod(nFd, nMode) != 0)
        nError = errno;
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
    for (std::size_t nSlash = rPath.find('/', 1);; nSlash = rPath.find('/', nSlash + 1)) {
        std::string aPart = rPath.substr(0, nSlash);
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
