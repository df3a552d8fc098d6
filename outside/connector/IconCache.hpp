#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "MappedFile.hpp"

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

    // The folders the cache knows, relative to the theme folder ("48x48/mimetypes"), in the
    // order its entries number them.
    std::vector<std::string> getDirectories() const;

    // The numbers (into getDirectories) of the folders that hold the icon as a PNG file.
    std::vector<std::uint16_t> findPng(std::string_view aIcon) const;

private:
    explicit IconCache(MappedFile aFile);
    std::uint32_t findIcon(std::string_view aIcon) const;

    const MappedFile m_aFile;
};

} // namespace com::kel::vona::hierarchy
