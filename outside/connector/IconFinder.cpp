// Finds icon files by name in the user's icon theme, its parents and hicolor.
#include "IconFinder.hpp"

#include <vona/Path.hpp>
#include <vona/UserPaths.hpp>

namespace com::kel::vona::hierarchy {

namespace {

// Parents of parents are followed, but a theme that names itself through a cycle must not
// make the chain endless.
constexpr std::size_t MAX_CHAIN = 32;

} // namespace

std::vector<std::string> IconFinder::standardBaseDirectories()
{
    std::vector<std::string> aDirs;
    if (const std::optional<std::string> aHome = UserPaths::home())
        aDirs.push_back(joinPath(*aHome, ".icons"));
    if (const std::optional<std::string> aData = UserPaths::dataHome())
        aDirs.push_back(joinPath(*aData, "icons"));
    for (const std::string& rDir : UserPaths::dataDirs())
        aDirs.push_back(joinPath(rDir, "icons"));
    return aDirs;
}

IconFinder::IconFinder(std::string aTheme, std::vector<std::string> aBaseDirectories)
    : m_aTheme(std::move(aTheme))
    , m_aBaseDirectories(std::move(aBaseDirectories))
{
}

void IconFinder::addTheme(const std::string& rName)
{
    if (m_aChain.size() >= MAX_CHAIN)
        return;
    for (const auto& pTheme : m_aChain)
        if (pTheme->getName() == rName)
            return;
    std::unique_ptr<IconTheme> pTheme = IconTheme::load(rName, m_aBaseDirectories);
    if (!pTheme)
        return;
    std::vector<std::string> aParents = pTheme->getParents();
    m_aChain.push_back(std::move(pTheme));
    for (const std::string& rParent : aParents)
        addTheme(rParent);
}

void IconFinder::loadThemes()
{
    if (m_bLoaded)
        return;
    m_bLoaded = true;
    for (const std::string& rName : { m_aTheme, std::string("Adwaita") }) {
        addTheme(rName);
        if (!m_aChain.empty())
            break;
    }
    addTheme("hicolor");
}

std::string IconFinder::search(const std::vector<std::string>& rNames, int nSize) const
{
    for (const auto& pTheme : m_aChain)
        for (const std::string& rName : rNames) {
            std::string aPath = pTheme->find(rName, nSize);
            if (!aPath.empty())
                return aPath;
        }
    return std::string();
}

std::string IconFinder::find(const std::vector<std::string>& rNames, int nSize)
{
    std::string aKey = std::to_string(nSize);
    for (const std::string& rName : rNames)
        aKey += '\n' + rName;
    std::lock_guard aGuard(m_aMutex);
    loadThemes();
    auto aFound = m_aCache.find(aKey);
    if (aFound != m_aCache.end())
        return aFound->second;
    std::string aPath = search(rNames, nSize);
    m_aCache.emplace(std::move(aKey), aPath);
    return aPath;
}

std::string IconFinder::getThemeName()
{
    std::lock_guard aGuard(m_aMutex);
    loadThemes();
    return m_aChain.empty() ? std::string() : m_aChain.front()->getName();
}

} // namespace com::kel::vona::hierarchy
