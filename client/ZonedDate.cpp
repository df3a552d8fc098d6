/*
 * Holds a moment as a time point plus an offset from UTC in seconds, and prints it as ISO 8601
 * text in whole seconds. The offset changes only how the moment is shown, not which moment it is.
 */
#include <vona/client/ZonedDate.hpp>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace com::kel::vona::client {

namespace {

std::string isoDate(const std::tm& rTime)
{
    char aText[80];
    std::snprintf(aText, sizeof aText, "%04d-%02d-%02dT%02d:%02d:%02d", rTime.tm_year + 1900,
        rTime.tm_mon + 1, rTime.tm_mday, rTime.tm_hour, rTime.tm_min, rTime.tm_sec);
    return aText;
}

} // namespace

ZonedDate::ZonedDate(std::chrono::system_clock::time_point aTime, long nOffset)
    : m_aTime(aTime)
    , m_nOffset(nOffset)
{
}

ZonedDate ZonedDate::fromLocal(const util::DateTime& rDate)
{
    std::tm aLocal {};
    aLocal.tm_year = rDate.Year - 1900;
    aLocal.tm_mon = rDate.Month - 1;
    aLocal.tm_mday = rDate.Day;
    aLocal.tm_hour = rDate.Hours;
    aLocal.tm_min = rDate.Minutes;
    aLocal.tm_sec = rDate.Seconds;
    // Summer time or not is the zone's to say for that date.
    aLocal.tm_isdst = -1;
    // mktime reads the fields in the process's zone and also fills in tm_gmtoff, so the offset can
    // be taken only after it.
    const std::time_t nTime = std::mktime(&aLocal);
    // Hundredths become milliseconds: 25 gives 250.
    const auto aTime = std::chrono::system_clock::from_time_t(nTime)
        + std::chrono::milliseconds(10 * rDate.HundredthSeconds);
    return ZonedDate(aTime, aLocal.tm_gmtoff);
}

std::string ZonedDate::toLocalString() const
{
    // The wall clock of the offset this date was made with, whatever TZ says now.
    const std::time_t nTime = std::chrono::system_clock::to_time_t(m_aTime) + m_nOffset;
    std::tm aLocal {};
    // With the offset already added, the UTC breakdown yields the local wall clock.
    gmtime_r(&nTime, &aLocal);
    // The sign is printed apart, so an offset of -12600 gives 210 minutes and "-03:30".
    const long nMinutes = std::labs(m_nOffset) / 60;
    char aOffset[40];
    std::snprintf(aOffset, sizeof aOffset, "%c%02ld:%02ld", m_nOffset < 0 ? '-' : '+',
        nMinutes / 60, nMinutes % 60);
    return isoDate(aLocal) + aOffset;
}

std::string ZonedDate::toUtcString() const
{
    const std::time_t nTime = std::chrono::system_clock::to_time_t(m_aTime);
    std::tm aUtc {};
    gmtime_r(&nTime, &aUtc);
    return isoDate(aUtc) + "Z";
}

} // namespace com::kel::vona::client
