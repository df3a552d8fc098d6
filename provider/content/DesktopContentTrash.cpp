// Delete (to the trash or for good), undelete, and the two hooks that carry
// their consequences into the content tree.
#include "content/DesktopContent.hpp"

#include "component/ProviderContext.hpp"
#include "content/DesktopIdentifier.hpp"
#include "interaction/InteractionContinuation.hpp"

#include <com/kel/vona/io.hpp>
#include <filehelper/ItemMove.hpp>
#include <filehelper/file_helper.hpp>
#include <trash/TrashJournal.hpp>
#include <trash/TrashPlaces.hpp>
#include <vona/Path.hpp>

#include <cerrno>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>

namespace com::kel::vona::hierarchy {

namespace {

Reference<ucb::XContentTask> taskReference(DesktopCommandTask* pTask)
{
    return Reference<ucb::XContentTask>(DesktopContent::asCommandTask(pTask));
}

void abortTask(DesktopCommandTask* pTask)
{
    if (pTask)
        DesktopContent::asCommandTask(pTask)->abort();
}

// Runs rStep until it succeeds or the user gives up; the last error number,
// 0 on success. rFailedEntry, when given, names the entry below the item at
// which a copy failed.
template <class Step>
Int32 withRetry(
    DesktopCommandTask* pTask, Step aStep, const std::function<std::string()>& rFailedEntry = {})
{
    for (;;) {
        Int32 nError = aStep();
        // An abort asked for is no failure to ask about.
        if (nError == 0 || nError == ECANCELED
            || DesktopContent::handleIOError(nError, rFailedEntry ? rFailedEntry() : std::string(),
                   nAbortFlag | nRetryFlag, taskReference(pTask))
                != nRetryFlag)
            return nError;
    }
}

// A failure that has a reason of its own rather than an error number, offered with abort only.
void reportFailure(const String& rReason, DesktopCommandTask* pTask)
{
    Reference<ucb::XContentTask> xTask = taskReference(pTask);
    if (!xTask.is())
        return;
    ucb::InteractiveIOException aRequest(rReason, Reference<lang::XInterface>(xTask),
        task::InteractionClassification::ERROR, ucb::IOErrorCode::GENERAL);
    DesktopContent::handleError(nAbortFlag, Any(aRequest), xTask);
}

// The trashes of the layout the settings choose, or nothing after telling the user why there are
// none.
std::optional<TrashPlaces> trashPlaces(DesktopCommandTask* pTask)
{
    try {
        return TrashPlaces::configured(ProviderContext::getServiceFactory());
    } catch (const io::IOException& rError) {
        reportFailure(rError.Message, pTask);
        return std::nullopt;
    }
}

// Puts the item of rMove in place for a journaled operation: a rename, or across file systems a
// copy, of which the journal learns first; the task's abort stops a copy. 0 or the error; after a
// copy (rMove.copied()) its source is still to be removed.
Int32 placeItem(DesktopCommandTask* pTask, TrashJournal& rJournal,
    TrashJournal::Operation& rOperation, ItemMove& rMove)
{
    rMove.setBeforeCopy([&] { rJournal.markCopying(rOperation); });
    if (pTask)
        rMove.setAbortCheck([pTask] {
            return DesktopContent::asCommandTask(pTask)->getStatus()
                == ucb::ContentTaskStatus::ABORTED;
        });
    return withRetry(
        pTask, [&] { return rMove.place(); }, [&] { return rMove.failedEntry(); });
}

// Removes from the source what was copied; whether all of it went. What changed meanwhile stays
// in place, and the user hears so.
bool removeCopiedSource(DesktopCommandTask* pTask, ItemMove& rMove, const String& rLeft)
{
    Int32 nError = rMove.removeSource();
    while (nError != 0 && nError != ENOTEMPTY
        && DesktopContent::handleIOError(nError, nAbortFlag | nRetryFlag, taskReference(pTask))
            == nRetryFlag)
        nError = rMove.removeSource();
    if (nError == ENOTEMPTY)
        reportFailure(rLeft, pTask);
    return nError == 0;
}

std::string systemPath(const String& rPath)
{
    return ProviderContext::convertFilename(file_helper::normalizeFileName(rPath));
}

} // namespace

void DesktopContent::commandDelete(const ucb::Command& rCommand, DesktopCommandTask* pTask)
{
    bool bToTrash = false;
    rCommand.Argument.get(bToTrash);
    bool bDone = bToTrash ? moveToTrash(pTask) : deleteForGood(pTask);
    if (!bDone)
        abortTask(pTask);
}

bool DesktopContent::deleteForGood(DesktopCommandTask* pTask)
{
    std::string aPath = getSystemPath();
    if (withRetry(pTask, [&] { return file_helper::deletePath(aPath); }) == 0) {
        handleDeleted();
        return true;
    }
    // Giving up may leave part of a tree removed; if nothing is left, say so.
    struct stat aStat;
    if (::lstat(aPath.c_str(), &aStat) != 0 && (errno == ENOENT || errno == ENOTDIR))
        handleDeleted();
    return false;
}

bool DesktopContent::moveToTrash(DesktopCommandTask* pTask)
{
    std::optional<TrashPlaces> aPlaces = trashPlaces(pTask);
    if (!aPlaces)
        return false;
    std::string aSource = systemPath(getPath());
    if (aPlaces->holding(aSource))
        return true; // already in the trash: not moved again
    bool bRecorded = true;
    try {
        std::shared_ptr<const TrashLayout> pTrash = aPlaces->forItem(aSource);
        if (isPathAtOrWithin(pTrash->directory(), aSource)) {
            // The trash lies inside the item: it would be moved into itself.
            handleIOError(EINVAL, nAbortFlag, taskReference(pTask));
            return false;
        }
        TrashJournal aJournal(pTrash);
        TrashJournal::Operation aOperation = aJournal.beginTrash(aSource, std::time(nullptr));
        const std::string& rDestination = aOperation.trashPath();
        ItemMove aMove(aSource, rDestination);
        aMove.setDestinationFolder(aOperation.trashFolder());
        if (placeItem(pTask, aJournal, aOperation, aMove) != 0) {
            aJournal.cancel(aOperation);
            return false;
        }
        if (!aMove.copied())
            aJournal.finish(aOperation);
        bRecorded = reportToTrashCan(ProviderContext::convertFilename(rDestination), pTask);
        if (aMove.copied()) {
            // The complete copy is in the trash whatever the removal of the original does.
            bool bRemoved = removeCopiedSource(pTask, aMove,
                u"some items changed while they were moved to the trash; they were left in place");
            aJournal.finish(aOperation);
            if (!bRemoved)
                return false;
        }
    } catch (const io::IOException& rError) {
        reportFailure(rError.Message, pTask);
        return false;
    }
    handleDeleted();
    return bRecorded;
}

bool DesktopContent::reportToTrashCan(const String& rTrashPath, DesktopCommandTask* pTask)
{
    Reference<ucb::XContentProvider> xProvider(createBroker(), Query);
    if (!xProvider.is())
        return true;
    Reference<ucb::XContent> xTrash
        = xProvider->queryContent(new DesktopIdentifier(u"/", u"vnd.kel.tamberlink.trashcan"));
    Reference<ucb::XTrashCan> xTrashCan(xTrash, Query);
    if (!xTrashCan.is())
        return true;
    // The item is in the trash by now: a trash can that refuses it fails this item's task, and
    // the move goes on to its end, so that a command over many items tries every one.
    try {
        xTrashCan->trashContent(Reference<ucb::XPropertyTaskProcessor>(this),
            new DesktopIdentifier(rTrashPath, u"file"));
        return true;
    } catch (const lang::Exception& rError) {
        reportFailure(rError.Message, pTask);
        return false;
    }
}

void DesktopContent::commandUndelete(const ucb::Command&, DesktopCommandTask* pTask)
{
    std::optional<TrashPlaces> aPlaces = trashPlaces(pTask);
    if (!aPlaces) {
        abortTask(pTask);
        return;
    }
    std::string aSource = systemPath(getPath());
    std::shared_ptr<const TrashLayout> pTrash = aPlaces->holding(aSource);
    if (!pTrash || aSource == pTrash->directory()) {
        // Nothing to move back: the task did not do what was asked.
        reportFailure(pathToString(aSource + " is not in the trash"), pTask);
        abortTask(pTask);
        return;
    }
    String aFormerPath;
    try {
        TrashJournal aJournal(pTrash);
        TrashJournal::Operation aOperation = aJournal.beginRestore(aSource);
        const std::string& rDestination = aOperation.originalPath();
        ItemMove aMove(aSource, rDestination);
        aMove.setSourceFolder(aOperation.trashFolder());
        if (placeItem(pTask, aJournal, aOperation, aMove) != 0) {
            aJournal.cancel(aOperation);
            abortTask(pTask);
            return;
        }
        // The item is back whole; what changed in the trash meanwhile stays there, listed.
        if (aMove.copied()
            && !removeCopiedSource(pTask, aMove,
                u"some items changed while they were moved back from the trash; they were left "
                u"in the trash"))
            abortTask(pTask);
        aJournal.finish(aOperation);
        aFormerPath = ProviderContext::convertFilename(rDestination);
    } catch (const io::IOException& rError) {
        reportFailure(rError.Message, pTask);
        abortTask(pTask);
        return;
    }
    ContentEntry aParent = findDesktopContent(file_helper::dirname(aFormerPath));
    handleRenamed(aFormerPath, aParent.pContent);
}

void DesktopContent::handleDeleted()
{
    // The parent's bookkeeping may drop the last other reference to this.
    Reference<ucb::XContent> xKeep(this);
    markDeleted();
    ucb::ContentEvent aEvent;
    aEvent.Action = ucb::ContentAction::DELETED;
    aEvent.Content = xKeep;
    aEvent.Id = getIdentifier();
    broadcastContentEvent(aEvent);
    if (const ContentEntry aParent = getParent(); aParent.is()) {
        aParent.pContent->childDeleted(this);
        setParent(nullptr);
    }
}

void DesktopContent::handleRenamed(const String& rNewPath, DesktopContent* pNewParent)
{
    Reference<ucb::XContent> xKeep(this);
    ucb::ContentEvent aEvent;
    aEvent.Action = ucb::ContentAction::EXCHANGED;
    aEvent.Content = xKeep;
    aEvent.Id = getIdentifier();
    SharedPath aNewPath;
    {
        ContentRegistry::Lock aLock;
        // Another live content's entry is not this one's to remove.
        ContentRegistry::remove(getSharedPath(), this);
        setPath(rNewPath);
        aNewPath = getSharedPath();
        ContentRegistry::enter(aNewPath, this);
    }
    const ContentEntry aParent = getParent();
    if (pNewParent != aParent.pContent) {
        if (aParent.is())
            aParent.pContent->childDeleted(this);
        setParent(nullptr);
        if (pNewParent)
            pNewParent->childInserted(this);
    }
    broadcastContentEvent(aEvent);
}

} // namespace com::kel::vona::hierarchy
