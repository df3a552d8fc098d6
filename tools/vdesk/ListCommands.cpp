// tree and ls: listings through the "open" command.
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <set>
#include <vector>

#include "Commands.hpp"
#include "Entries.hpp"
#include "EventPrinter.hpp"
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

// How ls was asked to list.
struct ListOptions {
    Int32 nMode = OPEN_ALL;
    ListStyle aStyle;
    bool bSorted = true;
    std::string aOrder;
    bool bReverse = false;
    bool bRecursive = false;
};

ListOptions listOptions(Output& rOutput, const Arguments& rArguments)
{
    ListOptions aOptions;
    aOptions.nMode = openMode(rArguments);
    aOptions.aStyle = ListStyle { rArguments.has("-l"), rArguments.has("-h"),
        rArguments.has("--url"), nullTerminated(rOutput, rArguments) };
    if (aOptions.aStyle.bRaw && aOptions.aStyle.bLong)
        throw Failure(EXIT_USAGE, "-0 gives names only: it does not go with -l");
    aOptions.bSorted = !rArguments.has("-U");
    aOptions.aOrder = rArguments.value("--sort", "name");
    aOptions.bReverse = rArguments.has("-r");
    aOptions.bRecursive = rArguments.has("-R");
    return aOptions;
}

// The folders among a folder's children (not links to folders: ls -R does
// not follow them either), in the order of their names.
std::vector<std::pair<std::string, Reference<ucb::XContent>>> subfolders(Session& rSession,
    const Reference<ucb::XContent>& xFolder, const std::string& rShown, bool bReverse)
{
    std::vector<std::pair<std::string, Reference<ucb::XContent>>> aFolders;
    forEachChild(
        rSession, xFolder, OPEN_FOLDERS, rShown, [&](const Reference<ucb::XContent>& xChild) {
            aFolders.emplace_back(toLocal(nameOf(urlOf(xChild))), xChild);
        });
    std::sort(aFolders.begin(), aFolders.end(), [](const auto& a, const auto& b) {
        return std::strcoll(a.first.c_str(), b.first.c_str()) < 0;
    });
    if (bReverse)
        std::reverse(aFolders.begin(), aFolders.end());
    return aFolders;
}

// Lists one folder (and with -R those below it), under its name when
// bHeaders; false when a listing was aborted.
bool listFolder(Session& rSession, const Reference<ucb::XContent>& xFolder,
    const std::string& rShown, const ListOptions& rOptions, bool bHeaders, bool& rFirst)
{
    Output& rOutput = rSession.output();
    if (bHeaders && !rOutput.json()) {
        if (!rFirst)
            rOutput.line("");
        const String aURL = urlOf(xFolder);
        rOutput.line(
            (rOptions.aStyle.bRaw ? toLocal(identifierPath(aURL).value_or(aURL)) : rShown) + ":");
    }
    rFirst = false;
    ListingLines aLines(rOutput.json(), rOptions.aStyle, rOptions.aOrder);
    // The children's properties are read and their lines made on a few
    // threads while the folder delivers them; the lines come back in the
    // order of delivery.
    OrderedWork<Reference<ucb::XContent>, ListingLines::Prepared> aWork(
        [&](const Reference<ucb::XContent>& xChild) {
            return aLines.prepare(readEntry(rSession, xChild));
        },
        [&](ListingLines::Prepared& rLine) {
            if (rOptions.bSorted)
                aLines.add(rLine);
            else
                rOutput.line(rLine.line());
        });
    auto eStatus = forEachChild(rSession, xFolder, rOptions.nMode, rShown,
        [&](const Reference<ucb::XContent>& xChild) { aWork.add(xChild); });
    aWork.finish();
    if (rOptions.bSorted)
        aLines.print(rOutput, rOptions.bReverse);
    bool bComplete = eStatus == ucb::ContentTaskStatus::DONE;
    if (!rOptions.bRecursive)
        return bComplete;
    for (const auto& [aName, xChild] : subfolders(rSession, xFolder, rShown, rOptions.bReverse))
        bComplete = listFolder(rSession, xChild, joinPath(rShown, shownName(aName)), rOptions,
                        bHeaders, rFirst)
            && bComplete;
    return bComplete;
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
    const ListOptions aOptions = listOptions(rSession.output(), rArguments);
    std::vector<std::string> aTargets = rArguments.positional();
    if (aTargets.empty())
        aTargets.push_back(".");
    // As ls: several folders, or a folder and those below it, each under
    // its name; a target that fails is named and the others are listed.
    const bool bHeaders = aTargets.size() > 1 || aOptions.bRecursive;
    bool bFirst = true;
    const bool bComplete = eachTarget(rSession, aTargets, [&](const std::string& rArgument) {
        Target aTarget = rSession.target(rArgument);
        // A link to a folder lists the folder, as ls LINK/ and gio list do.
        Target aListed = aTarget;
        auto xFolder = followLinks(rSession, aListed, rSession.require(aTarget));
        if (!rSession.isFolder(xFolder))
            throw Failure(EXIT_NOT_DONE, aTarget.aShown + ": not a folder");
        rSession.keepUntilEnd(xFolder);
        return listFolder(rSession, xFolder, aTarget.aShown, aOptions, bHeaders, bFirst);
    });
    return rSession.endOfReading(finish(
        rSession, bComplete ? ucb::ContentTaskStatus::DONE : ucb::ContentTaskStatus::ABORTED));
}

} // namespace vdesk
