// The change notifier's passes over the timer clients, one update after another.
#include "content/DesktopContent.hpp"

#include "component/DesktopTrace.hpp"
#include "content/DesktopChangeNotifier.hpp"
#include "content/TimerClients.hpp"

#include <vona/Thread.hpp>

#include <exception>

namespace com::kel::vona::hierarchy {

namespace {

VONA_STATIC_TLS thread_local bool t_bPolling = false;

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

// Each reference is taken just before its client's update and dropped right
// after it: one held from the start of the pass would keep alive, and update,
// a client that let go of its folder meanwhile. The update itself runs
// without the list mutex, since it takes the registry mutex, which comes
// first. Dropping the reference may destroy the client here, which then
// unregisters itself.
void runPass()
{
    std::uint64_t nAfterKey = 0;
    while (Reference<DesktopContent> xClient = TimerClients::next(nAfterKey))
        updateClient(*xClient.get());
}

} // namespace

void DesktopContent::addTimerClient(DesktopContent* pContent)
{
    TimerClients::add(pContent, &updateWorker);
}

void DesktopContent::removeTimerClient(DesktopContent* pContent) { TimerClients::remove(pContent); }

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
        std::lock_guard aGuard(m_aStateMutex);
        markRefreshDue();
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
