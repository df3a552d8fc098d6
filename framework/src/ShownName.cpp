// Names quoted as ls quotes them, for messages and listings alike.
#include <vona/ShownName.hpp>

#include <vona/TextConversion.hpp>

#include <cstdio>

namespace com::kel::vona {

namespace {

bool isControl(unsigned char c) { return c < 0x20 || c == 0x7f; }

// How many bytes of a valid, printable character of the encoding start at
// nAt; 0 for a byte that is none (or starts none). ls quotes those.
std::size_t printableAt(std::string_view aBytes, std::size_t nAt, Int32 nEncoding)
{
    const unsigned char c = aBytes[nAt];
    if (c < 0x80)
        return isControl(c) ? 0 : 1;
    if (nEncoding == VONA_TEXTENCODING_ASCII_US)
        return 0;
    if (nEncoding != VONA_TEXTENCODING_UTF8)
        return c < 0xa0 ? 0 : 1; // the C1 controls of the ISO 8859 sets
    const std::size_t nLength = c >= 0xc2 && c < 0xe0 ? 2
        : c >= 0xe0 && c < 0xf0                       ? 3
        : c >= 0xf0 && c < 0xf5                       ? 4
                                                      : 0;
    if (nLength == 0 || nAt + nLength > aBytes.size())
        return 0;
    char32_t nCode = c & (0xff >> (nLength + 1));
    for (std::size_t i = 1; i < nLength; ++i) {
        const unsigned char cNext = aBytes[nAt + i];
        if ((cNext & 0xc0) != 0x80)
            return 0;
        nCode = nCode << 6 | (cNext & 0x3f);
    }
    // Overlong forms, surrogates, values past Unicode and the C1 controls.
    static const char32_t aLeast[] = { 0, 0, 0x80, 0x800, 0x10000 };
    if (nCode < aLeast[nLength] || (nCode >= 0xd800 && nCode < 0xe000) || nCode > 0x10ffff
        || (nCode >= 0x80 && nCode < 0xa0))
        return 0;
    return nLength;
}

void appendEscapedByte(std::string& rOut, unsigned char c)
{
    if (c == '\n')
        rOut += "\\n";
    else if (c == '\t')
        rOut += "\\t";
    else if (c == '\r')
        rOut += "\\r";
    else {
        char aCode[8];
        std::snprintf(aCode, sizeof aCode, "\\%03o", unsigned(c));
        rOut += aCode;
    }
}

} // namespace

bool isShownPlain(std::string_view aBytes, Int32 nEncoding)
{
    std::size_t nAt = 0;
    for (std::size_t nLength;
         nAt < aBytes.size() && (nLength = printableAt(aBytes, nAt, nEncoding)) > 0;)
        nAt += nLength;
    return nAt == aBytes.size();
}

std::string escapedName(std::string_view aBytes, Int32 nEncoding)
{
    std::string aOut = "$'";
    for (std::size_t nAt = 0; nAt < aBytes.size();) {
        const std::size_t nLength = printableAt(aBytes, nAt, nEncoding);
        if (nLength == 0) {
            appendEscapedByte(aOut, aBytes[nAt++]);
            continue;
        }
        for (const std::size_t nEnd = nAt + nLength; nAt < nEnd; ++nAt) {
            if (aBytes[nAt] == '\'' || aBytes[nAt] == '\\')
                aOut += '\\';
            aOut += aBytes[nAt];
        }
    }
    return aOut + "'";
}

std::string shownName(std::string_view aBytes, Int32 nEncoding)
{
    return isShownPlain(aBytes, nEncoding) ? std::string(aBytes) : escapedName(aBytes, nEncoding);
}

} // namespace com::kel::vona
