// The folder kind's transfer command: moving an item into the folder.
#include "kinds/DesktopFolderContent.hpp"

#include "component/ProviderContext.hpp"
#include "interaction/InteractionContinuation.hpp"
#include "kinds/DesktopNewChild.hpp"
#include "kinds/DesktopTransferCopy.hpp"
#include "tasks/DesktopCommandTask.hpp"

#include <vona/DesktopRequests.hpp>
#include <vona/OrderedWork.hpp>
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

void DesktopFolderContent::commandSearch(const plixo::SearchInfo& rInfo, DesktopContent* pOrigin,
    const Reference<ucb::XSearchCriteriaMatcher>& xMatcher, DesktopCommandTask* pTask) const
{
    DesktopContent::commandSearch(rInfo, pOrigin, xMatcher, pTask);
    if (rInfo.Recursion == plixo::SearchRecursion::NONE)
        return;
    if (rInfo.Recursion == plixo::SearchRecursion::ONE_LEVEL && pOrigin != this)
        return;
    const std::vector<ChildEntry> aChildren = snapshotChildren();
    if (pOrigin != this) {
        for (const ChildEntry& rChild : aChildren)
            rChild.pContent->commandSearch(rInfo, pOrigin, xMatcher, pTask);
        return;
    }
    // The searched folder's children, each with all below it, are searched on
    // a few threads; what they find is reported here, on the task's thread, in
    // the order in which one thread would have found it. A deep search starts
    // the helpers at once: a child can stand for a whole tree.
    using Work = OrderedWork<const ChildEntry*, std::vector<ucb::ContentEvent>>;
    const Work::Pace aPace
        = rInfo.Recursion == plixo::SearchRecursion::ONE_LEVEL ? Work::Pace() : Work::Pace { 0, 1 };
    Work aWork(
        [&](const ChildEntry* const& pChild) {
            KeptMatches aKept;
            pChild->pContent->commandSearch(rInfo, pOrigin, xMatcher, pTask);
            return std::move(aKept.aEvents);
        },
        [&](std::vector<ucb::ContentEvent>& rFound) {
            for (ucb::ContentEvent& rEvent : rFound)
                reportMatch(pOrigin, rEvent, pTask);
        },
        aPace);
    for (const ChildEntry& rChild : aChildren)
        aWork.add(&rChild);
    aWork.finish();
}

} // namespace com::kel::vona::hierarchy
