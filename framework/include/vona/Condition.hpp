#pragma once

/// @file
/// A manual-reset event.

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace com::kel::vona {

/// A manual-reset event: once set it stays set, and every waiter passes,
/// until reset() is called.
class Condition {
public:
    Condition() = default;
    Condition(const Condition&) = delete;
    Condition& operator=(const Condition&) = delete;

    void set();
    void reset();
    bool check() const;

    /// Blocks until the condition is set.
    void wait() const;
    /// Blocks until the condition is set or the time is up; tells whether it was set.
    bool wait(std::chrono::milliseconds aTimeout) const;

private:
    mutable std::mutex m_aMutex;
    mutable std::condition_variable m_aChanged;
    bool m_bSet = false;
};

} // namespace com::kel::vona
