#pragma once

#include <vona/Types.hpp>

#include <string>

namespace com::kel::vona {

// File names between framework strings and the system's bytes, in the system's text encoding
// (every byte string survives the round trip).
String pathToString(const std::string& rPath);
std::string stringToPath(const String& rPath);

// The user's home directory: $HOME when it is absolute, else the account's home, else "/".
std::string homeDirectory();
// $XDG_CONFIG_HOME when it is absolute, else the home directory + "/.config".
std::string userConfigDirectory();
// $TMPDIR when it is absolute, else "/tmp".
std::string temporaryDirectory();

} // namespace com::kel::vona

namespace com::kel::vona {

// The path with repeated '/' collapsed, "." components gone, ".." taking away the component
// before it (never above "/") and no trailing '/'; purely lexical.
std::string normalizePath(const std::string& rPath);

} // namespace com::kel::vona
