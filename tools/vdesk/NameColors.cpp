// The colours of names on a terminal, from LS_COLORS.
#include "NameColors.hpp"

#include <unistd.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <sstream>

#include "Failure.hpp"

namespace vdesk {

namespace {

// The codes by key ("di", "ln", "fi", "*.txt"), while colours are on.
std::optional<std::map<std::string, std::string>> s_aCodes;

std::map<std::string, std::string> codesOf(const char* pColors)
{
    std::map<std::string, std::string> aCodes { { "di", "01;34" }, { "ln", "01;36" } };
    std::istringstream aEntries(pColors ? pColors : "");
    for (std::string aEntry; std::getline(aEntries, aEntry, ':');) {
        const std::size_t nEquals = aEntry.find('=');
        // Only digits and semicolons: a code is no place for other bytes.
        if (nEquals == std::string::npos || nEquals == 0
            || aEntry.find_first_not_of("0123456789;", nEquals + 1) != std::string::npos)
            continue;
        aCodes[aEntry.substr(0, nEquals)] = aEntry.substr(nEquals + 1);
    }
    return aCodes;
}

} // namespace

void NameColors::choose(const std::string& rWhen, bool bJson)
{
    if (rWhen != "auto" && rWhen != "always" && rWhen != "never")
        throw Failure(EXIT_USAGE, "--color takes auto, always or never, not '" + rWhen + "'");
    const bool bOn = !bJson
        && (rWhen == "always"
            || (rWhen == "auto" && isatty(STDOUT_FILENO) && std::getenv("TERM")
                && std::string(std::getenv("TERM")) != "dumb"));
    if (bOn)
        s_aCodes = codesOf(std::getenv("LS_COLORS"));
}

std::string NameColors::paint(const std::string& rShown, Kind eKind, const std::string& rName)
{
    if (!s_aCodes)
        return rShown;
    std::string aCode;
    if (eKind == Kind::FILE) {
        // The longest ending that has a colour, else the one for files.
        std::size_t nBest = 0;
        for (const auto& [aKey, aValue] : *s_aCodes) {
            const std::size_t nEnding = aKey.size() - 1;
            if (aKey[0] == '*' && nEnding > nBest && nEnding <= rName.size()
                && rName.compare(rName.size() - nEnding, nEnding, aKey, 1) == 0) {
                aCode = aValue;
                nBest = nEnding;
            }
        }
    }
    if (aCode.empty()) {
        auto aFound = s_aCodes->find(eKind == Kind::FOLDER ? "di"
                : eKind == Kind::LINK                      ? "ln"
                                                           : "fi");
        if (aFound != s_aCodes->end())
            aCode = aFound->second;
    }
    return aCode.empty() ? rShown : "\033[" + aCode + "m" + rShown + "\033[0m";
}

} // namespace vdesk
