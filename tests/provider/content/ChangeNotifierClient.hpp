#pragma once

// A timer client for the change notifier suites: registers itself for its
// whole life, as folders do, and counts the updates it receives.

#include "content/DesktopChangeNotifier.hpp"
#include "content/DesktopContent.hpp"
#include "content/TimerClients.hpp"
#include "support/StubContent.hpp"

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace com::kel::vona::test {

using namespace std::chrono_literals;
using hierarchy::DesktopChangeNotifier;
using hierarchy::DesktopContent;
using hierarchy::TimerClients;

// Long enough for any loaded machine; a wait that runs out is a failure.
inline constexpr std::chrono::milliseconds aPatience = 60s;

// Counts that other threads raise and tests wait for.
class Counter {
public:
    void raise()
    {
        std::lock_guard aLock(m_aMutex);
        ++m_nValue;
        m_aChanged.notify_all();
    }
    int value() const
    {
        std::lock_guard aLock(m_aMutex);
        return m_nValue;
    }
    bool waitFor(int nAtLeast) const
    {
        std::unique_lock aLock(m_aMutex);
        return m_aChanged.wait_for(aLock, aPatience, [&] { return m_nValue >= nAtLeast; });
    }

private:
    mutable std::mutex m_aMutex;
    mutable std::condition_variable m_aChanged;
    int m_nValue = 0;
};

class TimerClient : public StubContent {
public:
    using UpdateScript = std::function<void()>;

    explicit TimerClient(UpdateScript aOnUpdate = {})
        : m_aOnUpdate(std::move(aOnUpdate))
    {
        addTimerClient(this);
    }
    ~TimerClient() override
    {
        removeTimerClient(this);
        if (pDestroyedOn)
            *pDestroyedOn = std::this_thread::get_id();
        if (pDestroyed)
            pDestroyed->raise();
    }

    void updateMembers() override
    {
        aUpdates.raise();
        if (m_aOnUpdate)
            m_aOnUpdate();
    }

    Counter aUpdates;
    std::shared_ptr<Counter> pDestroyed;
    std::thread::id* pDestroyedOn = nullptr;

private:
    UpdateScript m_aOnUpdate;
};

// Drops the test's reference and waits until the client is gone: the worker
// may hold it a moment longer.
inline bool releaseClient(Reference<TimerClient>& xClient)
{
    auto pDestroyed = std::make_shared<Counter>();
    xClient->pDestroyed = pDestroyed;
    xClient.clear();
    return pDestroyed->waitFor(1);
}

// The notifier that runs now, if any.
inline std::shared_ptr<DesktopChangeNotifier> currentNotifier() { return TimerClients::notifier(); }

inline std::size_t registeredClients() { return TimerClients::size(); }

} // namespace com::kel::vona::test
