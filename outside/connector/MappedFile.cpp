// A read-only mapping of another program's file, read with bounds checks.
#include "MappedFile.hpp"

#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <vona/Errno.hpp>

namespace com::kel::vona::hierarchy {

namespace {

bool isOlder(const struct timespec& rFirst, const struct timespec& rSecond)
{
    // Equal times are not older, so a cache written at the same recorded time as its data still
    // counts as current.
    return rFirst.tv_sec != rSecond.tv_sec ? rFirst.tv_sec < rSecond.tv_sec
                                           : rFirst.tv_nsec < rSecond.tv_nsec;
}

} // namespace

std::optional<MappedFile> MappedFile::open(const std::string& rPath, std::size_t nLeast,
    std::size_t nMost, const struct timespec& rNotBefore)
{
    // O_NONBLOCK keeps the open from waiting for a writer when the path is a named pipe, which the
    // regular-file check then turns away.
    const int nFd = retryOnInterrupt(::open, rPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (nFd < 0)
        return std::nullopt;
    struct stat aFile { };
    void* pMapped = MAP_FAILED;
    // The checks use the open descriptor, not the path, so they concern the very file that is
    // mapped even if the path is replaced meanwhile. The mapping outlasts the descriptor, which is
    // closed in either case.
    if (::fstat(nFd, &aFile) == 0 && S_ISREG(aFile.st_mode)
        && aFile.st_size >= static_cast<off_t>(nLeast) && aFile.st_size <= static_cast<off_t>(nMost)
        && !isOlder(aFile.st_mtim, rNotBefore))
        pMapped = ::mmap(
            nullptr, static_cast<std::size_t>(aFile.st_size), PROT_READ, MAP_PRIVATE, nFd, 0);
    ::close(nFd);
    if (pMapped == MAP_FAILED)
        return std::nullopt;
    return MappedFile(
        static_cast<const unsigned char*>(pMapped), static_cast<std::size_t>(aFile.st_size));
}

MappedFile::MappedFile(const unsigned char* pData, std::size_t nSize)
    : m_pData(pData)
    , m_nSize(nSize)
{
}

MappedFile::MappedFile(MappedFile&& rOther) noexcept
    : m_pData(rOther.m_pData)
    , m_nSize(rOther.m_nSize)
{
    // The source gives up the mapping, so that only one of the two destructors unmaps it.
    rOther.m_pData = nullptr;
    rOther.m_nSize = 0;
}

MappedFile::~MappedFile()
{
    if (m_pData)
        ::munmap(const_cast<unsigned char*>(m_pData), m_nSize);
}

bool MappedFile::readString(std::uint32_t nOffset, std::string_view& rText) const
{
    // This also keeps the subtraction below from wrapping. The text returned is a view of the
    // mapping and must not be used after this object is gone.
    if (nOffset >= m_nSize)
        return false;
    const auto* pStart = reinterpret_cast<const char*>(m_pData + nOffset);
    const void* pEnd = std::memchr(pStart, '\0', m_nSize - nOffset);
    if (!pEnd)
        return false;
    rText = std::string_view(pStart, static_cast<const char*>(pEnd) - pStart);
    return true;
}

bool MappedFile::compareString(std::uint32_t nOffset, std::string_view aText, int& rOrder) const
{
    // The extra round at aText.size() compares the terminator: "txt" in the file against "txtx"
    // gives a negative order at the fourth byte, and equal texts give 0 there.
    for (std::size_t i = 0; i <= aText.size(); ++i) {
        if (std::size_t(nOffset) + i >= m_nSize)
            return false;
        const unsigned char nHere = m_pData[nOffset + i];
        const unsigned char nThere = i < aText.size() ? static_cast<unsigned char>(aText[i]) : 0;
        if (nHere != nThere || nHere == 0) {
            rOrder = int(nHere) - int(nThere);
            return true;
        }
    }
    return false;
}

} // namespace com::kel::vona::hierarchy
