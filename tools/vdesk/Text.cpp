// Text for people and programs: local names, JSON strings and ISO dates.
#include "Text.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <mutex>
#include <optional>

#include <vona/Path.hpp>
#include <vona/ShownName.hpp>
#include <vona/Strings.hpp>
#include <vona/TextConversion.hpp>

namespace vdesk {

namespace {

vona::Int32 localEncoding()
{
    static const vona::Int32 nEncoding = vona::getSystemTextEncoding();
    return nEncoding;
}

void appendEscaped(std::string& rOut, char32_t c)
{
    char aBuffer[8];
    std::snprintf(aBuffer, sizeof aBuffer, "\\u%04x", unsigned(c));
    rOut += aBuffer;
}

} // namespace

String fromLocal(const std::string& rBytes) { return vona::pathToString(rBytes, localEncoding()); }

std::string toLocal(const String& rText) { return vona::stringToPath(rText, localEncoding()); }

namespace {

// Appends the leading characters of aText that pass bKept, each as the byte of
// its value; returns how many. One pass that tests and copies: every name and
// type of a listing goes through here, most of them wholly.
template <class Kept> std::size_t appendNarrowRun(std::string& rOut, std::u16string_view aText,
    Kept bKept)
{
    const std::size_t nStart = rOut.size();
    rOut.resize(nStart + aText.size());
    char* pOut = rOut.data() + nStart;
    std::size_t nKept = 0;
    for (; nKept < aText.size() && bKept(aText[nKept]); ++nKept)
        pOut[nKept] = static_cast<char>(aText[nKept]);
    rOut.resize(nStart + nKept);
    return nKept;
}

bool isAscii(char16_t c) { return c > 0 && c < 0x80; }

bool isPlainJson(char16_t c) { return c >= 0x20 && c < 0x80 && c != u'"' && c != u'\\'; }

} // namespace

// Every encoding but UTF-7 writes ASCII as itself.
void appendLocal(std::string& rOut, std::u16string_view aText)
{
    const std::size_t nStart = rOut.size();
    if (localEncoding() != vona::VONA_TEXTENCODING_UTF7
        && appendNarrowRun(rOut, aText, isAscii) == aText.size())
        return;
    rOut.resize(nStart);
    rOut += toLocal(String(aText));
}

void appendJsonString(std::string& rOut, const String& rText)
{
    rOut.reserve(rOut.size() + rText.size() + 2);
    rOut += '"';
    for (std::size_t i = 0; i < rText.size(); ++i) {
        i += appendNarrowRun(rOut, std::u16string_view(rText).substr(i), isPlainJson);
        if (i == rText.size())
            break;
        const char16_t c = rText[i];
        switch (c) {
        case u'"':
            rOut += "\\\"";
            break;
        case u'\\':
            rOut += "\\\\";
            break;
        case u'\n':
            rOut += "\\n";
            break;
        case u'\r':
            rOut += "\\r";
            break;
        case u'\t':
            rOut += "\\t";
            break;
        default:
            if (c < 0x20 || (c >= 0xD800 && c < 0xF900))
                appendEscaped(rOut, c);
            else
                rOut += vona::toUtf8(std::u16string_view(&c, 1));
        }
    }
    rOut += '"';
}

void appendJsonString(std::string& rOut, std::string_view aUtf8)
{
    // Field names and most values are plain ASCII that needs no escape.
    const bool bPlain = std::all_of(aUtf8.begin(), aUtf8.end(),
        [](char c) { return c >= 0x20 && c < 0x7F && c != '"' && c != '\\'; });
    if (!bPlain)
        return appendJsonString(rOut, vona::fromUtf8(std::string(aUtf8)));
    rOut += '"';
    rOut += aUtf8;
    rOut += '"';
}

std::string jsonString(const String& rText)
{
    std::string aOut;
    appendJsonString(aOut, rText);
    return aOut;
}

std::string jsonString(const std::string& rUtf8)
{
    std::string aOut;
    appendJsonString(aOut, std::string_view(rUtf8));
    return aOut;
}

std::string shownUrl(const String& rIdentifier)
{
    const std::optional<String> aPath = vona::identifierPath(rIdentifier);
    return aPath ? vona::pathToFileUri(toLocal(*aPath)) : toLocal(rIdentifier);
}

// The children of a listing share their folder's part: it is encoded once.
// Every encoding but UTF-7 converts and every URI encodes character by
// character, so that the folder's part and the name can be done apart.
void appendShownUrl(std::string& rOut, const String& rIdentifier)
{
    struct Folder {
        String aIdentifier; // up to its last slash
        std::string aShown;
    };
    thread_local Folder aLast;
    const std::size_t nSlash = rIdentifier.rfind(u'/');
    if (localEncoding() == vona::VONA_TEXTENCODING_UTF7
        || !rIdentifier.starts_with(vona::FILE_SCHEME) || nSlash < vona::FILE_SCHEME.size()) {
        rOut += shownUrl(rIdentifier);
        return;
    }
    const std::u16string_view aFolder(rIdentifier.data(), nSlash + 1);
    // Equal or not: bytes compare faster than characters one by one.
    if (aFolder.size() != aLast.aIdentifier.size()
        || std::memcmp(aFolder.data(), aLast.aIdentifier.data(), aFolder.size() * sizeof(char16_t))
            != 0) {
        aLast.aIdentifier.assign(aFolder);
        aLast.aShown = shownUrl(aLast.aIdentifier);
    }
    rOut += aLast.aShown;
    thread_local std::string aLocal;
    aLocal.clear();
    appendLocal(aLocal, std::u16string_view(rIdentifier).substr(nSlash + 1));
    vona::appendPercentEncodedPath(rOut, aLocal);
}

std::string shownName(const std::string& rBytes)
{
    return vona::shownName(rBytes, localEncoding());
}

namespace {

bool g_bUtc = false;

} // namespace

void showDatesInUtc(bool bUtc) { g_bUtc = bUtc; }

namespace {

std::tm localFields(const vona::util::DateTime& rDate)
{
    std::tm aLocal {};
    aLocal.tm_year = rDate.Year - 1900;
    aLocal.tm_mon = rDate.Month - 1;
    aLocal.tm_mday = rDate.Day;
    aLocal.tm_hour = rDate.Hours;
    aLocal.tm_min = rDate.Minutes;
    aLocal.tm_sec = rDate.Seconds;
    aLocal.tm_isdst = -1; // the zone's rule for that day decides
    return aLocal;
}

bool sameFields(const std::tm& rA, const std::tm& rB)
{
    return rA.tm_year == rB.tm_year && rA.tm_mon == rB.tm_mon && rA.tm_mday == rB.tm_mday
        && rA.tm_hour == rB.tm_hour && rA.tm_min == rB.tm_min && rA.tm_sec == rB.tm_sec;
}

// The moment a local time names, and its fields as localtime gives them.
// mktime reads the zone's rules anew on every call (a stat of the zone file
// when TZ is unset), and a listing asks for thousands of times from a few
// hours: the last hour is kept, and when one offset holds from its first
// second to its last, a time within it is its start plus minutes and seconds.
// An hour that a change of offset cuts goes through mktime for every time.
std::time_t localMoment(const vona::util::DateTime& rDate, std::tm& rFields)
{
    // mktime rereads the zone under a lock of the C library's own, which the
    // thread sanitizer does not see: lines made on several threads look to it
    // like a race on the zone's name. Ours around it shows the order; it is
    // taken once an hour of times a thread, so it costs nothing.
    static std::mutex s_aZoneMutex;
    struct Hour {
        int nYear = -1, nMonth = -1, nDay = -1, nHour = -1;
        std::time_t nStart = 0;
        std::tm aStart {};
        bool bOneOffset = false;
    };
    thread_local Hour aLast;
    std::tm aLocal = localFields(rDate);
    if (aLast.nYear != rDate.Year || aLast.nMonth != rDate.Month || aLast.nDay != rDate.Day
        || aLast.nHour != rDate.Hours) {
        Hour aHour { rDate.Year, rDate.Month, rDate.Day, rDate.Hours };
        std::tm aWanted = aLocal;
        aWanted.tm_min = aWanted.tm_sec = 0;
        std::tm aAsked = aWanted;
        std::unique_lock aZoneGuard(s_aZoneMutex);
        aHour.nStart = std::mktime(&aAsked);
        std::tm aEnd {};
        const std::time_t nEnd = aHour.nStart + 3599;
        aHour.bOneOffset = localtime_r(&aHour.nStart, &aHour.aStart) && localtime_r(&nEnd, &aEnd)
            && sameFields(aHour.aStart, aWanted) && aEnd.tm_gmtoff == aHour.aStart.tm_gmtoff
            && aEnd.tm_min == 59 && aEnd.tm_sec == 59;
        aZoneGuard.unlock();
        aLast = aHour;
    }
    if (aLast.bOneOffset && rDate.Minutes < 60 && rDate.Seconds < 60) {
        rFields = aLast.aStart;
        rFields.tm_min = rDate.Minutes;
        rFields.tm_sec = rDate.Seconds;
        return aLast.nStart + rDate.Minutes * 60 + rDate.Seconds;
    }
    std::lock_guard aZoneGuard(s_aZoneMutex);
    const std::time_t nTime = std::mktime(&aLocal);
    localtime_r(&nTime, &rFields);
    return nTime;
}

// Writes nValue with at least nWidth digits at pOut; returns where they end.
char* putDigits(char* pOut, long nValue, int nWidth)
{
    // The months, days, hours, minutes and seconds of every date of a listing.
    if (nWidth == 2 && nValue >= 0 && nValue < 100) {
        *pOut++ = char('0' + nValue / 10);
        *pOut++ = char('0' + nValue % 10);
        return pOut;
    }
    char aDigits[20];
    char* pStart = std::end(aDigits);
    do {
        *--pStart = char('0' + nValue % 10);
        nValue /= 10;
    } while (nValue > 0 || std::end(aDigits) - pStart < nWidth);
    return std::copy(pStart, std::end(aDigits), pOut);
}

// 2026-12-20T21:15:56, then Z or the offset; made apart, appended at once.
void appendDate(std::string& rOut, const std::tm& rTime, bool bUtc)
{
    char aText[64];
    char* pEnd = aText;
    if (rTime.tm_year + 1900 >= 1000 && rTime.tm_year + 1900 <= 9999) {
        pEnd = putDigits(pEnd, rTime.tm_year + 1900, 4);
        const int aParts[]
            = { rTime.tm_mon + 1, rTime.tm_mday, rTime.tm_hour, rTime.tm_min, rTime.tm_sec };
        const char aSeparators[] = "--T::";
        for (std::size_t i = 0; i < std::size(aParts); ++i) {
            *pEnd++ = aSeparators[i];
            pEnd = putDigits(pEnd, aParts[i], 2);
        }
    } else {
        pEnd += std::strftime(aText, 40, "%Y-%m-%dT%H:%M:%S", &rTime);
    }
    if (bUtc) {
        *pEnd++ = 'Z';
    } else {
        long nOffset = rTime.tm_gmtoff / 60;
        *pEnd++ = nOffset < 0 ? '-' : '+';
        pEnd = putDigits(pEnd, std::labs(nOffset) / 60, 2);
        *pEnd++ = ':';
        pEnd = putDigits(pEnd, std::labs(nOffset) % 60, 2);
    }
    rOut.append(aText, pEnd);
}

void appendMoment(std::string& rOut, std::time_t nTime)
{
    std::tm aTime {};
    if (g_bUtc)
        gmtime_r(&nTime, &aTime);
    else
        localtime_r(&nTime, &aTime);
    appendDate(rOut, aTime, g_bUtc);
}

} // namespace

std::string isoDate(const vona::util::DateTime& rDate)
{
    std::string aText;
    appendIsoDate(aText, rDate);
    return aText;
}

void appendIsoDate(std::string& rOut, const vona::util::DateTime& rDate)
{
    std::tm aTime {};
    const std::time_t nTime = localMoment(rDate, aTime);
    if (g_bUtc)
        appendMoment(rOut, nTime);
    else
        appendDate(rOut, aTime, false);
}

std::time_t momentOf(const vona::util::DateTime& rDate)
{
    std::tm aTime {};
    return localMoment(rDate, aTime);
}

std::string isoDate(std::time_t nTime)
{
    std::string aText;
    appendMoment(aText, nTime);
    return aText;
}

} // namespace vdesk

