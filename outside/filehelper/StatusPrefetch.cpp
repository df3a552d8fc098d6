// The lstat records of a large directory's entries, taken ahead of the asker on helper threads.
#include "StatusPrefetch.hpp"

#include <vona/Thread.hpp>

#include <algorithm>
#include <bit>
#include <fcntl.h>
#include <system_error>

namespace com::kel::vona::hierarchy::filehelper {

namespace {

// Below this many entries a listing takes its statuses itself: threads would cost more than
// they save.
constexpr std::size_t PREFETCH_FROM = 4096;
// One helper keeps well ahead of a caller that makes a content of each entry; a second one
// measured slower.
constexpr unsigned MAX_THREADS = 1;

} // namespace

unsigned StatusPrefetch::threadsFor(std::size_t nCount)
{
    if (nCount < PREFETCH_FROM)
        return 0;
    const unsigned nProcessors = availableProcessors();
    return nProcessors < 2 ? 0 : std::min(MAX_THREADS, nProcessors - 1);
}

StatusPrefetch::StatusPrefetch(int nDirFd, const char* pText, const std::size_t* pStarts,
    std::size_t nCount, unsigned nThreads)
    : m_nDirFd(nDirFd)
    , m_pText(pText)
    , m_pStarts(pStarts)
    , m_nCount(nCount)
    , m_nThreads(std::bit_floor(std::max(nThreads, 1U)))
    , m_pSlots(std::make_unique<Slot[]>(WINDOW))
{
    static_assert(std::has_single_bit(WINDOW) && STEP < WINDOW);
    m_aThreads.reserve(m_nThreads);
    for (std::size_t n = 0; n < m_nThreads; ++n) {
        try {
            m_aThreads.emplace_back([this, n] { run(n); });
        } catch (const std::system_error&) {
            break; // no thread to be had: the asker takes the records of the others itself
        }
    }
}

StatusPrefetch::~StatusPrefetch()
{
    m_bStop.store(true);
    m_nPassed.store(m_nCount);
    m_nPassed.notify_all();
    for (std::thread& rThread : m_aThreads)
        rThread.join();
}

std::size_t StatusPrefetch::nextOwn(std::size_t nFrom, std::size_t nFirst) const
{
    const std::size_t nRest = nFrom % m_nThreads;
    return nFrom - nRest + nFirst + (nRest > nFirst ? m_nThreads : 0);
}

void StatusPrefetch::run(std::size_t nFirst)
{
    for (std::size_t i = nFirst; i < m_nCount; i += m_nThreads) {
        std::size_t nPassed = m_nPassed.load(std::memory_order_acquire);
        // The window's slot of entry i holds the record of i - WINDOW until the asker is past it.
        while (i >= nPassed + WINDOW && !m_bStop.load(std::memory_order_relaxed)) {
            m_nPassed.wait(nPassed, std::memory_order_acquire);
            nPassed = m_nPassed.load(std::memory_order_acquire);
        }
        if (m_bStop.load(std::memory_order_relaxed))
            return;
        if (i < nPassed) { // the asker went past: no record before where it is
            i = nextOwn(nPassed, nFirst);
            if (i >= m_nCount)
                return;
        }
        Slot& rSlot = m_pSlots[i % WINDOW];
        rSlot.bThere = ::fstatat(m_nDirFd, nameOf(i), &rSlot.aStatus, AT_SYMLINK_NOFOLLOW) == 0;
        rSlot.nHolds.store(i + 1, std::memory_order_release);
    }
}

bool StatusPrefetch::statusOf(std::size_t i, struct stat& rStatus)
{
    const Slot& rSlot = m_pSlots[i % WINDOW];
    bool bThere;
    // Behind what was published, a helper may be writing the slot for a later entry.
    if (i >= m_nPassed.load(std::memory_order_relaxed)
        && rSlot.nHolds.load(std::memory_order_acquire) == i + 1) {
        bThere = rSlot.bThere;
        if (bThere)
            rStatus = rSlot.aStatus;
    } else {
        bThere = ::fstatat(m_nDirFd, nameOf(i), &rStatus, AT_SYMLINK_NOFOLLOW) == 0;
    }
    if (i + 1 > m_nAsked) {
        m_nAsked = i + 1;
        if (m_nAsked >= m_nPassed.load(std::memory_order_relaxed) + STEP) {
            m_nPassed.store(m_nAsked, std::memory_order_release);
            m_nPassed.notify_all();
        }
    }
    return bThere;
}

} // namespace com::kel::vona::hierarchy::filehelper
