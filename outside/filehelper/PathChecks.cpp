// Checks on paths that look at the file system: absolute paths, nesting.
#include "PathChecks.hpp"

#include <vona/Path.hpp>
#include <vona/WorkingFolder.hpp>

#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace com::kel::vona::hierarchy::filehelper {

namespace {

// Fails when any component of the path is missing, and then leaves rReal as it was.
bool realPath(const std::string& rPath, std::string& rReal)
{
    // With a null buffer realpath allocates its result with malloc, so free must release it.
    std::unique_ptr<char, decltype(&std::free)> pReal(
        ::realpath(rPath.c_str(), nullptr), &std::free);
    if (pReal)
        rReal = pReal.get();
    return pReal != nullptr;
}

} // namespace

std::string absolutePath(const std::string& rPath)
{
    if (!rPath.empty() && rPath[0] == '/')
        return normalizePath(rPath);
    std::string aFolder;
    if (workingFolder(aFolder) != 0)
        return std::string();
    return normalizePath(joinPath(aFolder, rPath));
}

bool wouldNest(const std::string& rDestination, const std::string& rSource)
{
    std::string aSource;
    if (!realPath(rSource, aSource))
        return false;
    const std::string aDestination = absolutePath(rDestination);
    if (aDestination.empty())
        return false;
    // Starts at the parent, so a destination equal to the source does not count as nested.
    std::string aAncestor = dirnameOf(aDestination);
    std::string aReal;
    // For /a/b/new/x where only /a/b exists, /a/b/new fails and /a/b resolves.
    while (!realPath(aAncestor, aReal)) {
        if (aAncestor == "/")
            return false;
        aAncestor = dirnameOf(aAncestor);
    }
    // Appending a slash to the root would give "//", which no entry's real path starts with.
    if (aSource == "/")
        return true;
    // The added slash keeps /a/bc from passing as inside /a/b.
    return aReal == aSource || aReal.compare(0, aSource.size() + 1, aSource + "/") == 0;
}

FileDescriptor openParent(const std::string& rPath)
{
    return FileDescriptor(::open(dirnameOf(rPath).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

} // namespace com::kel::vona::hierarchy::filehelper
