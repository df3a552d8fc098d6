#pragma once

/// @file
/// Module com.kel.vona.util: dates.

#include <com/kel/vona/lang.hpp>

namespace com::kel::vona::util {

/// A broken-down local date and time; Month runs from 1 to 12, Year is the full year.
struct DateTime {
    VONA_STRUCT(com.kel.vona.util.DateTime)
    UInt16 HundredthSeconds = 0;
    UInt16 Seconds = 0;
    UInt16 Minutes = 0;
    UInt16 Hours = 0;
    UInt16 Day = 0;
    UInt16 Month = 0;
    UInt16 Year = 0;

    bool operator==(const DateTime&) const = default;
};

} // namespace com::kel::vona::util

namespace com::kel::vona {

/// A date whose fields lie in the ranges a clock gives (a hundredth below 128,
/// a month below 16 and so on; any year) in 49 bits: every property read
/// yields dates, and a shared one would be an allocation each.
template <> struct InlinePacking<util::DateTime> {
    static bool pack(const util::DateTime& rDate, Int64& rBits) noexcept
    {
        if (rDate.HundredthSeconds >= 128 || rDate.Seconds >= 64 || rDate.Minutes >= 64
            || rDate.Hours >= 32 || rDate.Day >= 32 || rDate.Month >= 16)
            return false;
        rBits = Int64(std::uint64_t(rDate.HundredthSeconds) | std::uint64_t(rDate.Seconds) << 7
            | std::uint64_t(rDate.Minutes) << 13 | std::uint64_t(rDate.Hours) << 19
            | std::uint64_t(rDate.Day) << 24 | std::uint64_t(rDate.Month) << 29
            | std::uint64_t(rDate.Year) << 33);
        return true;
    }
    static util::DateTime unpack(Int64 nBits) noexcept
    {
        const auto field = [nBits](int nShift, int nWidth) {
            return UInt16((std::uint64_t(nBits) >> nShift) & ((1u << nWidth) - 1));
        };
        return util::DateTime { field(0, 7), field(7, 6), field(13, 6), field(19, 5), field(24, 5),
            field(29, 4), field(33, 16) };
    }
};

} // namespace com::kel::vona
