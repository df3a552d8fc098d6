// Local dates of the provider with their offset from UTC.
#include "support/SavedEnvironment.hpp"

#include <vona/client/ZonedDate.hpp>

#include <gtest/gtest.h>

#include <ctime>

namespace com::kel::vona::test {
namespace {

// Converts local dates under several zones and compares both written forms. The DateTime fields
// run from the smallest unit up to the year, so the first case is 21:15:56 on 20 December; five
// hours added give 02:15:56 UTC the next day. In POSIX rules the sign is reversed: IST-5:30 lies
// east of UTC, and midnight on 1 January falls in the old year there.
TEST(ZonedDateTest, NamesTheOffsetOfTheZoneAtThatDate)
{
    SavedEnvironment aSaved({ "TZ" });
    struct Case {
        const char* pZone;
        util::DateTime aLocal;
        const char* pLocal;
        const char* pUtc;
    };
    // POSIX zone rules, so that no time zone database is needed.
    const Case aCases[] = {
        { "EST5EDT,M3.2.0,M11.1.0", { 0, 56, 15, 21, 20, 12, 2026 }, "2026-12-20T21:15:56-05:00",
            "2026-12-21T02:15:56Z" },
        { "EST5EDT,M3.2.0,M11.1.0", { 0, 0, 30, 12, 1, 7, 2026 }, "2026-07-01T12:30:00-04:00",
            "2026-07-01T16:30:00Z" },
        { "UTC0", { 0, 59, 59, 23, 31, 12, 1999 }, "1999-12-31T23:59:59+00:00",
            "1999-12-31T23:59:59Z" },
        { "IST-5:30", { 50, 0, 0, 0, 1, 1, 2027 }, "2027-01-01T00:00:00+05:30",
            "2026-12-31T18:30:00Z" },
    };
    for (const Case& rCase : aCases) {
        SavedEnvironment::set("TZ", rCase.pZone);
        // The C library takes up a changed TZ reliably only through this call, so it follows each
        // change.
        tzset();
        const client::ZonedDate aDate = client::ZonedDate::fromLocal(rCase.aLocal);
        EXPECT_EQ(aDate.toLocalString(), rCase.pLocal) << rCase.pZone;
        EXPECT_EQ(aDate.toUtcString(), rCase.pUtc) << rCase.pZone;
    }
    tzset();
}

TEST(ZonedDateTest, KeepsTheOffsetItWasMadeWith)
{
    SavedEnvironment aSaved({ "TZ" });
    SavedEnvironment::set("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
    tzset();
    const client::ZonedDate aDate = client::ZonedDate::fromLocal({ 0, 0, 0, 9, 15, 8, 2026 });
    // The zone changes after the date was made. An offset worked out only on reading would now be
    // 0 instead of 7200.
    SavedEnvironment::set("TZ", "UTC0");
    tzset();
    EXPECT_EQ(aDate.utcOffsetSeconds(), 7200);
    EXPECT_EQ(aDate.toLocalString(), "2026-08-15T09:00:00+02:00");
    // 09:00 at two hours ahead is 07:00 UTC on 15 August 2026, which is this count of seconds
    // since 1970.
    EXPECT_EQ(std::chrono::system_clock::to_time_t(aDate.timePoint()), 1786777200);
}

} // namespace
} // namespace com::kel::vona::test
