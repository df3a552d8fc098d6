// The common base of the command and property tasks: status, events and environment.
#include "tasks/DesktopTask.hpp"

#include "component/DesktopTrace.hpp"
#include "content/DesktopContent.hpp"

#include <exception>

namespace com::kel::vona::hierarchy {

using ucb::ContentTaskStatus;

namespace {

// The worker must not let an exception end the process: the task counts as
// aborted and the text goes to the trace.
void abortAfterFailure(DesktopTask& rTask, const char* pText)
{
    desktopTrace("exception in a task worker: %s\n", *pText ? pText : "(no message)");
    try {
        if (rTask.getStatus() != ContentTaskStatus::ABORTED)
            rTask.abort();
    } catch (...) {
        desktopTrace("the task client failed while the task was aborted\n");
    }
}

} // namespace

DesktopTask::DesktopTask(
    const Reference<ucb::XContentTaskEnvironment>& xEnvironment, DesktopContent* pContent)
    : m_xEnvironment(xEnvironment)
    , m_eStatus(ContentTaskStatus::CREATED)
    , m_pContent(pContent)
    , m_xContent(pContent)
{
}

DesktopTask::~DesktopTask() = default;

Any DesktopTask::queryInterface(const Type& rType)
{
    Any aAnswer = queryInterfaces(rType, static_cast<ucb::XContentTask*>(this));
    return aAnswer.hasValue() ? aAnswer : WeakObject::queryInterface(rType);
}

void DesktopTask::acquire() noexcept { WeakObject::acquire(); }

void DesktopTask::release() noexcept { WeakObject::release(); }

void DesktopTask::start()
{
    Guard aGuard(m_aMutex);
    if (m_eStatus.load() != ContentTaskStatus::CREATED)
        return;
    changeState(ContentTaskStatus::RUNNING);
    // The worker's own reference: a client may drop the task while it runs.
    acquire();
    auto pThread = std::make_unique<Thread>();
    bool bCreated = pThread->create([this] {
        Reference<ucb::XContentTask> xSelf(static_cast<ucb::XContentTask*>(this), NoAcquire);
        try {
            static_run(this);
        } catch (const std::exception& rException) {
            abortAfterFailure(*this, rException.what());
        } catch (...) {
            abortAfterFailure(*this, "unknown exception");
        }
    });
    if (!bCreated) {
        desktopTrace("could not create thread in DesktopTask::start\n");
        release();
        return;
    }
    pThread->detach();
    m_pThread = std::move(pThread);
}

void DesktopTask::static_run(void* pArgument) { static_cast<DesktopTask*>(pArgument)->execute(); }

void DesktopTask::execute()
{
    changeState(ContentTaskStatus::RUNNING);
    run();
    // Only a task still running ends as done: an abort meanwhile must stand.
    ContentTaskStatus eExpected = ContentTaskStatus::RUNNING;
    if (m_eStatus.compare_exchange_strong(eExpected, ContentTaskStatus::DONE))
        notifyClient(ContentTaskStatus::RUNNING, ContentTaskStatus::DONE);
}

void DesktopTask::abort() { changeState(ContentTaskStatus::ABORTED); }

ContentTaskStatus DesktopTask::getStatus() { return m_eStatus.load(); }

Reference<ucb::XContentTaskEnvironment> DesktopTask::getEnvironment() { return m_xEnvironment; }

void DesktopTask::changeState(ContentTaskStatus eNewStatus)
{
    ContentTaskStatus eOld = ContentTaskStatus::CREATED;
    // The first step to running is silent: start's worker reports it.
    if (eNewStatus == ContentTaskStatus::RUNNING
        && m_eStatus.compare_exchange_strong(eOld, ContentTaskStatus::RUNNING))
        return;
    eOld = m_eStatus.exchange(eNewStatus);
    notifyClient(eOld, eNewStatus);
}

void DesktopTask::notifyClient(ContentTaskStatus eOld, ContentTaskStatus eNew)
{
    if (!m_xEnvironment.is())
        return;
    Reference<ucb::XContentTaskClient> xClient = m_xEnvironment->getClient();
    if (!xClient.is())
        return;
    ucb::ContentTaskEvent aEvent;
    aEvent.Source = Reference<lang::XInterface>(static_cast<ucb::XContentTask*>(this));
    aEvent.OldStatus = eOld;
    aEvent.NewStatus = eNew;
    xClient->contentTaskEvent(aEvent);
}

} // namespace com::kel::vona::hierarchy
