// Text for people and programs: local names, JSON strings and ISO dates.
#include "Text.hpp"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <system_error>

#include <vona/Path.hpp>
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

std::string jsonString(const String& rText)
{
    std::string aOut;
    aOut.reserve(rText.size() + 2);
    aOut += '"';
    for (char16_t c : rText) {
        switch (c) {
        case u'"':
            aOut += "\\\"";
            break;
        case u'\\':
            aOut += "\\\\";
            break;
        case u'\n':
            aOut += "\\n";
            break;
        case u'\r':
            aOut += "\\r";
            break;
        case u'\t':
            aOut += "\\t";
            break;
        default:
            if (c >= 0x20 && c < 0x80) {
                aOut += char(c);
            } else if (c < 0x20 || (c >= 0xD800 && c < 0xF900)) {
                appendEscaped(aOut, c);
            } else {
                aOut += vona::toUtf8(std::u16string_view(&c, 1));
            }
        }
    }
    aOut += '"';
    return aOut;
}

std::string jsonString(const std::string& rUtf8)
{
    // Field names and most values are plain ASCII that needs no escape.
    const bool bPlain = std::all_of(rUtf8.begin(), rUtf8.end(),
        [](char c) { return c >= 0x20 && c < 0x7F && c != '"' && c != '\\'; });
    return bPlain ? '"' + rUtf8 + '"' : jsonString(vona::fromUtf8(rUtf8));
}

std::string errorText(int nError)
{
    std::string aText = std::generic_category().message(nError);
    if (!aText.empty())
        aText[0] = char(std::tolower(static_cast<unsigned char>(aText[0])));
    return aText;
}

std::string shownUrl(const String& rIdentifier)
{
    const std::optional<String> aPath = vona::identifierPath(rIdentifier);
    return aPath ? vona::pathToFileUri(toLocal(*aPath)) : toLocal(rIdentifier);
}

std::string shownName(const std::string& rBytes)
{
    auto isControl = [](unsigned char c) { return c < 0x20 || c == 0x7f; };
    if (std::none_of(rBytes.begin(), rBytes.end(), isControl))
        return rBytes;
    std::string aOut = "$'";
    for (unsigned char c : rBytes) {
        if (c == '\n')
            aOut += "\\n";
        else if (c == '\t')
            aOut += "\\t";
        else if (c == '\r')
            aOut += "\\r";
        else if (c == '\'' || c == '\\')
            aOut += std::string("\\") + char(c);
        else if (isControl(c)) {
            char aCode[8];
            std::snprintf(aCode, sizeof aCode, "\\%03o", unsigned(c));
            aOut += aCode;
        } else
            aOut += char(c);
    }
    return aOut + "'";
}

namespace {

bool g_bUtc = false;

} // namespace

void showDatesInUtc(bool bUtc) { g_bUtc = bUtc; }

std::string isoDate(const vona::util::DateTime& rDate)
{
    std::tm aLocal {};
    aLocal.tm_year = rDate.Year - 1900;
    aLocal.tm_mon = rDate.Month - 1;
    aLocal.tm_mday = rDate.Day;
    aLocal.tm_hour = rDate.Hours;
    aLocal.tm_min = rDate.Minutes;
    aLocal.tm_sec = rDate.Seconds;
    aLocal.tm_isdst = -1; // the zone's rule for that day decides
    return isoDate(std::mktime(&aLocal));
}

std::string isoDate(std::time_t nTime)
{
    std::tm aTime {};
    if (g_bUtc)
        gmtime_r(&nTime, &aTime);
    else
        localtime_r(&nTime, &aTime);
    char aBuffer[40];
    std::size_t nLength = std::strftime(aBuffer, sizeof aBuffer, "%Y-%m-%dT%H:%M:%S", &aTime);
    if (g_bUtc)
        return std::string(aBuffer, nLength) + "Z";
    long nOffset = aTime.tm_gmtoff / 60;
    std::snprintf(aBuffer + nLength, sizeof aBuffer - nLength, "%c%02ld:%02ld",
        nOffset < 0 ? '-' : '+', std::labs(nOffset) / 60, std::labs(nOffset) % 60);
    return aBuffer;
}

} // namespace vdesk
