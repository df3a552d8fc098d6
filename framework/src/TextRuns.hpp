#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <type_traits>

namespace com::kel::vona::detail {

// Most texts are file names and keys in plain ASCII, which every encoding here
// maps one to one: the conversions copy that leading run in one pass and start
// the character-by-character work only where it ends.

// Runs are checked and copied in blocks of a fixed length, which the compiler
// turns into vector instructions; the rest goes one unit at a time.
inline constexpr std::size_t ASCII_BLOCK = 16;

// The number of ASCII characters at the start of [pText, pText + nLength).
template <class Char> std::size_t asciiRun(const Char* pText, std::size_t nLength)
{
    using Unsigned = std::make_unsigned_t<Char>;
    std::size_t i = 0;
    for (; i + ASCII_BLOCK <= nLength; i += ASCII_BLOCK) {
        Unsigned nBits = 0;
        for (std::size_t k = 0; k < ASCII_BLOCK; ++k)
            nBits |= static_cast<Unsigned>(pText[i + k]);
        if (nBits >= 0x80)
            break;
    }
    while (i < nLength && static_cast<Unsigned>(pText[i]) < 0x80)
        ++i;
    return i;
}

// A text of nCapacity units whose first nLength are the ASCII run of pText
// (nCapacity >= nLength); the caller writes the rest through data() and
// shrinks it to what it wrote.
template <class Out, class Char>
Out withAsciiRun(const Char* pText, std::size_t nLength, std::size_t nCapacity)
{
    using Unit = typename Out::value_type;
    Out aOut(nCapacity, Unit());
    Unit* pOut = aOut.data();
    std::size_t i = 0;
    for (; i + ASCII_BLOCK <= nLength; i += ASCII_BLOCK) {
        Unit aBlock[ASCII_BLOCK]; // a block of its own: no overlap with pText to rule out
        for (std::size_t k = 0; k < ASCII_BLOCK; ++k)
            aBlock[k] = static_cast<Unit>(pText[i + k]);
        std::memcpy(pOut + i, aBlock, sizeof(aBlock));
    }
    for (; i < nLength; ++i)
        pOut[i] = static_cast<Unit>(pText[i]);
    return aOut;
}

// Writes the UTF-8 bytes of a code point at pOut; returns the end of what it wrote.
inline char* putUtf8(char* pOut, char32_t c)
{
    if (c < 0x80) {
        *pOut++ = char(c);
    } else if (c < 0x800) {
        *pOut++ = char(0xC0 | (c >> 6));
        *pOut++ = char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        *pOut++ = char(0xE0 | (c >> 12));
        *pOut++ = char(0x80 | ((c >> 6) & 0x3F));
        *pOut++ = char(0x80 | (c & 0x3F));
    } else {
        *pOut++ = char(0xF0 | (c >> 18));
        *pOut++ = char(0x80 | ((c >> 12) & 0x3F));
        *pOut++ = char(0x80 | ((c >> 6) & 0x3F));
        *pOut++ = char(0x80 | (c & 0x3F));
    }
    return pOut;
}

// Writes the UTF-16 units of a code point at pOut (a pair past U+FFFF).
inline char16_t* putUtf16(char16_t* pOut, char32_t c)
{
    if (c >= 0x10000) {
        *pOut++ = char16_t(0xD800 + ((c - 0x10000) >> 10));
        *pOut++ = char16_t(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
        *pOut++ = char16_t(c);
    }
    return pOut;
}

// Shrinks a text made by withAsciiRun to the part written, which ends at pEnd.
template <class Out> void endAt(Out& rOut, const typename Out::value_type* pEnd)
{
    rOut.resize(std::size_t(pEnd - rOut.data()));
}

} // namespace com::kel::vona::detail
