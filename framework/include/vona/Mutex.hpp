#pragma once

#include <mutex>

namespace com::kel::vona {

// Recursive: the thread that holds it may take it again, which the content
// code relies on when listeners call back into the object that notifies them.
class Mutex {
public:
    Mutex() = default;
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    void acquire() { m_aMutex.lock(); }
    void release() { m_aMutex.unlock(); }
    bool tryAcquire() { return m_aMutex.try_lock(); }

    // Lets std::lock_guard, std::unique_lock and std::scoped_lock take a Mutex too.
    void lock() { acquire(); }
    void unlock() { release(); }
    bool try_lock() { return tryAcquire(); }

private:
    std::recursive_mutex m_aMutex;
};

// Holds the mutex for the scope it lives in.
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

// Like Guard, but clear() may give the mutex up before the scope ends, for
// code that must call out (listeners, other services) without holding it.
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
