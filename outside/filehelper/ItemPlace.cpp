// Items reached through a folder the caller holds open, or through their paths.
#include "ItemPlace.hpp"

#include "ParentDirectories.hpp"
#include "PathChecks.hpp"
#include "SafeRename.hpp"

#include <vona/Path.hpp>

#include <cerrno>
#include <utility>

namespace com::kel::vona::hierarchy::filehelper {

// Lets the same calls reach an item by its path or by its bare name in a folder the caller holds
// open. renameItem does all its checks before it makes any parent directory, so a refused move
// leaves nothing behind.
ItemPlace::ItemPlace(std::string aPath, int nFolder)
    : m_aPath(std::move(aPath))
    , m_nFolder(nFolder)
{
}

std::string ItemPlace::name() const { return basenameOf(m_aPath); }

FileDescriptor ItemPlace::openFolder() const
{
    // Duplicated, because the returned object closes its descriptor while the borrowed one has to
    // stay open.
    if (m_nFolder >= 0)
        return FileDescriptor(::fcntl(m_nFolder, F_DUPFD_CLOEXEC, 0));
    return openParent(m_aPath);
}

int ItemPlace::status(struct stat& rStatus) const
{
    return ::fstatat(at(), atName().c_str(), &rStatus, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errno;
}

int renameItem(const ItemPlace& rFrom, const ItemPlace& rTo)
{
    struct stat aStat;
    if (const int nError = rFrom.status(aStat))
        return nError;
    struct stat aTaken;
    if (rTo.status(aTaken) == 0)
        return EEXIST;
    // Moving /a to /a/b/c must be refused before the parents are made, or b would appear inside
    // the source.
    if (S_ISDIR(aStat.st_mode) && wouldNest(rTo.path(), rFrom.path()))
        return EINVAL;
    ParentDirectories aParents;
    if (const int nError = rTo.hasFolder() ? 0 : aParents.create(rTo.path()))
        return nError;
    const int nError
        = renameNoReplace(rFrom.at(), rFrom.atName().c_str(), rTo.at(), rTo.atName().c_str());
    // Takes back only the directories made by this call.
    if (nError != 0)
        aParents.rollback();
    return nError;
}

} // namespace com::kel::vona::hierarchy::filehelper
