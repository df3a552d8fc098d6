// The user's folders as the XDG base-directory and user-directory conventions name them.
#include "XdgPaths.hpp"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

#include <vona/BoundedReader.hpp>

#include <vona/LineReader.hpp>

namespace com::kel::vona::hierarchy {

namespace {

constexpr std::size_t USER_DIRS_LIMIT = 64 * 1024;

std::string environmentValue(const char* pName)
{
    const char* pValue = std::getenv(pName);
    return pValue ? std::string(pValue) : std::string();
}

// Relative values in the XDG variables are invalid and must be ignored.
std::string absoluteOr(const std::string& rValue, const std::string& rDefault)
{
    return (!rValue.empty() && rValue.front() == '/') ? rValue : rDefault;
}

std::string accountHome()
{
    long nSize = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::string aBuffer(nSize > 0 ? static_cast<std::size_t>(nSize) : 16384, '\0');
    struct passwd aEntry { };
    struct passwd* pResult = nullptr;
    if (::getpwuid_r(::getuid(), &aEntry, aBuffer.data(), aBuffer.size(), &pResult) != 0 || !pResult
        || !pResult->pw_dir)
        return std::string();
    return pResult->pw_dir;
}

std::string trim(const std::string& rText)
{
    std::size_t nBegin = rText.find_first_not_of(" \t\r");
    if (nBegin == std::string::npos)
        return std::string();
    std::size_t nEnd = rText.find_last_not_of(" \t\r");
    return rText.substr(nBegin, nEnd - nBegin + 1);
}

// Removes shell quoting: double quotes and backslash escapes.
std::string unquote(const std::string& rValue)
{
    std::string aResult;
    bool bQuoted = false;
    for (std::size_t i = 0; i < rValue.size(); ++i) {
        char c = rValue[i];
        if (c == '"')
            bQuoted = !bQuoted;
        else if (c == '\\' && i + 1 < rValue.size())
            aResult += rValue[++i];
        else if (!bQuoted && (c == ' ' || c == '\t' || c == '#'))
            break;
        else
            aResult += c;
    }
    return aResult;
}

// The value of one NAME=value line of user-dirs.dirs, with quotes and escapes removed and a
// leading $HOME expanded; empty when the value is no absolute path.
std::string parseUserDirValue(const std::string& rValue, const std::string& rHome)
{
    std::string aValue = unquote(trim(rValue));
    const std::string aPrefix = "$HOME";
    if (aValue.compare(0, aPrefix.size(), aPrefix) == 0
        && (aValue.size() == aPrefix.size() || aValue[aPrefix.size()] == '/'))
        aValue = rHome + aValue.substr(aPrefix.size());
    else if (aValue.compare(0, 7, "${HOME}") == 0 && (aValue.size() == 7 || aValue[7] == '/'))
        aValue = rHome + aValue.substr(7);
    return (!aValue.empty() && aValue.front() == '/') ? aValue : std::string();
}

} // namespace

std::string XdgPaths::home()
{
    std::string aHome = environmentValue("HOME");
    return aHome.empty() ? accountHome() : aHome;
}

std::string XdgPaths::configHome()
{
    return absoluteOr(environmentValue("XDG_CONFIG_HOME"), home() + "/.config");
}

std::string XdgPaths::dataHome()
{
    return absoluteOr(environmentValue("XDG_DATA_HOME"), home() + "/.local/share");
}

std::vector<std::string> XdgPaths::dataDirs()
{
    std::string aList = environmentValue("XDG_DATA_DIRS");
    std::vector<std::string> aDirs;
    std::size_t nStart = 0;
    while (nStart <= aList.size()) {
        std::size_t nEnd = aList.find(':', nStart);
        if (nEnd == std::string::npos)
            nEnd = aList.size();
        std::string aDir = aList.substr(nStart, nEnd - nStart);
        if (!aDir.empty() && aDir.front() == '/')
            aDirs.push_back(aDir);
        nStart = nEnd + 1;
    }
    if (aDirs.empty())
        aDirs = { "/usr/local/share", "/usr/share" };
    return aDirs;
}

std::string XdgPaths::desktopDirectory()
{
    const std::string aHome = home();
    std::string aDefault = aHome + "/Desktop";
    std::optional<std::string> aFile = BoundedReader::readStart(
        configHome() + "/user-dirs.dirs", USER_DIRS_LIMIT, BoundedReader::Links::Follow);
    if (!aFile)
        return aDefault;
    std::string aFound;
    std::string aNext;
    for (LineReader aLines(*aFile); aLines.next(aNext);) {
        std::string aLine = trim(aNext);
        const std::string aKey = "XDG_DESKTOP_DIR";
        if (aLine.compare(0, aKey.size(), aKey) != 0)
            continue;
        std::string aRest = trim(aLine.substr(aKey.size()));
        if (aRest.empty() || aRest.front() != '=')
            continue;
        std::string aValue = parseUserDirValue(aRest.substr(1), aHome);
        if (!aValue.empty())
            aFound = aValue; // the last assignment counts, as when the shell sources the file
    }
    while (aFound.size() > 1 && aFound.back() == '/')
        aFound.pop_back();
    return aFound.empty() ? aDefault : aFound;
}

} // namespace com::kel::vona::hierarchy
