#pragma once

/// @file
/// The user's home, XDG and runtime folders.

#include <optional>
#include <string>
#include <vector>

namespace com::kel::vona {

/// The user's own folders as the desktop's base-directory rules name them, the one home rule of
/// every part: read from the environment and the account database at each call, so that a
/// process that changes HOME sees the change at once. Relative values in the variables are
/// ignored, as the rules say.
class UserPaths {
public:
    /// $HOME when it is an absolute path, else the home folder of the account the process runs as
    /// (its effective uid); nothing when neither names one (missingHome says why).
    static std::optional<std::string> home();
    /// Why home() found nothing, for a message: "HOME is not set and user 54321 has no account".
    static std::string missingHome();

    /// $XDG_CONFIG_HOME, else home/.config; nothing without a home.
    static std::optional<std::string> configHome();
    /// $XDG_DATA_HOME, else home/.local/share; nothing without a home.
    static std::optional<std::string> dataHome();
    /// The folders of $XDG_DATA_DIRS in order of importance, else /usr/local/share and /usr/share.
    static std::vector<std::string> dataDirs();
    /// $XDG_RUNTIME_DIR; nothing when it is not set, where the rules leave the choice of a
    /// substitute to the program.
    static std::optional<std::string> runtimeDir();
    /// $TMPDIR, else /tmp.
    static std::string temporaryDir();
};

} // namespace com::kel::vona
