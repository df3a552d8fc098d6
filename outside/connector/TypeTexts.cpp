// The per-type texts of the MIME database and the icon themes, shared by the connectors.
#include "TypeTexts.hpp"

#include <vona/Strings.hpp>

#include "GtkSettings.hpp"

namespace com::kel::vona::hierarchy {

namespace {

std::string keyOf(const std::vector<std::string>& rMimeDirectories, const std::string& rTheme,
    const std::vector<std::string>& rIconDirectories)
{
    // A zero byte can be in no path or theme name, so no two inputs give the same key.
    std::string aKey = rTheme;
    for (const auto* pList : { &rMimeDirectories, &rIconDirectories }) {
        aKey += '\0';
        for (const std::string& rDirectory : *pList)
            aKey += rDirectory + '\0';
    }
    return aKey;
}

} // namespace

std::shared_ptr<TypeTexts> TypeTexts::shared()
{
    static std::mutex& rMutex = *new std::mutex;
    static auto& rLast = *new std::pair<std::string, std::weak_ptr<TypeTexts>>;
    std::vector<std::string> aMimeDirectories = MimeDatabase::standardDirectories();
    std::string aTheme = GtkSettings::get("gtk-icon-theme-name");
    std::vector<std::string> aIconDirectories = IconFinder::standardBaseDirectories();
    std::string aKey = keyOf(aMimeDirectories, aTheme, aIconDirectories);
    std::lock_guard aGuard(rMutex);
    if (auto pTexts = rLast.second.lock(); pTexts && rLast.first == aKey)
        return pTexts;
    auto pTexts = std::make_shared<TypeTexts>(
        aMimeDirectories, std::move(aTheme), std::move(aIconDirectories));
    rLast = { std::move(aKey), pTexts };
    return pTexts;
}

TypeTexts::TypeTexts(const std::vector<std::string>& rMimeDirectories, std::string aTheme,
    std::vector<std::string> aIconDirectories)
    : m_aDatabase(rMimeDirectories)
    , m_aIconFinder(std::move(aTheme), std::move(aIconDirectories))
{
}

const TypeTexts::Icons& TypeTexts::icons(std::string_view aType)
{
    {
        std::lock_guard aGuard(m_aMutex);
        if (auto aFound = m_aIcons.find(aType); aFound != m_aIcons.end())
            return aFound->second;
    }
    // The first search of a type reads the themes: not under this lock, which every listing
    // takes for the type names.
    const std::vector<std::string> aNames = m_aDatabase.iconNames(std::string(aType));
    Icons aIcons { m_aIconFinder.find(aNames, LARGE_ICON_SIZE),
        m_aIconFinder.find(aNames, SMALL_ICON_SIZE) };
    std::lock_guard aGuard(m_aMutex);
    return m_aIcons.emplace(aType, std::move(aIcons)).first->second;
}

} // namespace com::kel::vona::hierarchy
