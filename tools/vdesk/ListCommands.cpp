// tree and ls: listings through the "open" command.
#include <algorithm>

#include "Commands.hpp"
#include "Entries.hpp"
#include "Failure.hpp"
#include "ListingLines.hpp"
#include "Text.hpp"

#include <vona/OrderedWork.hpp>

namespace vdesk {

using namespace com::kel::vona;

namespace {

// Prints the children of a folder and, while depth is left, theirs. Returns
// false when a listing was aborted.
bool printTree(Session& rSession, const Reference<ucb::XContent>& xFolder,
    const std::string& rShown, int nLevel, int nDepth)
{
    bool bComplete = true;
    auto eStatus = forEachChild(
        rSession, xFolder, OPEN_ALL, rShown, [&](const Reference<ucb::XContent>& xChild) {
            Entry aEntry = readEntry(rSession, xChild);
            if (rSession.output().json()) {
                printEntry(rSession.output(), aEntry, ListStyle { true }, nLevel);
            } else {
                rSession.output().line(std::string(std::size_t(nLevel) * 2, ' ')
                    + shownName(toLocal(aEntry.aTitle)) + "  " + shownUrl(aEntry.aURL));
            }
            if (aEntry.bFolder && nLevel + 1 < nDepth)
                bComplete = printTree(rSession, xChild, shownUrl(aEntry.aURL), nLevel + 1, nDepth)
                    && bComplete;
        });
    return eStatus == ucb::ContentTaskStatus::DONE && bComplete;
}

Int32 openMode(const Arguments& rArguments)
{
    if (rArguments.has("--folders") && rArguments.has("--documents"))
        throw Failure(EXIT_USAGE, "--folders and --documents exclude each other");
    return rArguments.has("--folders")  ? OPEN_FOLDERS
        : rArguments.has("--documents") ? OPEN_DOCUMENTS
                                        : OPEN_ALL;
}

} // namespace

int runTree(Session& rSession, const Arguments& rArguments)
{
    rArguments.expect(0, false, "tree [--depth N]");
    int nDepth = int(rArguments.number("--depth", 1));
    bool bComplete = printTree(rSession, rSession.topNode(), "the desktop", 0, std::max(nDepth, 1));
    return rSession.endOfReading(finish(
        rSession, bComplete ? ucb::ContentTaskStatus::DONE : ucb::ContentTaskStatus::ABORTED));
}

int runList(Session& rSession, const Arguments& rArguments)
{
    rArguments.expect(1, false, "ls TARGET");
    Int32 nMode = openMode(rArguments);
    ListStyle aStyle { rArguments.has("-l"), rArguments.has("-h"), rArguments.has("--url") };
    bool bSorted = !rArguments.has("-U");
    std::string aOrder = rArguments.value("--sort", "name");
    Target aTarget = rSession.target(rArguments.positional()[0]);
    // A link to a folder lists the folder, as ls LINK/ and gio list do.
    Target aListed = aTarget;
    auto xFolder = followLinks(rSession, aListed, rSession.require(aTarget));
    if (!readEntry(rSession, xFolder).bFolder)
        throw Failure(EXIT_NOT_DONE, aTarget.aShown + ": not a folder");
    ListingLines aLines(rSession.output().json(), aStyle);
    // The children's properties are read and their lines made on a few
    // threads while the folder delivers them; the lines come back in the
    // order of delivery.
    OrderedWork<Reference<ucb::XContent>, ListingLines::Prepared> aWork(
        [&](const Reference<ucb::XContent>& xChild) {
            return aLines.prepare(readEntry(rSession, xChild));
        },
        [&](ListingLines::Prepared& rLine) {
            if (bSorted)
                aLines.add(rLine);
            else
                rSession.output().line(rLine.line());
        });
    auto eStatus = forEachChild(rSession, xFolder, nMode, aTarget.aShown,
        [&](const Reference<ucb::XContent>& xChild) { aWork.add(xChild); });
    aWork.finish();
    if (bSorted)
        aLines.print(rSession.output(), aOrder, rArguments.has("-r"));
    return rSession.endOfReading(finish(rSession, eStatus));
}

} // namespace vdesk
