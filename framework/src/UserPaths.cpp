// The user's home and XDG folders, by one rule for every part.
#include <vona/UserPaths.hpp>

#include <unistd.h>

#include <cstdlib>
#include <string_view>

#include "AccountEntry.hpp"
#include <vona/Path.hpp>
#include <vona/SystemError.hpp>

namespace com::kel::vona {

namespace {

std::optional<std::string> absoluteVariable(const char* pName)
{
    const char* pValue = std::getenv(pName);
    if (!pValue || pValue[0] != '/')
        return std::nullopt;
    return std::string(pValue);
}

// The home folder of the account of the effective uid, when it has one that is absolute.
std::optional<std::string> accountHome()
{
    const std::optional<AccountEntry> aAccount = AccountEntry::ofUid(::geteuid());
    if (!aAccount || aAccount->aHome.empty() || aAccount->aHome[0] != '/')
        return std::nullopt;
    return aAccount->aHome;
}

std::optional<std::string> belowHome(const char* pVariable, const char* pDefault)
{
    if (std::optional<std::string> aValue = absoluteVariable(pVariable))
        return aValue;
    std::optional<std::string> aHome = UserPaths::home();
    if (!aHome)
        return std::nullopt;
    return joinPath(*aHome, pDefault);
}

} // namespace

std::optional<std::string> UserPaths::home()
{
    if (std::optional<std::string> aHome = absoluteVariable("HOME"))
        return aHome;
    return accountHome();
}

std::string UserPaths::missingHome()
{
    const char* pHome = std::getenv("HOME");
    const std::string aWhy = !pHome || !*pHome
        ? "HOME is not set"
        : "HOME is not an absolute path (" + quotedPath(pHome) + ")";
    return aWhy + " and user " + std::to_string(::geteuid()) + " has no account with a home folder";
}

std::optional<std::string> UserPaths::configHome()
{
    return belowHome("XDG_CONFIG_HOME", ".config");
}

std::optional<std::string> UserPaths::dataHome()
{
    return belowHome("XDG_DATA_HOME", ".local/share");
}

std::vector<std::string> UserPaths::dataDirs()
{
    const char* pList = std::getenv("XDG_DATA_DIRS");
    std::vector<std::string> aDirs;
    std::string_view aRest = pList ? pList : "";
    while (!aRest.empty()) {
        const std::size_t nEnd = std::min(aRest.find(':'), aRest.size());
        if (aRest.front() == '/')
            aDirs.emplace_back(aRest.substr(0, nEnd));
        aRest.remove_prefix(std::min(nEnd + 1, aRest.size()));
    }
    if (aDirs.empty())
        aDirs = { "/usr/local/share", "/usr/share" };
    return aDirs;
}

std::optional<std::string> UserPaths::runtimeDir() { return absoluteVariable("XDG_RUNTIME_DIR"); }

std::string UserPaths::temporaryDir() { return absoluteVariable("TMPDIR").value_or("/tmp"); }

} // namespace com::kel::vona
