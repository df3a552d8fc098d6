#include "Text.hpp"

#include <cstdio>

#include "vona/Path.hpp"
#include "vona/Strings.hpp"
#include "vona/TextConversion.hpp"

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

std::string jsonString(const std::string& rUtf8) { return jsonString(vona::fromUtf8(rUtf8)); }

std::string isoDate(const vona::util::DateTime& rDate)
{
    char aBuffer[64];
    std::snprintf(aBuffer, sizeof aBuffer, "%04u-%02u-%02uT%02u:%02u:%02u", unsigned(rDate.Year),
        unsigned(rDate.Month), unsigned(rDate.Day), unsigned(rDate.Hours), unsigned(rDate.Minutes),
        unsigned(rDate.Seconds));
    return aBuffer;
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
