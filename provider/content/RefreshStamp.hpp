#pragma once

#include <atomic>
#include <cstdint>
#include <ctime>

namespace com::kel::vona::hierarchy {

// When a content's status was last taken from the disk, and whether the next
// update must take it again whatever the clock says, in the 4 bytes that every
// child can spare: the top bit is that mark, the other 31 hold the seconds
// modulo 2^31. Seconds are compared by their wrapping difference, which is the
// true one while the two times lie less than 2^30 seconds (34 years) apart,
// forward or back: the rule below then decides as on whole times. The word is
// atomic so that an update may judge it without its owner's lock (dueBy);
// every change is still made under that lock, so changing it by a load and a
// store loses nothing.
class RefreshStamp {
public:
    // More than this many seconds must pass between two refreshes.
    static constexpr std::time_t s_nInterval = 4;

    explicit RefreshStamp(std::time_t nNow) noexcept
        : m_nBits(lowBits(nNow))
    {
    }

    // Whether a refresh is due at nNow. A clock gone back does not make one due.
    bool due(std::time_t nNow) const noexcept { return isDue(bits(), nNow); }
    // The same with the clock read after the stamp: a later clock only makes a
    // refresh more due, so when this says no, a check that held the stamp
    // still at the moment it was read would have said no too.
    template <class Clock> bool dueBy(Clock aClock) const
    {
        const std::uint32_t nBits = bits();
        return isDue(nBits, aClock());
    }
    // The mark alone, and the interval alone.
    bool marked() const noexcept { return (bits() & s_nDueBit) != 0; }
    bool passed(std::time_t nNow) const noexcept
    {
        return secondsSince(bits(), nNow) > s_nInterval;
    }
    void refreshed(std::time_t nNow, bool bMarked = false) noexcept
    {
        m_nBits.store(lowBits(nNow) | (bMarked ? s_nDueBit : 0), std::memory_order_relaxed);
    }
    void markDue() noexcept { setMarked(true); }
    void setMarked(bool bMarked) noexcept
    {
        m_nBits.store((bits() & s_nSeconds) | (bMarked ? s_nDueBit : 0), std::memory_order_relaxed);
    }

private:
    static constexpr std::uint32_t s_nDueBit = 1u << 31;
    static constexpr std::uint32_t s_nSeconds = s_nDueBit - 1;

    static std::uint32_t lowBits(std::time_t nTime) noexcept
    {
        return static_cast<std::uint32_t>(nTime) & s_nSeconds;
    }
    // nNow less the seconds of nBits, as a signed 31-bit number.
    static std::int32_t secondsSince(std::uint32_t nBits, std::time_t nNow) noexcept
    {
        const std::uint32_t nDifference = (lowBits(nNow) - nBits) & s_nSeconds;
        return (nDifference & (s_nDueBit >> 1)) != 0
            ? static_cast<std::int32_t>(nDifference - s_nDueBit)
            : static_cast<std::int32_t>(nDifference);
    }
    static bool isDue(std::uint32_t nBits, std::time_t nNow) noexcept
    {
        return (nBits & s_nDueBit) != 0 || secondsSince(nBits, nNow) > s_nInterval;
    }
    std::uint32_t bits() const noexcept { return m_nBits.load(std::memory_order_relaxed); }

    std::atomic<std::uint32_t> m_nBits;
};

} // namespace com::kel::vona::hierarchy
