// cp, and the transfer into a folder that it shares with mv.
#include "Commands.hpp"
#include "Entries.hpp"
#include "Session.hpp"
#include "Text.hpp"
#include <com/kel/vona/plixo.hpp>

namespace vdesk {

using namespace com::kel::vona;

int transferInto(Session& rSession, const Arguments& rArguments, bool bMove)
{
    rArguments.expect(
        2, false, bMove ? "mv SOURCE FOLDER [--name NEW]" : "cp SOURCE FOLDER [--name NEW]");
    Target aSource = rSession.target(rArguments.positional()[0]);
    rSession.require(aSource);
    Target aFolder = rSession.target(rArguments.positional()[1]);
    auto xFolder = rSession.require(aFolder);
    plixo::TransferInfo aInfo;
    aInfo.MoveData = bMove;
    aInfo.SourceURL = aSource.aURL;
    aInfo.NewTitle
        = rArguments.has("--name") ? fromLocal(rArguments.value("--name")) : nameOf(aSource.aURL);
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
