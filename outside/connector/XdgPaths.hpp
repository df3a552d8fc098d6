#pragma once

#include <string>

namespace com::kel::vona::hierarchy {

// The user's folders as the XDG user-directory convention names them, read from the process
// environment and the user's settings at the time of the call.
class XdgPaths {
public:
    // XDG_DESKTOP_DIR from user-dirs.dirs, else home/Desktop; empty without a home folder.
    static std::string desktopDirectory();
};

} // namespace com::kel::vona::hierarchy
