// What the kinds share when a content a folder made becomes real on disk.
#include "kinds/DesktopNewChild.hpp"

#include "component/ProviderContext.hpp"

#include <filehelper/file_helper.hpp>
#include <vona/Path.hpp>

#include <cerrno>
#include <string_view>

namespace com::kel::vona::hierarchy {

bool DesktopNewChild::isSingleName(const String& rName)
{
    // Views: compared by length first, without measuring the literals.
    using namespace std::string_view_literals;
    const std::u16string_view aName = rName;
    return !aName.empty() && aName != u"."sv && aName != u".."sv
        && aName.find(u'/') == std::u16string_view::npos;
}

String DesktopNewChild::childPath(const String& rFolder, const String& rName)
{
    return file_helper::normalizeFileName(joinPath(rFolder, rName));
}

DesktopNewChild::PathsIn::PathsIn(const String& rFolder)
    : m_rFolder(rFolder)
    , m_bNormal(!rFolder.empty() && file_helper::normalizeFileName(rFolder) == rFolder)
{
}

SharedPath DesktopNewChild::PathsIn::operator()(const String& rName) const
{
    if (m_bNormal && isSingleName(rName))
        return SharedPath::joined(m_rFolder, rName);
    return SharedPath(childPath(m_rFolder, rName));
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

Int32 DesktopNewChild::createOnDisk(DesktopContent& rContent, const String& rParentPath,
    const std::function<Int32(const std::string& rSystemPath)>& fMake)
{
    const String aName = rContent.getPath();
    if (!isSingleName(aName))
        return EINVAL;
    const String aNewPath = childPath(rParentPath, aName);
    const std::string aSystemPath = ProviderContext::convertFilename(aNewPath);
    // From the creation to the registry entry no other object may be made for the path.
    ContentRegistry::Lock aRegistry;
    if (const Int32 nError = fMake(aSystemPath))
        return nError;
    rContent.adoptNewPath(
        aNewPath, statusOf(aSystemPath), askConnector(rContent.getConnector(), aNewPath));
    // The registry mutex is held from the creation on disk to here, so that
    // no second object for the path can appear in between.
    rContent.enterIntoRegistry();
    return 0;
}

} // namespace com::kel::vona::hierarchy
