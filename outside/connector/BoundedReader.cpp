// Reads small files within a size limit, refusing what is not a regular file.
#include "BoundedReader.hpp"

#include <vona/Errno.hpp>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace com::kel::vona::hierarchy {

namespace {

class FileDescriptor {
public:
    explicit FileDescriptor(int nFd)
        : m_nFd(nFd)
    {
    }
    ~FileDescriptor()
    {
        if (m_nFd >= 0)
            ::close(m_nFd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return m_nFd; }

private:
    int m_nFd;
};

// Reads up to nLimit + 1 bytes so that the caller can tell a file that is longer than the limit.
std::optional<std::string> readUpTo(
    const std::string& rPath, std::size_t nWant, BoundedReader::Links eLinks)
{
    int nFlags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
    if (eLinks == BoundedReader::Links::Refuse)
        nFlags |= O_NOFOLLOW;
    FileDescriptor aFd(::open(rPath.c_str(), nFlags));
    if (aFd.get() < 0)
        return std::nullopt;
    struct stat aStat { };
    if (::fstat(aFd.get(), &aStat) != 0 || !S_ISREG(aStat.st_mode))
        return std::nullopt;
    // The size only shapes the buffer: a file that grows meanwhile is still cut at nWant.
    constexpr std::size_t MIN_BUFFER = 4096;
    nWant = std::min(nWant, std::max(static_cast<std::size_t>(aStat.st_size) + 1, MIN_BUFFER));
    std::string aData;
    aData.resize(nWant);
    std::size_t nHave = 0;
    while (nHave < nWant) {
        ssize_t nRead = retryOnInterrupt(::read, aFd.get(), aData.data() + nHave, nWant - nHave);
        if (nRead < 0)
            return std::nullopt;
        if (nRead == 0)
            break;
        nHave += static_cast<std::size_t>(nRead);
    }
    aData.resize(nHave);
    return aData;
}

} // namespace

std::optional<std::string> BoundedReader::read(
    const std::string& rPath, std::size_t nLimit, Links eLinks)
{
    return readUpTo(rPath, nLimit, eLinks);
}

std::optional<std::string> BoundedReader::readWhole(
    const std::string& rPath, std::size_t nLimit, Links eLinks)
{
    std::optional<std::string> aData = readUpTo(rPath, nLimit + 1, eLinks);
    if (aData && aData->size() > nLimit)
        return std::nullopt;
    return aData;
}

} // namespace com::kel::vona::hierarchy
