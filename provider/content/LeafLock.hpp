#pragma once

#include <atomic>
#include <cstdint>

namespace com::kel::vona::hierarchy {

// A lock of one word for data that is held briefly and never while the holder
// takes another lock or calls out: it is not recursive, so taking it again on
// the holding thread never returns. Every content has one (its state's), where
// the framework's recursive Mutex would take 16 bytes. Works with
// std::lock_guard.
class LeafLock {
public:
    LeafLock() = default;
    LeafLock(const LeafLock&) = delete;
    LeafLock& operator=(const LeafLock&) = delete;

    void lock()
    {
        std::uint32_t nFree = FREE;
        if (!m_nState.compare_exchange_strong(nFree, LOCKED, std::memory_order_acquire))
            waitForTurn();
    }
    void unlock()
    {
        if (m_nState.exchange(FREE, std::memory_order_release) == CONTENDED)
            m_nState.notify_one();
    }

private:
    // CONTENDED: held, and some thread may be waiting to be woken.
    enum : std::uint32_t { FREE, LOCKED, CONTENDED };

    void waitForTurn();

    std::atomic<std::uint32_t> m_nState { FREE };
};

} // namespace com::kel::vona::hierarchy
