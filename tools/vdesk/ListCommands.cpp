// tree and ls: listings through the "open" command.
#include "Commands.hpp"
#include "Entries.hpp"
#include "Failure.hpp"
#include "Text.hpp"

namespace vdesk {

using namespace com::kel::vona;

namespace {

constexpr Int32 OPEN_ALL = 0;
constexpr Int32 OPEN_FOLDERS = 1;
constexpr Int32 OPEN_DOCUMENTS = 3;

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
                printEntry(rSession.output(), aEntry, true, nLevel);
            } else {
                rSession.output().line(std::string(std::size_t(nLevel) * 2, ' ')
                    + toLocal(aEntry.aTitle) + "  " + toLocal(aEntry.aURL));
            }
            if (aEntry.bFolder && nLevel + 1 < nDepth)
                bComplete = printTree(rSession, xChild, toLocal(aEntry.aURL), nLevel + 1, nDepth)
                    && bComplete;
        });
    return eStatus == ucb::ContentTaskStatus::DONE && bComplete;
}

} // namespace

int runTree(Session& rSession, const Arguments& rArguments)
{
    rArguments.expect(0, false, "tree [--depth N]");
    int nDepth = int(rArguments.number("--depth", 1));
    bool bComplete = printTree(rSession, rSession.topNode(), "the desktop", 0, std::max(nDepth, 1));
    return finish(
        rSession, bComplete ? ucb::ContentTaskStatus::DONE : ucb::ContentTaskStatus::ABORTED);
}

int runList(Session& rSession, const Arguments& rArguments)
{
    rArguments.expect(1, false, "ls TARGET [--folders | --documents] [-l]");
    if (rArguments.has("--folders") && rArguments.has("--documents"))
        throw Failure(EXIT_USAGE, "--folders and --documents exclude each other");
    Int32 nMode = rArguments.has("--folders") ? OPEN_FOLDERS
        : rArguments.has("--documents")       ? OPEN_DOCUMENTS
                                              : OPEN_ALL;
    bool bLong = rArguments.has("-l");
    Target aTarget = rSession.target(rArguments.positional()[0]);
    auto xFolder = rSession.require(aTarget);
    auto eStatus = forEachChild(
        rSession, xFolder, nMode, aTarget.aShown, [&](const Reference<ucb::XContent>& xChild) {
            printEntry(rSession.output(), readEntry(rSession, xChild), bLong);
        });
    return finish(rSession, eStatus);
}

} // namespace vdesk
