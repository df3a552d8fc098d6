// Reads small regular files within a size limit.
#include <vona/BoundedReader.hpp>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <limits>

#include <vona/Errno.hpp>
#include <vona/FileDescriptor.hpp>

namespace com::kel::vona {

namespace {

// The least a buffer grows to once the file turns out longer than its status said.
constexpr std::size_t MIN_BUFFER = 4096;

// Reads until the end or one byte past nLimit, whichever comes first.
int readUpTo(int nFd, std::string& rData, std::size_t nLimit, std::size_t nSizeHint)
{
    const std::size_t nWant
        = nLimit < std::numeric_limits<std::size_t>::max() ? nLimit + 1 : nLimit;
    // The size only shapes the buffer: a file that grows meanwhile is still cut at the limit.
    // One byte more than the size finds the end at once; a buffer is cleared as it grows, so
    // no more than that is cleared for a file that keeps to its size (most are empty or tiny).
    rData.resize(std::min(nWant, nSizeHint + 1));
    std::size_t nHave = 0;
    for (;;) {
        if (nHave == rData.size()) {
            if (nHave == nWant)
                break;
            rData.resize(std::min(nWant, std::max(rData.size() * 2, MIN_BUFFER)));
        }
        const ssize_t nRead
            = retryOnInterrupt(::read, nFd, rData.data() + nHave, rData.size() - nHave);
        if (nRead < 0)
            return errno;
        if (nRead == 0)
            break;
        nHave += std::size_t(nRead);
    }
    rData.resize(std::min(nHave, nLimit));
    return nHave > nLimit ? EFBIG : 0;
}

} // namespace

int BoundedReader::read(int nFd, std::string& rData, std::size_t nLimit)
{
    rData.clear();
    struct stat aStatus;
    if (::fstat(nFd, &aStatus) != 0)
        return errno;
    if (!S_ISREG(aStatus.st_mode))
        return EINVAL;
    const int nError = readUpTo(nFd, rData, nLimit, std::size_t(aStatus.st_size));
    if (nError != 0 && nError != EFBIG)
        rData.clear();
    return nError;
}

int BoundedReader::read(
    const std::string& rPath, std::string& rData, std::size_t nLimit, Links eLinks)
{
    return read(AT_FDCWD, rPath, rData, nLimit, eLinks);
}

int BoundedReader::read(
    int nFolder, const std::string& rName, std::string& rData, std::size_t nLimit, Links eLinks)
{
    rData.clear();
    const int nFlags
        = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (eLinks == Links::Refuse ? O_NOFOLLOW : 0);
    const FileDescriptor aFd(::openat(nFolder, rName.c_str(), nFlags));
    if (!aFd.valid())
        // A refused link is one more thing that is no regular file.
        return errno == ELOOP && eLinks == Links::Refuse ? EINVAL : errno;
    return read(aFd.get(), rData, nLimit);
}

std::optional<std::string> BoundedReader::readWhole(
    const std::string& rPath, std::size_t nLimit, Links eLinks)
{
    std::string aData;
    if (read(rPath, aData, nLimit, eLinks) != 0)
        return std::nullopt;
    return aData;
}

std::optional<std::string> BoundedReader::readStart(
    const std::string& rPath, std::size_t nLimit, Links eLinks)
{
    std::string aData;
    const int nError = read(rPath, aData, nLimit, eLinks);
    if (nError != 0 && nError != EFBIG)
        return std::nullopt;
    return aData;
}

} // namespace com::kel::vona
