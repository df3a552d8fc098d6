#pragma once

#include <vona/Types.hpp>

#include <string>

namespace com::kel::vona {

// The user's home directory: $HOME when it is absolute, else the account's home, else "/".
std::string homeDirectory();
// $XDG_CONFIG_HOME when it is absolute, else the home directory + "/.config".
std::string userConfigDirectory();
// $TMPDIR when it is absolute, else "/tmp".
std::string temporaryDirectory();

} // namespace com::kel::vona
