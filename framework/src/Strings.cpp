#include "vona/Strings.hpp"

namespace com::kel::vona {

String fromAscii(std::string_view aText)
{
    String aResult;
    aResult.reserve(aText.size());
    for (char c : aText)
        aResult.push_back(static_cast<unsigned char>(c) < 0x80 ? char16_t(c) : u'?');
    return aResult;
}

std::string toAscii(std::u16string_view aText)
{
    std::string aResult;
    aResult.reserve(aText.size());
    for (char16_t c : aText)
        aResult.push_back(c < 0x80 ? char(c) : '?');
    return aResult;
}

namespace {

void appendCodePoint(String& rText, char32_t c)
{
    if (c >= 0x10000) {
        c -= 0x10000;
        rText.push_back(char16_t(0xD800 + (c >> 10)));
        rText.push_back(char16_t(0xDC00 + (c & 0x3FF)));
    } else {
        rText.push_back(char16_t(c));
    }
}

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

} // namespace

String fromUtf8(std::string_view aText)
{
    String aResult;
    aResult.reserve(aText.size());
    std::size_t i = 0;
    while (i < aText.size()) {
        auto c = static_cast<unsigned char>(aText[i]);
        int nLength = sequenceLength(c);
        if (nLength == 0 || i + std::size_t(nLength) > aText.size()) {
            aResult.push_back(u'\xFFFD');
            ++i;
            continue;
        }
        char32_t nCode = nLength == 1 ? c : c & (0x3F >> (nLength - 1));
        bool bValid = true;
        for (int k = 1; k < nLength; ++k) {
            auto nNext = static_cast<unsigned char>(aText[i + std::size_t(k)]);
            bValid = bValid && (nNext & 0xC0) == 0x80;
            nCode = (nCode << 6) | (nNext & 0x3F);
        }
        static constexpr char32_t aMinimum[] = { 0, 0, 0x80, 0x800, 0x10000 };
        if (!bValid || nCode < aMinimum[nLength] || nCode > 0x10FFFF
            || (nCode >= 0xD800 && nCode < 0xE000)) {
            aResult.push_back(u'\xFFFD');
            ++i;
            continue;
        }
        appendCodePoint(aResult, nCode);
        i += std::size_t(nLength);
    }
    return aResult;
}

std::string toUtf8(std::u16string_view aText)
{
    std::string aResult;
    aResult.reserve(aText.size());
    for (std::size_t i = 0; i < aText.size(); ++i) {
        char32_t c = aText[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < aText.size() && aText[i + 1] >= 0xDC00
            && aText[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (aText[++i] - 0xDC00);
        } else if (c >= 0xD800 && c < 0xE000) {
            c = 0xFFFD;
        }
        if (c < 0x80) {
            aResult.push_back(char(c));
        } else if (c < 0x800) {
            aResult.push_back(char(0xC0 | (c >> 6)));
            aResult.push_back(char(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            aResult.push_back(char(0xE0 | (c >> 12)));
            aResult.push_back(char(0x80 | ((c >> 6) & 0x3F)));
            aResult.push_back(char(0x80 | (c & 0x3F)));
        } else {
            aResult.push_back(char(0xF0 | (c >> 18)));
            aResult.push_back(char(0x80 | ((c >> 12) & 0x3F)));
            aResult.push_back(char(0x80 | ((c >> 6) & 0x3F)));
            aResult.push_back(char(0x80 | (c & 0x3F)));
        }
    }
    return aResult;
}

} // namespace com::kel::vona
