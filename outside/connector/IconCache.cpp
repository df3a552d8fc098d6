// A theme folder's icon-theme.cache: icon names to the folders that hold them.
#include "IconCache.hpp"

#include <sys/stat.h>

namespace com::kel::vona::hierarchy {

namespace {

constexpr std::uint16_t MAJOR_VERSION = 1;
constexpr std::uint16_t PNG_FLAG = 4;
// Far above the largest theme's cache; a bigger file is no cache of ours to map.
constexpr std::size_t SIZE_LIMIT = 256 * 1024 * 1024;
// Header: major, minor, hash offset, directory-list offset.
constexpr std::size_t HEADER_SIZE = 12;
// An icon entry: next offset, name offset, image-list offset.
constexpr std::size_t ICON_SIZE = 12;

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
    std::optional<MappedFile> aFile = MappedFile::open(
        rThemeFolder + "/icon-theme.cache", HEADER_SIZE, SIZE_LIMIT, aFolder.st_mtim);
    std::uint16_t nMajor = 0;
    if (!aFile || !aFile->readU16(0, nMajor) || nMajor != MAJOR_VERSION)
        return nullptr;
    return std::unique_ptr<IconCache>(new IconCache(std::move(*aFile)));
}

IconCache::IconCache(MappedFile aFile)
    : m_aFile(std::move(aFile))
{
}

std::vector<std::string> IconCache::getDirectories() const
{
    std::vector<std::string> aDirectories;
    std::uint32_t nList = 0;
    std::uint32_t nCount = 0;
    if (!m_aFile.readU32(8, nList) || !m_aFile.readU32(nList, nCount))
        return aDirectories;
    for (std::uint32_t i = 0; i < nCount; ++i) {
        std::uint32_t nName = 0;
        std::string_view aName;
        if (!m_aFile.readU32(nList + 4 + 4 * i, nName) || !m_aFile.readString(nName, aName))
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
    if (aIcon.empty() || !m_aFile.readU32(4, nHash) || !m_aFile.readU32(nHash, nBuckets)
        || nBuckets == 0 || !m_aFile.readU32(nHash + 4 + 4 * (hashOf(aIcon) % nBuckets), nIcon))
        return 0;
    // A chain longer than the file has room for entries goes round in a circle.
    for (std::size_t nSteps = m_aFile.size() / ICON_SIZE; nIcon != 0 && nSteps > 0; --nSteps) {
        std::uint32_t nName = 0;
        std::string_view aName;
        if (!m_aFile.readU32(nIcon + 4, nName) || !m_aFile.readString(nName, aName))
            return 0;
        if (aName == aIcon)
            return nIcon;
        if (!m_aFile.readU32(nIcon, nIcon))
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
    if (nIcon == 0 || !m_aFile.readU32(nIcon + 8, nImages) || !m_aFile.readU32(nImages, nCount))
        return aFolders;
    // An image: directory number, flags, data offset.
    for (std::uint32_t i = 0;
         i < nCount && std::size_t(nImages) + 4 + 8 * (i + 1) <= m_aFile.size(); ++i) {
        std::uint16_t nDirectory = 0;
        std::uint16_t nFlags = 0;
        const std::uint32_t nImage = nImages + 4 + 8 * i;
        if (m_aFile.readU16(nImage, nDirectory) && m_aFile.readU16(nImage + 2, nFlags)
            && (nFlags & PNG_FLAG))
            aFolders.push_back(nDirectory);
    }
    return aFolders;
}

} // namespace com::kel::vona::hierarchy
