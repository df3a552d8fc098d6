// tree and ls: listings through the "open" command.
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <set>

#include "Commands.hpp"
#include "Entries.hpp"
#include "Failure.hpp"
#include "ListingLines.hpp"
#include "Text.hpp"

#include <vona/OrderedWork.hpp>
#include <vona/Path.hpp>

namespace vdesk {

using namespace com::kel::vona;

namespace {

// A folder as the tree knows it: its real path, the same however links led
// to it.
std::string realFolder(const String& rURL)
{
    const std::string aPath = toLocal(identifierPath(rURL).value_or(rURL));
    char aReal[PATH_MAX];
    return ::realpath(aPath.c_str(), aReal) ? std::string(aReal) : aPath;
}

// Prints the children of a folder and, while depth is left, theirs; a link
// to a folder is descended as the folder (as ls lists it), unless it leads
// back to a folder the tree is in, which would go round for ever. Returns
// false when a listing was aborted.
bool printTree(Session& rSession, const Reference<ucb::XContent>& xFolder,
    const std::string& rShown, int nLevel, int nDepth, std::set<std::string>& rAncestors)
{
    bool bComplete = true;
    auto eStatus = forEachChild(
        rSession, xFolder, OPEN_ALL, rShown, [&](const Reference<ucb::XContent>& xChild) {
            Entry aEntry = readEntry(rSession, xChild);
            Reference<ucb::XContent> xBelow;
            std::string aReal;
            if (aEntry.bFolder && nLevel + 1 < nDepth) {
                Target aTarget = rSession.target(aEntry.aURL);
                xBelow = aEntry.isLink() ? followLinks(rSession, aTarget, xChild) : xChild;
                aReal = realFolder(aTarget.aURL);
            }
            const bool bLoop = xBelow.is() && rAncestors.count(aReal) != 0;
            if (rSession.output().json()) {
                printEntry(rSession.output(), aEntry, ListStyle { true }, nLevel);
            } else {
                rSession.output().line(std::string(std::size_t(nLevel) * 2, ' ')
                    + shownName(toLocal(aEntry.aTitle)) + "  " + shownUrl(aEntry.aURL)
                    + (bLoop ? "  [recursive, not followed]" : ""));
            }
            if (!xBelow.is() || bLoop)
                return;
            rAncestors.insert(aReal);
            bComplete
                = printTree(rSession, xBelow, shownUrl(aEntry.aURL), nLevel + 1, nDepth, rAncestors)
                && bComplete;
            rAncestors.erase(aReal);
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
    if (rArguments.positional().size() > 1)
        rArguments.expect(1, false, "tree [TARGET] [--depth N]");
    int nDepth = int(rArguments.number("--depth", 1));
    // The desktop's top node, or any folder (through links).
    Reference<ucb::XContent> xStart = rSession.topNode();
    std::string aShown = "the desktop";
    std::set<std::string> aAncestors;
    if (!rArguments.positional().empty()) {
        Target aTarget = rSession.target(rArguments.positional()[0]);
        aShown = aTarget.aShown;
        xStart = followLinks(rSession, aTarget, rSession.require(aTarget));
        if (!rSession.isFolder(xStart))
            throw Failure(EXIT_NOT_DONE, aShown + ": not a folder");
        aAncestors.insert(realFolder(aTarget.aURL));
    }
    bool bComplete = printTree(rSession, xStart, aShown, 0, std::max(nDepth, 1), aAncestors);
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