namespace vdesk {

namespace {

// Reads nWidth digits at rAt; false when they are not there.
bool takeNumber(std::string_view aText, std::size_t& rAt, std::size_t nWidth, int& rNumber)
{
    if (rAt + nWidth > aText.size())
        return false;
    const char* pStart = aText.data() + rAt;
    auto [pEnd, eError] = std::from_chars(pStart, pStart + nWidth, rNumber);
    if (eError != std::errc() || pEnd != pStart + nWidth || !std::isdigit((unsigned char)*pStart))
        return false;
    rAt += nWidth;
    return true;
}

bool takeChar(std::string_view aText, std::size_t& rAt, char c)
{
    if (rAt >= aText.size() || aText[rAt] != c)
        return false;
    ++rAt;
    return true;
}

} // namespace

std::optional<vona::util::DateTime> parseIsoDate(std::string_view aText)
{
    std::tm aFields {};
    std::size_t nAt = 0;
    if (!takeNumber(aText, nAt, 4, aFields.tm_year) || !takeChar(aText, nAt, '-')
        || !takeNumber(aText, nAt, 2, aFields.tm_mon) || !takeChar(aText, nAt, '-')
        || !takeNumber(aText, nAt, 2, aFields.tm_mday))
        return std::nullopt;
    if (takeChar(aText, nAt, 'T')
        && (!takeNumber(aText, nAt, 2, aFields.tm_hour) || !takeChar(aText, nAt, ':')
            || !takeNumber(aText, nAt, 2, aFields.tm_min) || !takeChar(aText, nAt, ':')
            || !takeNumber(aText, nAt, 2, aFields.tm_sec)))
        return std::nullopt;
    // An offset, or Z for UTC, makes it a moment, shown again in local time.
    std::optional<long> nOffset;
    if (takeChar(aText, nAt, 'Z'))
        nOffset = 0;
    else if (nAt < aText.size() && (aText[nAt] == '+' || aText[nAt] == '-')) {
        const long nSign = aText[nAt++] == '-' ? -1 : 1;
        int nHours = 0, nMinutes = 0;
        if (!takeNumber(aText, nAt, 2, nHours) || !takeChar(aText, nAt, ':')
            || !takeNumber(aText, nAt, 2, nMinutes) || nMinutes > 59)
            return std::nullopt;
        nOffset = nSign * (nHours * 3600L + nMinutes * 60L);
    }
    if (nAt != aText.size() || aFields.tm_mon < 1 || aFields.tm_mon > 12 || aFields.tm_mday < 1
        || aFields.tm_mday > 31 || aFields.tm_hour > 23 || aFields.tm_min > 59
        || aFields.tm_sec > 60)
        return std::nullopt;
    aFields.tm_year -= 1900;
    aFields.tm_mon -= 1;
    if (nOffset) {
        const std::time_t nMoment = timegm(&aFields) - *nOffset;
        if (!localtime_r(&nMoment, &aFields))
            return std::nullopt;
    }
    vona::util::DateTime aDate;
    aDate.Year = vona::UInt16(aFields.tm_year + 1900);
    aDate.Month = vona::UInt16(aFields.tm_mon + 1);
    aDate.Day = vona::UInt16(aFields.tm_mday);
    aDate.Hours = vona::UInt16(aFields.tm_hour);
    aDate.Minutes = vona::UInt16(aFields.tm_min);
    aDate.Seconds = vona::UInt16(aFields.tm_sec);
    return aDate;
}

} // namespace vdesk
