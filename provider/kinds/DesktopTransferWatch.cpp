// Listens to a data pump on behalf of a file command.
#include "kinds/DesktopTransferWatch.hpp"

#include "content/DesktopContent.hpp"
#include "interaction/InteractionContinuation.hpp"
#include "tasks/DesktopCommandTask.hpp"

#include <cerrno>
#include <utility>

namespace com::kel::vona::hierarchy {

DesktopTransferWatch::DesktopTransferWatch(
    DesktopCommandTask* pTask, std::function<void()> aOnFailure, std::function<Int32()> fCause)
    : m_pTask(pTask)
    , m_xTask(pTask)
    , m_aOnFailure(std::move(aOnFailure))
    , m_fCause(std::move(fCause))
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
    // The pump's error is a stream exception without a system error number;
    // the file's own stream may know it (a full disk, say).
    const Int32 nCause = m_fCause ? m_fCause() : 0;
    DesktopContent::handleIOError(nCause != 0 ? nCause : EIO, nAbortFlag, m_xTask);
    m_pTask->abort();
    if (m_aOnFailure)
        m_aOnFailure();
}

void DesktopTransferWatch::watch(const Reference<io::XActiveDataControl>& xControl,
    DesktopCommandTask* pTask, std::function<void()> aOnFailure, std::function<Int32()> fCause)
{
    xControl->addListener(Reference<io::XStreamListener>(
        new DesktopTransferWatch(pTask, std::move(aOnFailure), std::move(fCause))));
}

} // namespace com::kel::vona::hierarchy
