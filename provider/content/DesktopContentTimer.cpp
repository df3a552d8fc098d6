// The change notifier's side of the content base: its timer clients and their passes.
#include "content/DesktopContent.hpp"

#include "component/DesktopTrace.hpp"
#include "content/DesktopChangeNotifier.hpp"

#include <cstdlib>
#include <exception>
#include <vona/Thread.hpp>

namespace com::kel::vona::hierarchy {

// Like the registry, never destroyed: a client may still go at exit.
DesktopContent::TimerClients& DesktopContent::s_aAllTimerClients = *new TimerClients;
Mutex& DesktopContent::s_aAllTimerClientsMutex = *new Mutex;
std::shared_ptr<DesktopChangeNotifier> DesktopContent::s_aTimerThread;
struct timeval DesktopContent::s_aTimerIntervall = { -1, 0 };

namespace {

VONA_STATIC_TLS thread_local bool t_bPolling = false;

// Guarded by the list mutex.
std::uint64_t s_nLastTimerKey = 0;

void updateClient(DesktopContent& rClient)
{
    try {
        rClient.pollForChanges();
    } catch (const std::exception& rException) {
        desktopTrace("change notifier: an update failed: %s\n", rException.what());
    } catch (...) {
        desktopTrace("change notifier: an update failed\n");
    }
}

// The next client after the key, with a reference, or empty at the end of
// the list. Clients whose count has reached zero are about to unregister.
Reference<DesktopContent> nextClient(std::uint64_t& rAfterKey)
{
    Guard aGuard(DesktopContent::s_aAllTimerClientsMutex);
    const DesktopContent::TimerClients& rClients = DesktopContent::s_aAllTimerClients;
    for (auto aNext = rClients.upper_bound(rAfterKey); aNext != rClients.end(); ++aNext) {
        rAfterKey = aNext->first;
        if (aNext->second->tryAcquire())
            return Reference<DesktopContent>(aNext->second, NoAcquire);
    }
    return {};
}

// Each reference is taken just before its client's update and dropped right
// after it: one held from the start of the pass would keep alive, and update,
// a client that let go of its folder meanwhile. The update itself runs
// without the list mutex, since it takes the registry mutex, which comes
// first. Dropping the reference may destroy the client here, which then
// unregisters itself.
void runPass()
{
    std::uint64_t nAfterKey = 0;
    while (Reference<DesktopContent> xClient = nextClient(nAfterKey))
        updateClient(*xClient.get());
}

// Stops the worker before the library goes, so that it never runs code or
// touches objects that are being torn down.
struct NotifierShutdown {
    ~NotifierShutdown()
    {
        std::shared_ptr<DesktopChangeNotifier> pNotifier;
        {
            Guard aGuard(DesktopContent::s_aAllTimerClientsMutex);
            pNotifier = std::move(DesktopContent::s_aTimerThread);
        }
        if (pNotifier) {
            pNotifier->stop();
            pNotifier->waitFinished();
        }
    }
} s_aNotifierShutdown;

// Not read yet (nothing registered then) or read as off.
bool pollingIsOff()
{
    const struct timeval& rInterval = DesktopContent::s_aTimerIntervall;
    return rInterval.tv_sec <= 0 && rInterval.tv_usec == 0;
}

} // namespace

void DesktopContent::addTimerClient(DesktopContent* pContent)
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
            &updateWorker);
        if (!s_aTimerThread)
            desktopTrace("change notifier: could not create its thread\n");
    }
}

void DesktopContent::removeTimerClient(DesktopContent* pContent)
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

void DesktopContent::updateWorker(void* pArgument)
{
    auto* pNotifier = static_cast<DesktopChangeNotifier*>(pArgument);
    while (pNotifier->sleep()) {
        yieldThread();
        runPass();
        yieldThread();
    }
}

void DesktopContent::pollForChanges()
{
    {
        Guard aGuard(m_aStateMutex);
        m_nLastStatRefresh = 0;
    }
    t_bPolling = true;
    try {
        updateMembers();
    } catch (...) {
        t_bPolling = false;
        throw;
    }
    t_bPolling = false;
}

bool DesktopContent::isPolling() { return t_bPolling; }

} // namespace com::kel::vona::hierarchy
