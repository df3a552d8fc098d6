// The user's home, configuration and temporary directories.
#include "SystemPaths.hpp"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace com::kel::vona {

namespace {

// Finds per-user directories from environment variables, taking a value only when it starts with
// '/', so an empty or relative one counts as unset.
const char* absoluteVariable(const char* pName)
{
    const char* pValue = std::getenv(pName);
    return pValue && pValue[0] == '/' ? pValue : nullptr;
}

} // namespace

std::string homeDirectory()
{
    if (const char* pHome = absoluteVariable("HOME"))
        return pHome;
    struct passwd aAccount;
    struct passwd* pFound = nullptr;
    std::vector<char> aBuffer(16384);
    // The call can return 0 with pFound null when the user has no account entry, so both are
    // tested. pw_dir points into aBuffer; the returned string copies it before the buffer goes.
    if (::getpwuid_r(::geteuid(), &aAccount, aBuffer.data(), aBuffer.size(), &pFound) == 0 && pFound
        && pFound->pw_dir && pFound->pw_dir[0] == '/')
        return pFound->pw_dir;
    return "/";
}

std::string userConfigDirectory()
{
    if (const char* pConfig = absoluteVariable("XDG_CONFIG_HOME"))
        return pConfig;
    std::string aHome = homeDirectory();
    // A home of "/" is dropped first, giving "/.config" rather than "//.config".
    return (aHome == "/" ? "" : aHome) + "/.config";
}

std::string temporaryDirectory()
{
    const char* pTemp = absoluteVariable("TMPDIR");
    return pTemp ? pTemp : "/tmp";
}

} // namespace com::kel::vona
