// The provider's own trash layout: places that keep the original path, and items no entry
// names.
#include "OwnTrashLayout.hpp"

#include <com/kel/vona/io.hpp>
#include <trash/TrashLocation.hpp>
#include <vona/DirectoryReader.hpp>
#include <vona/Path.hpp>
#include <vona/SystemError.hpp>

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>

namespace com::kel::vona {

namespace {

constexpr int MAX_SIBLINGS = 100000;

// The names in a folder of the trash; a folder that cannot be read whole is reported, since a
// listing without its items would hide what the trash holds.
std::vector<std::string> sortedNames(const std::string& rFolder)
{
    std::vector<std::string> aNames;
    DirectoryReader aReader(
        ::open(rFolder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    while (const dirent* pEntry = aReader.next())
        aNames.emplace_back(pEntry->d_name);
    if (int nError = aReader.openError() ? aReader.openError() : aReader.readError())
        throw io::IOException(
            pathToString(SystemError(nError, "read the trash folder", rFolder).text()));
    std::sort(aNames.begin(), aNames.end());
    return aNames;
}

// Whether an entry takes a place: one under way, or one whose item is there. A restore leaves
// the finished entry it started from in the index (it writes over its own intent only), so an
// entry whose item is gone is one that left and holds nothing.
bool takesPlace(const TrashEntry& rEntry)
{
    struct stat aStatus;
    return rEntry.eState != TrashEntry::State::DAMAGED
        && (isPendingTrashEntry(rEntry) || ::lstat(rEntry.aTrashPath.c_str(), &aStatus) == 0);
}

// Whether an entry that takes its place holds rPath (is at or above it), or lies below it.
bool isHeld(const std::vector<TrashEntry>& rEntries, const std::string& rPath)
{
    return std::any_of(rEntries.begin(), rEntries.end(), [&](const TrashEntry& rEntry) {
        return isPathAtOrWithin(rPath, rEntry.aTrashPath) && takesPlace(rEntry);
    });
}

bool leadsToHeld(const std::vector<TrashEntry>& rEntries, const std::string& rPath)
{
    return std::any_of(rEntries.begin(), rEntries.end(), [&](const TrashEntry& rEntry) {
        return isPathWithin(rEntry.aTrashPath, rPath) && takesPlace(rEntry);
    });
}

} // namespace

OwnTrashLayout::OwnTrashLayout(std::string aDirectory)
    : TrashLayout(aDirectory)
    , m_aIndex(std::move(aDirectory))
{
}

bool OwnTrashLayout::prepare(bool bCreate) const
{
    struct stat aStatus;
    if (!bCreate && ::lstat(directory().c_str(), &aStatus) != 0)
        return false;
    keepChecked(TrashLocation::prepare(directory()));
    afterCheck();
    return true;
}

// The layout's place, or a numbered sibling of the first part of it that is taken.
std::string OwnTrashLayout::place(
    const std::vector<TrashEntry>& rEntries, const std::string& rOriginal) const
{
    std::string aPlace = directory();
    std::size_t nStart = 1;
    while (nStart <= rOriginal.size()) {
        std::size_t nEnd = std::min(rOriginal.find('/', nStart), rOriginal.size());
        std::string aName = rOriginal.substr(nStart, nEnd - nStart);
        bool bLast = nEnd == rOriginal.size();
        std::string aTry = joinPath(aPlace, aName);
        auto isTaken = [&](const std::string& rPath) {
            struct stat aStatus;
            bool bThere = ::lstat(rPath.c_str(), &aStatus) == 0;
            if (!isInside(rPath) || isHeld(rEntries, rPath))
                return true;
            return bLast ? bThere || leadsToHeld(rEntries, rPath)
                         : bThere && !S_ISDIR(aStatus.st_mode);
        };
        if (isTaken(aTry)) {
            int n = 2;
            while (n <= MAX_SIBLINGS && isTaken(joinPath(aPlace, aName + "." + std::to_string(n))))
                ++n;
            if (n > MAX_SIBLINGS)
                throw io::IOException(pathToString("no free place in the trash for " + rOriginal));
            return joinPath(aPlace, aName + "." + std::to_string(n)) + rOriginal.substr(nEnd);
        }
        aPlace = aTry;
        nStart = nEnd + 1;
    }
    return aPlace;
}

std::vector<TrashEntry> OwnTrashLayout::found(const std::vector<TrashEntry>& rEntries) const
{
    std::vector<std::string> aNamed;
    for (const TrashEntry& rEntry : rEntries)
        if (rEntry.eState != TrashEntry::State::DAMAGED)
            aNamed.push_back(rEntry.aTrashPath);
    auto isNamed = [&](const std::string& rPath) {
        return std::find(aNamed.begin(), aNamed.end(), rPath) != aNamed.end();
    };
    auto leadsToNamed = [&](const std::string& rPath) {
        return std::any_of(aNamed.begin(), aNamed.end(),
            [&](const std::string& r) { return isPathWithin(r, rPath); });
    };
    std::vector<TrashEntry> aFound;
    std::vector<std::string> aFolders { directory() };
    while (!aFolders.empty()) {
        std::string aFolder = std::move(aFolders.back());
        aFolders.pop_back();
        for (const std::string& rName : sortedNames(aFolder)) {
            std::string aPath = joinPath(aFolder, rName);
            // Names of the trash itself and copies still being made are not items.
            if (rName.rfind(".vona-tmp-", 0) == 0 || !isInside(aPath) || isNamed(aPath))
                continue;
            struct stat aStatus, aOriginal;
            if (::lstat(aPath.c_str(), &aStatus) != 0)
                continue;
            std::string aOriginalPath = defaultOriginal(aPath);
            // A folder the layout made on the way to other items: its original is a folder.
            bool bOnTheWay = S_ISDIR(aStatus.st_mode)
                && (leadsToNamed(aPath)
                    || (::lstat(aOriginalPath.c_str(), &aOriginal) == 0
                        && S_ISDIR(aOriginal.st_mode)));
            if (bOnTheWay) {
                aFolders.push_back(aPath);
                continue;
            }
            TrashEntry aEntry;
            aEntry.eState = TrashEntry::State::FOUND;
            aEntry.nTime = aStatus.st_ctime;
            aEntry.aTrashPath = aPath;
            aEntry.aOriginalPath = aOriginalPath;
            aFound.push_back(aEntry);
        }
    }
    return aFound;
}

} // namespace com::kel::vona
