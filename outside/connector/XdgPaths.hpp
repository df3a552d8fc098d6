#pragma once

#include <string>
#include <vector>

namespace com::kel::vona::hierarchy {

// The user's folders as the XDG base-directory and user-directory conventions name them, read
// from the process environment at the time of the call.
class XdgPaths {
public:
    // $HOME, else the home directory of the account; empty when neither is known.
    static std::string home();
    static std::string configHome();
    static std::string dataHome();
    // $XDG_DATA_DIRS in order of importance, or the standard /usr/local/share and /usr/share.
    static std::vector<std::string> dataDirs();
    // XDG_DESKTOP_DIR from user-dirs.dirs, else $HOME/Desktop.
    static std::string desktopDirectory();
};

} // namespace com::kel::vona::hierarchy
