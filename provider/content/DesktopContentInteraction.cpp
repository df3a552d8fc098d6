// Error interaction of the content base: requests to the client's handler
// and the refusal of commands that would do nothing.
#include "content/DesktopContent.hpp"

#include "component/ProviderContext.hpp"
#include "interaction/IOErrorCodeMapping.hpp"
#include "interaction/InteractionContinuation.hpp"
#include "interaction/InteractionRequest.hpp"

#include <vona/SystemError.hpp>

namespace com::kel::vona::hierarchy {

namespace {

// Empty without a task or an environment; handleError then answers with abort.
Reference<task::XInteractionHandler> findHandler(const Reference<ucb::XContentTask>& xTask)
{
    if (!xTask.is())
        return {};
    Reference<ucb::XContentTaskEnvironment> xEnvironment = xTask->getEnvironment();
    return xEnvironment.is() ? xEnvironment->getInteractionHandler()
                             : Reference<task::XInteractionHandler>();
}

} // namespace

Int32 DesktopContent::handleError(
    Int32 nFlags, const Any& rRequest, const Reference<ucb::XContentTask>& xTask)
{
    // All four are created whatever nFlags says, so that isSelected can be asked of each below;
    // the references keep them alive past the handler's call.
    Reference<ApproveInteraction> xApprove(new ApproveInteraction);
    Reference<DisapproveInteraction> xDisapprove(new DisapproveInteraction);
    Reference<AbortInteraction> xAbort(new AbortInteraction);
    Reference<RetryInteraction> xRetry(new RetryInteraction);

    // The flags are bits that combine: abort and retry together offer two continuations, in that
    // order.
    Sequence<Reference<task::XInteractionContinuation>> aOffered;
    if (nFlags & nAbortFlag)
        aOffered.push_back(xAbort.get());
    if (nFlags & nRetryFlag)
        aOffered.push_back(xRetry.get());
    if (nFlags & nApproveFlag)
        aOffered.push_back(xApprove.get());
    if (nFlags & nDisapproveFlag)
        aOffered.push_back(xDisapprove.get());

    // With nobody to ask, the answer is abort even if nFlags does not contain it, so a caller that
    // repeats on retry comes to an end.
    Reference<task::XInteractionHandler> xHandler = findHandler(xTask);
    if (!xHandler.is())
        return nAbortFlag;
    xHandler->handle(new InteractionRequest(rRequest, aOffered));

    // Several selections: retry wins over approve over disapprove, and an
    // abort never wins over another choice.
    if (xRetry->isSelected())
        return nRetryFlag;
    if (xApprove->isSelected())
        return nApproveFlag;
    if (xDisapprove->isSelected())
        return nDisapproveFlag;
    // Also reached when the handler selected nothing.
    return nAbortFlag;
}

Int32 DesktopContent::handleIOError(
    Int32 nError, Int32 nFlags, const Reference<ucb::XContentTask>& xTask)
{
    // Without choices or without a task the answer is abort, and no request is built.
    if (nFlags == 0 || !xTask.is())
        return nAbortFlag;
    ucb::InteractiveIOException aRequest(systemErrorCause(nError),
        Reference<lang::XInterface>(xTask), task::InteractionClassification::ERROR,
        mapSystemError(nError));
    return handleError(nFlags, Any(aRequest), xTask);
}

Int32 DesktopContent::handleIOError(Int32 nError, const std::string& rFailedEntry, Int32 nFlags,
    const Reference<ucb::XContentTask>& xTask)
{
    if (rFailedEntry.empty())
        return handleIOError(nError, nFlags, xTask);
    ucb::InteractiveIOException aRequest(
        ProviderContext::convertFilename(SystemError(nError, "copy", rFailedEntry).text()),
        Reference<lang::XInterface>(xTask), task::InteractionClassification::ERROR,
        mapSystemError(nError));
    return handleError(nFlags, Any(aRequest), xTask);
}

void DesktopContent::refuseCommand(ucb::IOErrorCode eReason, DesktopCommandTask* pTask)
{
    if (!pTask)
        return;
    Reference<ucb::XCommandTask> xTask(asCommandTask(pTask));
    ucb::InteractiveIOException aRequest(String(), Reference<lang::XInterface>(xTask),
        task::InteractionClassification::ERROR, eReason);
    handleError(nAbortFlag, Any(aRequest), xTask);
    xTask->abort();
}

} // namespace com::kel::vona::hierarchy
