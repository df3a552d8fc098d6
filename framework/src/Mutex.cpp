// Mutex: waiting for a mutex that another thread holds.
#include <vona/Mutex.hpp>

namespace com::kel::vona {

namespace {

// About a microsecond: the registry's and a folder's locks are held for a hash
// look-up or two, and a holder on another processor is done within that.
// Sleeping at once instead made every such meeting two system calls and a
// context switch on each side.
constexpr int SPINS_BEFORE_SLEEP = 100;

void pause()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

} // namespace

// Tries a while without sleeping, as a short hold ends soon; then marks the
// mutex contended before sleeping, so that the holder wakes a waiter when it
// lets go; whoever finds it free this way holds it (still marked contended,
// which costs at most one needless wake-up).
void Mutex::waitForTurn()
{
    for (int nSpin = 0; nSpin < SPINS_BEFORE_SLEEP; ++nSpin) {
        pause();
        if (m_nState.load(std::memory_order_relaxed) == FREE && lockFree())
            return;
    }
    while (m_nState.exchange(CONTENDED, std::memory_order_acquire) != FREE)
        m_nState.wait(CONTENDED, std::memory_order_relaxed);
}

static_assert(sizeof(Mutex) == 16, "a lock word, a depth and the holder");

} // namespace com::kel::vona
