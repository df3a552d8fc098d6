#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "IconCache.hpp"
#include "KeyFile.hpp"
#include "TextHash.hpp"

namespace com::kel::vona::hierarchy {

// One installed icon theme: the folders its index.theme lists, and the PNG icons in them. A theme
// folder with a current icon-theme.cache is answered from the cache alone; in one without, an
// icon is looked for when it is first asked for, in the size folders that are there, best size
// first, and no folder is read whole.
class IconTheme {
public:
    // The theme of that name from the first base folder that has its index.theme (its icons may
    // lie below every base folder); null when none has.
    static std::unique_ptr<IconTheme> load(
        const std::string& rName, const std::vector<std::string>& rBaseDirectories);

    const std::string& getName() const { return m_aName; }
    const std::vector<std::string>& getParents() const { return m_aParents; }

    // The absolute path of the PNG file for the icon whose folder fits nSize best, or empty. Not
    // to be called from two threads at once.
    std::string find(const std::string& rIcon, int nSize) const;

private:
    enum class SizeType { Fixed, Scalable, Threshold };
    // What the index says of a folder's icons.
    struct Sizes {
        bool bUsable = false; // of scale 1 and of a size
        int nSize = 0;
        int nMinSize = 0;
        int nMaxSize = 0;
        int nThreshold = 2;
        SizeType eType = SizeType::Threshold;
    };
    struct Directory {
        std::string aName;
        // Read from the index when first needed: with caches, only the folders that hold an icon
        // asked for are.
        mutable std::optional<Sizes> aSizes;
    };
    // The theme's folder below one base folder.
    struct Root {
        std::string aFolder;
        std::unique_ptr<IconCache> pCache;
        // For each folder the cache numbers, the index of that folder in m_aDirectories, or
        // NOT_LISTED.
        std::vector<std::uint32_t> aCacheDirectories;
        // What the folder is known to have: with a cache, the folders it lists ("48x48/apps");
        // without, the names at the folder's top ("48x48", "scalable").
        TextSet aPresent;
    };
    static constexpr std::uint32_t NOT_LISTED = UINT32_MAX;

    IconTheme() = default;
    void openRoot(std::string aFolder);
    bool isInstalled(std::string_view aDirectory) const;
    const Sizes& sizesOf(std::uint32_t nDirectory) const;
    void numberCacheDirectories(Root& rRoot) const;
    // The usable ones of the folders in the order they are tried for nSize: the closest first,
    // ties in the index's order.
    std::vector<std::uint32_t> byDistance(std::vector<std::uint32_t> aDirectories, int nSize) const;
    bool holds(const Root& rRoot, std::uint32_t nDirectory, const std::string& rIcon,
        const std::vector<std::uint32_t>& rCached) const;
    static int distance(const Sizes& rSizes, int nSize);

    std::unique_ptr<KeyFile> m_pIndex;
    std::string m_aName;
    std::vector<std::string> m_aParents;
    std::vector<Directory> m_aDirectories;
    std::vector<Root> m_aRoots;
    // Whether every base folder that has the theme has a cache: then only the folders the caches
    // name for an icon need be looked at.
    bool m_bAllCached = true;
};

} // namespace com::kel::vona::hierarchy
