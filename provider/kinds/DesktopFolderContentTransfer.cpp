// The folder kind's transfer command: moving an item into the folder.
#include "kinds/DesktopFolderContent.hpp"

#include "component/ProviderContext.hpp"
#include "interaction/InteractionContinuation.hpp"
#include "kinds/DesktopNewChild.hpp"
#include "kinds/DesktopTransferCopy.hpp"
#include "tasks/DesktopCommandTask.hpp"

#include <filehelper/file_helper.hpp>
#include <vona/DesktopRequests.hpp>
#include <vona/Path.hpp>
#include <vona/Strings.hpp>
#include <vona/SystemError.hpp>

namespace com::kel::vona::hierarchy {

void DesktopFolderContent::commandTransfer(const ucb::Command& rCommand, DesktopCommandTask* pTask)
{
    if (rCommand.Argument.getValueTypeName() != u"com.kel.vona.plixo.TransferInfo")
        return failTransfer(pTask);
    const auto aInfo = rCommand.Argument.get<plixo::TransferInfo>();
    // Only items of the local file system; a title is one name, so that it
    // cannot send the item elsewhere on the disk.
    const std::optional<String> aSource = identifierPath(aInfo.SourceURL);
    if (!aSource || !DesktopNewChild::isSingleName(aInfo.NewTitle))
        return failTransfer(pTask);
    // A host part ("file://host/...") would leave a relative path, taken from
    // wherever the process happens to run: only local absolute paths move.
    if (!aSource->starts_with(u'/'))
        return failTransfer(pTask);
    const String aTarget = DesktopNewChild::childPath(getPath(), aInfo.NewTitle);
    const std::string aTo = ProviderContext::convertFilename(aTarget);
    const std::string aFrom = ProviderContext::convertFilename(*aSource);
    // Neither a move nor a copy ever replaces: an existing target fails it,
    // also one that appeared a moment ago. A move across file systems is a
    // copy that removes the source only once the copy is complete in place.
    DesktopTransferCopy aTransfer(pTask);
    const auto eOutcome = aTransfer.transfer(aTo, aFrom, aInfo.MoveData);
    if (eOutcome == DesktopTransferCopy::Outcome::REFUSED)
        return failTransfer(pTask, aTransfer.refusal());
    if (eOutcome == DesktopTransferCopy::Outcome::FAILED || !aInfo.MoveData)
        return;
    // The reference is taken under the registry mutex; the rename, which locks
    // folders, runs without it.
    ContentEntry aMoved = findDesktopContent(*aSource);
    if (aMoved.is())
        aMoved.pContent->handleRenamed(aTarget, this);
    else // a folder that nobody holds may still have live contents below it
        moveContentsBelow(file_helper::normalizeFileName(*aSource), aTarget);
}

void DesktopFolderContent::failTransfer(DesktopCommandTask* pTask, Int32 nError)
{
    Sequence<String> aCause;
    if (nError != 0 && !DesktopTransferCopy::isRefusal(nError))
        aCause.push_back(fromUtf8(systemErrorText(nError)));
    const Reference<ucb::XCommandTask> xTask(pTask);
    const ucb::InteractivePLIXOException aRequest(
        u"Einen umständlicheren Weg, dies Ding abzuliefern, konnte man sich wohl nicht ausdenken ?",
        Reference<lang::XInterface>(xTask, Query), task::InteractionClassification::ERROR,
        TRANSFER_REFUSED_REQUEST_ID, aCause);
    handleError(nAbortFlag, Any(aRequest), xTask);
    pTask->abort();
}

} // namespace com::kel::vona::hierarchy
