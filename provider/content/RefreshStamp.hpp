#pragma once

#include <cstdint>
#include <ctime>

namespace com::kel::vona::hierarchy {

// When a content's status was last taken from the disk, and whether the next
// update must take it again whatever the clock says, in the 4 bytes that every
// child can spare: the top bit is that mark, the other 31 hold the seconds
// modulo 2^31. Seconds are compared by their wrapping difference, which is the
// true one while the two times lie less than 2^30 seconds (34 years) apart,
// forward or back: the rule below then decides as on whole times.
class RefreshStamp {
public:
    // More than this many seconds must pass between two refreshes.
    static constexpr std::time_t s_nInterval = 4;

    explicit RefreshStamp(std::time_t nNow) noexcept
        : m_nBits(lowBits(nNow))
    {
    }

    // Whether a refresh is due at nNow. A clock gone back does not make one due.
    bool due(std::time_t nNow) const noexcept
    {
        return (m_nBits & s_nDueBit) != 0 || secondsSince(nNow) > s_nInterval;
    }
    void refreshed(std::time_t nNow) noexcept { m_nBits = lowBits(nNow); }
    void markDue() noexcept { m_nBits |= s_nDueBit; }

private:
    static constexpr std::uint32_t s_nDueBit = 1u << 31;
    static constexpr std::uint32_t s_nSeconds = s_nDueBit - 1;

    static std::uint32_t lowBits(std::time_t nTime) noexcept
    {
        return static_cast<std::uint32_t>(nTime) & s_nSeconds;
    }
    // nNow less the stamp's seconds, as a signed 31-bit number.
    std::int32_t secondsSince(std::time_t nNow) const noexcept
    {
        const std::uint32_t nDifference = (lowBits(nNow) - m_nBits) & s_nSeconds;
        return (nDifference & (s_nDueBit >> 1)) != 0
            ? static_cast<std::int32_t>(nDifference - s_nDueBit)
            : static_cast<std::int32_t>(nDifference);
    }

    std::uint32_t m_nBits;
};

} // namespace com::kel::vona::hierarchy
