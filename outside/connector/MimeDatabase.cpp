// The shared MIME-info database: a file's type by name and kind, and its icon names.
#include "MimeDatabase.hpp"

#include <algorithm>

#include <vona/BoundedReader.hpp>
#include <vona/Path.hpp>
#include <vona/UserPaths.hpp>

#include <vona/LineReader.hpp>
#include <vona/Strings.hpp>

namespace com::kel::vona::hierarchy {

namespace {

// Answers two questions about a file: its type, and the icon names of a type. The constructor goes
// through the folders once, most important first, and sorts each one's patterns into a shared
// pattern set or keeps its open cache. typeOf looks at the kind of file and its size first, and
// only then at the name, where literal names come before suffixes and suffixes before general
// patterns. Icon lists are read at the first call for icons. After construction only the memo, the
// table of named types and the icon lists still change, each behind its own synchronisation or
// once-only step.
constexpr std::size_t DATABASE_FILE_LIMIT = 8 * 1024 * 1024;

std::optional<std::string> readDatabaseFile(const std::string& rPath)
{
    return BoundedReader::readWhole(rPath, DATABASE_FILE_LIMIT, BoundedReader::Links::Follow);
}

constexpr const char* ZERO_SIZE = "application/x-zerosize";
constexpr const char* UNKNOWN = "application/octet-stream";
// Must list each name that typeOf hands to fixedType, since that lookup relies on finding it.
constexpr const char* FIXED_TYPES[] = { "inode/directory", "inode/symlink", "inode/chardevice",
    "inode/blockdevice", "inode/fifo", "inode/socket", ZERO_SIZE, UNKNOWN };

// Null for a regular file, which leaves the decision to its size and name.
const char* typeOfSpecialFile(mode_t nMode)
{
    if (S_ISDIR(nMode))
        return "inode/directory";
    if (S_ISLNK(nMode))
        return "inode/symlink";
    if (S_ISCHR(nMode))
        return "inode/chardevice";
    if (S_ISBLK(nMode))
        return "inode/blockdevice";
    if (S_ISFIFO(nMode))
        return "inode/fifo";
    if (S_ISSOCK(nMode))
        return "inode/socket";
    return nullptr;
}

} // namespace

std::vector<std::string> MimeDatabase::standardDirectories()
{
    std::vector<std::string> aDirs;
    // The position in this list becomes the folder's rank, so the user's own folder has to come
    // first.
    if (const std::optional<std::string> aData = UserPaths::dataHome())
        aDirs.push_back(joinPath(*aData, "mime"));
    for (const std::string& rDir : UserPaths::dataDirs())
        aDirs.push_back(joinPath(rDir, "mime"));
    return aDirs;
}

MimeDatabase::MimeDatabase(const std::vector<std::string>& rDirectories)
    : m_aDirectories(rDirectories)
{
    for (const char* pType : FIXED_TYPES)
        m_aFixed.emplace(pType, fromAscii(pType));
    // Types hidden by the folders read so far. If folder 0 hides a type, folder 0 keeps its own
    // patterns for it, while folders 1 and 2 lose theirs, because the merge comes after the folder
    // is read.
    TextSet aHidden;
    for (std::size_t nRank = 0; nRank < rDirectories.size(); ++nRank) {
        const std::string& rDir = rDirectories[nRank];
        TextSet aHiddenHere;
        std::unique_ptr<MimeCache> pCache = MimeCache::open(rDir);
        // The cache has no __NOGLOBS__ lines, and its general patterns are not in the order of
        // globs2, which decides between equal weights: those two come from globs2 always.
        if (std::optional<std::string> aGlobs = readDatabaseFile(rDir + "/globs2")) {
            m_aGlobs.addFile(*aGlobs, nRank, aHidden, aHiddenHere,
                pCache ? MimeGlobs::Patterns::General : MimeGlobs::Patterns::All);
            // Kept only when globs2 was read too, as that is where the hidden types come from. The
            // copy of aHidden is taken before this folder's own are merged, so they don't apply to
            // its cache.
            if (pCache)
                m_aCached.push_back(CachedFolder { std::move(pCache), aHidden, nRank });
        }
        aHidden.insert(aHiddenHere.begin(), aHiddenHere.end());
    }
}

void MimeDatabase::readIcons() const
{
    m_aIcons.resize(m_aDirectories.size());
    // Placed by rank, not by position: if folder 0 has no cache and folder 1 has one, the first
    // entry of m_aCached belongs in slot 1.
    for (const CachedFolder& rFolder : m_aCached)
        m_aIcons[rFolder.nRank].pCache = rFolder.pCache.get();
    for (std::size_t nRank = 0; nRank < m_aDirectories.size(); ++nRank) {
        FolderIcons& rIcons = m_aIcons[nRank];
        if (rIcons.pCache)
            continue;
        const std::string& rDir = m_aDirectories[nRank];
        if (std::optional<std::string> aIcons = readDatabaseFile(rDir + "/icons"))
            addIcons(*aIcons, rIcons.aIcons);
        if (std::optional<std::string> aIcons = readDatabaseFile(rDir + "/generic-icons"))
            addIcons(*aIcons, rIcons.aGenericIcons);
    }
}

std::string MimeDatabase::iconOf(const std::string& rType, MimeCache::IconList eList) const
{
    const bool bGeneric = eList == MimeCache::IconList::Generic;
    for (const FolderIcons& rIcons : m_aIcons) {
        if (rIcons.pCache) {
            // An empty answer means this folder names no icon, so the next one is asked.
            if (const std::string_view aIcon = rIcons.pCache->icon(rType, eList); !aIcon.empty())
                return std::string(aIcon);
            continue;
        }
        const IconMap& rMap = bGeneric ? rIcons.aGenericIcons : rIcons.aIcons;
        if (auto aFound = rMap.find(rType); aFound != rMap.end())
            return aFound->second;
    }
    return std::string();
}

// Lines "type:icon-name"; the first line of a type counts.
void MimeDatabase::addIcons(const std::string& rContent, IconMap& rMap)
{
    std::string aLine;
    for (LineReader aLines(rContent); aLines.next(aLine);) {
        std::size_t nColon = aLine.find(':');
        // Skips a type without an icon: in "text/plain:" the colon is at 10 and the size is 11.
        // Storing it would let an empty name shadow a later line of that type.
        if (aLine.empty() || aLine.front() == '#' || nColon == std::string::npos
            || nColon + 1 == aLine.size())
            continue;
        rMap.emplace(aLine.substr(0, nColon), aLine.substr(nColon + 1));
    }
}

const MimeDatabase::Type* MimeDatabase::match(std::string_view aName) const
{
    if (aName.empty())
        return nullptr;
    // File names fit the buffer on the stack; a longer text gets one of its own. The lower-case
    // copy ends with a zero byte, as the general patterns' matching needs.
    char aShort[256];
    std::string aLong;
    // A name of 255 bytes still fits, with its zero at index 255; one of 256 goes to the string.
    if (aName.size() >= sizeof aShort)
        aLong.resize(aName.size());
    char* pLower = aLong.empty() ? aShort : aLong.data();
    for (std::size_t i = 0; i < aName.size(); ++i)
        pLower[i] = foldedCase(aName[i]);
    pLower[aName.size()] = '\0';
    const std::string_view aLower(pLower, aName.size());

    // The best match so far is passed through all folders, so they compete as one list.
    MimeMatch aBest = m_aGlobs.literal(aName, aLower, MimeMatch {});
    for (const CachedFolder& rFolder : m_aCached)
        aBest = rFolder.pCache->literal(
            aName, aLower, rFolder.aHidden, MimeMatch::folderStart(rFolder.nRank), aBest);
    // A literal match ends the search whatever its weight. Otherwise the suffix match goes in as
    // the one to beat, and a general pattern replaces it only when heavier.
    if (!aBest)
        aBest = m_aGlobs.general(aName, aLower, suffixMatch(aName, aLower).aMatch);
    return aBest ? &typeNamed(aBest.aType) : nullptr;
}

SuffixMatch MimeDatabase::suffixMatch(std::string_view aName, std::string_view aLower) const
{
    // Kept by the name's last suffix (from its last dot, when not too long to be worth it) where
    // the walks read no further, or by that and the byte before it where a longer pattern ends
    // in the same suffix (".json" and "*.geojson").
    constexpr std::size_t LONGEST_KEPT = 32;
    const std::size_t nDot = aName.rfind('.');
    if (nDot == std::string_view::npos || aName.size() - nDot > LONGEST_KEPT)
        return walkSuffixes(aName, aLower);
    // For "data.json" the dot is at 4, so the keys are ".json" and "a.json". They keep the name's
    // own case, because case-sensitive patterns can tell ".C" from ".c".
    const std::string_view aKey = aName.substr(nDot);
    const std::string_view aLongerKey = nDot > 0 ? aName.substr(nDot - 1) : std::string_view();
    for (const std::string_view aTried : { aKey, aLongerKey })
        if (const SuffixMatch* pKept = aTried.empty() ? nullptr : m_aSuffixMemo.find(aTried))
            return *pKept;
    const SuffixMatch aSuffix = walkSuffixes(aName, aLower);
    for (const std::string_view aTried : { aKey, aLongerKey })
        if (!aTried.empty() && aSuffix.nRead <= aTried.size()) {
            m_aSuffixMemo.keep(aTried, aSuffix);
            break;
        }
    return aSuffix;
}

SuffixMatch MimeDatabase::walkSuffixes(std::string_view aName, std::string_view aLower) const
{
    SuffixMatch aSuffix;
    m_aGlobs.suffix(aName, aLower, aSuffix);
    for (const CachedFolder& rFolder : m_aCached)
        rFolder.pCache->suffix(
            aName, rFolder.aHidden, MimeMatch::folderStart(rFolder.nRank), aSuffix);
    return aSuffix;
}

const MimeDatabase::Type& MimeDatabase::typeNamed(std::string_view aName) const
{
    // A few probes from the slot of the address; names are few, the table is far from full.
    constexpr std::size_t PROBES = 8;
    // Hashes the address, not the text. The same name at two addresses takes two slots, but both
    // lead to the one entry in m_aTypes.
    const std::size_t nStart = std::hash<const char*> {}(aName.data());
    std::size_t nFree = TYPE_SLOTS;
    for (std::size_t i = 0; i < PROBES; ++i) {
        TypeSlot& rSlot = m_pTypeSlots[(nStart + i) % TYPE_SLOTS];
        const char* pName = rSlot.pName.load(std::memory_order_acquire);
        if (pName == aName.data()) {
            // A name without a type yet means another thread is between its two stores below;
            // nFree stays unset, so this call takes the lock and claims no second slot.
            if (const Type* pType = rSlot.pType.load(std::memory_order_acquire))
                return *pType;
            break;
        }
        if (!pName) {
            nFree = (nStart + i) % TYPE_SLOTS;
            break;
        }
    }
    std::lock_guard aGuard(m_aTypesMutex);
    auto aFound = m_aTypes.find(aName);
    if (aFound == m_aTypes.end())
        aFound = m_aTypes.emplace(aName, fromAscii(aName)).first;
    // Another thread may have taken the free slot meanwhile: then this name waits for the next
    // call.
    if (nFree != TYPE_SLOTS) {
        const char* pEmpty = nullptr;
        TypeSlot& rSlot = m_pTypeSlots[nFree];
        // The name claims the slot and the type is published after it; the release store pairs
        // with the acquire load above, so a reader that sees the pointer also sees the finished
        // entry.
        if (rSlot.pName.compare_exchange_strong(pEmpty, aName.data(), std::memory_order_acq_rel))
            rSlot.pType.store(&*aFound, std::memory_order_release);
    }
    return *aFound;
}

const MimeDatabase::Type& MimeDatabase::typeOf(
    std::string_view aName, const struct stat* pStat) const
{
    // Kind and size win over the name: a directory called "a.txt" is inode/directory, and an empty
    // "a.txt" is application/x-zerosize. Without a record only the name counts.
    if (pStat) {
        if (const char* pType = typeOfSpecialFile(pStat->st_mode))
            return fixedType(pType);
        if (pStat->st_size == 0)
            return fixedType(ZERO_SIZE);
    }
    const Type* pType = match(aName);
    return pType ? *pType : fixedType(UNKNOWN);
}

const MimeDatabase::Type& MimeDatabase::fixedType(std::string_view aName) const
{
    return *m_aFixed.find(aName);
}

std::vector<std::string> MimeDatabase::iconNames(const std::string& rType) const
{
    // Concurrent first callers wait here until the lists are complete; afterwards they are read
    // without a lock.
    std::call_once(m_aIconsRead, [this] { readIcons(); });
    std::vector<std::string> aNames;
    // Drops empty names and repeats, so a name keeps its earliest, most specific place.
    auto add = [&aNames](const std::string& rName) {
        if (!rName.empty() && std::find(aNames.begin(), aNames.end(), rName) == aNames.end())
            aNames.push_back(rName);
    };
    if (rType == "inode/directory")
        add("folder");
    add(iconOf(rType, MimeCache::IconList::Specific));
    std::string aDashed = rType;
    std::replace(aDashed.begin(), aDashed.end(), '/', '-');
    add(aDashed);
    add(iconOf(rType, MimeCache::IconList::Generic));
    // For "text/plain" the last resort is "text-x-generic"; a type without a slash, or starting
    // with one, gets none.
    std::size_t nSlash = rType.find('/');
    if (nSlash != std::string::npos && nSlash > 0)
        add(rType.substr(0, nSlash) + "-x-generic");
    return aNames;
}

} // namespace com::kel::vona::hierarchy
