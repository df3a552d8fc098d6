// Transfers: rename or copy, progress, abort, and the failures of a copy or removal.
#include "kinds/DesktopTransferCopy.hpp"

#include "component/ProviderContext.hpp"
#include "content/DesktopContent.hpp"
#include "interaction/InteractionContinuation.hpp"
#include "tasks/DesktopCommandTask.hpp"

#include <com/kel/vona/task.hpp>
#include <com/kel/vona/ucb.hpp>
#include <filehelper/ItemMove.hpp>
#include <vona/DesktopRequests.hpp>
#include <vona/Path.hpp>
#include <vona/Strings.hpp>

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
    ItemMove aMove(rSource, rTarget);
    if (!bMove)
        aMove.keepSource();
    ProgressReport aProgress(m_pTask, rSource);
    aMove.setProgress([&aProgress](std::uint64_t nDone, std::uint64_t nTotal) {
        aProgress.report(nDone, nTotal);
    });
    DesktopCommandTask* pTask = m_pTask;
    aMove.setAbortCheck([pTask] { return pTask->getStatus() == ucb::ContentTaskStatus::ABORTED; });
    bool bCopying = false;
    aMove.setBeforeCopy([&bCopying] { bCopying = true; });
    const Int32 nPlace = aMove.place();
    // A rename fails as a whole, with nothing made: the folder refuses it.
    if (isRefusal(nPlace) || (nPlace != 0 && !bCopying)) {
        m_nRefusal = nPlace;
        return Outcome::REFUSED;
    }
    if (nPlace != 0) {
        failCopy(nPlace, aMove.failedEntry());
        return Outcome::FAILED;
    }
    if (aMove.removeSource() != 0) {
        failRemoval(aMove.leftInPlace());
        return Outcome::FAILED;
    }
    return Outcome::DONE;
}

// An abort asked for is no failure to tell about. A failure deep in a tree
// names the entry that could not be copied.
void DesktopTransferCopy::failCopy(Int32 nError, const std::string& rFailedEntry)
{
    const Reference<ucb::XContentTask> xTask(static_cast<ucb::XCommandTask*>(m_pTask));
    if (nError != ECANCELED)
        DesktopContent::handleIOError(nError, rFailedEntry, nAbortFlag, xTask);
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
