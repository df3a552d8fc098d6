// trash and restore: what the trash holds, and moving it back.
#include "Commands.hpp"
#include "Entries.hpp"
#include "Failure.hpp"
#include "Text.hpp"

namespace vdesk {

using namespace com::kel::vona;

namespace {

Sequence<ucb::TrashedContent> trashedContents(Session& rSession)
{
    Reference<ucb::XTrashCan> xTrash(
        rSession.brokerContent(u"vnd.kel.tamberlink.trashcan:///"), Query);
    if (!xTrash.is())
        throw Failure(EXIT_NOT_DONE, "the trash can is not available");
    return xTrash->getTrashedContents();
}

// An item in the trash, named by its place in the trash or by its original
// place (the latest deletion of that place).
Target trashedItem(
    Session& rSession, const Target& rNamed, const Sequence<ucb::TrashedContent>& rTrashed)
{
    const ucb::TrashedContent* pFound = nullptr;
    for (const auto& rItem : rTrashed) {
        if (rItem.TrashURL == rNamed.aURL)
            return rNamed;
        if (rItem.OriginalURL == rNamed.aURL)
            pFound = &rItem;
    }
    if (!pFound)
        throw Failure(EXIT_NOT_DONE, rNamed.aShown + ": not in the trash");
    return rSession.target(pFound->TrashURL);
}

} // namespace

int runTrash(Session& rSession, const Arguments& rArguments)
{
    rArguments.expect(0, false, "trash");
    for (const auto& rItem : trashedContents(rSession)) {
        std::string aState = toUtf8(rItem.State);
        if (rSession.output().json()) {
            rSession.output().record(JsonRecord("trashed")
                                         .raw("url", jsonString(shownUrl(rItem.TrashURL)))
                                         .raw("original", jsonString(shownUrl(rItem.OriginalURL)))
                                         .raw("deleted", jsonString(isoDate(rItem.DeletionDate)))
                                         .raw("state", jsonString(aState)));
        } else if (aState == "damaged") {
            rSession.output().line("damaged entry in the trash index (not followed)");
        } else {
            rSession.output().line(isoDate(rItem.DeletionDate) + "  " + shownUrl(rItem.OriginalURL)
                + "  " + shownUrl(rItem.TrashURL) + (aState == "found" ? "  (found)" : ""));
        }
    }
    return 0;
}

int runRestore(Session& rSession, const Arguments& rArguments)
{
    rArguments.expect(1, true, "restore TARGET...");
    auto aTrashed = trashedContents(rSession);
    auto eStatus = ucb::ContentTaskStatus::DONE;
    for (const std::string& rArgument : rArguments.positional()) {
        Target aItem = trashedItem(rSession, rSession.target(rArgument), aTrashed);
        auto xContent = rSession.require(aItem);
        if (rSession.execute(xContent, "undelete", Any(), "restore", aItem.aShown)
            != ucb::ContentTaskStatus::DONE)
            eStatus = ucb::ContentTaskStatus::ABORTED;
    }
    return finish(rSession, eStatus);
}

} // namespace vdesk
