// Shared fuzzing helpers: a scratch folder standing in for home and inputs written to files.
#include "FuzzInput.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

namespace com::kel::vona::fuzz {

namespace {

// Gives the fuzz targets one temporary folder per process and writes their inputs into it. The
// first call of scratchFolder or writeInput also redirects the home variables, so it must come
// before code that looks them up.
std::string makeScratchFolder()
{
    const char* pBase = std::getenv("TMPDIR");
    std::string aTemplate = std::string(pBase && *pBase ? pBase : "/tmp") + "/vona-fuzz-XXXXXX";
    // mkdtemp replaces the X characters in place, so aTemplate holds the real name afterwards.
    if (!mkdtemp(aTemplate.data()))
        throw std::runtime_error("cannot make the fuzzing folder");
    for (const char* pName : { "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME" })
        setenv(pName, aTemplate.c_str(), 1);
    return aTemplate;
}

} // namespace

const std::string& scratchFolder()
{
    static const std::string aFolder = makeScratchFolder();
    return aFolder;
}

std::string writeInput(const std::string& rName, const std::uint8_t* pData, std::size_t nSize)
{
    std::string aPath = scratchFolder() + "/" + rName;
    int nFd = open(aPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (nFd < 0)
        throw std::runtime_error("cannot write the fuzzing input");
    std::size_t nDone = 0;
    // write may take fewer bytes than asked, so each round continues at nDone.
    while (nDone < nSize) {
        ssize_t nWritten = write(nFd, pData + nDone, nSize - nDone);
        if (nWritten <= 0)
            break;
        nDone += std::size_t(nWritten);
    }
    // Closed before the length check, so the throw leaves no descriptor open.
    close(nFd);
    if (nDone != nSize)
        throw std::runtime_error("cannot write the fuzzing input");
    return aPath;
}

} // namespace com::kel::vona::fuzz
