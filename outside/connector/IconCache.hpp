#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace com::kel::vona::hierarchy {

// The icon-theme.cache that gtk-update-icon-cache writes into a theme folder, mapped read-only:
// which of the theme's folders hold an icon of a given name, without reading the folders. The
// file is anyone's to write, so every offset is checked against its size before use.
class IconCache {
public:
    // The cache of the theme folder, or null when there is none we can read or when the folder
    // changed after the cache was written (icons added since would be missing from it).
    static std::unique_ptr<IconCache> open(const std::string& rThemeFolder);

    IconCache(const IconCache&) = delete;
    IconCache& operator=(const IconCache&) = delete;
    ~IconCache();

    // The folders the cache knows, relative to the theme folder ("48x48/mimetypes"), in the
    // order its entries number them.
    std::vector<std::string> getDirectories() const;

    // The numbers (into getDirectories) of the folders that hold the icon as a PNG file.
    std::vector<std::uint16_t> findPng(std::string_view aIcon) const;

private:
    IconCache(const unsigned char* pData, std::size_t nSize);
    bool readU16(std::uint32_t nOffset, std::uint16_t& rValue) const;
    bool readU32(std::uint32_t nOffset, std::uint32_t& rValue) const;
    // The NUL-terminated text at the offset, or nothing when it would run past the end.
    bool readString(std::uint32_t nOffset, std::string_view& rText) const;
    std::uint32_t findIcon(std::string_view aIcon) const;

    const unsigned char* m_pData;
    std::size_t m_nSize;
};

} // namespace com::kel::vona::hierarchy
