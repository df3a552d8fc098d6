// Condition: a manual-reset event.
#include <vona/Condition.hpp>

namespace com::kel::vona {

// Notifies under the lock: a waiter may destroy the condition as soon as it
// passes, which it cannot do before set() has let the lock go.
void Condition::set()
{
    std::lock_guard aLock(m_aMutex);
    m_bSet = true;
    m_aChanged.notify_all();
}

void Condition::reset()
{
    std::lock_guard aLock(m_aMutex);
    m_bSet = false;
}

bool Condition::check() const
{
    std::lock_guard aLock(m_aMutex);
    return m_bSet;
}

void Condition::wait() const
{
    std::unique_lock aLock(m_aMutex);
    m_aChanged.wait(aLock, [this] { return m_bSet; });
}

bool Condition::wait(std::chrono::milliseconds aTimeout) const
{
    std::unique_lock aLock(m_aMutex);
    return m_aChanged.wait_for(aLock, aTimeout, [this] { return m_bSet; });
}

} // namespace com::kel::vona
