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

DesktopContent* makeContent(const String& rPath, const Reference<XUnxDesktopConnector>& xConnector,
    const struct stat& rStat)
{
    switch (rStat.st_mode & S_IFMT) {
    case S_IFLNK:
        return new DesktopLinkContent(rPath, xConnector, rStat);
    case S_IFDIR:
        return new DesktopFolderContent(rPath, xConnector, rStat);
    default:
        if (file_helper::getExtension(rPath) == u"url")
            return new DesktopURLContent(rPath, xConnector, rStat);
        return new DesktopFileContent(rPath, xConnector, rStat);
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
    return createDesktopContent(aPath, xConnector, aStat);
}

DesktopContent::ContentEntry DesktopContent::createDesktopContent(const String& rPath,
    const Reference<XUnxDesktopConnector>& xConnector, const struct stat& rStat)
{
    Guard aGuard(s_aAllDesktopContentsMutex);
    ContentEntry aEntry = findNormalized(rPath);
    if (aEntry.is())
        return aEntry;
    aEntry.pContent = makeContent(rPath, xConnector, rStat);
    aEntry.xContent = static_cast<ucb::XContent*>(aEntry.pContent);
    return aEntry;
}

} // namespace com::kel::vona::hierarchy
