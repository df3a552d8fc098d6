// The trash can content: records trashed items in the trash's journal, lists what it holds and
// deletes items of it for good.
#include "TrashCanContent.hpp"

#include "TrashIndex.hpp"

#include "framework/services/ContentIdentifier.hpp"

#include <com/kel/vona/io.hpp>
#include <trash/TrashCanNames.hpp>
#include <trash/TrashJournal.hpp>
#include <vona/DirectoryReader.hpp>
#include <vona/FileDescriptor.hpp>
#include <vona/Path.hpp>
#include <vona/SystemError.hpp>
#include <vona/TreeRemoval.hpp>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <fts.h>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace com::kel::vona::ucb {

namespace {

// Shifts the C fields to calendar numbers: tm_mon counts from 0 and tm_year from 1900, so tm_mon 0
// with tm_year 126 becomes month 1 of 2026. The field ahead of the seconds is set to 0, since a
// time_t holds whole seconds.
util::DateTime localDate(std::time_t nTime)
{
    // localtime_r fills this local buffer, so threads that list at the same time do not share the
    // static one of localtime.
    struct tm aTime;
    ::localtime_r(&nTime, &aTime);
    return util::DateTime { 0, UInt16(aTime.tm_sec), UInt16(aTime.tm_min), UInt16(aTime.tm_hour),
        UInt16(aTime.tm_mday), UInt16(aTime.tm_mon + 1), UInt16(aTime.tm_year + 1900) };
}

// A day of the age limit is a fixed 86400 seconds, whatever the local clock does at a change to or
// from summer time.
constexpr std::time_t SECONDS_PER_DAY = 24 * 60 * 60;

// The bytes of the files and links of an item; links are not followed, other file systems
// mounted inside are not entered.
Int64 sizeOf(const std::string& rPath)
{
    // fts_open wants an array of non-const pointers that ends with a null pointer, hence the cast
    // and the second element.
    char* aPaths[] = { const_cast<char*>(rPath.c_str()), nullptr };
    // FTS_NOCHDIR keeps the walk from changing the working directory, which belongs to the whole
    // process and not to this thread.
    FTS* pWalk = ::fts_open(aPaths, FTS_PHYSICAL | FTS_XDEV | FTS_NOCHDIR, nullptr);
    // -1 stands for a size that is not known; purgeTrashedContents counts it as 0 in its total.
    if (!pWalk)
        return -1;
    Int64 nSize = 0;
    while (FTSENT* pEntry = ::fts_read(pWalk)) {
        // Folders add nothing of their own, and a link adds the length of its target's text: a
        // folder with a 10-byte file and a link to "abc" gives 13. FTS_DEFAULT takes in what is
        // neither file, folder nor link, such as a socket.
        if (pEntry->fts_info == FTS_F || pEntry->fts_info == FTS_SL
            || pEntry->fts_info == FTS_SLNONE || pEntry->fts_info == FTS_DEFAULT)
            nSize += pEntry->fts_statp->st_size;
    }
    ::fts_close(pWalk);
    return nSize;
}

// The folder that holds the item at rTrashPath, which lies inside rDirectory, opened folder by
// folder from the trash directory without following links; rTrash gets the trash's status.
FileDescriptor openParentInside(
    const std::string& rDirectory, const std::string& rTrashPath, struct stat& rTrash, int& rError)
{
    // The status taken from this open folder gives the device that the parent below, and later the
    // removal, are held to.
    FileDescriptor aFd(::open(rDirectory.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!aFd.valid() || ::fstat(aFd.get(), &rTrash) != 0) {
        rError = errno;
        return {};
    }
    // Needs rTrashPath to start with rDirectory and a slash. With "/t" and "/t/files/a/b" the rest
    // is "files/a/b": the loop opens "files", then "a", and stops at "b", which has no slash after
    // it and is left to the caller.
    std::string aRest = rTrashPath.substr(rDirectory.size() + 1);
    for (std::size_t nSlash; (nSlash = aRest.find('/')) != std::string::npos;) {
        // Each step is opened relative to the folder already held, so renaming a folder higher up
        // cannot lead the walk elsewhere. O_NOFOLLOW refuses only a link in the last part of a
        // path, which is why the parts are opened one at a time.
        aFd = FileDescriptor(::openat(aFd.get(), aRest.substr(0, nSlash).c_str(),
            O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!aFd.valid()) {
            rError = errno;
            return {};
        }
        aRest.erase(0, nSlash + 1);
    }
    struct stat aParent;
    // rError is written on success too (0), so callers test it instead of the descriptor. EXDEV
    // reports a parent folder on another file system than the trash.
    rError = ::fstat(aFd.get(), &aParent) != 0 ? errno
        : aParent.st_dev != rTrash.st_dev      ? EXDEV
                                               : 0;
    return rError ? FileDescriptor() : std::move(aFd);
}

// Removes the item at rTrashPath, which lies inside rDirectory, without leaving the trash: the
// folders on the way are opened one by one without following links, the walk below the item
// follows no link and stays on the trash's file system. 0 or the first error.
int removeInside(const std::string& rDirectory, const std::string& rTrashPath,
    const TreeRemoval::Observer& rRemoved)
{
    struct stat aTrash;
    int nError = 0;
    FileDescriptor aParent = openParentInside(rDirectory, rTrashPath, aTrash, nError);
    if (nError)
        return nError;
    // Bytes are reported to rRemoved during the removal, which is how the progress of a purge
    // moves on within one large item.
    TreeRemoval aRemoval(true, rRemoved);
    aRemoval.stayOn(aTrash.st_dev);
    return aRemoval.removeEntry(aParent.get(), basenameOf(rTrashPath).c_str());
}

// The largest file below a folder of the trash, found without following links or leaving the
// trash's file system.
struct LargestFile {
    FileDescriptor aFolder;
    std::string aName;
    // Starts below any real size, so that an empty file still counts as found; -1 after the search
    // means there was no regular file.
    off_t nSize = -1;

    void lookIn(int nFolderFd, dev_t nDevice)
    {
        // The caller's object still owns nFolderFd, so the reader is given a duplicate.
        DirectoryReader aReader(::dup(nFolderFd));
        while (const dirent* pEntry = aReader.next()) {
            struct stat aStatus;
            // The root of a file system mounted here shows that system's device number, so it is
            // passed over and never entered. An entry that cannot be examined is passed over as
            // well.
            if (::fstatat(aReader.fd(), pEntry->d_name, &aStatus, AT_SYMLINK_NOFOLLOW) != 0
                || aStatus.st_dev != nDevice)
                continue;
            // Only a strictly larger file replaces the one held: with sizes 5, 9 and 9 the first 9
            // stays.
            if (S_ISREG(aStatus.st_mode) && aStatus.st_size > nSize) {
                // Holding the folder itself, not a path, lets removeLargestFile unlink the name in
                // the very folder where it was seen, after the readers of this walk are gone.
                aFolder = FileDescriptor(::dup(aReader.fd()));
                aName = pEntry->d_name;
                nSize = aStatus.st_size;
            } else if (S_ISDIR(aStatus.st_mode)) {
                FileDescriptor aSub(::openat(
                    aReader.fd(), pEntry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
                if (aSub.valid())
                    lookIn(aSub.get(), nDevice);
            }
        }
    }
};

// Frees space on a full disk for the record of a deletion for good: removes the item's largest
// file (the item itself when it is one). Whether anything went.
bool removeLargestFile(const std::string& rDirectory, const std::string& rTrashPath)
{
    struct stat aTrash, aItem;
    int nError = 0;
    FileDescriptor aParent = openParentInside(rDirectory, rTrashPath, aTrash, nError);
    const std::string aName = basenameOf(rTrashPath);
    if (nError || ::fstatat(aParent.get(), aName.c_str(), &aItem, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    // Whatever is not a folder goes by itself; for a link that is the link and not its target.
    if (!S_ISDIR(aItem.st_mode))
        return ::unlinkat(aParent.get(), aName.c_str(), 0) == 0;
    FileDescriptor aTop(
        ::openat(aParent.get(), aName.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    LargestFile aLargest;
    if (aTop.valid())
        aLargest.lookIn(aTop.get(), aTrash.st_dev);
    return aLargest.nSize >= 0
        && ::unlinkat(aLargest.aFolder.get(), aLargest.aName.c_str(), 0) == 0;
}

// What names an item to a purge: its place in the trash, or for a damaged record without an
// item the record's.
String nameOf(const TrashEntry& rEntry)
{
    // The place in the trash wins when a damaged entry has both. The text made here is compared
    // with the callers' URLs in findTrashedContent, named and chosen, so those must match it
    // exactly.
    const std::string& rPlace = rEntry.aTrashPath.empty() ? rEntry.aRecord : rEntry.aTrashPath;
    return rPlace.empty() ? String() : fileIdentifier(pathToString(rPlace));
}

// Turns an entry into the item handed to callers. It walks the whole item for its size, so callers
// choose their entries first and convert afterwards.
TrashedContent listed(const TrashEntry& rEntry)
{
    TrashedContent aItem;
    aItem.DeletionDate = localDate(rEntry.nTime);
    switch (rEntry.eState) {
    case TrashEntry::State::DAMAGED:
        // Never followed: of its record's text nothing is handed out, only the places of the
        // record and of its item in the trash, which the trash itself named.
        aItem.State = u"damaged";
        // The texts "damaged" and "found" are part of the interface to the rest of this class:
        // purgeTrashedContents picks the way to delete an item by comparing State with "damaged".
        aItem.Problem = pathToString(rEntry.aWhy);
        if (!rEntry.aRecord.empty())
            aItem.RecordURL = fileIdentifier(pathToString(rEntry.aRecord));
        if (!rEntry.aTrashPath.empty()) {
            aItem.TrashURL = fileIdentifier(pathToString(rEntry.aTrashPath));
            aItem.Size = sizeOf(rEntry.aTrashPath);
        }
        return aItem;
    case TrashEntry::State::FOUND:
        aItem.State = u"found";
        break;
    default:
        break;
    }
    aItem.TrashURL = fileIdentifier(pathToString(rEntry.aTrashPath));
    aItem.OriginalURL = fileIdentifier(pathToString(rEntry.aOriginalPath));
    aItem.Size = sizeOf(rEntry.aTrashPath);
    return aItem;
}

} // namespace

Reference<lang::XInterface> TrashCanContent::createInstance(
    const Reference<lang::XMultiServiceFactory>& xServiceManager)
{
    return Reference<lang::XInterface>(
        static_cast<XContent*>(new TrashCanContent(TrashPlaces::configured(xServiceManager))));
}

// The clock is a replaceable function, and both the time recorded by trashContent and the age
// limit in chosen are read from it, so the two stay comparable.
TrashCanContent::TrashCanContent(TrashPlaces aPlaces)
    : m_aPlaces(std::move(aPlaces))
    , m_pClock([] { return std::time(nullptr); })
{
}

Any TrashCanContent::queryInterface(const Type& rType)
{
    Any aAnswer
        = queryInterfaces(rType, static_cast<XContent*>(this), static_cast<XTrashCan*>(this));
    return aAnswer.hasValue() ? aAnswer : WeakObject::queryInterface(rType);
}

Reference<XContentIdentifier> TrashCanContent::getIdentifier()
{
    return Reference<XContentIdentifier>(new ContentIdentifier(TrashCanNames::SCHEME, u"/"));
}

String TrashCanContent::getContentType() { return TrashCanNames::CONTENT_TYPE; }

// An empty reference is ignored. A listener added twice is stored twice and called twice for an
// event, while one removal takes out all its copies.
void TrashCanContent::addContentEventListener(const Reference<XContentEventListener>& xListener)
{
    if (!xListener.is())
        return;
    Guard aGuard(m_aMutex);
    m_aListeners.push_back(xListener);
}

void TrashCanContent::removeContentEventListener(const Reference<XContentEventListener>& xListener)
{
    Guard aGuard(m_aMutex);
    std::erase_if(
        m_aListeners, [&](const Reference<XContentEventListener>& x) { return x == xListener; });
}

// Records an item that already has its place inside one of the trashes; Identifier names that
// place, not the original one. Listeners hear of it only after the journal has taken the record,
// so a failed record sends no event.
void TrashCanContent::trashContent(const Reference<XPropertyTaskProcessor>& Properties,
    const Reference<XContentIdentifier>& Identifier)
{
    std::optional<String> aNamed
        = Identifier.is() ? identifierPath(Identifier->getContentIdentifier()) : std::nullopt;
    if (!aNamed || !aNamed->starts_with(u"/"))
        throw lang::IllegalArgumentException(u"the trash takes only file:// identifiers");
    std::string aPath = stringToPath(*aNamed);
    std::shared_ptr<const TrashLayout> pTrash = m_aPlaces.holding(aPath);
    if (!pTrash)
        throw lang::IllegalArgumentException(pathToString(quotedPath(aPath)
            + " does not lie inside the trash " + quotedPath(m_aPlaces.directory())));
    TrashJournal(pTrash).record(aPath, m_pClock());
    broadcast(ContentAction::INSERTED, Reference<XContent>(Properties, Query), Identifier);
}

// Calls the listeners on a copy of the list, after the mutex is released, so that a listener may
// add or remove listeners from within its call. One removed by another thread meanwhile may still
// get this event.
void TrashCanContent::broadcast(Int32 nAction, const Reference<XContent>& xContent,
    const Reference<XContentIdentifier>& xIdentifier)
{
    ContentEvent aEvent;
    aEvent.Source = Reference<lang::XInterface>(static_cast<XContent*>(this));
    aEvent.Action = nAction;
    aEvent.Content = xContent;
    aEvent.Id = xIdentifier;
    std::vector<Reference<XContentEventListener>> aListeners;
    {
        Guard aGuard(m_aMutex);
        aListeners = m_aListeners;
    }
    for (const auto& xListener : aListeners)
        xListener->contentEvent(aEvent);
}

std::vector<TrashEntry> TrashCanContent::entries() const
{
    std::vector<TrashEntry> aEntries;
    for (const std::shared_ptr<const TrashLayout>& pTrash : m_aPlaces.all()) {
        try {
            std::vector<TrashEntry> aListed = TrashJournal(pTrash).list();
            aEntries.insert(aEntries.end(), aListed.begin(), aListed.end());
        } catch (const io::IOException&) {
            // A volume's trash that cannot be read is left out so that it does not hide the
            // others. A failure of the main trash is passed on, since a listing without it would
            // look like an empty trash.
            if (pTrash->directory() == m_aPlaces.directory())
                throw;
        }
    }
    return aEntries;
}

Sequence<TrashedContent> TrashCanContent::getTrashedContents()
{
    std::vector<TrashedContent> aItems;
    for (const TrashEntry& rEntry : entries())
        aItems.push_back(listed(rEntry));
    return Sequence<TrashedContent>(std::move(aItems));
}

// URL may name the item's place in the trash or its original place. The journals are asked first;
// all trashes are listed only when they know no such item.
Sequence<TrashedContent> TrashCanContent::findTrashedContent(const String& URL)
{
    std::optional<String> aNamed = identifierPath(URL);
    std::optional<TrashEntry> aItem
        = aNamed && aNamed->starts_with(u"/") ? lookUp(stringToPath(*aNamed)) : std::nullopt;
    if (!aItem) {
        // An item only the listing finds: one no entry names, or a damaged one.
        for (const TrashEntry& rEntry : entries()) {
            bool bPlace = !rEntry.aTrashPath.empty() && nameOf(rEntry) == URL;
            // A match by place is exact and ends the search. A match by original place goes on, so
            // of several items deleted from one path the last listed is returned.
            if (bPlace
                || (!rEntry.aOriginalPath.empty()
                    && fileIdentifier(pathToString(rEntry.aOriginalPath)) == URL))
                aItem = rEntry;
            if (bPlace)
                break;
        }
    }
    return aItem ? Sequence<TrashedContent>({ listed(*aItem) }) : Sequence<TrashedContent>();
}

// Takes rPath first as a place in a trash, then as an original path. The second search runs from
// the last trash of all() back to the first and stops at the first hit.
std::optional<TrashEntry> TrashCanContent::lookUp(const std::string& rPath) const
{
    if (std::shared_ptr<const TrashLayout> pTrash = m_aPlaces.holding(rPath))
        if (std::optional<TrashEntry> aItem = TrashJournal(pTrash).find(rPath))
            return aItem;
    const std::vector<std::shared_ptr<const TrashLayout>> aTrashes = m_aPlaces.all();
    for (auto pTrash = aTrashes.rbegin(); pTrash != aTrashes.rend(); ++pTrash) {
        try {
            if (std::optional<TrashEntry> aItem = TrashJournal(*pTrash).findDeletionOf(rPath))
                return aItem;
        } catch (const io::IOException&) {
            if ((*pTrash)->directory() == m_aPlaces.directory())
                throw;
        }
    }
    return std::nullopt;
}

// Finds the entries for the given URLs, each through the journal of its own trash. URLs without an
// answer there share a single listing, and what even that does not contain is simply absent from
// the result; chosen reports it.
std::vector<TrashEntry> TrashCanContent::named(const Sequence<String>& rTrashURLs) const
{
    std::vector<TrashEntry> aNamed;
    std::vector<String> aUnread;
    for (const String& rURL : rTrashURLs) {
        std::optional<String> aPath = identifierPath(rURL);
        std::shared_ptr<const TrashLayout> pTrash
            = aPath ? m_aPlaces.holding(stringToPath(*aPath)) : nullptr;
        std::optional<TrashEntry> aItem
            = pTrash ? TrashJournal(pTrash).find(stringToPath(*aPath)) : std::nullopt;
        // A URL given twice is found twice, but its entry is kept once, so an item is not purged a
        // second time.
        bool bTwice = std::any_of(aNamed.begin(), aNamed.end(),
            [&](const TrashEntry& rEntry) { return nameOf(rEntry) == rURL; });
        if (aItem && !bTwice)
            aNamed.push_back(std::move(*aItem));
        else if (!aItem)
            aUnread.push_back(rURL);
    }
    if (aUnread.empty())
        return aNamed;
    const std::vector<TrashEntry> aListed = entries();
    // Goes through the listing and not through the URLs, so a URL repeated in aUnread still adds
    // its entry once.
    std::copy_if(
        aListed.begin(), aListed.end(), std::back_inserter(aNamed), [&](const TrashEntry& rEntry) {
            return std::find(aUnread.begin(), aUnread.end(), nameOf(rEntry)) != aUnread.end();
        });
    return aNamed;
}

// Deletes the chosen items one after the other. An item's failure goes into its own result as text
// and does not stop the rest; a wrong URL throws from chosen, before anything is removed or any
// progress shown.
Sequence<PurgedContent> TrashCanContent::purgeTrashedContents(const Sequence<String>& TrashURLs,
    Int32 OlderThanDays, const Reference<task::XProgressHandler>& Progress)
{
    std::vector<TrashedContent> aChosen = chosen(TrashURLs, OlderThanDays);
    Int64 nTotal = 0, nDone = 0;
    // Sizes of 100, -1 and 50 give a total of 150.
    for (const TrashedContent& rItem : aChosen)
        nTotal += std::max<Int64>(rItem.Size, 0);
    if (Progress.is())
        Progress->push(u"deleting", nTotal);
    // nDone runs on across all items, because the progress was opened once with the total of them
    // all.
    auto aRemoved = [&](std::uint64_t nBytes) {
        nDone += Int64(nBytes);
        if (Progress.is())
            Progress->update(nDone);
    };
    std::vector<PurgedContent> aPurged;
    for (const TrashedContent& rItem : aChosen) {
        PurgedContent aResult;
        aResult.Item = rItem;
        const String aPlace = identifierPath(rItem.TrashURL).value_or(String());
        aResult.Error = rItem.State == u"damaged"
            ? purgeDamaged(stringToPath(aPlace),
                stringToPath(identifierPath(rItem.RecordURL).value_or(String())), aRemoved)
            : purge(stringToPath(aPlace), aRemoved);
        // An empty text means success throughout this class, and only then do listeners hear that
        // the item is gone.
        if (aResult.Error.empty())
            broadcast(ContentAction::REMOVED, {},
                Reference<XContentIdentifier>(new ContentIdentifier(u"file", aPlace)));
        aPurged.push_back(std::move(aResult));
    }
    if (Progress.is())
        Progress->pop();
    return Sequence<PurgedContent>(std::move(aPurged));
}

std::vector<TrashedContent> TrashCanContent::chosen(
    const Sequence<String>& rTrashURLs, Int32 nOlderThanDays)
{
    // A negative age counts as 0. For 30 days the limit lies 2592000 seconds before now; an entry
    // of exactly that second is old enough, as only later ones are skipped below.
    const std::time_t nBefore
        = m_pClock() - std::time_t(std::max<Int32>(nOlderThanDays, 0)) * SECONDS_PER_DAY;
    // An empty list of URLs means the whole content of all trashes.
    std::vector<TrashEntry> aEntries = rTrashURLs.empty() ? entries() : named(rTrashURLs);
    // A damaged record of the layout's own, or an item without a record, can go as well: the
    // index's damaged lines stay for the index's own repair.
    auto isRemovable = [](const TrashEntry& rEntry) {
        return rEntry.eState != TrashEntry::State::DAMAGED || !rEntry.aTrashPath.empty()
            || (!rEntry.aRecord.empty() && !rEntry.aRecord.ends_with(TrashIndex::NAME));
    };
    // All URLs are checked before the first deletion, so one unknown URL leaves everything in
    // place. The check ignores age: an item that is named but too young passes here and is then
    // left out without an error.
    for (const String& rURL : rTrashURLs) {
        bool bListed = std::any_of(aEntries.begin(), aEntries.end(), [&](const TrashEntry& rEntry) {
            return isRemovable(rEntry) && nameOf(rEntry) == rURL;
        });
        if (!bListed)
            throw lang::IllegalArgumentException(rURL + u" is not in the trash");
    }
    std::vector<TrashedContent> aChosen;
    for (const TrashEntry& rEntry : aEntries) {
        // With an age of 7 days an entry deleted 3 days ago is skipped, one deleted 8 days ago is
        // taken, and a damaged one is skipped.
        bool bDamaged = rEntry.eState == TrashEntry::State::DAMAGED;
        // A damaged record tells no date: only an emptying without an age takes it.
        if (!isRemovable(rEntry) || (nOlderThanDays > 0 && (bDamaged || rEntry.nTime > nBefore)))
            continue;
        bool bNamed = rTrashURLs.empty()
            || std::find(rTrashURLs.begin(), rTrashURLs.end(), nameOf(rEntry)) != rTrashURLs.end();
        if (bNamed)
            aChosen.push_back(listed(rEntry));
    }
    return aChosen;
}

// Either path may be empty: the item's place picks the trash, or the record's when there is no
// item. The removal is handed to the journal as a function, so discardDamaged controls when it
// runs relative to its work on the record.
String TrashCanContent::purgeDamaged(const std::string& rTrashPath, const std::string& rRecord,
    const std::function<void(std::uint64_t)>& rRemoved)
{
    std::shared_ptr<const TrashLayout> pTrash
        = m_aPlaces.holding(rTrashPath.empty() ? rRecord : rTrashPath);
    if (!pTrash)
        return pathToString(
            quotedPath(rTrashPath.empty() ? rRecord : rTrashPath) + " is not in the trash");
    try {
        TrashJournal aJournal(pTrash);
        int nError = aJournal.discardDamaged(rTrashPath, rRecord,
            [&] { return removeInside(aJournal.directory(), rTrashPath, rRemoved); });
        return nError ? pathToString(systemErrorText(nError)) : String();
    } catch (const io::IOException& rError) {
        return rError.Message;
    }
}

// The order matters: the purge is begun in the journal before the first file goes, and finished
// after the removal. The function given to beginPurge can free space by deleting the item's
// largest file, for a disk too full to take the record. Returns an empty text on success, hence
// the substitute text for an exception without a message.
String TrashCanContent::purge(
    const std::string& rTrashPath, const std::function<void(std::uint64_t)>& rRemoved)
{
    std::shared_ptr<const TrashLayout> pTrash = m_aPlaces.holding(rTrashPath);
    if (!pTrash)
        return pathToString(rTrashPath + " is not in the trash");
    try {
        TrashJournal aJournal(pTrash);
        TrashJournal::Operation aOperation = aJournal.beginPurge(
            rTrashPath, [&] { return removeLargestFile(aJournal.directory(), rTrashPath); });
        int nError = removeInside(aJournal.directory(), rTrashPath, rRemoved);
        // Runs after a failed removal as well, so the operation does not stay open.
        aJournal.finish(aOperation);
        // The error counts only while the item is still there: if another process deleted it
        // first, removeInside may report ENOENT, lstat then fails too, and the purge is a success.
        struct stat aLeft;
        // Gone is gone, whoever removed the last of it.
        return nError && ::lstat(rTrashPath.c_str(), &aLeft) == 0
            ? pathToString(systemErrorText(nError))
            : String();
    } catch (const io::IOException& rError) {
        // The record could not be written: what is left stays listed, what is gone is settled
        // by the next call.
        return rError.Message.empty() ? String(u"the trash index cannot be written")
                                      : rError.Message;
    }
}

} // namespace com::kel::vona::ucb
