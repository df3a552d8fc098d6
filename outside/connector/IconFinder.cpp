// Finds icon files by name in the user's icon theme, its parents and hicolor.
#include "IconFinder.hpp"

#include <algorithm>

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

bool IconFinder::addTheme(const std::string& rName)
{
    std::unique_ptr<IconTheme> pTheme = IconTheme::load(rName, m_aBaseDirectories);
    if (!pTheme)
        return false;
    const std::vector<std::string>& rParents = pTheme->getParents();
    m_aPending.insert(m_aPending.end(), rParents.rbegin(), rParents.rend());
    m_aChain.push_back(std::move(pTheme));
    return true;
}

// The chain is the configured theme (or Adwaita when that is not installed), its parents and
// theirs depth first, then hicolor; a theme already in the chain is not read again.
bool IconFinder::extendChain()
{
    while (!m_aPending.empty() && m_aChain.size() < MAX_CHAIN) {
        const std::string aName = std::move(m_aPending.back());
        m_aPending.pop_back();
        const bool bKnown = std::any_of(m_aChain.begin(), m_aChain.end(),
            [&](const auto& pTheme) { return pTheme->getName() == aName; });
        if (!bKnown && addTheme(aName))
            return true;
    }
    return false;
}

void IconFinder::loadThemes()
{
    if (m_bLoaded)
        return;
    m_bLoaded = true;
    m_aPending.push_back("hicolor");
    for (const std::string& rName : { m_aTheme, std::string("Adwaita") })
        if (addTheme(rName))
            break;
}

std::string IconFinder::search(const std::vector<std::string>& rNames, int nSize)
{
    for (std::size_t nTheme = 0; nTheme < m_aChain.size() || extendChain(); ++nTheme)
        for (const std::string& rName : rNames) {
            std::string aPath = m_aChain[nTheme]->find(rName, nSize);
            if (!aPath.empty())
                return aPath;
        }
    return std::string();
}

std::string IconFinder::find(const std::vector<std::string>& rNames, int nSize)
{
    // The key keeps the names in order, as the order affects the answer: size 48 with a and b
    // gives "48", "a", "b" joined by newlines.
    std::string aKey = std::to_string(nSize);
    for (const std::string& rName : rNames)
        aKey += '\n' + rName;
    std::lock_guard aGuard(m_aMutex);
    loadThemes();
    auto aFound = m_aCache.find(aKey);
    if (aFound != m_aCache.end())
        return aFound->second;
    std::string aPath = search(rNames, nSize);
    // An empty path is stored too, so a failed search is not repeated.
    m_aCache.emplace(std::move(aKey), aPath);
    return aPath;
}

std::string IconFinder::getThemeName()
{
    std::lock_guard aGuard(m_aMutex);
    loadThemes();
    if (m_aChain.empty())
        extendChain();
    return m_aChain.empty() ? std::string() : m_aChain.front()->getName();
}

} // namespace com::kel::vona::hierarchy
