#include "kinds/DesktopNewChild.hpp"

#include <filehelper/file_helper.hpp>

namespace com::kel::vona::hierarchy {

bool DesktopNewChild::isSingleName(const String& rName)
{
    return !rName.empty() && rName != u"." && rName != u".." && rName.find(u'/') == String::npos;
}

String DesktopNewChild::childPath(const String& rFolder, const String& rName)
{
    return file_helper::normalizeFileName(rFolder + u"/" + rName);
}

DesktopEntry DesktopNewChild::askConnector(
    const Reference<XUnxDesktopConnector>& xConnector, const String& rPath)
{
    DesktopEntry aEntry;
    aEntry.filename = rPath;
    if (xConnector.is())
        xConnector->getFileInfo(aEntry, -1);
    return aEntry;
}

struct stat DesktopNewChild::statusOf(const std::string& rSystemPath)
{
    struct stat aStat { };
    if (::lstat(rSystemPath.c_str(), &aStat) != 0)
        aStat = {};
    return aStat;
}

void DesktopNewChild::enterIntoRegistry(DesktopContent* pContent, const String& rPath)
{
    Guard aGuard(DesktopContent::s_aAllDesktopContentsMutex);
    DesktopContent::s_aAllDesktopContents[rPath] = pContent;
}

} // namespace com::kel::vona::hierarchy
