// mkdir, rm and mv: creating, deleting and moving items.
#include <vector>

#include "Commands.hpp"
#include "Entries.hpp"
#include "Failure.hpp"
#include "NewContent.hpp"
#include "Text.hpp"
#include <vona/Path.hpp>

namespace vdesk {

using namespace com::kel::vona;

namespace {

// Whether the named item is a folder (a link counts as what it is, a link).
bool isFolder(Session& rSession, const Reference<ucb::XContent>& xContent)
{
    Entry aEntry = readEntry(rSession, xContent);
    return aEntry.bFolder && !aEntry.isLink();
}

bool hasChildren(Session& rSession, const Reference<ucb::XContent>& xFolder, const Target& rTarget)
{
    bool bAny = false;
    forEachChild(rSession, xFolder, 0, rTarget.aShown, [&](const auto&) { bAny = true; });
    return bAny;
}

// "." and ".." (also as the last part of a path or file URI) and "/", which rm refuses too.
void refuseSpecialNames(const std::string& rArgument)
{
    std::string aPath = rArgument;
    if (hasFileScheme(aPath))
        aPath = fileUriToPath(std::string_view(aPath)).value_or(aPath);
    while (aPath.size() > 1 && aPath.back() == '/')
        aPath.pop_back();
    std::string aLast = aPath.substr(aPath.rfind('/') + 1);
    if (aLast == "." || aLast == "..")
        throw Failure(EXIT_NOT_DONE, "refusing to remove '.' or '..': " + shownName(rArgument));
    if (normalizePath(aPath) == "/")
        throw Failure(EXIT_NOT_DONE, "refusing to remove '/'");
}

ucb::ContentTaskStatus removeOne(
    Session& rSession, const std::string& rArgument, bool bTrash, bool bRecursive)
{
    refuseSpecialNames(rArgument);
    Target aTarget = rSession.target(rArgument);
    auto xContent = rSession.require(aTarget);
    // For good, a folder's contents go only when asked for; the trash keeps them.
    if (!bTrash && !bRecursive && isFolder(rSession, xContent)
        && hasChildren(rSession, xContent, aTarget))
        throw Failure(EXIT_NOT_DONE, aTarget.aShown + ": the folder is not empty (use -r)");
    return rSession.execute(
        xContent, "delete", Any(bTrash), bTrash ? "move to the trash" : "delete", aTarget.aShown);
}

// Each missing folder on the way, as mkdir -p. Only the nearest existing
// folder is asked about: the folders above it exist, being above it.
ucb::ContentTaskStatus makeParents(Session& rSession, const Target& rTarget)
{
    std::vector<Target> aMissing;
    Target aStep = rTarget;
    Reference<ucb::XContent> xExisting;
    while (!(xExisting = rSession.content(aStep)).is() && aStep.aPath != u"/") {
        aMissing.push_back(aStep);
        aStep = rSession.pathTarget(dirnameOf(aStep.aPath));
    }
    if (!xExisting.is() || !readEntry(rSession, xExisting).bFolder)
        throw Failure(EXIT_NOT_DONE, aStep.aShown + ": not a folder");
    for (auto it = aMissing.rbegin(); it != aMissing.rend(); ++it) {
        auto eStatus = createThroughFolder(rSession, *it, NEW_FOLDER, Any());
        if (eStatus != ucb::ContentTaskStatus::DONE)
            return eStatus;
    }
    return ucb::ContentTaskStatus::DONE;
}

} // namespace

int runMakeFolder(Session& rSession, const Arguments& rArguments)
{
    rArguments.expect(1, true, "mkdir [-p] TARGET...");
    const bool bDone
        = eachTarget(rSession, rArguments.positional(), [&](const std::string& rArgument) {
              Target aTarget = rSession.target(rArgument);
              if (rArguments.has("-p"))
                  return makeParents(rSession, aTarget) == ucb::ContentTaskStatus::DONE;
              if (rSession.content(aTarget).is())
                  throw Failure(EXIT_NOT_DONE, aTarget.aShown + ": already exists");
              return createThroughFolder(rSession, aTarget, NEW_FOLDER, Any())
                  == ucb::ContentTaskStatus::DONE;
          });
    return finish(rSession, bDone ? ucb::ContentTaskStatus::DONE : ucb::ContentTaskStatus::ABORTED);
}

// Goes on after a target that fails, and fails at the end, as rm does.
int runRemove(Session& rSession, const Arguments& rArguments)
{
    rArguments.expect(1, true, "rm [--trash] [-r] TARGET...");
    bool bTrash = rArguments.has("--trash");
    bool bRecursive = rArguments.has("-r");
    const bool bDone
        = eachTarget(rSession, rArguments.positional(), [&](const std::string& rArgument) {
              return removeOne(rSession, rArgument, bTrash, bRecursive)
                  == ucb::ContentTaskStatus::DONE;
          });
    return finish(rSession, bDone ? ucb::ContentTaskStatus::DONE : ucb::ContentTaskStatus::ABORTED);
}

int runMove(Session& rSession, const Arguments& rArguments)
{
    return transferInto(rSession, rArguments, true);
}

} // namespace vdesk
