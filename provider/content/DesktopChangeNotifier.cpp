// The polling worker's sleeping and stopping.
#include "content/DesktopChangeNotifier.hpp"

#include <vona/Thread.hpp>

#include <cctype>
#include <chrono>
#include <climits>
#include <cstdlib>

namespace com::kel::vona::hierarchy {

DesktopChangeNotifier::DesktopChangeNotifier(std::chrono::microseconds aInterval)
    : m_aInterval(aInterval)
{
}

Int32 DesktopChangeNotifier::parseInterval(const char* pValue)
{
    long nSeconds = pValue ? std::atol(pValue) : 0;
    if (nSeconds <= 0)
        return 0;
    return nSeconds > INT_MAX ? INT_MAX : Int32(nSeconds);
}

struct timeval DesktopChangeNotifier::parseIntervalTime(const char* pValue)
{
    struct timeval aInterval = { parseInterval(pValue), 0 };
    if (!pValue)
        return aInterval;
    const char* pNext = pValue;
    // Skips the same blanks and plus sign that atol accepts, so pNext reaches the digits
    // parseInterval has already turned into seconds.
    while (std::isspace(static_cast<unsigned char>(*pNext)))
        ++pNext;
    if (*pNext == '+')
        ++pNext;
    // A sign of minus, or no digits, leaves no fraction to read.
    if (!std::isdigit(static_cast<unsigned char>(*pNext)))
        return aInterval;
    while (std::isdigit(static_cast<unsigned char>(*pNext)))
        ++pNext;
    if (*pNext++ != '.')
        return aInterval;
    // The first decimal is worth 100000 microseconds and each further one a tenth of that: "2.25"
    // adds 200000 and 50000. After six decimals nScale is 0 and the remaining digits are ignored.
    long nScale = 100000;
    for (; std::isdigit(static_cast<unsigned char>(*pNext)) && nScale > 0; ++pNext, nScale /= 10)
        aInterval.tv_usec += (*pNext - '0') * nScale;
    return aInterval;
}

std::shared_ptr<DesktopChangeNotifier> DesktopChangeNotifier::start(
    std::chrono::microseconds aInterval, Worker pWorker)
{
    auto pNotifier = std::make_shared<DesktopChangeNotifier>(aInterval);
    Thread aThread;
    // The captured shared pointer keeps the notifier alive for the detached thread, even when the
    // owner drops its own.
    bool bCreated = aThread.create([pNotifier, pWorker] {
        pWorker(pNotifier.get());
        pNotifier->m_aFinished.set();
    });
    if (!bCreated)
        return nullptr;
    aThread.detach();
    return pNotifier;
}

bool DesktopChangeNotifier::sleep()
{
    // Rounding up keeps a positive interval below a millisecond from becoming a wait of zero.
    if (!m_bStop.load())
        m_aWakeUp.wait(std::chrono::ceil<std::chrono::milliseconds>(m_aInterval));
    return !m_bStop.load();
}

void DesktopChangeNotifier::stop()
{
    // The flag goes first, so that a worker woken by the condition finds it set when sleep() reads
    // it again.
    m_bStop.store(true);
    m_aWakeUp.set();
}

// Must not be called from the worker's own thread: m_aFinished is set only after pWorker returns.
void DesktopChangeNotifier::waitFinished() { m_aFinished.wait(); }

bool DesktopChangeNotifier::hasFinished() { return m_aFinished.check(); }

} // namespace com::kel::vona::hierarchy
