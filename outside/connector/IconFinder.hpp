#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "IconTheme.hpp"

namespace com::kel::vona::hierarchy {

// Finds icon files by name in the user's icon theme, its parents and then hicolor, as the icon
// theme conventions say. Safe to use from many threads; a theme of the chain is read when a
// search first reaches it (most icons are found in the first) and each answer is kept, so that a
// folder of many files of one type searches the themes once.
class IconFinder {
public:
    // $HOME/.icons, $XDG_DATA_HOME/icons and the icons folder of each of $XDG_DATA_DIRS.
    static std::vector<std::string> standardBaseDirectories();

    // aTheme is the theme the desktop is set to use, empty when none is set.
    IconFinder(std::string aTheme, std::vector<std::string> aBaseDirectories);

    // The PNG file for the first of the names that some theme of the chain has, closest to nSize;
    // empty when none has any.
    std::string find(const std::vector<std::string>& rNames, int nSize);

    // The name of the theme in use (the configured one if installed, else Adwaita or hicolor).
    std::string getThemeName();

private:
    void loadThemes();
    // Reads the theme and puts it at the end of the chain, its parents next in line; false when
    // it is not installed.
    bool addTheme(const std::string& rName);
    // Reads the next theme of the chain; false when the chain has no more.
    bool extendChain();
    std::string search(const std::vector<std::string>& rNames, int nSize);

    std::mutex m_aMutex;
    std::string m_aTheme;
    std::vector<std::string> m_aBaseDirectories;
    bool m_bLoaded = false;
    std::vector<std::unique_ptr<IconTheme>> m_aChain;
    // The themes still to be read, in the reverse of their order in the chain.
    std::vector<std::string> m_aPending;
    std::unordered_map<std::string, std::string> m_aCache;
};

} // namespace com::kel::vona::hierarchy
