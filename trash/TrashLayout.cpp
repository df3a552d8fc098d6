// What every trash layout and the journal ask of a list of entries.
#include <trash/TrashLayout.hpp>

#include <com/kel/vona/io.hpp>
#include <vona/Path.hpp>
#include <vona/SystemError.hpp>

#include <algorithm>
#include <sys/stat.h>

namespace com::kel::vona {

bool isPendingTrashEntry(const TrashEntry& rEntry)
{
    using State = TrashEntry::State;
    return rEntry.eState == State::TRASHING || rEntry.eState == State::TRASHING_BY_COPY
        || rEntry.eState == State::RESTORING || rEntry.eState == State::RESTORING_BY_COPY
        || rEntry.eState == State::PURGING;
}

bool isPathWithin(const std::string& rPath, const std::string& rDirectory)
{
    // Every other absolute path lies below the root, which ends in the slash the others add.
    if (rDirectory == "/")
        return rPath.size() > 1 && rPath[0] == '/';
    return rPath.size() > rDirectory.size() && rPath.compare(0, rDirectory.size(), rDirectory) == 0
        && rPath[rDirectory.size()] == '/';
}

bool isPathAtOrWithin(const std::string& rPath, const std::string& rDirectory)
{
    return rPath == rDirectory || isPathWithin(rPath, rDirectory);
}

bool isAncestorOfTrashEntry(const std::vector<TrashEntry>& rEntries, const std::string& rPath)
{
    return std::any_of(rEntries.begin(), rEntries.end(), [&](const TrashEntry& rEntry) {
        return rEntry.eState != TrashEntry::State::DAMAGED
            && isPathWithin(rEntry.aTrashPath, rPath);
    });
}

const TrashEntry* trashEntryHolding(
    const std::vector<TrashEntry>& rEntries, const std::string& rPath, bool bStrictlyAbove)
{
    // The latest: a place may have been left and taken again, and earlier entries of it stay
    // until a listing drops them.
    for (auto pEntry = rEntries.rbegin(); pEntry != rEntries.rend(); ++pEntry)
        if (pEntry->eState != TrashEntry::State::DAMAGED
            && ((!bStrictlyAbove && pEntry->aTrashPath == rPath)
                || isPathWithin(rPath, pEntry->aTrashPath)))
            return &*pEntry;
    return nullptr;
}

bool TrashLayout::holds(const std::string& rTrashPath) const
{
    struct stat aStatus;
    return ::lstat(rTrashPath.c_str(), &aStatus) == 0;
}

void TrashLayout::checkUnswapped() const { checkUnswapped(directoryFd(), directory()); }

void TrashLayout::checkUnswapped(int nFd, const std::string& rPath)
{
    struct stat aOpen, aThere;
    bool bSame = ::fstat(nFd, &aOpen) == 0 && ::lstat(rPath.c_str(), &aThere) == 0
        && aOpen.st_dev == aThere.st_dev && aOpen.st_ino == aThere.st_ino;
    if (!bSame)
        throw io::IOException(pathToString(
            "the trash folder " + quotedPath(rPath) + " was replaced while it was in use"));
}

} // namespace com::kel::vona
