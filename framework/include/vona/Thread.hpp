#pragma once

/// @file
/// Threads that can be asked to stop.

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

/// For the thread-local variables of a component library loaded at run time: they take their
/// place in the threads' static block instead of being found through __tls_get_addr, whose
/// blocks the leak checker of the GCC 12 sanitizers records wrongly and then crashes on at exit.
#define VONA_STATIC_TLS __attribute__((tls_model("initial-exec")))

namespace com::kel::vona {

/// A function running on a thread of its own. The function may be asked to
/// stop (it polls stopRequested() or sleeps in waitForStop()); nothing stops
/// it by force. A thread may be detached and left to run to its end.
class Thread {
public:
    Thread();
    /// Asks a thread that was neither joined nor detached to stop and waits for
    /// it; when the thread destroys its own Thread object, it is detached instead.
    ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    /// Starts aFunction on a new thread; false if this object already runs one
    /// or the system has no thread to give.
    bool create(std::function<void()> aFunction);

    /// Waits for the function to end; does nothing when not running, detached,
    /// or called from the thread itself.
    void join();
    /// Lets the thread run on without this object waiting for it.
    void detach();

    bool isRunning() const;

    void requestStop();
    bool stopRequested() const;
    /// Sleeps up to aTimeout, waking at once when a stop is requested; tells
    /// whether a stop was requested.
    bool waitForStop(std::chrono::milliseconds aTimeout) const;

private:
    struct State;
    std::shared_ptr<State> m_pState;
    std::thread m_aThread;
};

/// Lets other threads run before the caller goes on.
void yieldThread();

/// How many processors this process may run on (its affinity, as taskset sets it), at least 1.
unsigned availableProcessors();

} // namespace com::kel::vona
