#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace com::kel::vona::hierarchy::filehelper {

// Takes the lstat records of a directory's entries on a few threads of its own, a bounded window
// ahead of the one thread that asks for them, so that the asker mostly finds them ready. Entry i
// of the window belongs to thread i % threads, which takes its entries in order: a slot is only
// ever written by one thread, and only once the asker has gone past the entry it held before.
class StatusPrefetch {
public:
    // Entry i is called pText + pStarts[i] (zero-terminated) in the directory nDirFd; all of them
    // stay valid for the life of this object. nThreads is rounded down to a power of two, so that
    // each slot of the window always belongs to the same thread.
    StatusPrefetch(int nDirFd, const char* pText, const std::size_t* pStarts, std::size_t nCount,
        unsigned nThreads);
    StatusPrefetch(const StatusPrefetch&) = delete;
    StatusPrefetch& operator=(const StatusPrefetch&) = delete;
    ~StatusPrefetch();

    // The lstat record of entry i, as fstatat would give it now or a moment ago; false when the
    // entry is gone. For the one asking thread only.
    bool statusOf(std::size_t i, struct stat& rStatus);

    // Threads worth starting for nCount entries: none for a small directory or a single
    // processor, and never as many as there are processors.
    static unsigned threadsFor(std::size_t nCount);

private:
    static constexpr std::size_t WINDOW = 1024;
    // The asker publishes how far it got in steps of this many entries.
    static constexpr std::size_t STEP = 128;

    struct Slot {
        // 1 + the entry whose record is here; 0 for none yet.
        std::atomic<std::size_t> nHolds { 0 };
        bool bThere = false;
        struct stat aStatus { };
    };

    void run(std::size_t nFirst);
    // The first entry from nFrom on that the thread starting at nFirst takes.
    std::size_t nextOwn(std::size_t nFrom, std::size_t nFirst) const;
    const char* nameOf(std::size_t i) const { return m_pText + m_pStarts[i]; }

    const int m_nDirFd;
    const char* const m_pText;
    const std::size_t* const m_pStarts;
    const std::size_t m_nCount;
    const std::size_t m_nThreads;
    std::unique_ptr<Slot[]> m_pSlots;
    // Entries before this one need no record any more (the asker is past them).
    std::atomic<std::size_t> m_nPassed { 0 };
    std::atomic<bool> m_bStop { false };
    std::size_t m_nAsked = 0; // the asker's own view of how far it got
    std::vector<std::thread> m_aThreads;
};

} // namespace com::kel::vona::hierarchy::filehelper
