#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace com::kel::vona {

// A function running on a thread of its own. The function may be asked to
// stop (it polls stopRequested() or sleeps in waitForStop()); nothing stops
// it by force. A thread may be detached and left to run to its end.
class Thread {
public:
    Thread();
    // Asks a thread that was neither joined nor detached to stop and waits for
    // it; when the thread destroys its own Thread object, it is detached instead.
    ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Starts aFunction on a new thread; false if this object already runs one
    // or the system has no thread to give.
    bool create(std::function<void()> aFunction);

    // Waits for the function to end; does nothing when not running, detached,
    // or called from the thread itself.
    void join();
    // Lets the thread run on without this object waiting for it.
    void detach();

    bool isRunning() const;

    void requestStop();
    bool stopRequested() const;
    // Sleeps up to aTimeout, waking at once when a stop is requested; tells
    // whether a stop was requested.
    bool waitForStop(std::chrono::milliseconds aTimeout) const;

private:
    struct State;
    std::shared_ptr<State> m_pState;
    std::thread m_aThread;
};

// Lets other threads run before the caller goes on.
void yieldThread();

} // namespace com::kel::vona
