// The folder kind's content creator and its own createAsChild.
#include "kinds/DesktopFolderContent.hpp"

#include "component/ProviderContext.hpp"
#include "kinds/DesktopFileContent.hpp"
#include "kinds/DesktopNewChild.hpp"

#include <cerrno>
#include <sys/stat.h>

namespace com::kel::vona::hierarchy {

Sequence<ucb::ContentInfo> DesktopFolderContent::queryCreatableContentsInfo()
{
    static const Sequence<ucb::ContentInfo> aCreatable {
        ucb::ContentInfo { u"application/vnd.kel.tamberlink.fsys-file", 0 },
        ucb::ContentInfo { u"application/vnd.kel.tamberlink.fsys-folder", 1 },
    };
    return aCreatable;
}

Reference<ucb::XContent> DesktopFolderContent::createNewContent(const ucb::ContentInfo& rInfo)
{
    Guard aGuard(m_aMutex);
    // Not real yet: a cleared status until the content exists on disk.
    const struct stat aCleared {
    };
    DesktopContent* pNew = nullptr;
    if (rInfo.Attributes == 0)
        pNew = new DesktopFileContent(SharedPath(), getConnector(), aCleared);
    else if (rInfo.Attributes == 1)
        pNew = new DesktopFolderContent(SharedPath(), getConnector(), aCleared);
    else
        return {};
    Reference<ucb::XContent> xNew(pNew);
    m_aPending.push_back(ChildEntry { pNew, xNew });
    pNew->setParent(this);
    return xNew;
}

bool DesktopFolderContent::createAsChild(const String& rParentPath)
{
    // Never takes over what exists: an existing name fails with EEXIST.
    const auto fMake
        = [](const std::string& rPath) { return ::mkdir(rPath.c_str(), 0777) == 0 ? 0 : errno; };
    const Int32 nError = DesktopNewChild::createOnDisk(*this, rParentPath, fMake);
    keepCreateError(nError);
    return nError == 0;
}

} // namespace com::kel::vona::hierarchy
