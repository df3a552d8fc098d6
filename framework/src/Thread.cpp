// Thread: a function run on a thread of its own that can be asked to stop.
#include <vona/Thread.hpp>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <sched.h>
#include <system_error>

namespace com::kel::vona {

// Shared with the running function, so that a detached thread never touches
// a Thread object that is gone.
struct Thread::State {
    mutable std::mutex aMutex;
    mutable std::condition_variable aStopped;
    bool bStop = false;
    bool bRunning = false;
};

Thread::Thread()
    : m_pState(std::make_shared<State>())
{
}

Thread::~Thread()
{
    if (!m_aThread.joinable())
        return;
    if (m_aThread.get_id() == std::this_thread::get_id()) {
        m_aThread.detach();
        return;
    }
    requestStop();
    m_aThread.join();
}

bool Thread::create(std::function<void()> aFunction)
{
    if (m_aThread.joinable() || isRunning())
        return false;
    std::shared_ptr<State> pState = m_pState;
    // The new thread waits for this lock, so that it sees m_aThread assigned
    // (it may destroy this object, which reads m_aThread).
    std::unique_lock aLock(pState->aMutex);
    pState->bRunning = true;
    pState->bStop = false;
    try {
        m_aThread = std::thread([pState, aFunction = std::move(aFunction)] {
            {
                std::lock_guard aStarted(pState->aMutex);
            }
            aFunction();
            std::lock_guard aEnded(pState->aMutex);
            pState->bRunning = false;
        });
    } catch (const std::system_error&) {
        pState->bRunning = false;
        return false;
    }
    return true;
}

void Thread::join()
{
    if (m_aThread.joinable() && m_aThread.get_id() != std::this_thread::get_id())
        m_aThread.join();
}

void Thread::detach()
{
    if (m_aThread.joinable())
        m_aThread.detach();
}

bool Thread::isRunning() const
{
    std::lock_guard aLock(m_pState->aMutex);
    return m_pState->bRunning;
}

void Thread::requestStop()
{
    {
        std::lock_guard aLock(m_pState->aMutex);
        m_pState->bStop = true;
    }
    m_pState->aStopped.notify_all();
}

bool Thread::stopRequested() const
{
    std::lock_guard aLock(m_pState->aMutex);
    return m_pState->bStop;
}

bool Thread::waitForStop(std::chrono::milliseconds aTimeout) const
{
    std::unique_lock aLock(m_pState->aMutex);
    return m_pState->aStopped.wait_for(aLock, aTimeout, [this] { return m_pState->bStop; });
}

void yieldThread() { std::this_thread::yield(); }

unsigned availableProcessors()
{
    cpu_set_t aSet;
    if (::sched_getaffinity(0, sizeof aSet, &aSet) != 0)
        return 1;
    return static_cast<unsigned>(std::max(CPU_COUNT(&aSet), 1));
}

} // namespace com::kel::vona
