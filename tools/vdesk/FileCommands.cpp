// mkdir, rm and mv: creating, deleting and moving items.
#include "Commands.hpp"
#include "Entries.hpp"
#include "Failure.hpp"
#include "NewContent.hpp"
#include "Text.hpp"

namespace vdesk {

using namespace com::kel::vona;

int runMakeFolder(Session& rSession, const Arguments& rArguments)
{
    rArguments.expect(1, false, "mkdir TARGET");
    Target aTarget = rSession.target(rArguments.positional()[0]);
    if (rSession.content(aTarget).is())
        throw Failure(EXIT_NOT_DONE, aTarget.aShown + ": already exists");
    return finish(rSession, createThroughFolder(rSession, aTarget, NEW_FOLDER, Any()));
}

int runRemove(Session& rSession, const Arguments& rArguments)
{
    rArguments.expect(1, true, "rm [--trash] TARGET...");
    bool bTrash = rArguments.has("--trash");
    auto eStatus = ucb::ContentTaskStatus::DONE;
    for (const std::string& rArgument : rArguments.positional()) {
        Target aTarget = rSession.target(rArgument);
        auto xContent = rSession.require(aTarget);
        if (rSession.execute(xContent, "delete", Any(bTrash),
                bTrash ? "move to the trash" : "delete", aTarget.aShown)
            != ucb::ContentTaskStatus::DONE)
            eStatus = ucb::ContentTaskStatus::ABORTED;
    }
    return finish(rSession, eStatus);
}

int runMove(Session& rSession, const Arguments& rArguments)
{
    return transferInto(rSession, rArguments, true);
}

} // namespace vdesk
