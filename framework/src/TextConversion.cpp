// Conversions between framework strings and bytes in the supported text encodings.
#include <vona/TextConversion.hpp>

#include <cctype>
#include <cstdlib>

#include "TextRuns.hpp"
#include "Utf7Conversion.hpp"

namespace com::kel::vona {

using detail::asciiRun;
using detail::endAt;
using detail::privateUseByte;
using detail::privateUseChar;
using detail::putUtf16;
using detail::putUtf8;
using detail::withAsciiRun;

namespace {

// decodeByte returns this value for byte 0 as well, so its caller must look at the byte to tell a
// real NUL from a byte without a character.
constexpr char16_t NONE = 0;

// Windows-1252 at 0x80..0x9F; the five unassigned bytes have no character.
const char16_t g_aMs1252High[32] = { 0x20AC, NONE, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, NONE, 0x017D, NONE, NONE, 0x2018, 0x2019, 0x201C,
    0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, NONE, 0x017E, 0x0178 };

bool isSingleByte(Int32 nEncoding)
{
    return nEncoding != VONA_TEXTENCODING_UTF7 && nEncoding != VONA_TEXTENCODING_UTF8;
}

// The character of a byte, or NONE when the encoding cannot decode it.
char16_t decodeByte(unsigned char b, Int32 nEncoding)
{
    if (b < 0x80)
        return b;
    if (nEncoding == VONA_TEXTENCODING_ISO_8859_1)
        return b;
    if (nEncoding == VONA_TEXTENCODING_MS_1252)
        return b < 0xA0 ? g_aMs1252High[b - 0x80] : char16_t(b);
    // Bytes from 0x80 up end here in ASCII and in any encoding not named above, so an unknown
    // encoding decodes like ASCII.
    return NONE;
}

// The byte of a character, or -1 when the encoding has none for it.
int encodeChar(char16_t c, Int32 nEncoding)
{
    if (c < 0x80)
        return c;
    if (nEncoding == VONA_TEXTENCODING_ISO_8859_1)
        return c < 0x100 ? int(c) : -1;
    if (nEncoding == VONA_TEXTENCODING_MS_1252) {
        if (c >= 0xA0 && c < 0x100)
            return c;
        // The table position gives the byte: U+20AC at index 0 becomes 0x80, and U+0178 at index
        // 31 becomes 0x9F.
        for (int i = 0; i < 32; ++i)
            if (g_aMs1252High[i] == c && c != NONE)
                return 0x80 + i;
    }
    return -1;
}

bool isHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool isLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

std::string encodeSingleByte(std::u16string_view aText, Int32 nEncoding)
{
    const std::size_t nAscii = asciiRun(aText.data(), aText.size());
    std::string aOut = withAsciiRun<std::string>(aText.data(), nAscii, aText.size());
    char* pOut = aOut.data() + nAscii;
    for (std::size_t i = nAscii; i < aText.size(); ++i) {
        char16_t c = aText[i];
        int nByte = privateUseByte(c);
        if (nByte < 0)
            nByte = encodeChar(c, nEncoding);
        if (nByte < 0 && isHighSurrogate(c) && i + 1 < aText.size() && isLowSurrogate(aText[i + 1]))
            ++i; // one replacement for the whole pair
        *pOut++ = nByte < 0 ? '?' : char(nByte);
    }
    endAt(aOut, pOut);
    return aOut;
}

String decodeSingleByte(const std::string& rText, Int32 nEncoding)
{
    const std::size_t nAscii = asciiRun(rText.data(), rText.size());
    String aOut = withAsciiRun<String>(rText.data(), nAscii, rText.size());
    for (std::size_t i = nAscii; i < rText.size(); ++i) {
        auto b = static_cast<unsigned char>(rText[i]);
        char16_t c = decodeByte(b, nEncoding);
        // A byte without a character is kept as a private-use unit, such as 0x81 in Windows-1252
        // as U+F781. Each byte gives exactly one unit, so aOut already has its final length.
        aOut[i] = c != NONE || b == 0 ? c : privateUseChar(b);
    }
    return aOut;
}

std::string encodeUtf8(std::u16string_view aText)
{
    const std::size_t nAscii = asciiRun(aText.data(), aText.size());
    // Three bytes at most for a unit; a pair of units takes four.
    std::string aOut
        = withAsciiRun<std::string>(aText.data(), nAscii, nAscii + (aText.size() - nAscii) * 3);
    char* pOut = aOut.data() + nAscii;
    for (std::size_t i = nAscii; i < aText.size(); ++i) {
        char16_t c = aText[i];
        if (int nByte = privateUseByte(c); nByte >= 0) {
            *pOut++ = char(nByte);
        } else if (isHighSurrogate(c) && i + 1 < aText.size() && isLowSurrogate(aText[i + 1])) {
            pOut = putUtf8(pOut, 0x10000 + ((char32_t(c) - 0xD800) << 10) + (aText[++i] - 0xDC00));
        } else if (isHighSurrogate(c) || isLowSurrogate(c)) {
            *pOut++ = '?';
        } else {
            pOut = putUtf8(pOut, c);
        }
    }
    endAt(aOut, pOut);
    return aOut;
}

// Length of the well-formed sequence at rText[i] and its code point, or 0.
// Sequences for the private-use bytes' own code points count as malformed, so
// that those bytes are the only way to spell them.
int readUtf8(const std::string& rText, std::size_t i, char32_t& rChar)
{
    auto at = [&](std::size_t k) { return static_cast<unsigned char>(rText[k]); };
    unsigned char b = at(i);
    int nLength = b >= 0xC2 && b <= 0xDF ? 2
        : b >= 0xE0 && b <= 0xEF         ? 3
        : b >= 0xF0 && b <= 0xF4         ? 4
                                         : 0;
    // A sequence cut off by the end of the text counts as malformed, and this check keeps the
    // reads below inside rText.
    if (nLength == 0 || i + nLength > rText.size())
        return 0;
    // Some lead bytes narrow the range of the second byte. This rules out overlong forms after E0
    // and F0, surrogates after ED and values past U+10FFFF after F4: in ED A0 80, which would be
    // U+D800, A0 is above the limit 9F.
    unsigned char nLow = 0x80, nHigh = 0xBF;
    if (b == 0xE0)
        nLow = 0xA0;
    else if (b == 0xED)
        nHigh = 0x9F;
    else if (b == 0xF0)
        nLow = 0x90;
    else if (b == 0xF4)
        nHigh = 0x8F;
    if (at(i + 1) < nLow || at(i + 1) > nHigh)
        return 0;
    // The mask leaves 5, 4 or 3 bits of the lead byte for lengths 2, 3 and 4.
    char32_t c = b & (0x7F >> nLength);
    for (int k = 1; k < nLength; ++k) {
        unsigned char n = at(i + k);
        if ((n & 0xC0) != 0x80)
            return 0;
        c = (c << 6) | (n & 0x3F);
    }
    // EF 9E 80 spells U+F780, which encodeUtf8 would write as the one byte 0x80. Refused here, its
    // bytes become U+F7EF, U+F79E and U+F780 and are written back as they were.
    if (c >= 0xF780 && c <= 0xF7FF)
        return 0;
    rChar = c;
    return nLength;
}

String decodeUtf8(const std::string& rText)
{
    const std::size_t nAscii = asciiRun(rText.data(), rText.size());
    // No sequence gives more units than it has bytes.
    String aOut = withAsciiRun<String>(rText.data(), nAscii, rText.size());
    char16_t* pOut = aOut.data() + nAscii;
    for (std::size_t i = nAscii; i < rText.size();) {
        auto b = static_cast<unsigned char>(rText[i]);
        char32_t c = 0;
        // readUtf8 returns 0 for ASCII too, so ASCII is sorted out first and a 0 in the later
        // branch means malformed.
        int nLength = b < 0x80 ? 0 : readUtf8(rText, i, c);
        if (b < 0x80) {
            *pOut++ = char16_t(b);
            ++i;
        } else if (nLength == 0) {
            *pOut++ = privateUseChar(b);
            // Only one byte is skipped, so a valid character right after a bad byte survives: C3
            // 41 gives U+F7C3 and then 'A'.
            ++i;
        } else {
            pOut = putUtf16(pOut, c);
            i += nLength;
        }
    }
    endAt(aOut, pOut);
    return aOut;
}

} // namespace

std::string convertUnicodeToText(std::u16string_view aText, Int32 nEncoding, UInt32)
{
    if (nEncoding == VONA_TEXTENCODING_UTF8)
        return encodeUtf8(aText);
    if (nEncoding == VONA_TEXTENCODING_UTF7)
        return detail::encodeUtf7(aText);
    return encodeSingleByte(
        aText, isSingleByte(nEncoding) ? nEncoding : VONA_TEXTENCODING_ASCII_US);
}

String convertTextToUnicode(const std::string& rText, Int32 nEncoding, UInt32)
{
    if (nEncoding == VONA_TEXTENCODING_UTF8)
        return decodeUtf8(rText);
    if (nEncoding == VONA_TEXTENCODING_UTF7)
        return detail::decodeUtf7(rText);
    return decodeSingleByte(rText, nEncoding);
}

Int32 getTextEncodingFromCharset(const std::string& rCharset)
{
    // Case and punctuation are dropped before the exact comparison, so "UTF-8" and "utf_8" both
    // become "utf8", and "ANSI_X3.4-1968" becomes "ansix341968". New table names must be in this
    // reduced form to match.
    std::string aKey;
    for (char c : rCharset)
        if (std::isalnum(static_cast<unsigned char>(c)))
            aKey += char(std::tolower(static_cast<unsigned char>(c)));
    struct Entry {
        const char* pName;
        Int32 nEncoding;
    };
    static const Entry aTable[] = { { "utf8", VONA_TEXTENCODING_UTF8 },
        { "utf7", VONA_TEXTENCODING_UTF7 }, { "iso88591", VONA_TEXTENCODING_ISO_8859_1 },
        { "latin1", VONA_TEXTENCODING_ISO_8859_1 }, { "cp1252", VONA_TEXTENCODING_MS_1252 },
        { "windows1252", VONA_TEXTENCODING_MS_1252 }, { "ansix341968", VONA_TEXTENCODING_ASCII_US },
        { "ascii", VONA_TEXTENCODING_ASCII_US }, { "usascii", VONA_TEXTENCODING_ASCII_US } };
    for (const Entry& rEntry : aTable)
        if (aKey == rEntry.pName)
            return rEntry.nEncoding;
    return VONA_TEXTENCODING_DONTKNOW;
}

Int32 getSystemTextEncoding()
{
    std::string aLocale;
    // The first variable that is set and not empty decides alone; an empty one counts as unset.
    for (const char* pName : { "LC_ALL", "LC_CTYPE", "LANG" }) {
        const char* pValue = std::getenv(pName);
        if (pValue && *pValue) {
            aLocale = pValue;
            break;
        }
    }
    if (aLocale.empty() || aLocale == "C" || aLocale == "POSIX")
        return VONA_TEXTENCODING_ASCII_US;
    std::size_t nDot = aLocale.find('.');
    if (nDot == std::string::npos)
        return VONA_TEXTENCODING_ISO_8859_1;
    // Takes the part between the dot and an optional '@' modifier: "de_DE.UTF-8@euro" gives
    // "UTF-8". Without an '@', find returns npos and the count is so large that substr runs to the
    // end.
    std::string aCharset = aLocale.substr(nDot + 1, aLocale.find('@', nDot) - nDot - 1);
    Int32 nEncoding = getTextEncodingFromCharset(aCharset);
    // An unknown charset falls back to ASCII, so callers never get VONA_TEXTENCODING_DONTKNOW.
    return nEncoding == VONA_TEXTENCODING_DONTKNOW ? VONA_TEXTENCODING_ASCII_US : nEncoding;
}

} // namespace com::kel::vona
