#include "filehelper/file_helper.hpp"

#include "DirectoryReader.hpp"
#include "FileDescriptor.hpp"
#include "ParentDirectories.hpp"
#include "SafeRename.hpp"
#include "TemporaryLock.hpp"
#include "TemporaryName.hpp"
#include "TreeCopy.hpp"
#include "TreeRemoval.hpp"
#include <vona/Path.hpp>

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

constexpr int nCopyNameTries = 16;
constexpr int nDirectoryFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

std::string currentDirectory()
{
    std::unique_ptr<char, decltype(&std::free)> pCwd(::getcwd(nullptr, 0), &std::free);
    return pCwd ? std::string(pCwd.get()) : std::string("/");
}

std::string absolutePath(const std::string& rPath)
{
    if (!rPath.empty() && rPath[0] == '/')
        return normalizePath(rPath);
    return normalizePath(currentDirectory() + "/" + rPath);
}

bool realPath(const std::string& rPath, std::string& rReal)
{
    std::unique_ptr<char, decltype(&std::free)> pReal(
        ::realpath(rPath.c_str(), nullptr), &std::free);
    if (pReal)
        rReal = pReal.get();
    return pReal != nullptr;
}

// Whether rDestination lies inside the directory rSource, where moving or
// copying it would put the item into itself. Judged on the real path of the
// destination's deepest existing ancestor, so links cannot hide it.
bool wouldNest(const std::string& rDestination, const std::string& rSource)
{
    std::string aSource;
    if (!realPath(rSource, aSource))
        return false;
    std::string aAncestor = dirnameOf(absolutePath(rDestination));
    std::string aReal;
    while (!realPath(aAncestor, aReal)) {
        if (aAncestor == "/")
            return false;
        aAncestor = dirnameOf(aAncestor);
    }
    if (aSource == "/")
        return true;
    return aReal == aSource || aReal.compare(0, aSource.size() + 1, aSource + "/") == 0;
}

bool namesNoEntry(const std::string& rName)
{
    return rName.empty() || rName == "." || rName == "..";
}

FileDescriptor openParent(const std::string& rPath)
{
    return FileDescriptor(::open(dirnameOf(rPath).c_str(), nDirectoryFlags));
}

// Builds the copy under a temporary name beside the destination and renames
// it into place only when complete, so the destination name never shows a
// half-made item, not even after a crash. The copy stays locked until then;
// what crashed copies left in the folder goes first.
int copyIntoPlace(const std::string& rDestination, const std::string& rSource, bool bRecursive)
{
    const FileDescriptor aSourceDir = openParent(rSource);
    if (!aSourceDir.valid())
        return errno;
    const FileDescriptor aDestDir = openParent(rDestination);
    if (!aDestDir.valid())
        return errno;
    const std::string aSourceName = basenameOf(rSource);
    const std::string aDestName = basenameOf(rDestination);
    removeAbandoned(aDestDir.get(), isTemporaryName);
    TreeCopy aCopy(bRecursive);
    std::string aTemp;
    int nError = EEXIST;
    for (int nTry = 0; nTry < nCopyNameTries && nError == EEXIST && !aCopy.madeTop(); ++nTry) {
        aTemp = temporaryNameFor(aDestName);
        nError
            = aCopy.copyEntry(aSourceDir.get(), aSourceName.c_str(), aDestDir.get(), aTemp.c_str());
    }
    if (nError == 0)
        nError = renameNoReplace(aDestDir.get(), aTemp.c_str(), aDestDir.get(), aDestName.c_str());
    if (nError != 0) {
        if (aCopy.madeTop())
            TreeRemoval(true).removeEntry(aDestDir.get(), aTemp.c_str());
        return nError;
    }
    // The caller may delete the source next: the new name must be on disk.
    if (::fsync(aDestDir.get()) != 0) {
        nError = errno;
        TreeRemoval(true).removeEntry(aDestDir.get(), aDestName.c_str());
    }
    return nError;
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
    rNames.clear();
    DirectoryReader aReader(::open(rDir.c_str(), nDirectoryFlags));
    if (aReader.openError())
        return aReader.openError();
    while (const dirent* pEntry = aReader.next())
        rNames.emplace_back(pEntry->d_name);
    if (aReader.readError())
        rNames.clear();
    return aReader.readError();
}

bool file_helper::pathExists(const std::string& rPath)
{
    struct stat aStat;
    return ::lstat(rPath.c_str(), &aStat) == 0;
}

vona::Int32 file_helper::movePath(const std::string& rDestination, const std::string& rSource)
{
    struct stat aStat;
    if (::lstat(rSource.c_str(), &aStat) != 0)
        return errno;
    if (pathExists(rDestination))
        return EEXIST;
    if (S_ISDIR(aStat.st_mode) && wouldNest(rDestination, rSource))
        return EINVAL;
    ParentDirectories aParents;
    if (const int nError = aParents.create(rDestination))
        return nError;
    const int nError = renameNoReplace(AT_FDCWD, rSource.c_str(), AT_FDCWD, rDestination.c_str());
    if (nError != 0)
        aParents.rollback();
    return nError;
}

vona::Int32 file_helper::copyPath(
    const std::string& rDestination, const std::string& rSource, bool bRecursive)
{
    struct stat aStat;
    if (::lstat(rSource.c_str(), &aStat) != 0)
        return errno;
    if (S_ISDIR(aStat.st_mode) && !bRecursive)
        return EISDIR;
    if (pathExists(rDestination))
        return EEXIST;
    if (S_ISDIR(aStat.st_mode) && wouldNest(rDestination, rSource))
        return EINVAL;
    ParentDirectories aParents;
    if (const int nError = aParents.create(rDestination))
        return nError;
    const int nError = copyIntoPlace(rDestination, rSource, bRecursive);
    if (nError != 0)
        aParents.rollback();
    return nError;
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
    return TreeRemoval(false).removeEntry(aParent.get(), aName.c_str());
}

std::string file_helper::resolveLink(const std::string& rLinkPath)
{
    std::string aTarget(PATH_MAX, '\0');
    for (;;) {
        const ssize_t nLength = ::readlink(rLinkPath.c_str(), aTarget.data(), aTarget.size());
        if (nLength < 0)
            return std::string();
        if (static_cast<std::size_t>(nLength) < aTarget.size()) {
            aTarget.resize(static_cast<std::size_t>(nLength));
            break;
        }
        aTarget.resize(aTarget.size() * 2);
    }
    if (!aTarget.empty() && aTarget[0] == '/')
        return normalizePath(aTarget);
    return normalizePath(dirnameOf(absolutePath(rLinkPath)) + "/" + aTarget);
}

} // namespace com::kel::vona::hierarchy
