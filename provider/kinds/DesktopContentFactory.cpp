// The choice of a content's kind by what lies at its path, and the one place
// that constructs contents for paths.
#include "content/DesktopContent.hpp"

#include "component/ProviderContext.hpp"
#include "kinds/DesktopFileContent.hpp"
#include "kinds/DesktopFolderContent.hpp"
#include "kinds/DesktopLinkContent.hpp"
#include "kinds/DesktopURLContent.hpp"

#include <filehelper/file_helper.hpp>

namespace com::kel::vona::hierarchy {

namespace {

// Whether the last component's extension is "url": a normalized path ends in
// its last component, and the extension holds no slash.
bool isUrlFile(std::u16string_view aPath) { return aPath.ends_with(u".url"); }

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

// The content made, unless one for the path lives already.
DesktopContent::ContentEntry enterUnlessLive(const SharedPath& rPath, DesktopContent* pMade)
{
    Reference<ucb::XContent> xMade(static_cast<ucb::XContent*>(pMade));
    return ContentRegistry::enterUnlessLive(rPath, pMade, std::move(xMade));
}

} // namespace

DesktopContent::ContentEntry DesktopContent::createDesktopContent(
    const String& rPath, const Reference<XUnxDesktopConnector>& xConnector)
{
    ContentRegistry::Lock aLock;
    ContentEntry aEntry = findDesktopContent(rPath);
    if (aEntry.is())
        return aEntry;
    String aPath = file_helper::normalizeFileName(rPath);
    // A relative path would mean whatever the process's working directory
    // makes of it: contents exist only for absolute paths.
    struct stat aStat;
    if (aPath.empty() || aPath[0] != u'/'
        || ::lstat(ProviderContext::convertFilename(aPath).c_str(), &aStat) != 0)
        return {};
    return createDesktopContent(SharedPath(aPath), xConnector, aStat);
}

DesktopContent::ContentEntry DesktopContent::createDesktopContent(const SharedPath& rPath,
    const Reference<XUnxDesktopConnector>& xConnector, const struct stat& rStat)
{
    // Asked and made before the registry is locked: listings on several
    // threads make their contents at the same time. The content is nobody's
    // to see until it enters the registry; should one for the path be there
    // (another thread entered it meanwhile, or it lived before the folder was
    // listed), that one is taken and this one goes. The registry is not asked
    // first: the paths of a listing are new nearly always, and at 100,000
    // entries each lookup waits on cache misses in the bucket walk.
    return enterUnlessLive(
        rPath, makeContent(rPath, xConnector, rStat, askFirstTexts(rPath, xConnector, rStat)));
}

bool DesktopContent::isMadeByKind(const SharedPath& rPath, mode_t nType)
{
    return nType == S_IFREG && !isUrlFile(rPath.view());
}

DesktopContent::ContentEntry DesktopContent::createDesktopContent(
    const SharedPath& rPath, const Reference<XUnxDesktopConnector>& xConnector, mode_t nType)
{
    // As above; the status, which the kind does not need, is read on need.
    struct stat aKind { };
    aKind.st_mode = nType;
    return enterUnlessLive(
        rPath, makeContent(rPath, xConnector, aKind, askFirstTitle(rPath, xConnector, aKind)));
}

} // namespace com::kel::vona::hierarchy
