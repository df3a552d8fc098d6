// The trash journal: intents before moves and deletions, done marks after, and the settling of
// what a killed process left half done.
#include <trash/TrashJournal.hpp>

#include "OwnTrashLayout.hpp"
#include "TrashIndex.hpp"

#include <com/kel/vona/io.hpp>
#include <com/kel/vona/lang.hpp>
#include <filehelper/CrossDeviceMove.hpp>
#include <vona/DirectoryReader.hpp>
#include <vona/Errno.hpp>
#include <vona/FileDescriptor.hpp>
#include <vona/Mutex.hpp>
#include <vona/Path.hpp>
#include <vona/RandomHex.hpp>
#include <vona/Strings.hpp>
#include <vona/SystemError.hpp>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_set>

namespace com::kel::vona {

namespace {

using State = TrashEntry::State;

constexpr const char* OPERATION_PREFIX = ".vona-trash-op-";
// How often another program may take the place chosen for an item before the trash gives up.
constexpr int MAX_PLACE_TRIES = 100;
// The empty lines that operations leave in the index before one saves it whole without them.
constexpr std::size_t MAX_BLANK_BYTES = 256u << 10;

Mutex& processMutex()
{
    static Mutex aMutex;
    return aMutex;
}

// The entry this process last finished in place, and where the index holds it: the trash can
// hears of that item right after, and so need not read the index to find it named. Guarded by
// processMutex.
struct FinishedInPlace {
    std::string aDirectory;
    std::string aTrashPath;
    std::string aText;
    long long nAt = -1;
};

FinishedInPlace& lastFinishedInPlace()
{
    static FinishedInPlace aFinished;
    return aFinished;
}

[[noreturn]] void fail(const std::string& rText) { throw io::IOException(pathToString(rText)); }

// What was being done to which path, and the system's words for why it failed.
[[noreturn]] void fail(int nError, const std::string& rOperation, const std::string& rPath = {})
{
    fail(SystemError(nError, rOperation, rPath).text());
}

bool exists(const std::string& rPath)
{
    struct stat aStatus;
    return ::lstat(rPath.c_str(), &aStatus) == 0;
}

bool isRestore(State eState)
{
    return eState == State::RESTORING || eState == State::RESTORING_BY_COPY;
}

// The same move, going across file systems by copying.
State byCopy(State eState)
{
    return isRestore(eState) ? State::RESTORING_BY_COPY : State::TRASHING_BY_COPY;
}

// Whether the operation works on an item already in the trash (a restore or a deletion) rather
// than on one on its way in.
bool isOnItem(State eState) { return isRestore(eState) || eState == State::PURGING; }

// The entry once its operation is over: finished, and no operation's.
void markDone(TrashEntry& rEntry)
{
    rEntry.eState = State::DONE;
    rEntry.aOperation.clear();
}

bool isCopy(State eState)
{
    return eState == State::TRASHING_BY_COPY || eState == State::RESTORING_BY_COPY;
}

// Whether an operation's process still holds its lock, the file rLock of the trash directory
// nDirectory.
bool isAlive(int nDirectory, const std::string& rLock)
{
    int nFd = ::openat(nDirectory, rLock.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (nFd < 0)
        return false;
    bool bAlive = ::flock(nFd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(nFd);
    return bAlive;
}

std::string randomHex()
{
    std::string aText = randomHex16();
    if (aText.empty())
        fail(errno, "name a trash operation");
    return aText;
}

bool isIndexTemporary(const std::string& rName)
{
    // replaceFile's temporaries: the index name and six characters of mkstemp.
    std::string aPrefix = std::string(TrashIndex::NAME) + ".";
    return rName.size() == aPrefix.size() + 6 && rName.compare(0, aPrefix.size(), aPrefix) == 0;
}

bool isOperationLock(const std::string& rName)
{
    std::string aPrefix = OPERATION_PREFIX;
    return rName.size() == aPrefix.size() + 16 && rName.compare(0, aPrefix.size(), aPrefix) == 0
        && rName.find_first_not_of("0123456789abcdef", aPrefix.size()) == std::string::npos;
}

} // namespace

// The entries of one trash, read and settled under the lock, for the time of one call.
class TrashJournal::Locked {
public:
    // Reads the index and the layout's records: every record for a listing (no rItem), else
    // only those the operation on the item at rItem needs (none for an empty one).
    Locked(const TrashJournal& rJournal, bool bCreate, const std::string* pItem = nullptr)
        : m_rJournal(rJournal)
        , m_rLayout(*rJournal.m_pLayout)
        , m_aIndex(rJournal.directory())
        , m_aGuard(processMutex())
    {
        if (!m_rLayout.prepare(bCreate)) {
            m_bMissing = true;
            return;
        }
        lockDirectory();
        int nError = m_aIndex.read(m_aEntries, &m_nBlankLines);
        if (nError == EINVAL)
            fail("the trash index " + quotedPath(m_aIndex.path()) + " is not a regular file");
        m_bTooLarge = nError == EFBIG;
        if (nError && !m_bTooLarge)
            fail(nError, "read the trash index", m_aIndex.path());
        if (pItem)
            m_rLayout.readRecordsOf(*pItem, m_aEntries);
        else
            m_rLayout.readRecords(m_aEntries);
        m_bChanged = settle();
    }
    // Only the lock, for writing over an intent whose place in the index is known.
    enum class Unread { ENTRIES };
    Locked(const TrashJournal& rJournal, Unread)
        : m_rJournal(rJournal)
        , m_rLayout(*rJournal.m_pLayout)
        , m_aIndex(rJournal.directory())
        , m_aGuard(processMutex())
    {
        m_bMissing = !m_rLayout.prepare(false);
        if (!m_bMissing)
            lockDirectory();
    }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

    bool missing() const { return m_bMissing; }
    bool changed() const { return m_bChanged; }
    // Whether the empty lines that operations left outnumber the entries.
    bool mostlyBlank() const { return m_nBlankLines > m_aEntries.size(); }
    const TrashIndex& index() const { return m_aIndex; }
    std::vector<TrashEntry>& entries() { return m_aEntries; }
    const TrashLayout& layout() const { return m_rLayout; }

    void save()
    {
        if (int nError = write())
            fail(nError, "write the trash index", m_aIndex.path());
    }

    // Saves what settling or a compaction changed where it can: reading still works on what was
    // read, and the next writer settles it again.
    void saveIfItCan()
    {
        try {
            save();
        } catch (const io::IOException&) {
        }
    }

    // The items the entries name that are in the trash and that rWanted takes, at most nMost,
    // latest first: an item is its place's latest entry when that is finished, or a copy that
    // arrived whole and waits for its source to be removed. A later entry of a place stands for
    // it: a restore or a deletion under way comes after the finished entry of its item.
    std::vector<TrashEntry> listed(
        const std::function<bool(const TrashEntry&)>& rWanted, std::size_t nMost) const
    {
        std::vector<TrashEntry> aItems;
        std::unordered_set<std::string_view> aSeen;
        for (auto pEntry = m_aEntries.rbegin(); pEntry != m_aEntries.rend(); ++pEntry) {
            if (aItems.size() == nMost)
                break;
            if (pEntry->eState == State::DAMAGED || !aSeen.insert(pEntry->aTrashPath).second
                || !rWanted(*pEntry))
                continue;
            bool bItem = pEntry->eState == State::DONE
                || (pEntry->eState == State::TRASHING_BY_COPY && !isAlive(pEntry->aOperation));
            if (bItem && m_rLayout.holds(pEntry->aTrashPath)) {
                aItems.push_back(*pEntry);
                aItems.back().eState = State::DONE;
            }
        }
        return aItems;
    }

    // Saves the entries: 0 or the system's error.
    int write()
    {
        if (m_bTooLarge)
            fail(
                "the trash index " + quotedPath(m_aIndex.path()) + " is too large to be rewritten");
        std::vector<TrashEntry> aKept;
        std::copy_if(m_aEntries.begin(), m_aEntries.end(), std::back_inserter(aKept),
            [&](const TrashEntry& rEntry) { return m_rLayout.indexKeeps(rEntry); });
        int nError = m_aIndex.write(aKept);
        if (!nError)
            m_bChanged = false;
        return nError;
    }

    // Whether the operation of the lock file rLock (its name) is alive.
    bool isAlive(const std::string& rLock) const { return vona::isAlive(m_aLock.get(), rLock); }
    void removeLock(const std::string& rLock) const { ::unlinkat(m_aLock.get(), rLock.c_str(), 0); }

    // Makes and locks the named operation's own lock file, which tells a live operation from a
    // dead one; its name.
    std::string lockOperation(Operation& rOperation) const
    {
        rOperation.m_nLock = ::openat(m_aLock.get(), rOperation.m_aName.c_str(),
            O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (rOperation.m_nLock < 0 || ::flock(rOperation.m_nLock, LOCK_EX | LOCK_NB) != 0)
            fail(errno, "start a trash operation in", m_rJournal.directory());
        return rOperation.m_aName;
    }

    // The last step of a new operation: the trash's folders that prepare() checked must still
    // be where their paths lead, and with bFolder the folder that holds the item's place is
    // opened for the move. Else what the operation saved goes again, the item stays where it is
    // and this throws.
    void confirm(const std::string& rLock, Operation& rOperation, bool bFolder)
    {
        try {
            m_rLayout.checkUnswapped();
            if (int nError = bFolder
                    ? m_rLayout.openItemFolder(rOperation.m_aTrashPath, rOperation.m_aFolder)
                    : 0)
                fail(nError, "open the trash folder that holds", rOperation.m_aTrashPath);
        } catch (...) {
            withdraw(rLock, rOperation);
            throw;
        }
    }

    // Saves the intent of a new operation; when that fails, its lock file goes as well. Where
    // the disk is full, rMakeRoom may free space first (false: it has nothing left to free).
    void saveIntent(const std::string& rLock, const RoomMaker& rMakeRoom = {})
    {
        try {
            int nError;
            while ((nError = write()) == ENOSPC && rMakeRoom && rMakeRoom()) { }
            if (nError)
                fail(nError, "write the trash index", m_aIndex.path());
        } catch (...) {
            removeLock(rLock);
            throw;
        }
    }

    // Saves the intent of the new operation rOperation: appended to the index, so that no other
    // entry is written again, unless settling changed the entries, the index is too large to
    // take more or holds too many empty lines, the intent's paths are too long for a page, or
    // the item's finished entry, which the operation may have to blank, does not lie within one.
    // Where the disk is full, rMakeRoom may free space first. When that fails, its lock file
    // goes as well.
    void recordIntent(
        const std::string& rLock, Operation& rOperation, const RoomMaker& rMakeRoom = {})
    {
        const TrashEntry& rIntent = *byOperation(rOperation.m_aName);
        rOperation.m_aIntent = rIntent;
        rOperation.m_aIntentText = paddedIntent(rIntent);
        if (m_bChanged || m_bTooLarge || m_bSavedWhole || m_nBlankLines > MAX_BLANK_BYTES
            || rOperation.m_aIntentText.size() > TrashIndex::MAX_IN_PLACE
            || !isWithinOnePage(rIntent)) {
            saveIntent(rLock, rMakeRoom);
            m_bSavedWhole = true;
            return;
        }
        int nError;
        while (
            (nError = m_aIndex.append(rOperation.m_aIntentText, rOperation.m_nIntentAt)) == ENOSPC
            && rMakeRoom && rMakeRoom()) { }
        if (nError) {
            removeLock(rLock);
            fail(nError, "write the trash index", m_aIndex.path());
        }
        // The claimed entry's place in the index is that of the item's finished entry.
        if (rIntent.nIndexAt >= 0) {
            rOperation.m_nEntryAt = rIntent.nIndexAt;
            rOperation.m_aEntryText = m_aIndex.textAt(rIntent.nIndexAt, rIntent.nIndexLength);
        }
    }

    // Writes rNow (nothing, when empty) over rOld at nAt; false when the index no longer holds
    // rOld there.
    bool overwrite(long long nAt, const std::string& rOld, std::string& rNow)
    {
        rNow.resize(rOld.size(), '\n');
        int nError = m_aIndex.overwrite(nAt, rOld, rNow);
        if (nError == ESTALE)
            return false;
        if (nError)
            fail(nError, "write the trash index", m_aIndex.path());
        return true;
    }

    // Writes rNow over the appended intent of rOperation; false when the index no longer holds
    // it there.
    bool overwriteIntent(Operation& rOperation, std::string aNow)
    {
        if (!overwrite(rOperation.m_nIntentAt, rOperation.m_aIntentText, aNow))
            return false;
        rOperation.m_aIntentText = std::move(aNow);
        return true;
    }

    // The layout's folders above rPlace that no entry but those of the item there needs,
    // innermost first: a deletion of the item takes those it leaves empty.
    std::vector<std::string> foldersOnlyFor(const std::string& rPlace) const
    {
        std::vector<std::string> aFolders;
        for (std::string aFolder = parentOf(rPlace); m_rLayout.isInside(aFolder);
             aFolder = parentOf(aFolder)) {
            bool bNeeded
                = std::any_of(m_aEntries.begin(), m_aEntries.end(), [&](const TrashEntry& rEntry) {
                      return rEntry.eState != State::DAMAGED
                          && !isPathAtOrWithin(rEntry.aTrashPath, rPlace)
                          && (isPathAtOrWithin(aFolder, rEntry.aTrashPath)
                              || isPathWithin(rEntry.aTrashPath, aFolder));
                  });
            if (bNeeded)
                break;
            aFolders.push_back(aFolder);
        }
        return aFolders;
    }

    // Writes the record of a new item whose intent is saved; when the layout cannot, the
    // intent and the lock file go.
    bool writeRecord(const std::string& rLock, Operation& rOperation, const TrashEntry& rIntent)
    {
        try {
            return m_rLayout.writeRecord(rIntent);
        } catch (...) {
            abandon(rLock, rOperation, rIntent);
            throw;
        }
    }

    // A new operation that cannot go on: its intent and its lock file go.
    void abandon(const std::string& rLock, Operation& rOperation, const TrashEntry& rIntent)
    {
        erase(rIntent);
        withdrawIntent(rLock, rOperation);
        removeLock(rLock);
    }

    // A new operation whose intent is saved (and a trash's record written) that cannot go on:
    // the item's entry is as it was, and what the operation saved and its lock file go.
    void withdraw(const std::string& rLock, Operation& rOperation)
    {
        TrashEntry& rIntent = *byOperation(rOperation.m_aName);
        if (isOnItem(rIntent.eState)) {
            rollBack(rIntent);
        } else {
            m_rLayout.removeRecord(rIntent);
            erase(rIntent);
        }
        withdrawIntent(rLock, rOperation);
        removeLock(rLock);
    }

    // The saved intent of rOperation no longer holds: an appended one is blanked, else the
    // entries are saved whole again.
    void withdrawIntent(const std::string& rLock, Operation& rOperation)
    {
        if (rOperation.m_nIntentAt < 0 || !overwriteIntent(rOperation, {})) {
            saveIntent(rLock);
            m_bSavedWhole = true;
        }
        rOperation.m_nIntentAt = -1;
    }

    TrashEntry* byOperation(const std::string& rName)
    {
        for (TrashEntry& rEntry : m_aEntries)
            if (isPendingTrashEntry(rEntry) && rEntry.aOperation == rName)
                return &rEntry;
        return nullptr;
    }

    // The entry (any state but damaged) whose item lies at or above rPath.
    const TrashEntry* holding(const std::string& rPath, bool bStrictlyAbove) const
    {
        return trashEntryHolding(m_aEntries, rPath, bStrictlyAbove);
    }

    // A restore or a deletion that did not happen: the item is in the trash again, under its own
    // entry unless it lies inside another one's item.
    void rollBack(TrashEntry& rEntry)
    {
        markDone(rEntry);
        if (holding(rEntry.aTrashPath, true))
            erase(rEntry);
    }

    // Entries of items no longer in the trash go once they outnumber the others; whether any
    // went. Only a listing, which looks at every item anyway, does this: an operation touches
    // only its own entry.
    bool compact()
    {
        auto isRemoved = [this](const TrashEntry& rEntry) {
            return rEntry.eState == State::DONE && !m_rLayout.holds(rEntry.aTrashPath);
        };
        std::size_t nRemoved = std::count_if(m_aEntries.begin(), m_aEntries.end(), isRemoved);
        if (nRemoved <= m_aEntries.size() - nRemoved)
            return false;
        std::erase_if(m_aEntries, isRemoved);
        return true;
    }

    void erase(const TrashEntry& rEntry)
    {
        std::erase_if(m_aEntries, [&](const TrashEntry& r) { return &r == &rEntry; });
    }

    // An item that never arrived: its entry and its record go.
    void forget(const TrashEntry& rEntry)
    {
        m_rLayout.removeRecord(rEntry);
        erase(rEntry);
    }

    // An item that left the trash: its record goes, with its entry and the finished entries
    // that the index still has of its place and of parts of it.
    void forgetLeft(const TrashEntry& rEntry)
    {
        const std::string aPlace = rEntry.aTrashPath;
        m_rLayout.removeRecord(rEntry);
        std::erase_if(m_aEntries, [&](const TrashEntry& r) {
            return &r == &rEntry
                || (r.eState == State::DONE && isPathAtOrWithin(r.aTrashPath, aPlace)
                    && !m_rLayout.holds(r.aTrashPath));
        });
    }

    // The entry of the item at rTrashPath, taken by the new operation rName of eAction: its own
    // entry, or a new one for a part of a trashed item or an item no entry names.
    TrashEntry& claim(const std::string& rTrashPath, State eAction, const std::string& rName)
    {
        if (m_bMissing || !m_rLayout.isInside(rTrashPath) || !m_rLayout.holds(rTrashPath))
            fail(quotedPath(rTrashPath) + " is not in the trash");
        TrashEntry* pEntry = nullptr;
        for (TrashEntry& rEntry : m_aEntries)
            if (rEntry.eState != State::DAMAGED && rEntry.aTrashPath == rTrashPath)
                pEntry = &rEntry;
        if (pEntry && pEntry->eState != State::DONE)
            fail(quotedPath(rTrashPath) + " is being moved by another task");
        if (!pEntry) {
            const TrashEntry* pAbove = holding(rTrashPath, true);
            TrashEntry aEntry;
            aEntry.nTime = std::time(nullptr);
            aEntry.aTrashPath = rTrashPath;
            aEntry.aOriginalPath = pAbove
                ? pAbove->aOriginalPath + rTrashPath.substr(pAbove->aTrashPath.size())
                : m_rLayout.defaultOriginal(rTrashPath);
            if (aEntry.aOriginalPath.empty())
                fail(quotedPath(rTrashPath) + " is not in the trash");
            m_aEntries.push_back(aEntry);
            pEntry = &m_aEntries.back();
        }
        pEntry->eState = eAction;
        pEntry->aOperation = rName;
        return *pEntry;
    }

    // A deletion for good that ended: its entry goes once nothing of the item is left, with the
    // entries of parts of it and the folders the layout made on the way that it leaves empty;
    // while anything is left, the item stays listed.
    void settlePurge(TrashEntry& rEntry)
    {
        if (m_rLayout.holds(rEntry.aTrashPath)) {
            rollBack(rEntry);
            return;
        }
        const std::string aPlace = rEntry.aTrashPath;
        forgetLeft(rEntry);
        removeEmptyParents(aPlace);
    }

    // Whether the finished entry that rEntry was taken from (if the index gave it) lies within
    // one page, where writing over it is never cut off halfway by a kill.
    static bool isWithinOnePage(const TrashEntry& rEntry)
    {
        return rEntry.nIndexAt < 0
            || TrashIndex::isWithinOnePage(rEntry.nIndexAt, rEntry.nIndexLength);
    }

private:
    // Locks the directory prepare() checked, through a descriptor of its own (whose lock goes
    // when it closes), by which the index and the operations' lock files are reached too.
    void lockDirectory()
    {
        const std::string& rDirectory = m_rJournal.directory();
        m_aLock = FileDescriptor(::openat(
            m_rLayout.directoryFd(), ".", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!m_aLock.valid())
            fail(errno, "open the trash directory", rDirectory);
        if (retryOnInterrupt(::flock, m_aLock.get(), LOCK_EX) != 0)
            fail(errno, "lock the trash directory", rDirectory);
        m_aIndex.useFolder(m_aLock.get());
    }

    // Settles the operations of dead processes and removes what dead writers left; whether the
    // index changed.
    bool settle()
    {
        bool bChanged = false;
        // Settling one may drop others, so the dead are named first and looked up one by one.
        std::vector<std::string> aDead;
        for (const TrashEntry& rEntry : m_aEntries)
            if (isPendingTrashEntry(rEntry) && !isAlive(rEntry.aOperation))
                aDead.push_back(rEntry.aOperation);
        for (const std::string& rName : aDead) {
            if (TrashEntry* pEntry = byOperation(rName); pEntry && settleOne(*pEntry)) {
                removeLock(rName);
                bChanged = true;
            }
        }
        removeLeftovers();
        return bChanged;
    }

    // One dead operation decided by what is on disk; false when it must wait for a later
    // settling (the folder of its item in the trash cannot be opened now).
    bool settleOne(TrashEntry& rEntry)
    {
        if (rEntry.eState == State::PURGING) {
            settlePurge(rEntry);
            return true;
        }
        // The item's side in the trash is reached through the folders the layout checked.
        FileDescriptor aFolder;
        int nError = m_rLayout.openItemFolder(rEntry.aTrashPath, aFolder);
        if (nError && nError != ENOENT && nError != ENOTDIR)
            return false;
        const bool bRestore = isRestore(rEntry.eState);
        auto inTrash = [&] { return m_rLayout.holds(rEntry.aTrashPath); };
        hierarchy::CrossDeviceMove aMove(bRestore ? rEntry.aTrashPath : rEntry.aOriginalPath,
            bRestore ? rEntry.aOriginalPath : rEntry.aTrashPath);
        if (bRestore)
            aMove.setSourceFolder(aFolder.get());
        else
            aMove.setDestinationFolder(aFolder.get());
        if (isCopy(rEntry.eState) && (bRestore || !nError))
            // Cut off while copying: the partial copy beside the destination goes.
            aMove.removeAbandonedCopies();
        bool bArrived = bRestore ? exists(rEntry.aOriginalPath) : inTrash();
        bool bLeft = bRestore ? inTrash() : exists(rEntry.aOriginalPath);
        if (bArrived && bLeft && isCopy(rEntry.eState)) {
            // Cut off while the source was removed: remove the rest of what was copied.
            aMove.finishRemoval();
            bLeft = bRestore ? inTrash() : exists(rEntry.aOriginalPath);
        }
        if (isRestore(rEntry.eState)) {
            if (bLeft)
                rollBack(rEntry);
            else
                forgetLeft(rEntry);
        } else if (bArrived) {
            markDone(rEntry);
            m_rLayout.completeRecord(rEntry);
        } else {
            forget(rEntry);
        }
        return true;
    }

    void removeLeftovers()
    {
        // What a folder read that failed left unread waits for the next settling.
        DirectoryReader aReader(
            ::openat(m_aLock.get(), ".", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        std::vector<std::string> aNames;
        while (const dirent* pEntry = aReader.next())
            aNames.emplace_back(pEntry->d_name);
        for (const std::string& rName : aNames) {
            // Only the lock holder writes the index, so every temporary of it is a dead one's.
            bool bDead = isIndexTemporary(rName)
                || (isOperationLock(rName) && !byOperation(rName) && !isAlive(rName));
            if (bDead)
                ::unlinkat(m_aLock.get(), rName.c_str(), 0);
        }
    }

    // Folders of the layout above rPlace that are empty now, up to the trash directory; a folder
    // that an entry names or that leads to one stays, even empty.
    void removeEmptyParents(const std::string& rPlace)
    {
        for (std::string aFolder = parentOf(rPlace); m_rLayout.isInside(aFolder);
             aFolder = parentOf(aFolder)) {
            if (holding(aFolder, false) || isAncestorOfTrashEntry(m_aEntries, aFolder)
                || ::rmdir(aFolder.c_str()) != 0)
                return;
        }
    }

    // The intent's lines and room after them for the longest of what it may become: the same
    // move by copying, or for a trash, the finished entry when the index keeps it. A deletion
    // becomes nothing.
    std::string paddedIntent(const TrashEntry& rIntent) const
    {
        if (rIntent.eState == State::PURGING)
            return m_aIndex.lines(rIntent);
        TrashEntry aCopying = rIntent;
        aCopying.eState = byCopy(rIntent.eState);
        TrashEntry aDone = rIntent;
        markDone(aDone);
        std::size_t nRoom = m_aIndex.lines(aCopying).size();
        if (!isRestore(rIntent.eState) && m_rLayout.indexKeeps(aDone))
            nRoom = std::max(nRoom, m_aIndex.lines(aDone, true).size());
        std::string aText = m_aIndex.lines(rIntent);
        aText.resize(std::max(nRoom, aText.size()), '\n');
        return aText;
    }

    static std::string parentOf(const std::string& rPath)
    {
        return rPath.substr(0, rPath.rfind('/'));
    }

    const TrashJournal& m_rJournal;
    const TrashLayout& m_rLayout;
    TrashIndex m_aIndex;
    Guard m_aGuard;
    // Closed (and so unlocked) also when the constructor throws.
    FileDescriptor m_aLock;
    std::vector<TrashEntry> m_aEntries;
    bool m_bMissing = false;
    bool m_bTooLarge = false;
    bool m_bChanged = false;
    bool m_bSavedWhole = false;
    std::size_t m_nBlankLines = 0;
};

TrashJournal::Operation::Operation(Operation&& rOther) noexcept
    : m_aName(std::move(rOther.m_aName))
    , m_aTrashPath(std::move(rOther.m_aTrashPath))
    , m_aOriginalPath(std::move(rOther.m_aOriginalPath))
    , m_nLock(rOther.m_nLock)
    , m_aIntent(std::move(rOther.m_aIntent))
    , m_aIntentText(std::move(rOther.m_aIntentText))
    , m_nIntentAt(rOther.m_nIntentAt)
    , m_aFolder(std::move(rOther.m_aFolder))
    , m_aEntryText(std::move(rOther.m_aEntryText))
    , m_nEntryAt(rOther.m_nEntryAt)
    , m_aFolders(std::move(rOther.m_aFolders))
{
    rOther.m_nLock = -1;
}

TrashJournal::Operation::~Operation()
{
    // Unfinished: the lock goes with it and the next journal call settles the entry.
    if (m_nLock >= 0)
        ::close(m_nLock);
}

TrashJournal::TrashJournal(std::string aTrashDirectory)
    : TrashJournal(std::make_shared<OwnTrashLayout>(std::move(aTrashDirectory)))
{
}

TrashJournal::TrashJournal(std::shared_ptr<const TrashLayout> pLayout)
    : m_pLayout(std::move(pLayout))
{
}

TrashJournal::Operation TrashJournal::beginTrash(const std::string& rOriginal, std::time_t nNow)
{
    if (rOriginal.size() < 2 || normalizePath(rOriginal) != rOriginal)
        throw lang::IllegalArgumentException(u"only a normal absolute path can go to the trash");
    const std::string aNoItem;
    Locked aLocked(*this, true, &aNoItem);
    Operation aOperation;
    aOperation.m_aOriginalPath = rOriginal;
    aOperation.m_aName = OPERATION_PREFIX + randomHex();
    std::string aLock = aLocked.lockOperation(aOperation);
    TrashEntry aIntent;
    aIntent.eState = State::TRASHING;
    aIntent.nTime = nNow;
    aIntent.aTrashPath = aLocked.layout().place(aLocked.entries(), rOriginal);
    aIntent.aOriginalPath = rOriginal;
    aIntent.aOperation = aOperation.m_aName;
    aLocked.entries().push_back(aIntent);
    // The intent comes before the record, so that a record left by a killed process is
    // settled with its intent. (Saving may compact the entries: the intent is looked up again.)
    for (int nTry = 1;; ++nTry) {
        aLocked.recordIntent(aLock, aOperation);
        TrashEntry& rIntent = *aLocked.byOperation(aOperation.m_aName);
        if (aLocked.writeRecord(aLock, aOperation, rIntent)) {
            aOperation.m_aTrashPath = rIntent.aTrashPath;
            aLocked.confirm(aLock, aOperation, true);
            return aOperation;
        }
        if (nTry == MAX_PLACE_TRIES) {
            aLocked.abandon(aLock, aOperation, rIntent);
            fail("no free place in the trash for " + quotedPath(rOriginal));
        }
        aLocked.withdrawIntent(aLock, aOperation);
        rIntent.aTrashPath = aLocked.layout().place(aLocked.entries(), rOriginal);
    }
}

TrashJournal::Operation TrashJournal::beginRestore(const std::string& rTrashPath)
{
    return beginOnItem(rTrashPath, State::RESTORING);
}

TrashJournal::Operation TrashJournal::beginPurge(
    const std::string& rTrashPath, const RoomMaker& rMakeRoom)
{
    return beginOnItem(rTrashPath, State::PURGING, rMakeRoom);
}

TrashJournal::Operation TrashJournal::beginOnItem(
    const std::string& rTrashPath, TrashEntry::State eAction, const RoomMaker& rMakeRoom)
{
    Locked aLocked(*this, false, &rTrashPath);
    Operation aOperation;
    aOperation.m_aName = OPERATION_PREFIX + randomHex();
    aOperation.m_aTrashPath = rTrashPath;
    aOperation.m_aOriginalPath
        = aLocked.claim(rTrashPath, eAction, aOperation.m_aName).aOriginalPath;
    if (eAction == State::PURGING)
        aOperation.m_aFolders = aLocked.foldersOnlyFor(rTrashPath);
    std::string aLock = aLocked.lockOperation(aOperation);
    aLocked.recordIntent(aLock, aOperation, rMakeRoom);
    aLocked.confirm(aLock, aOperation, eAction == State::RESTORING);
    return aOperation;
}

int TrashJournal::discardDamaged(const std::string& rTrashPath, const std::string& rRecord,
    const std::function<int()>& rRemoveItem)
{
    // The records of the item, or of the item whose record rRecord would be.
    const std::string aItem = rTrashPath.empty() ? layout().itemOfRecord(rRecord) : rTrashPath;
    Locked aLocked(*this, true, &aItem);
    const TrashEntry* pDamaged = nullptr;
    for (const TrashEntry& rEntry : aLocked.entries()) {
        bool bNamesIt = (!rTrashPath.empty() && rEntry.aTrashPath == rTrashPath)
            || (!rRecord.empty() && rEntry.aRecord == rRecord);
        if (bNamesIt && rEntry.eState != State::DAMAGED)
            fail(quotedPath(rTrashPath.empty() ? rRecord : rTrashPath) + " is no longer damaged");
        if (bNamesIt)
            pDamaged = &rEntry;
    }
    // An item without a record is damaged only while no record names it.
    if (!pDamaged && (rTrashPath.empty() || !aLocked.layout().isInside(rTrashPath)))
        fail(quotedPath(rTrashPath.empty() ? rRecord : rTrashPath) + " is not in the trash");
    int nError = rTrashPath.empty() || !aLocked.layout().holds(rTrashPath) ? 0 : rRemoveItem();
    if (!nError && pDamaged)
        aLocked.layout().discardRecord(*pDamaged);
    return nError;
}

bool TrashJournal::settleInPlace(
    Operation& rOperation, const std::function<Outcome(const TrashEntry&)>& rUpdate)
{
    if (rOperation.m_nIntentAt < 0)
        return false;
    Locked aLocked(*this, Locked::Unread::ENTRIES);
    const TrashIndex& rIndex = aLocked.index();
    bool bEntryHeld = rOperation.m_nEntryAt < 0
        || (!rOperation.m_aEntryText.empty()
            && rIndex.holds(rOperation.m_nEntryAt, rOperation.m_aEntryText));
    // The folders a deletion may take are those no entry needed when it began: an operation
    // begun since (which appended to the index) may need them now.
    bool bNoneBegun = rOperation.m_aFolders.empty()
        || rIndex.size() == rOperation.m_nIntentAt + (long long)rOperation.m_aIntentText.size();
    if (aLocked.missing() || !bEntryHeld || !bNoneBegun
        || !rIndex.holds(rOperation.m_nIntentAt, rOperation.m_aIntentText))
        return false;
    Outcome aOutcome = rUpdate(rOperation.m_aIntent);
    if (aOutcome.bLeft) {
        for (const std::string& rFolder : rOperation.m_aFolders)
            if (::rmdir(rFolder.c_str()) != 0)
                break;
        // The finished entry goes before the intent: cut off between the two, the intent is
        // settled with the entries read.
        std::string aNothing;
        if (rOperation.m_nEntryAt >= 0
            && !aLocked.overwrite(rOperation.m_nEntryAt, rOperation.m_aEntryText, aNothing))
            return false;
    }
    const std::optional<TrashEntry>& rNow = aOutcome.aNow;
    bool bKept = rNow && aLocked.layout().indexKeeps(*rNow);
    if (!aLocked.overwriteIntent(rOperation, bKept ? rIndex.lines(*rNow, true) : std::string()))
        return false;
    if (rNow)
        rOperation.m_aIntent = *rNow;
    if (bKept && rNow->eState == State::DONE)
        lastFinishedInPlace()
            = { directory(), rNow->aTrashPath, rOperation.m_aIntentText, rOperation.m_nIntentAt };
    return true;
}

bool TrashJournal::isJustFinished(const std::string& rTrashPath) const
{
    Locked aLocked(*this, Locked::Unread::ENTRIES);
    const FinishedInPlace& rFinished = lastFinishedInPlace();
    return !aLocked.missing() && rFinished.aDirectory == directory()
        && rFinished.aTrashPath == rTrashPath
        && aLocked.index().holds(rFinished.nAt, rFinished.aText);
}

void TrashJournal::markCopying(Operation& rOperation)
{
    auto copying = [](const TrashEntry& rIntent) {
        TrashEntry aNow = rIntent;
        aNow.eState = byCopy(rIntent.eState);
        return Outcome { aNow, false };
    };
    if (settleInPlace(rOperation, copying))
        return;
    Locked aLocked(*this, true, &rOperation.m_aTrashPath);
    TrashEntry* pEntry = aLocked.byOperation(rOperation.m_aName);
    if (!pEntry)
        fail("the trash operation on " + quotedPath(rOperation.m_aTrashPath)
            + " is no longer recorded");
    pEntry->eState = byCopy(pEntry->eState);
    aLocked.save();
}

void TrashJournal::finish(Operation& rOperation)
{
    // A trash is finished; a restore or a deletion leaves what is left of the item in the
    // trash listed under the entry it had.
    auto finished = [&](const TrashEntry& rIntent) -> Outcome {
        if (isOnItem(rIntent.eState)) {
            bool bLeft = !layout().holds(rIntent.aTrashPath);
            if (bLeft)
                layout().removeRecord(rIntent);
            return { std::nullopt, bLeft };
        }
        TrashEntry aDone = rIntent;
        markDone(aDone);
        layout().completeRecord(aDone);
        return { aDone, false };
    };
    if (settleInPlace(rOperation, finished)) {
        end(rOperation);
        return;
    }
    Locked aLocked(*this, true, &rOperation.m_aTrashPath);
    if (TrashEntry* pEntry = aLocked.byOperation(rOperation.m_aName)) {
        if (pEntry->eState == State::PURGING) {
            aLocked.settlePurge(*pEntry);
        } else if (isRestore(pEntry->eState)) {
            // What a copy back left in the trash stays listed.
            if (aLocked.layout().holds(pEntry->aTrashPath))
                aLocked.rollBack(*pEntry);
            else
                aLocked.forgetLeft(*pEntry);
        } else {
            markDone(*pEntry);
            aLocked.layout().completeRecord(*pEntry);
        }
        aLocked.save();
    }
    end(rOperation);
}

void TrashJournal::cancel(Operation& rOperation)
{
    // A restore or a deletion that did not happen leaves the entry the item had; a trash,
    // nothing.
    auto cancelled = [&](const TrashEntry& rIntent) -> Outcome {
        if (!isOnItem(rIntent.eState))
            layout().removeRecord(rIntent);
        return {};
    };
    if (settleInPlace(rOperation, cancelled)) {
        end(rOperation);
        return;
    }
    Locked aLocked(*this, true, &rOperation.m_aTrashPath);
    if (TrashEntry* pEntry = aLocked.byOperation(rOperation.m_aName)) {
        if (isOnItem(pEntry->eState))
            aLocked.rollBack(*pEntry);
        else
            aLocked.forget(*pEntry);
        aLocked.save();
    }
    end(rOperation);
}

void TrashJournal::record(const std::string& rTrashPath, std::time_t nNow)
{
    if (isJustFinished(rTrashPath))
        return;
    Locked aLocked(*this, true, &rTrashPath);
    std::string aOriginal = aLocked.layout().defaultOriginal(rTrashPath);
    bool bHeld = aLocked.holding(rTrashPath, false) != nullptr;
    if (!aLocked.layout().isInside(rTrashPath) || (!bHeld && aOriginal.empty()))
        throw lang::IllegalArgumentException(
            pathToString(rTrashPath + " does not lie inside the trash " + directory()));
    if (!bHeld) {
        TrashEntry aEntry;
        aEntry.nTime = nNow;
        aEntry.aTrashPath = rTrashPath;
        aEntry.aOriginalPath = aOriginal;
        aLocked.entries().push_back(aEntry);
        aLocked.save();
    } else if (aLocked.changed()) {
        aLocked.save();
    }
}

void TrashJournal::end(Operation& rOperation)
{
    // The trash directory as the call that ended the operation checked it.
    ::unlinkat(m_pLayout->directoryFd(), rOperation.m_aName.c_str(), 0);
    ::close(rOperation.m_nLock);
    rOperation.m_nLock = -1;
}

std::vector<TrashEntry> TrashJournal::list()
{
    Locked aLocked(*this, false);
    if (aLocked.missing())
        return {};
    if (aLocked.compact() || aLocked.changed() || aLocked.mostlyBlank())
        aLocked.saveIfItCan();
    std::vector<TrashEntry> aItems
        = aLocked.listed([](const TrashEntry&) { return true; }, std::size_t(-1));
    std::reverse(aItems.begin(), aItems.end());
    for (TrashEntry& rFound : aLocked.layout().found(aLocked.entries()))
        aItems.push_back(std::move(rFound));
    std::copy_if(aLocked.entries().begin(), aLocked.entries().end(), std::back_inserter(aItems),
        [](const TrashEntry& rEntry) { return rEntry.eState == State::DAMAGED; });
    return aItems;
}

std::optional<TrashEntry> TrashJournal::find(const std::string& rTrashPath)
{
    if (!layout().isInside(rTrashPath))
        return std::nullopt;
    return latestListed(
        &rTrashPath, [&](const TrashEntry& rEntry) { return rEntry.aTrashPath == rTrashPath; });
}

std::optional<TrashEntry> TrashJournal::findDeletionOf(const std::string& rOriginal)
{
    return latestListed(
        nullptr, [&](const TrashEntry& rEntry) { return rEntry.aOriginalPath == rOriginal; });
}

std::optional<TrashEntry> TrashJournal::latestListed(
    const std::string* pItem, const std::function<bool(const TrashEntry&)>& rWanted)
{
    Locked aLocked(*this, false, pItem);
    if (aLocked.missing())
        return std::nullopt;
    if (aLocked.changed())
        aLocked.saveIfItCan();
    std::vector<TrashEntry> aItems = aLocked.listed(rWanted, 1);
    return aItems.empty() ? std::nullopt : std::optional<TrashEntry>(aItems.front());
}

} // namespace com::kel::vona
