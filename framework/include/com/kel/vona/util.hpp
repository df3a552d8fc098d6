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
