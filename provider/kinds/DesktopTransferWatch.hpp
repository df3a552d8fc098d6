#pragma once

#include <com/kel/vona/io.hpp>
#include <com/kel/vona/ucb.hpp>
#include <vona/WeakObject.hpp>

#include <functional>

namespace com::kel::vona::hierarchy {

class DesktopCommandTask;

// Listens to a data pump on behalf of a file command: a pump that fails ends
// the command's task aborted, with the failure passed to the interaction
// handler. It is registered before the task waits on the pump, and the pump
// tells its listeners in that order, so the task is aborted before it is
// released.
class DesktopTransferWatch : public WeakObject, public io::XStreamListener {
public:
    // rOnFailure runs after the task is aborted, e.g. to take back what the
    // command made for data that did not arrive. fCause tells the system error
    // behind a failure where the command's own stream knows it (0: not known).
    DesktopTransferWatch(
        DesktopCommandTask* pTask, std::function<void()> aOnFailure, std::function<Int32()> fCause);

    Any queryInterface(const Type& rType) override;
    VONA_FORWARD_REFCOUNT(WeakObject)

    void disposing(const lang::EventObject& rEvent) override;
    void started() override;
    void closed() override;
    void terminated() override;
    void error(const Any& rError) override;

    // Registers a watch for the task with the pump's control.
    static void watch(const Reference<io::XActiveDataControl>& xControl, DesktopCommandTask* pTask,
        std::function<void()> aOnFailure = {}, std::function<Int32()> fCause = {});

private:
    DesktopCommandTask* m_pTask;
    Reference<ucb::XCommandTask> m_xTask; // keeps the task alive while the pump may call
    std::function<void()> m_aOnFailure;
    std::function<Int32()> m_fCause;
};

} // namespace com::kel::vona::hierarchy
