// Transfers by copy: progress, abort, and the failures of a copy or removal.
#include "kinds/DesktopTransferCopy.hpp"

#include "component/ProviderContext.hpp"
#include "content/DesktopContent.hpp"
#include "interaction/InteractionContinuation.hpp"
#include "tasks/DesktopCommandTask.hpp"

#include <com/kel/vona/task.hpp>
#include <com/kel/vona/ucb.hpp>
#include <filehelper/CrossDeviceMove.hpp>
#include <vona/DesktopRequests.hpp>
#include <vona/Path.hpp>

#include <cerrno>

namespace com::kel::vona::hierarchy {

namespace {

// Tells the environment's progress handler of one copy, begun at its
// first report and ended with the object.
class ProgressReport {
public:
    ProgressReport(DesktopCommandTask* pTask, const std::string& rSource)
        : m_xHandler(pTask->getEnvironment(), Query)
        , m_aText(ProviderContext::convertFilename(basenameOf(rSource)))
    {
    }
    ~ProgressReport()
    {
        if (m_bBegun)
            m_xHandler->pop();
    }
    ProgressReport(const ProgressReport&) = delete;
    ProgressReport& operator=(const ProgressReport&) = delete;

    void report(std::uint64_t nDone, std::uint64_t nTotal)
    {
        if (!m_xHandler.is())
            return;
        if (!m_bBegun)
            m_xHandler->push(m_aText, static_cast<Int64>(nTotal));
        m_bBegun = true;
        m_xHandler->update(static_cast<Int64>(nDone));
    }

private:
    Reference<task::XProgressHandler> m_xHandler;
    String m_aText;
    bool m_bBegun = false;
};

} // namespace

DesktopTransferCopy::Outcome DesktopTransferCopy::transfer(
    const std::string& rTarget, const std::string& rSource, bool bMove)
{
    CrossDeviceMove aMove(rSource, rTarget);
    ProgressReport aProgress(m_pTask, rSource);
    aMove.setProgress([&aProgress](std::uint64_t nDone, std::uint64_t nTotal) {
        aProgress.report(nDone, nTotal);
    });
    DesktopCommandTask* pTask = m_pTask;
    aMove.setAbortCheck([pTask] { return pTask->getStatus() == ucb::ContentTaskStatus::ABORTED; });
    const Int32 nCopy = aMove.copy(true);
    if (isRefusal(nCopy))
        return Outcome::REFUSED;
    if (nCopy != 0) {
        failCopy(nCopy);
        return Outcome::FAILED;
    }
    if (bMove && aMove.removeSource() != 0) {
        failRemoval(aMove.leftInPlace());
        return Outcome::FAILED;
    }
    return Outcome::DONE;
}

void DesktopTransferCopy::failCopy(Int32 nError)
{
    // An abort asked for is no failure to tell about.
    if (nError != ECANCELED)
        DesktopContent::handleIOError(nError, nAbortFlag,
            Reference<ucb::XContentTask>(static_cast<ucb::XCommandTask*>(m_pTask)));
    m_pTask->abort();
}

// The copy is complete at the target; what stayed in the source is named,
// so that nothing changed meanwhile is taken for moved.
void DesktopTransferCopy::failRemoval(const std::vector<std::string>& rLeftInPlace)
{
    Sequence<String> aLeft;
    for (const std::string& rPath : rLeftInPlace)
        aLeft.push_back(ProviderContext::convertFilename(rPath));
    const Reference<ucb::XCommandTask> xTask(m_pTask);
    const ucb::InteractivePLIXOException aRequest(
        u"some items changed while they were moved; they were left in place",
        Reference<lang::XInterface>(xTask, Query), task::InteractionClassification::ERROR,
        TRANSFER_LEFT_IN_PLACE_REQUEST_ID, aLeft);
    DesktopContent::handleError(nAbortFlag, Any(aRequest), xTask);
    m_pTask->abort();
}

} // namespace com::kel::vona::hierarchy
