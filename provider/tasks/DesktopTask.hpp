#pragma once

#include <com/kel/vona/ucb.hpp>
#include <vona/Mutex.hpp>
#include <vona/Thread.hpp>
#include <vona/WeakObject.hpp>

#include <atomic>
#include <memory>

namespace com::kel::vona::hierarchy {

class DesktopContent;

// Common base of the command and property tasks: status, events to the
// client, and running the work on the caller's thread or a worker of its own.
class DesktopTask : public WeakObject, public ucb::XContentTask {
public:
    DesktopTask(
        const Reference<ucb::XContentTaskEnvironment>& xEnvironment, DesktopContent* pContent);
    ~DesktopTask() override;

    Any queryInterface(const Type& rType) override;
    void acquire() noexcept override;
    void release() noexcept override;

    // The work itself; runs inside execute.
    virtual void run() = 0;

    void start() override;
    void execute() override;
    void abort() override;
    ucb::ContentTaskStatus getStatus() override;
    Reference<ucb::XContentTaskEnvironment> getEnvironment() override;
    // The same for the task's own code: set at the making, kept to the end.
    const Reference<ucb::XContentTaskEnvironment>& environment() const { return m_xEnvironment; }

    void changeState(ucb::ContentTaskStatus eNewStatus);
    static void static_run(void* pArgument);

protected:
    // Sends the client one status change, if there is a client.
    void notifyClient(ucb::ContentTaskStatus eOld, ucb::ContentTaskStatus eNew);

    std::unique_ptr<Thread> m_pThread;
    Reference<ucb::XContentTaskEnvironment> m_xEnvironment;
    Mutex m_aMutex;
    // Polled by the work while other threads abort; hence atomic.
    std::atomic<ucb::ContentTaskStatus> m_eStatus;
    DesktopContent* m_pContent;
    Reference<ucb::XContent> m_xContent;
};

} // namespace com::kel::vona::hierarchy
