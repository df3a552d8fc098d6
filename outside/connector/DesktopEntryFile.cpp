// The shown name of a desktop entry file, read and written in the user's language.
#include "DesktopEntryFile.hpp"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "KeyFile.hpp"
#include <vona/BoundedReader.hpp>

#include <vona/FileReplacement.hpp>
#include <vona/ValueEscapes.hpp>

namespace com::kel::vona::hierarchy {

namespace {

// Entries are small; this bounds what a huge file on the desktop can cost.
constexpr std::size_t ENTRY_LIMIT = 64 * 1024;
const std::string GROUP = "Desktop Entry";

std::optional<std::string> shownKey(const KeyFile& rFile, const std::string& rLang)
{
    for (const std::string& rKey : DesktopEntryFile::nameKeys(rLang))
        if (rFile.getValue(GROUP, rKey))
            return rKey;
    return std::nullopt;
}

} // namespace

std::vector<std::string> DesktopEntryFile::nameKeys(const std::string& rLang)
{
    std::string aLang = rLang;
    std::string aModifier;
    if (std::size_t nAt = aLang.find('@'); nAt != std::string::npos) {
        aModifier = aLang.substr(nAt);
        aLang.erase(nAt);
    }
    if (std::size_t nDot = aLang.find('.'); nDot != std::string::npos)
        aLang.erase(nDot);
    std::string aLanguage = aLang.substr(0, aLang.find('_'));
    bool bCountry = aLanguage.size() < aLang.size();

    std::vector<std::string> aKeys;
    auto add = [&aKeys](const std::string& rLocale) { aKeys.push_back("Name[" + rLocale + "]"); };
    if (!aLanguage.empty() && aLang != "C" && aLang != "POSIX") {
        if (bCountry && !aModifier.empty())
            add(aLang + aModifier);
        if (bCountry)
            add(aLang);
        if (!aModifier.empty())
            add(aLanguage + aModifier);
        add(aLanguage);
    }
    aKeys.push_back("Name");
    return aKeys;
}

std::optional<std::string> DesktopEntryFile::readName(
    const std::string& rPath, const std::string& rLang)
{
    std::optional<std::string> aText
        = BoundedReader::readStart(rPath, ENTRY_LIMIT, BoundedReader::Links::Refuse);
    if (!aText)
        return std::nullopt;
    KeyFile aFile(*aText);
    std::optional<std::string> aKey = shownKey(aFile, rLang);
    if (!aKey)
        return std::nullopt;
    std::string aName = unescapeValue(*aFile.getValue(GROUP, *aKey));
    return aName.empty() ? std::nullopt : std::optional<std::string>(aName);
}

bool DesktopEntryFile::writeName(
    const std::string& rPath, const std::string& rLang, const std::string& rName)
{
    struct stat aStat { };
    if (::lstat(rPath.c_str(), &aStat) != 0 || !S_ISREG(aStat.st_mode))
        return false;
    // Writing back only part of a file would lose the rest: refuse what is too long to read whole.
    std::optional<std::string> aText
        = BoundedReader::readWhole(rPath, ENTRY_LIMIT, BoundedReader::Links::Refuse);
    if (!aText)
        return false;
    KeyFile aFile(*aText);
    if (!aFile.setValue(GROUP, shownKey(aFile, rLang).value_or("Name"), escapeValue(rName)))
        return false;
    // The temporary is hidden, so that a scan of the desktop meanwhile does not show it.
    return replaceFile(rPath, aFile.toString(), aStat.st_mode & 07777, ReplacementName::Hidden)
        == 0;
}

} // namespace com::kel::vona::hierarchy
