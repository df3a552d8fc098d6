// The choice of a content's kind by what lies at its path, and the one place
// that constructs contents for paths.
#include "content/DesktopContent.hpp"

#include "component/SuperRootContent.hpp"
#include "kinds/DesktopFileContent.hpp"
#include "kinds/DesktopFolderContent.hpp"
#include "kinds/DesktopLinkContent.hpp"
#include "kinds/DesktopURLContent.hpp"

#include <filehelper/file_helper.hpp>

namespace com::kel::vona::hierarchy {

namespace {

// Whether the last component's extension is "url" (a normalized path ends in
// its last component): told without copying the extension out.
bool isUrlFile(std::u16string_view aPath)
{
    const std::size_t nSlash = aPath.rfind(u'/');
    return aPath.substr(nSlash == std::u16string_view::npos ? 0 : nSlash + 1).ends_with(u".url");
}

DesktopContent* makeContent(const SharedPath& rPath,
    const Reference<XUnxDesktopConnector>& xConnector, const struct stat& rStat,
    DesktopFirstTexts&& rTexts)
{
    switch (rStat.st_mode & S_IFMT) {
    case S_IFLNK:
        return new DesktopLinkContent(rPath, xConnector, rStat, std::move(rTexts));
    case S_IFDIR:
        return new DesktopFolderContent(rPath, xConnector, rStat, std::move(rTexts));
    default:
        if (isUrlFile(rPath.view()))
            return new DesktopURLContent(rPath, xConnector, rStat, std::move(rTexts));
        return new DesktopFileContent(rPath, xConnector, rStat, std::move(rTexts));
    }
}

} // namespace

DesktopContent::ContentEntry DesktopContent::createDesktopContent(
    const String& rPath, const Reference<XUnxDesktopConnector>& xConnector)
{
    Guard aGuard(s_aAllDesktopContentsMutex);
    ContentEntry aEntry = findDesktopContent(rPath);
    if (aEntry.is())
        return aEntry;
    String aPath = file_helper::normalizeFileName(rPath);
    // A relative path would mean whatever the process's working directory
    // makes of it: contents exist only for absolute paths.
    struct stat aStat;
    if (aPath.empty() || aPath[0] != u'/'
        || ::lstat(SuperRootContent::convertFilename(aPath).c_str(), &aStat) != 0)
        return {};
    return createDesktopContent(SharedPath(aPath), xConnector, aStat);
}

DesktopContent::ContentEntry DesktopContent::createDesktopContent(const SharedPath& rPath,
    const Reference<XUnxDesktopConnector>& xConnector, const struct stat& rStat)
{
    // The connector is asked before the registry is locked: listings on other
    // threads go on making their contents meanwhile.
    FirstTexts aTexts = askFirstTexts(rPath, xConnector, rStat);
    Guard aGuard(s_aAllDesktopContentsMutex);
    // One lookup: the entry found or made here is the one the new content takes.
    auto [aFound, bMade] = s_aAllDesktopContents.try_emplace(rPath, nullptr);
    if (!bMade && aFound->second->tryAcquire())
        return { aFound->second,
            Reference<ucb::XContent>(static_cast<ucb::XContent*>(aFound->second), NoAcquire) };
    // An entry stays where it is while the map grows: the reference holds.
    DesktopContent*& rEntry = aFound->second;
    DesktopContent* pContent = nullptr;
    try {
        pContent = makeContent(rPath, xConnector, rStat, std::move(aTexts));
    } catch (...) {
        if (bMade)
            s_aAllDesktopContents.erase(rPath);
        throw;
    }
    // A content whose count reached zero gives its entry up to this one.
    rEntry = pContent;
    return { pContent, Reference<ucb::XContent>(static_cast<ucb::XContent*>(pContent)) };
}

} // namespace com::kel::vona::hierarchy
