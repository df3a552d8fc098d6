// The user's folders as the XDG user-directory convention names them.
#include "XdgPaths.hpp"

#include <vona/BoundedReader.hpp>
#include <vona/LineReader.hpp>
#include <vona/Path.hpp>
#include <vona/UserPaths.hpp>

namespace com::kel::vona::hierarchy {

namespace {

// Works out the user's folders from the environment at each call and keeps nothing. The home
// folder comes from HOME or else from the account database, and the config and data folders
// default to places below it. The desktop folder is looked up in user-dirs.dirs under the config
// folder, whose values are read with a small part of the shell's syntax; without a usable value
// there, it is "Desktop" in the home folder.
constexpr std::size_t USER_DIRS_LIMIT = 64 * 1024;

std::string trim(const std::string& rText)
{
    // The carriage return is in the set so that a file with CRLF line ends leaves none in the
    // value.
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
    // Outside quotes a blank or "#" ends the value, so "$HOME/My Files" in quotes followed by #
    // note gives $HOME/My Files. A backslash takes the next character as it is; one at the very
    // end stands for itself.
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
    // The slash test keeps longer variable names out: with home "/home/u", $HOME/Desk becomes
    // "/home/u/Desk", while $HOMES/Desk stays unexpanded and is refused below for not starting
    // with a slash.
    if (aValue.compare(0, aPrefix.size(), aPrefix) == 0
        && (aValue.size() == aPrefix.size() || aValue[aPrefix.size()] == '/'))
        aValue = rHome + aValue.substr(aPrefix.size());
    else if (aValue.compare(0, 7, "${HOME}") == 0 && (aValue.size() == 7 || aValue[7] == '/'))
        aValue = rHome + aValue.substr(7);
    return (!aValue.empty() && aValue.front() == '/') ? aValue : std::string();
}

} // namespace

std::string XdgPaths::desktopDirectory()
{
    const std::optional<std::string> aHome = UserPaths::home();
    if (!aHome)
        return std::string();
    const std::string aDefault = joinPath(*aHome, "Desktop");
    const std::optional<std::string> aConfig = UserPaths::configHome();
    const std::optional<std::string> aFile = aConfig
        ? BoundedReader::readStart(
            joinPath(*aConfig, "user-dirs.dirs"), USER_DIRS_LIMIT, BoundedReader::Links::Follow)
        : std::nullopt;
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
        std::string aValue = parseUserDirValue(aRest.substr(1), *aHome);
        if (!aValue.empty())
            aFound = aValue; // the last assignment counts, as when the shell sources the file
    }
    while (aFound.size() > 1 && aFound.back() == '/')
        aFound.pop_back();
    return aFound.empty() ? aDefault : aFound;
}

} // namespace com::kel::vona::hierarchy
