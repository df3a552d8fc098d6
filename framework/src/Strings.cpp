// ASCII and strict UTF-8 conversions between framework strings and bytes.
#include <vona/Strings.hpp>

#include "TextRuns.hpp"

namespace com::kel::vona {

using detail::asciiRun;
using detail::endAt;
using detail::withAsciiRun;

String fromAscii(std::string_view aText)
{
    String aResult(aText.size(), u'\0');
    for (std::size_t i = 0; i < aText.size(); ++i) {
        const auto c = static_cast<unsigned char>(aText[i]);
        aResult[i] = c < 0x80 ? char16_t(c) : u'?';
    }
    return aResult;
}

std::string toAscii(std::u16string_view aText)
{
    std::string aResult(aText.size(), '\0');
    for (std::size_t i = 0; i < aText.size(); ++i)
        aResult[i] = aText[i] < 0x80 ? char(aText[i]) : '?';
    return aResult;
}

namespace {

// Length of the UTF-8 sequence that starts with the lead byte, 0 if invalid.
int sequenceLength(unsigned char c)
{
    if (c < 0x80)
        return 1;
    if (c >= 0xC2 && c < 0xE0)
        return 2;
    if (c >= 0xE0 && c < 0xF0)
        return 3;
    if (c >= 0xF0 && c < 0xF5)
        return 4;
    return 0;
}

constexpr char32_t MALFORMED = 0xFFFFFFFF;

// The code point of the well-formed sequence of nLength bytes at pText, or
// MALFORMED when it is malformed, overlong, a surrogate or out of range.
char32_t decodeSequence(const char* pText, int nLength)
{
    auto c = static_cast<unsigned char>(pText[0]);
    char32_t nCode = nLength == 1 ? c : c & (0x3F >> (nLength - 1));
    bool bValid = true;
    for (int k = 1; k < nLength; ++k) {
        auto nNext = static_cast<unsigned char>(pText[k]);
        bValid = bValid && (nNext & 0xC0) == 0x80;
        nCode = (nCode << 6) | (nNext & 0x3F);
    }
    static constexpr char32_t aMinimum[] = { 0, 0, 0x80, 0x800, 0x10000 };
    if (!bValid || nCode < aMinimum[nLength] || nCode > 0x10FFFF
        || (nCode >= 0xD800 && nCode < 0xE000))
        return MALFORMED;
    return nCode;
}

} // namespace

String fromUtf8(std::string_view aText)
{
    const std::size_t nAscii = asciiRun(aText.data(), aText.size());
    // No sequence gives more units than it has bytes.
    String aResult = withAsciiRun<String>(aText.data(), nAscii, aText.size());
    char16_t* pOut = aResult.data() + nAscii;
    std::size_t i = nAscii;
    while (i < aText.size()) {
        int nLength = sequenceLength(static_cast<unsigned char>(aText[i]));
        if (nLength == 0 || i + std::size_t(nLength) > aText.size()) {
            *pOut++ = u'\xFFFD';
            ++i;
            continue;
        }
        const char32_t nCode = decodeSequence(aText.data() + i, nLength);
        const bool bMalformed = nCode == MALFORMED;
        pOut = detail::putUtf16(pOut, bMalformed ? 0xFFFD : nCode);
        i += bMalformed ? 1 : std::size_t(nLength);
    }
    endAt(aResult, pOut);
    return aResult;
}

std::string toUtf8(std::u16string_view aText)
{
    const std::size_t nAscii = asciiRun(aText.data(), aText.size());
    // Three bytes at most for a unit; a pair of units takes four.
    std::string aResult
        = withAsciiRun<std::string>(aText.data(), nAscii, nAscii + (aText.size() - nAscii) * 3);
    char* pOut = aResult.data() + nAscii;
    for (std::size_t i = nAscii; i < aText.size(); ++i) {
        char32_t c = aText[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < aText.size() && aText[i + 1] >= 0xDC00
            && aText[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (aText[++i] - 0xDC00);
        } else if (c >= 0xD800 && c < 0xE000) {
            c = 0xFFFD;
        }
        pOut = detail::putUtf8(pOut, c);
    }
    endAt(aResult, pOut);
    return aResult;
}

} // namespace com::kel::vona
