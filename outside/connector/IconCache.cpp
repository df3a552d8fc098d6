// A theme folder's icon-theme.cache: icon names to the folders that hold them.
#include "IconCache.hpp"

#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vona/Errno.hpp>

namespace com::kel::vona::hierarchy {

namespace {

constexpr std::uint16_t MAJOR_VERSION = 1;
constexpr std::uint16_t PNG_FLAG = 4;
// Far above the largest theme's cache; a bigger file is no cache of ours to map.
constexpr off_t SIZE_LIMIT = 256 * 1024 * 1024;
// Header: major, minor, hash offset, directory-list offset.
constexpr std::size_t HEADER_SIZE = 12;
// An icon entry: next offset, name offset, image-list offset.
constexpr std::size_t ICON_SIZE = 12;

bool isOlder(const struct timespec& rFirst, const struct timespec& rSecond)
{
    return rFirst.tv_sec != rSecond.tv_sec ? rFirst.tv_sec < rSecond.tv_sec
                                           : rFirst.tv_nsec < rSecond.tv_nsec;
}

// The bucket of a name, as the cache's writer computes it: bytes as signed chars.
std::uint32_t hashOf(std::string_view aName)
{
    std::uint32_t nHash = 0;
    for (std::size_t i = 0; i < aName.size(); ++i) {
        const auto nByte = static_cast<std::uint32_t>(static_cast<signed char>(aName[i]));
        nHash = i == 0 ? nByte : nHash * 31 + nByte;
    }
    return nHash;
}

} // namespace

std::unique_ptr<IconCache> IconCache::open(const std::string& rThemeFolder)
{
    struct stat aFolder { };
    if (::stat(rThemeFolder.c_str(), &aFolder) != 0)
        return nullptr;
    const std::string aPath = rThemeFolder + "/icon-theme.cache";
    const int nFd = retryOnInterrupt(::open, aPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (nFd < 0)
        return nullptr;
    struct stat aFile { };
    void* pMapped = MAP_FAILED;
    if (::fstat(nFd, &aFile) == 0 && S_ISREG(aFile.st_mode)
        && aFile.st_size >= static_cast<off_t>(HEADER_SIZE) && aFile.st_size <= SIZE_LIMIT
        && !isOlder(aFile.st_mtim, aFolder.st_mtim))
        pMapped = ::mmap(
            nullptr, static_cast<std::size_t>(aFile.st_size), PROT_READ, MAP_PRIVATE, nFd, 0);
    ::close(nFd);
    if (pMapped == MAP_FAILED)
        return nullptr;
    std::unique_ptr<IconCache> pCache(new IconCache(
        static_cast<const unsigned char*>(pMapped), static_cast<std::size_t>(aFile.st_size)));
    std::uint16_t nMajor = 0;
    if (!pCache->readU16(0, nMajor) || nMajor != MAJOR_VERSION)
        return nullptr;
    return pCache;
}

IconCache::IconCache(const unsigned char* pData, std::size_t nSize)
    : m_pData(pData)
    , m_nSize(nSize)
{
}

IconCache::~IconCache() { ::munmap(const_cast<unsigned char*>(m_pData), m_nSize); }

bool IconCache::readU16(std::uint32_t nOffset, std::uint16_t& rValue) const
{
    if (std::size_t(nOffset) + 2 > m_nSize)
        return false;
    rValue = static_cast<std::uint16_t>(m_pData[nOffset] << 8 | m_pData[nOffset + 1]);
    return true;
}

bool IconCache::readU32(std::uint32_t nOffset, std::uint32_t& rValue) const
{
    if (std::size_t(nOffset) + 4 > m_nSize)
        return false;
    const unsigned char* p = m_pData + nOffset;
    rValue
        = std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
    return true;
}

bool IconCache::readString(std::uint32_t nOffset, std::string_view& rText) const
{
    if (nOffset >= m_nSize)
        return false;
    const auto* pStart = reinterpret_cast<const char*>(m_pData + nOffset);
    const void* pEnd = std::memchr(pStart, '\0', m_nSize - nOffset);
    if (!pEnd)
        return false;
    rText = std::string_view(pStart, static_cast<const char*>(pEnd) - pStart);
    return true;
}

std::vector<std::string> IconCache::getDirectories() const
{
    std::vector<std::string> aDirectories;
    std::uint32_t nList = 0;
    std::uint32_t nCount = 0;
    if (!readU32(8, nList) || !readU32(nList, nCount))
        return aDirectories;
    for (std::uint32_t i = 0; i < nCount; ++i) {
        std::uint32_t nName = 0;
        std::string_view aName;
        if (!readU32(nList + 4 + 4 * i, nName) || !readString(nName, aName))
            return {};
        aDirectories.emplace_back(aName);
    }
    return aDirectories;
}

// The offset of the icon's entry, 0 when the cache has none of that name.
std::uint32_t IconCache::findIcon(std::string_view aIcon) const
{
    std::uint32_t nHash = 0;
    std::uint32_t nBuckets = 0;
    std::uint32_t nIcon = 0;
    if (aIcon.empty() || !readU32(4, nHash) || !readU32(nHash, nBuckets) || nBuckets == 0
        || !readU32(nHash + 4 + 4 * (hashOf(aIcon) % nBuckets), nIcon))
        return 0;
    // A chain longer than the file has room for entries goes round in a circle.
    for (std::size_t nSteps = m_nSize / ICON_SIZE; nIcon != 0 && nSteps > 0; --nSteps) {
        std::uint32_t nName = 0;
        std::string_view aName;
        if (!readU32(nIcon + 4, nName) || !readString(nName, aName))
            return 0;
        if (aName == aIcon)
            return nIcon;
        if (!readU32(nIcon, nIcon))
            return 0;
    }
    return 0;
}

std::vector<std::uint16_t> IconCache::findPng(std::string_view aIcon) const
{
    std::vector<std::uint16_t> aFolders;
    std::uint32_t nImages = 0;
    std::uint32_t nCount = 0;
    const std::uint32_t nIcon = findIcon(aIcon);
    if (nIcon == 0 || !readU32(nIcon + 8, nImages) || !readU32(nImages, nCount))
        return aFolders;
    // An image: directory number, flags, data offset.
    for (std::uint32_t i = 0; i < nCount && std::size_t(nImages) + 4 + 8 * (i + 1) <= m_nSize;
         ++i) {
        std::uint16_t nDirectory = 0;
        std::uint16_t nFlags = 0;
        const std::uint32_t nImage = nImages + 4 + 8 * i;
        if (readU16(nImage, nDirectory) && readU16(nImage + 2, nFlags) && (nFlags & PNG_FLAG))
            aFolders.push_back(nDirectory);
    }
    return aFolders;
}

} // namespace com::kel::vona::hierarchy
