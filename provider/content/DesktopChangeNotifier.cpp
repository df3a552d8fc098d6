#include "content/DesktopChangeNotifier.hpp"

#include <vona/Thread.hpp>

#include <chrono>
#include <climits>
#include <cstdlib>

namespace com::kel::vona::hierarchy {

DesktopChangeNotifier::DesktopChangeNotifier(Int32 nSeconds)
    : m_nSeconds(nSeconds)
{
}

Int32 DesktopChangeNotifier::parseInterval(const char* pValue)
{
    long nSeconds = pValue ? std::atol(pValue) : 0;
    if (nSeconds <= 0)
        return 0;
    return nSeconds > INT_MAX ? INT_MAX : Int32(nSeconds);
}

std::shared_ptr<DesktopChangeNotifier> DesktopChangeNotifier::start(Int32 nSeconds, Worker pWorker)
{
    auto pNotifier = std::make_shared<DesktopChangeNotifier>(nSeconds);
    Thread aThread;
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
    if (!m_bStop.load())
        m_aWakeUp.wait(std::chrono::seconds(m_nSeconds));
    return !m_bStop.load();
}

void DesktopChangeNotifier::stop()
{
    m_bStop.store(true);
    m_aWakeUp.set();
}

void DesktopChangeNotifier::waitFinished() { m_aFinished.wait(); }

bool DesktopChangeNotifier::hasFinished() { return m_aFinished.check(); }

} // namespace com::kel::vona::hierarchy
