// Mutex: waiting for a mutex that another thread holds.
#include <vona/Mutex.hpp>

namespace com::kel::vona {

// Marks the mutex contended before sleeping, so that the holder wakes a
// waiter when it lets go; whoever finds it free this way holds it (still
// marked contended, which costs at most one needless wake-up).
void Mutex::waitForTurn()
{
    while (m_nState.exchange(CONTENDED, std::memory_order_acquire) != FREE)
        m_nState.wait(CONTENDED, std::memory_order_relaxed);
}

static_assert(sizeof(Mutex) == 16, "a lock word, a depth and the holder");

} // namespace com::kel::vona
