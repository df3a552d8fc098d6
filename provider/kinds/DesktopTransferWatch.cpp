// Listens to a data pump on behalf of a file command.
#include "kinds/DesktopTransferWatch.hpp"

#include "content/DesktopContent.hpp"
#include "interaction/InteractionContinuation.hpp"
#include "tasks/DesktopCommandTask.hpp"

#include <cerrno>
#include <utility>

namespace com::kel::vona::hierarchy {

DesktopTransferWatch::DesktopTransferWatch(
    DesktopCommandTask* pTask, std::function<void()> aOnFailure)
    : m_pTask(pTask)
    , m_xTask(pTask)
    , m_aOnFailure(std::move(aOnFailure))
{
}

Any DesktopTransferWatch::queryInterface(const Type& rType)
{
    Any aAnswer = queryInterfaces(
        rType, static_cast<io::XStreamListener*>(this), static_cast<lang::XEventListener*>(this));
    return aAnswer.hasValue() ? aAnswer : WeakObject::queryInterface(rType);
}

void DesktopTransferWatch::disposing(const lang::EventObject&) { }

void DesktopTransferWatch::started() { }

void DesktopTransferWatch::closed() { }

void DesktopTransferWatch::terminated() { }

void DesktopTransferWatch::error(const Any&)
{
    // The pump's error is a stream exception without a system error number.
    DesktopContent::handleIOError(EIO, nAbortFlag, m_xTask);
    m_pTask->abort();
    if (m_aOnFailure)
        m_aOnFailure();
}

void DesktopTransferWatch::watch(const Reference<io::XActiveDataControl>& xControl,
    DesktopCommandTask* pTask, std::function<void()> aOnFailure)
{
    xControl->addListener(
        Reference<io::XStreamListener>(new DesktopTransferWatch(pTask, std::move(aOnFailure))));
}

} // namespace com::kel::vona::hierarchy
