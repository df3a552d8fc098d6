#pragma once

/// @file
/// The framework's recursive mutex and its guards.

#include <atomic>
#include <mutex> // std::lock_guard and friends for users of Mutex
#include <thread>

namespace com::kel::vona {

/// Recursive: the thread that holds it may take it again, which the content
/// code relies on when listeners call back into the object that notifies them.
/// A lock word, the holder and its depth: an uncontended lock is one atomic
/// exchange and no library call, and the whole is 16 bytes (a content has one).
class Mutex {
public:
    Mutex() = default;
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    void acquire()
    {
        if (heldHere()) {
            ++m_nDepth;
            return;
        }
        if (!lockFree())
            waitForTurn();
        takeOver();
    }
    void release()
    {
        if (--m_nDepth > 0)
            return;
        m_aHolder.store(std::thread::id(), std::memory_order_relaxed);
        if (m_nState.exchange(FREE, std::memory_order_release) == CONTENDED)
            m_nState.notify_one();
    }
    bool tryAcquire()
    {
        if (heldHere()) {
            ++m_nDepth;
            return true;
        }
        if (!lockFree())
            return false;
        takeOver();
        return true;
    }

    /// Lets std::lock_guard, std::unique_lock and std::scoped_lock take a Mutex too.
    void lock() { acquire(); }
    void unlock() { release(); }
    bool try_lock() { return tryAcquire(); }

private:
    /// CONTENDED: held, and some thread may be waiting to be woken.
    enum : int { FREE, LOCKED, CONTENDED };

    bool lockFree()
    {
        int nFree = FREE;
        return m_nState.compare_exchange_strong(nFree, LOCKED, std::memory_order_acquire);
    }
    void waitForTurn();
    /// Only this thread ever stores its own id here, and it clears it before
    /// it unlocks: finding it means holding the mutex.
    bool heldHere() const
    {
        return m_aHolder.load(std::memory_order_relaxed) == std::this_thread::get_id();
    }
    void takeOver()
    {
        m_aHolder.store(std::this_thread::get_id(), std::memory_order_relaxed);
        m_nDepth = 1;
    }

    std::atomic<int> m_nState { FREE };
    unsigned m_nDepth = 0; // changed only by the holder
    std::atomic<std::thread::id> m_aHolder {};
};

/// Holds the mutex for the scope it lives in.
class Guard {
public:
    explicit Guard(Mutex& rMutex)
        : m_rMutex(rMutex)
    {
        m_rMutex.acquire();
    }
    ~Guard() { m_rMutex.release(); }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

private:
    Mutex& m_rMutex;
};

/// Like Guard, but clear() may give the mutex up before the scope ends, for
/// code that must call out (listeners, other services) without holding it.
class ClearableGuard {
public:
    explicit ClearableGuard(Mutex& rMutex)
        : m_pMutex(&rMutex)
    {
        m_pMutex->acquire();
    }
    ~ClearableGuard() { clear(); }
    ClearableGuard(const ClearableGuard&) = delete;
    ClearableGuard& operator=(const ClearableGuard&) = delete;

    void clear()
    {
        if (m_pMutex) {
            m_pMutex->release();
            m_pMutex = nullptr;
        }
    }

private:
    Mutex* m_pMutex;
};

} // namespace com::kel::vona
