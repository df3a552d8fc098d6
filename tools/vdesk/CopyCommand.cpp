// cp, and the transfer into a folder that it shares with mv.
#include "Commands.hpp"
#include "Entries.hpp"
#include "Failure.hpp"
#include "Session.hpp"
#include "Text.hpp"
#include <com/kel/vona/plixo.hpp>
#include <vona/Path.hpp>

namespace vdesk {

using namespace com::kel::vona;

// mv's and cp's rules: into an existing folder (named NEW with --name); to a
// new name where only the parent exists; never over an existing item (the
// provider never replaces).
int transferInto(Session& rSession, const Arguments& rArguments, bool bMove)
{
    rArguments.expect(2, false,
        bMove ? "mv SOURCE DESTINATION [--name NEW]" : "cp [-P] SOURCE DESTINATION [--name NEW]");
    Target aSource = rSession.target(rArguments.positional()[0]);
    auto xSource = rSession.require(aSource);
    Target aDestination = rSession.target(rArguments.positional()[1]);
    String aName = nameOf(aSource.aURL);
    // A link named as what to copy is followed, as cp does, unless -P keeps
    // it; the copy takes the link's name. Links inside a folder stay links.
    if (!bMove && !rArguments.has("-P"))
        followLinks(rSession, aSource, xSource);
    Target aFolder = aDestination;
    auto xFolder = rSession.content(aDestination);
    if (xFolder.is()) {
        xFolder = followLinks(rSession, aFolder, xFolder);
        if (!readEntry(rSession, xFolder).bFolder)
            throw Failure(EXIT_NOT_DONE,
                aDestination.aShown
                    + (aDestination.bFolder ? ": not a folder" : ": already exists"));
        if (rArguments.has("--name"))
            aName = fromLocal(rArguments.value("--name"));
    } else {
        if (rArguments.has("--name") || aDestination.bFolder)
            throw Failure(EXIT_NOT_DONE, aDestination.aShown + ": no such folder");
        aFolder = rSession.pathTarget(dirnameOf(aDestination.aPath));
        aName = basenameOf(aDestination.aPath);
        xFolder = rSession.require(aFolder);
    }
    // The provider's refusal names no cause; what is seen here does.
    if (aFolder.aPath == aSource.aPath || aFolder.aPath.rfind(aSource.aPath + u"/", 0) == 0)
        rSession.explainRefusal(bMove ? "a folder cannot be moved into itself"
                                      : "a folder cannot be copied into itself");
    else if (rSession.content(rSession.pathTarget(joinPath(aFolder.aPath, aName))).is())
        rSession.explainRefusal("already exists");
    plixo::TransferInfo aInfo;
    aInfo.MoveData = bMove;
    aInfo.SourceURL = aSource.aURL;
    aInfo.NewTitle = aName;
    // Across file systems and for a copy the work takes a while: Ctrl-C
    // aborts it, and the half-made copy goes.
    auto eStatus = rSession.execute(xFolder, "transfer", Any(aInfo),
        std::string(bMove ? "move " : "copy ") + aSource.aShown + " into", aFolder.aShown, {},
        true);
    return finish(rSession, eStatus);
}

int runCopy(Session& rSession, const Arguments& rArguments)
{
    return transferInto(rSession, rArguments, false);
}

} // namespace vdesk
