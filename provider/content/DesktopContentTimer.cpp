#include "content/DesktopContent.hpp"

#include "component/DesktopTrace.hpp"
#include "content/DesktopChangeNotifier.hpp"

#include <cstdlib>
#include <exception>
#include <vector>

namespace com::kel::vona::hierarchy {

// Like the registry, never destroyed: a client may still go at exit.
std::list<DesktopContent*>& DesktopContent::s_aAllTimerClients = *new std::list<DesktopContent*>;
Mutex& DesktopContent::s_aAllTimerClientsMutex = *new Mutex;
std::shared_ptr<DesktopChangeNotifier> DesktopContent::s_aTimerThread;
struct timeval DesktopContent::s_aTimerIntervall = { -1, 0 };

namespace {

thread_local bool t_bPolling = false;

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

// References are taken under the list mutex, the updates run without it:
// an update takes the registry mutex, which comes before the list mutex.
void runPass()
{
    std::vector<Reference<DesktopContent>> aClients;
    {
        Guard aGuard(DesktopContent::s_aAllTimerClientsMutex);
        aClients.reserve(DesktopContent::s_aAllTimerClients.size());
        for (DesktopContent* pClient : DesktopContent::s_aAllTimerClients)
            if (pClient->tryAcquire())
                aClients.emplace_back(pClient, NoAcquire);
    }
    // Dropping a reference may destroy its client here, which then
    // unregisters itself; the list is not held, so that is safe.
    for (Reference<DesktopContent>& xClient : aClients) {
        updateClient(*xClient.get());
        xClient.clear();
    }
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

} // namespace

void DesktopContent::addTimerClient(DesktopContent* pContent)
{
    Guard aGuard(s_aAllTimerClientsMutex);
    if (s_aTimerIntervall.tv_sec == -1)
        s_aTimerIntervall.tv_sec = DesktopChangeNotifier::parseInterval(
            std::getenv("VONA_CHANGENOTIFIER_UPDATEINTERVAL"));
    if (s_aTimerIntervall.tv_sec == 0)
        return;
    s_aAllTimerClients.push_back(pContent);
    if (!s_aTimerThread) {
        s_aTimerThread
            = DesktopChangeNotifier::start(Int32(s_aTimerIntervall.tv_sec), &updateWorker);
        if (!s_aTimerThread)
            desktopTrace("change notifier: could not create its thread\n");
    }
}

void DesktopContent::removeTimerClient(DesktopContent* pContent)
{
    Guard aGuard(s_aAllTimerClientsMutex);
    if (s_aTimerIntervall.tv_sec <= 0)
        return;
    s_aAllTimerClients.remove(pContent);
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
