#pragma once

/// @file
/// Dates of the provider with their offset from UTC.

#include <chrono>
#include <string>

#include <com/kel/vona/util.hpp>

namespace com::kel::vona::client {

/// A moment with the UTC offset of the time zone it was written in. The provider's dates
/// (DateCreated, DateModified, a trashed item's DeletionDate) are local broken-down times of
/// this process's time zone, without an offset; this names the moment they stand for.
class ZonedDate {
public:
    /// The moment that the local time rDate names in the process's time zone (TZ). In the hour
    /// that a change to winter time repeats, the earlier of the two moments.
    static ZonedDate fromLocal(const util::DateTime& rDate);

    std::chrono::system_clock::time_point timePoint() const { return m_aTime; }
    /// Seconds east of UTC at that moment (-18000 for 21:15 in New York in December).
    long utcOffsetSeconds() const { return m_nOffset; }
    /// ISO 8601 in local time with the offset: "2026-12-20T21:15:56-05:00".
    std::string toLocalString() const;
    /// ISO 8601 in UTC: "2026-12-21T02:15:56Z".
    std::string toUtcString() const;

private:
    ZonedDate(std::chrono::system_clock::time_point aTime, long nOffset);

    std::chrono::system_clock::time_point m_aTime;
    long m_nOffset;
};

} // namespace com::kel::vona::client
