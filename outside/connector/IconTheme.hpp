#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace com::kel::vona::hierarchy {

// One installed icon theme: the folders its index.theme lists, and the PNG icons in them. The
// folders are read once, when the theme is loaded, so that finding an icon touches no disk; only
// the size folders that are there are opened, and an icon is kept by name and folder alone.
class IconTheme {
public:
    // The theme of that name from the first base folder that has its index.theme (its icons may
    // lie below every base folder); null when none has.
    static std::unique_ptr<IconTheme> load(
        const std::string& rName, const std::vector<std::string>& rBaseDirectories);

    const std::string& getName() const { return m_aName; }
    const std::vector<std::string>& getParents() const { return m_aParents; }

    // The absolute path of the PNG file for the icon whose folder fits nSize best, or empty.
    std::string find(const std::string& rIcon, int nSize) const;

private:
    enum class SizeType { Fixed, Scalable, Threshold };
    struct Directory {
        std::string aName;
        int nSize = 0;
        int nMinSize = 0;
        int nMaxSize = 0;
        int nThreshold = 2;
        SizeType eType = SizeType::Threshold;
    };
    struct Location {
        std::uint32_t nDirectory;
        std::uint32_t nRoot;
    };

    IconTheme() = default;
    void scan();
    void scanFolder(std::uint32_t nDirectory, std::uint32_t nRoot);
    static int distance(const Directory& rDirectory, int nSize);

    std::string m_aName;
    std::vector<std::string> m_aParents;
    std::vector<Directory> m_aDirectories;
    std::vector<std::string> m_aRoots;
    std::unordered_map<std::string, std::vector<Location>> m_aIcons;
};

} // namespace com::kel::vona::hierarchy
