// trash and restore: what the trash holds, moving it back, and deleting it for good.
#include "Commands.hpp"
#include "Entries.hpp"
#include "Failure.hpp"
#include "Text.hpp"

#include <ctime>
#include <vector>

namespace vdesk {

using namespace com::kel::vona;

namespace {

// Lists, restores and purges trash items through the trash can content that the broker gives. A
// command reads the listing once and matches its arguments against that snapshot, by an item's
// place in the trash or by its original place. Purging picks the items, asks once for the whole
// batch, hands their URLs to the trash can and then reports result by result. Restoring runs one
// task per item and goes on when a task does not end as DONE. Wrong usage, an unknown item or a
// missing trash can is thrown as a Failure.
constexpr long SECONDS_PER_DAY = 24 * 60 * 60;
// Beyond any deletion date a trash can hold.
constexpr long MAX_DAYS = 100000;

Reference<ucb::XTrashCan> trashCan(Session& rSession)
{
    Reference<ucb::XTrashCan> xTrash(
        rSession.brokerContent(u"vnd.kel.tamberlink.trashcan:///"), Query);
    // Content that does not offer XTrashCan leaves the reference empty; stopping here lets callers
    // use the result without a check of their own.
    if (!xTrash.is())
        throw Failure(EXIT_NOT_DONE, "the trash can is not available");
    return xTrash;
}

Sequence<ucb::TrashedContent> trashedContents(Session& rSession)
{
    return trashCan(rSession)->getTrashedContents();
}

// A negative size has no number to show and becomes a dash; zero is still shown as a size.
std::string sizeShown(Int64 nSize) { return nSize < 0 ? "-" : humanSize(nSize); }

// The result goes into a record through raw(), unquoted: 2048 stays the number 2048 and -1 becomes
// null.
std::string sizeJson(Int64 nSize) { return nSize < 0 ? "null" : std::to_string(nSize); }

std::string urlOrNull(const String& rIdentifier)
{
    return rIdentifier.empty() ? "null" : jsonString(shownUrl(rIdentifier));
}

// An item in the trash, named by its place in the trash or by its original
// place (the latest deletion of that place): the trash can looks it up alone.
ucb::TrashedContent trashedItem(Session& rSession, const Target& rNamed)
{
    Sequence<ucb::TrashedContent> aFound = trashCan(rSession)->findTrashedContent(rNamed.aURL);
    if (aFound.empty())
        throw Failure(EXIT_NOT_DONE, rNamed.aShown + ": not in the trash");
    return aFound[0];
}

// Whether a damaged entry is a record file of the desktop's layout (not a line of the index).
bool isLayoutRecord(const ucb::TrashedContent& rItem)
{
    return rItem.RecordURL.ends_with(u".trashinfo");
}

// What names an item to the trash can: its place in the trash, or for a damaged record without
// an item the record's.
String nameInTrash(const ucb::TrashedContent& rItem)
{
    return rItem.TrashURL.empty() ? rItem.RecordURL : rItem.TrashURL;
}

// The items that --empty takes: those named (each looked up alone), else every one; deleted at
// least nDays ago.
std::vector<ucb::TrashedContent> itemsToEmpty(
    Session& rSession, const Arguments& rArguments, long nDays)
{
    std::vector<ucb::TrashedContent> aCandidates;
    for (const std::string& rArgument : rArguments.positional()) {
        ucb::TrashedContent aItem = trashedItem(rSession, rSession.target(rArgument));
        bool bTwice = std::any_of(aCandidates.begin(), aCandidates.end(),
            [&](const ucb::TrashedContent& r) { return nameInTrash(r) == nameInTrash(aItem); });
        if (!bTwice)
            aCandidates.push_back(std::move(aItem));
    }
    if (rArguments.positional().empty()) {
        Sequence<ucb::TrashedContent> aTrashed = trashedContents(rSession);
        aCandidates.assign(aTrashed.begin(), aTrashed.end());
    }
    const std::time_t nBefore = std::time(nullptr) - nDays * SECONDS_PER_DAY;
    std::vector<ucb::TrashedContent> aItems;
    for (const auto& rItem : aCandidates) {
        bool bDamaged = rItem.State == u"damaged";
        bool bOldEnough = nDays == 0 || (!bDamaged && momentOf(rItem.DeletionDate) <= nBefore);
        // A damaged line of the trash index names no item of its own: nothing to delete.
        bool bRemovable = !bDamaged || !rItem.TrashURL.empty() || isLayoutRecord(rItem);
        if (bRemovable && bOldEnough)
            aItems.push_back(rItem);
    }
    return aItems;
}

// trash --empty: asks, then deletes the items for good; each item's record goes after it.
int emptyTrash(Session& rSession, const Arguments& rArguments)
{
    long nDays = rArguments.number("--older-than", 0);
    if (nDays > MAX_DAYS)
        throw Failure(
            EXIT_USAGE, "--older-than takes at most " + std::to_string(MAX_DAYS) + " days");
    std::vector<ucb::TrashedContent> aItems = itemsToEmpty(rSession, rArguments, nDays);
    if (aItems.empty())
        return 0;
    Int64 nSize = 0;
    std::vector<String> aURLs;
    for (const auto& rItem : aItems) {
        nSize += std::max<Int64>(rItem.Size, 0);
        aURLs.push_back(nameInTrash(rItem));
    }
    std::string aQuestion = "delete " + std::to_string(aItems.size())
        + (aItems.size() == 1 ? " item" : " items") + " (" + sizeWithUnit(nSize)
        + ") in the trash for good";
    if (!rSession.confirm(aQuestion))
        throw Failure(EXIT_NOT_DONE, "nothing was deleted: not approved");
    Sequence<ucb::PurgedContent> aPurged = trashCan(rSession)->purgeTrashedContents(
        Sequence<String>(std::move(aURLs)), Int32(nDays), rSession.progressHandler());
    int nExit = 0;
    for (const auto& rPurged : aPurged) {
        const ucb::TrashedContent& rItem = rPurged.Item;
        if (rSession.output().json())
            rSession.output().record(JsonRecord("purged")
                                         .raw("url", jsonString(shownUrl(nameInTrash(rItem))))
                                         .raw("original", jsonString(shownUrl(rItem.OriginalURL)))
                                         .raw("size", sizeJson(rItem.Size))
                                         .textOrNull("error", rPurged.Error));
        if (!rPurged.Error.empty()) {
            rSession.output().error("cannot delete " + shownUrl(nameInTrash(rItem))
                + " for good: " + toLocal(rPurged.Error) + " (it stays in the trash)");
            nExit = EXIT_NOT_DONE;
        }
    }
    return nExit;
}

} // namespace

int runTrash(Session& rSession, const Arguments& rArguments)
{
    if (rArguments.has("--empty"))
        return emptyTrash(rSession, rArguments);
    if (rArguments.has("--older-than"))
        throw Failure(EXIT_USAGE, "--older-than goes with --empty");
    rArguments.expect(0, false, "trash [--empty [--older-than DAYS] [ITEM...]]");
    for (const auto& rItem : trashedContents(rSession)) {
        std::string aState = toUtf8(rItem.State);
        if (rSession.output().json() && aState == "damaged") {
            rSession.output().record(JsonRecord("trashed")
                                         .raw("url", urlOrNull(rItem.TrashURL))
                                         .raw("record", urlOrNull(rItem.RecordURL))
                                         .textOrNull("why", rItem.Problem)
                                         .raw("size", sizeJson(rItem.Size))
                                         .raw("state", jsonString(aState)));
        } else if (rSession.output().json()) {
            rSession.output().record(JsonRecord("trashed")
                                         .raw("url", jsonString(shownUrl(rItem.TrashURL)))
                                         .raw("original", jsonString(shownUrl(rItem.OriginalURL)))
                                         .raw("deleted", jsonString(isoDate(rItem.DeletionDate)))
                                         .raw("size", sizeJson(rItem.Size))
                                         .raw("state", jsonString(aState)));
        } else if (aState == "damaged") {
            // Never followed: only the places of the record and of its item, and why.
            std::string aPlace = rItem.TrashURL.empty() ? "" : shownUrl(rItem.TrashURL) + "  ";
            rSession.output().line("damaged  " + aPlace + "record " + shownUrl(rItem.RecordURL)
                + ": " + toLocal(rItem.Problem));
        } else {
            rSession.output().line(isoDate(rItem.DeletionDate) + "  " + sizeShown(rItem.Size) + "  "
                + shownUrl(rItem.OriginalURL) + "  " + shownUrl(rItem.TrashURL)
                + (aState == "found" ? "  (found)" : ""));
        }
    }
    return rSession.endOfReading(0);
}

int runRestore(Session& rSession, const Arguments& rArguments)
{
    rArguments.expect(1, true, "restore TARGET...");
    auto eStatus = ucb::ContentTaskStatus::DONE;
    // Like rm: every item is tried, and each one that stays says why.
    for (const std::string& rArgument : rArguments.positional()) {
        try {
            Target aNamed = rSession.target(rArgument);
            const String aPlace = trashedItem(rSession, aNamed).TrashURL;
            Target aItem = aPlace == aNamed.aURL ? aNamed : rSession.target(aPlace);
            auto xContent = rSession.require(aItem);
            if (rSession.execute(xContent, "undelete", Any(), "restore", aItem.aShown)
                != ucb::ContentTaskStatus::DONE)
                eStatus = ucb::ContentTaskStatus::ABORTED;
        } catch (const Failure& rFailure) {
            rSession.output().error(rFailure.what());
            eStatus = ucb::ContentTaskStatus::ABORTED;
        }
    }
    return finish(rSession, eStatus);
}

} // namespace vdesk
