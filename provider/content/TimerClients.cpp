#include "content/TimerClients.hpp"

#include "component/DesktopTrace.hpp"
#include "content/DesktopChangeNotifier.hpp"
#include "content/DesktopContent.hpp"

#include <vona/Mutex.hpp>

#include <sys/time.h>

#include <chrono>
#include <cstdlib>
#include <map>

namespace com::kel::vona::hierarchy {

namespace {

// Keyed by a number that grows with each registration: the order of
// registration, and a place in the list that a pass can resume from.
using ClientList = std::map<std::uint64_t, DesktopContent*>;

ClientList& s_aAllTimerClients = *new ClientList;
// Guards the list, the worker and the first reading of the interval.
Mutex& s_aAllTimerClientsMutex = *new Mutex;
std::shared_ptr<DesktopChangeNotifier> s_aTimerThread;
// Seconds -1: not read yet.
struct timeval s_aTimerIntervall = { -1, 0 };
std::uint64_t s_nLastTimerKey = 0;

// Not read yet (nothing registered then) or read as off.
bool pollingIsOff() { return s_aTimerIntervall.tv_sec <= 0 && s_aTimerIntervall.tv_usec == 0; }

// Stops the worker before the library goes, so that it never runs code or
// touches objects that are being torn down.
struct NotifierShutdown {
    ~NotifierShutdown()
    {
        std::shared_ptr<DesktopChangeNotifier> pNotifier;
        {
            Guard aGuard(s_aAllTimerClientsMutex);
            pNotifier = std::move(s_aTimerThread);
        }
        if (pNotifier) {
            pNotifier->stop();
            pNotifier->waitFinished();
        }
    }
} s_aNotifierShutdown;

} // namespace

void TimerClients::add(DesktopContent* pContent, void (*pWorker)(void*))
{
    Guard aGuard(s_aAllTimerClientsMutex);
    if (s_aTimerIntervall.tv_sec == -1)
        s_aTimerIntervall = DesktopChangeNotifier::parseIntervalTime(
            std::getenv("VONA_CHANGENOTIFIER_UPDATEINTERVAL"));
    if (pollingIsOff())
        return;
    s_aAllTimerClients.emplace(++s_nLastTimerKey, pContent);
    if (!s_aTimerThread) {
        s_aTimerThread = DesktopChangeNotifier::start(std::chrono::seconds(s_aTimerIntervall.tv_sec)
                + std::chrono::microseconds(s_aTimerIntervall.tv_usec),
            pWorker);
        if (!s_aTimerThread)
            desktopTrace("change notifier: could not create its thread\n");
    }
}

void TimerClients::remove(DesktopContent* pContent)
{
    Guard aGuard(s_aAllTimerClientsMutex);
    if (pollingIsOff())
        return;
    std::erase_if(
        s_aAllTimerClients, [pContent](const auto& rEntry) { return rEntry.second == pContent; });
    if (s_aAllTimerClients.empty() && s_aTimerThread) {
        // Marked, not killed: the worker ends where it holds nothing.
        s_aTimerThread->stop();
        s_aTimerThread.reset();
    }
}

Reference<DesktopContent> TimerClients::next(std::uint64_t& rAfterKey)
{
    Guard aGuard(s_aAllTimerClientsMutex);
    for (auto aNext = s_aAllTimerClients.upper_bound(rAfterKey); aNext != s_aAllTimerClients.end();
         ++aNext) {
        rAfterKey = aNext->first;
        if (aNext->second->tryAcquire())
            return Reference<DesktopContent>(aNext->second, NoAcquire);
    }
    return {};
}

std::optional<bool> TimerClients::pollingIsOn()
{
    Guard aGuard(s_aAllTimerClientsMutex);
    if (s_aTimerIntervall.tv_sec == -1)
        return std::nullopt;
    return !pollingIsOff();
}

std::shared_ptr<DesktopChangeNotifier> TimerClients::notifier()
{
    Guard aGuard(s_aAllTimerClientsMutex);
    return s_aTimerThread;
}

std::size_t TimerClients::size()
{
    Guard aGuard(s_aAllTimerClientsMutex);
    return s_aAllTimerClients.size();
}

std::vector<DesktopContent*> TimerClients::clients()
{
    Guard aGuard(s_aAllTimerClientsMutex);
    std::vector<DesktopContent*> aClients;
    aClients.reserve(s_aAllTimerClients.size());
    for (const auto& rEntry : s_aAllTimerClients)
        aClients.push_back(rEntry.second);
    return aClients;
}

} // namespace com::kel::vona::hierarchy
