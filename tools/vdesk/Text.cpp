// Text for people and programs: local names, JSON strings and ISO dates.
#include "Text.hpp"

#include <algorithm>
#include <cstdio>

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

std::string isoDate(const vona::util::DateTime& rDate)
{
    if (rDate.Year > 9999 || rDate.Month > 99 || rDate.Day > 99 || rDate.Hours > 99
        || rDate.Minutes > 99 || rDate.Seconds > 99) {
        char aBuffer[64];
        std::snprintf(aBuffer, sizeof aBuffer, "%04u-%02u-%02uT%02u:%02u:%02u",
            unsigned(rDate.Year), unsigned(rDate.Month), unsigned(rDate.Day), unsigned(rDate.Hours),
            unsigned(rDate.Minutes), unsigned(rDate.Seconds));
        return aBuffer;
    }
    // Written digit by digit: a listing formats a date a line.
    std::string aText = "0000-00-00T00:00:00";
    auto put = [&aText](std::size_t nLast, unsigned nValue) {
        for (std::size_t i = nLast; nValue != 0; --i, nValue /= 10)
            aText[i] = char('0' + nValue % 10);
    };
    put(3, rDate.Year);
    put(6, rDate.Month);
    put(9, rDate.Day);
    put(12, rDate.Hours);
    put(15, rDate.Minutes);
    put(18, rDate.Seconds);
    return aText;
}

std::string isoDate(std::time_t nTime)
{
    std::tm aLocal {};
    localtime_r(&nTime, &aLocal);
    char aBuffer[32];
    std::strftime(aBuffer, sizeof aBuffer, "%Y-%m-%dT%H:%M:%S", &aLocal);
    return aBuffer;
}

} // namespace vdesk
