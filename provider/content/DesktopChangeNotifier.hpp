#pragma once

#include <vona/Condition.hpp>
#include <vona/Types.hpp>

#include <sys/time.h>

#include <atomic>
#include <chrono>
#include <memory>

namespace com::kel::vona::hierarchy {

// The sleeping and stopping side of the polling worker (the passes themselves
// are DesktopContent::updateWorker). The thread is detached, since the last
// client may be destroyed on it and stop it from there; the thread therefore
// shares this object with its owner.
class DesktopChangeNotifier {
public:
    using Worker = void (*)(void*);

    explicit DesktopChangeNotifier(std::chrono::microseconds aInterval);

    // The polling interval that an environment value gives, in whole seconds:
    // leading digits as atol reads them; anything that is not a positive
    // number (unset, empty, letters, zero, negative) means off, 0.
    static Int32 parseInterval(const char* pValue);
    // The same with a fraction of a second directly after the digits
    // ("0.5", "2.25"): seconds and microseconds; zero for both means off.
    static struct timeval parseIntervalTime(const char* pValue);

    // A thread running pWorker with the notifier as its argument, or null
    // when no thread could be made.
    static std::shared_ptr<DesktopChangeNotifier> start(
        std::chrono::microseconds aInterval, Worker pWorker);

    // Sleeps for the interval; false once the worker has been told to stop.
    bool sleep();
    // Tells the worker to end at its next wake-up; never waits for it.
    void stop();
    // Waits until the worker has returned (it then holds nothing).
    void waitFinished();
    bool hasFinished();

private:
    std::chrono::microseconds m_aInterval;
    std::atomic<bool> m_bStop { false };
    Condition m_aWakeUp;
    Condition m_aFinished;
};

} // namespace com::kel::vona::hierarchy
