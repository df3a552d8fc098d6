// file_helper: path arithmetic and whole-item file operations.
#include "filehelper/file_helper.hpp"

#include "filehelper/CrossDeviceMove.hpp"
#include "filehelper/DirectoryListing.hpp"

#include "ItemPlace.hpp"
#include "PathChecks.hpp"
#include <vona/FileDescriptor.hpp>
#include <vona/Path.hpp>
#include <vona/TreeRemoval.hpp>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace com::kel::vona::hierarchy {

using namespace filehelper;

namespace {

// Catches the last components that name no removable entry of their own, so deletePath can refuse
// them before it opens a folder.
bool namesNoEntry(const std::string& rName)
{
    return rName.empty() || rName == "." || rName == "..";
}

} // namespace

vona::String file_helper::normalizeFileName(const vona::String& rName)
{
    return normalizePath(rName);
}

vona::String file_helper::basename(const vona::String& rPath) { return basenameOf(rPath); }

vona::String file_helper::dirname(const vona::String& rPath) { return dirnameOf(rPath); }

vona::String file_helper::getExtension(const vona::String& rPath) { return extensionOf(rPath); }

vona::Int32 file_helper::readDirectory(const std::string& rDir, std::vector<std::string>& rNames)
{
    DirectoryListing aListing(rDir);
    // The listing is a local about to go, so its strings are moved out. Earlier contents of rNames
    // are replaced even when the read fails.
    rNames = std::move(aListing.names());
    return aListing.error();
}

bool file_helper::pathExists(const std::string& rPath)
{
    // lstat looks at a link itself, so a dangling one counts as existing. Any failure gives false,
    // a folder that may not be searched (EACCES) as much as a missing entry.
    struct stat aStat;
    return ::lstat(rPath.c_str(), &aStat) == 0;
}

vona::Int32 file_helper::movePath(const std::string& rDestination, const std::string& rSource)
{
    // The arguments swap here: this method takes the destination first, renameItem the source.
    return renameItem(ItemPlace(rSource), ItemPlace(rDestination));
}

vona::Int32 file_helper::copyPath(
    const std::string& rDestination, const std::string& rSource, bool bRecursive)
{
    // Only the copy step runs; without removeSource() the source stays.
    return CrossDeviceMove(rSource, rDestination).copy(bRecursive);
}

vona::Int32 file_helper::deletePath(const std::string& rPath)
{
    const std::string aName = basenameOf(rPath);
    // "/" and names of "." or ".." would empty the directory they stand for.
    if (namesNoEntry(aName))
        return rPath.empty() ? ENOENT : EINVAL;
    const FileDescriptor aParent = openParent(rPath);
    if (!aParent.valid())
        return errno;
    // With false, folders lacking write permission are not opened up to be emptied, as this tree
    // may not be the library's own.
    return TreeRemoval(false).removeEntry(aParent.get(), aName.c_str());
}

std::string file_helper::resolveLink(const std::string& rLinkPath)
{
    std::string aTarget(PATH_MAX, '\0');
    for (;;) {
        const ssize_t nLength = ::readlink(rLinkPath.c_str(), aTarget.data(), aTarget.size());
        if (nLength < 0)
            return std::string();
        // readlink cuts a long target silently and adds no zero byte, so a full buffer may hold
        // only part of it. With 4096 bytes, a result of 4095 is complete, while 4096 doubles the
        // buffer and reads again.
        if (static_cast<std::size_t>(nLength) < aTarget.size()) {
            aTarget.resize(static_cast<std::size_t>(nLength));
            break;
        }
        aTarget.resize(aTarget.size() * 2);
    }
    if (!aTarget.empty() && aTarget[0] == '/')
        return normalizePath(aTarget);
    // A relative link path in a working folder that is gone leads nowhere.
    const std::string aLink = absolutePath(rLinkPath);
    if (aLink.empty())
        return std::string();
    // For a link "/a/b/l" to "../c" this joins "/a/b" and "../c", which normalizes to "/a/c".
    return normalizePath(joinPath(dirnameOf(aLink), aTarget));
}

} // namespace com::kel::vona::hierarchy
