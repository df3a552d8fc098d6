// The desktop's look as the GTK settings files record it.
#include "GtkSettings.hpp"

#include "KeyFile.hpp"
#include <vona/BoundedReader.hpp>
#include <vona/Path.hpp>
#include <vona/UserPaths.hpp>

#include <vona/ValueEscapes.hpp>

namespace com::kel::vona::hierarchy {

namespace {

// A longer file is cut here rather than refused, so keys near its beginning are still found.
constexpr std::size_t SETTINGS_LIMIT = 64 * 1024;

} // namespace

std::string GtkSettings::get(const std::string& rKey)
{
    const std::optional<std::string> aConfig = UserPaths::configHome();
    if (!aConfig)
        return std::string();
    for (const char* pFile : { "gtk-4.0/settings.ini", "gtk-3.0/settings.ini" }) {
        std::optional<std::string> aText = BoundedReader::readStart(
            joinPath(*aConfig, pFile), SETTINGS_LIMIT, BoundedReader::Links::Follow);
        if (!aText)
            continue;
        std::optional<std::string> aValue = KeyFile(*aText).getValue("Settings", rKey);
        if (aValue && !aValue->empty())
            return unescapeValue(*aValue);
    }
    return std::string();
}

} // namespace com::kel::vona::hierarchy
