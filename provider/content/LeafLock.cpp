// LeafLock: waiting for a lock that another thread holds.
#include "content/LeafLock.hpp"

namespace com::kel::vona::hierarchy {

// A holder lets go within a few field copies: looking again a while is
// cheaper than sleeping. Then the lock is marked contended before sleeping,
// so that the holder wakes a waiter when it lets go; whoever finds it free
// this way holds it (still marked contended, which costs at most one needless
// wake-up).
void LeafLock::waitForTurn()
{
    constexpr int nLooks = 100;
    for (int nLook = 0; nLook < nLooks; ++nLook) {
        std::uint32_t nFree = FREE;
        if (m_nState.load(std::memory_order_relaxed) == FREE
            && m_nState.compare_exchange_weak(nFree, LOCKED, std::memory_order_acquire))
            return;
    }
    while (m_nState.exchange(CONTENDED, std::memory_order_acquire) != FREE)
        m_nState.wait(CONTENDED, std::memory_order_relaxed);
}

static_assert(sizeof(LeafLock) == 4, "one lock word");

} // namespace com::kel::vona::hierarchy
