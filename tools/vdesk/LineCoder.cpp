// Lines coded as runs of a reference line and bytes of their own.
#include "LineCoder.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

namespace vdesk {

void LineCoder::learn(std::string_view aLine)
{
    const std::size_t nStart = m_aReference.size();
    m_aReference.append(aLine);
    // The places of earlier lines stay where a slot has one: a line most
    // often goes on where its last run of the reference ended. Runs that
    // begin in the lines before this one are new too, as far back as the
    // reference goes (lines shorter than a run learnt first).
    for (std::size_t nFrom = nStart - std::min(nStart, MIN_RUN - 1);
         nFrom + MIN_RUN <= m_aReference.size(); ++nFrom) {
        std::uint16_t& rSlot = m_aIndex[slotOf(fourAt(m_aReference.data() + nFrom))];
        if (rSlot == 0)
            rSlot = std::uint16_t(nFrom + 1);
    }
}

std::uint32_t LineCoder::fourAt(const char* pText)
{
    std::uint32_t nFour = 0;
    std::memcpy(&nFour, pText, sizeof nFour);
    return nFour;
}

std::size_t LineCoder::slotOf(std::uint32_t nFour)
{
    return (nFour * 2654435761u) >> (32 - INDEX_BITS);
}

std::size_t LineCoder::agreement(std::string_view aLine, std::size_t nAt, std::size_t nFrom) const
{
    const std::size_t nLimit = std::min(aLine.size() - nAt, m_aReference.size() - nFrom);
    const char* pLine = aLine.data() + nAt;
    const char* pReference = m_aReference.data() + nFrom;
    // Eight bytes at a time: the runs are long and every line walks them.
    std::size_t nSame = 0;
    for (; nSame + 8 <= nLimit; nSame += 8) {
        std::uint64_t nOne = 0;
        std::uint64_t nOther = 0;
        std::memcpy(&nOne, pLine + nSame, 8);
        std::memcpy(&nOther, pReference + nSame, 8);
        if (nOne != nOther) {
            // The first byte in memory is the lowest on a little-endian processor.
            const int nBits = std::endian::native == std::endian::little
                ? std::countr_zero(nOne ^ nOther)
                : std::countl_zero(nOne ^ nOther);
            return nSame + std::size_t(nBits) / 8;
        }
    }
    while (nSame < nLimit && pLine[nSame] == pReference[nSame])
        ++nSame;
    return nSame;
}

void LineCoder::learnAndEncode(std::string_view aLine, std::string_view aName, std::string& rCode)
{
    const std::size_t nStart = rCode.size();
    encode(aLine, aName, rCode);
    // Well covered: an eighth of the line or less (a line whose name and
    // numbers are all it has of its own). Otherwise the line is of a kind
    // not seen yet, and later ones of its kind will be like it.
    if ((rCode.size() - nStart) * 8 <= aLine.size()
        || m_aReference.size() + aLine.size() > REFERENCE_ROOM)
        return;
    learn(aLine);
    rCode.resize(nStart);
    encode(aLine, aName, rCode);
}

void LineCoder::encode(std::string_view aLine, std::string_view aName, std::string& rCode) const
{
    // Written in place: a code is never longer than the line and a header
    // byte for each 128 bytes of it.
    const std::size_t nStart = rCode.size();
    rCode.resize(nStart + aLine.size() + aLine.size() / MAX_LITERAL + 1);
    char* pOut = rCode.data() + nStart;
    const std::size_t nSize = aLine.size();
    const char* pLine = aLine.data();
    std::size_t nLiteral = 0; // where the bytes not yet written begin
    auto writeLiteral = [&](std::size_t nEnd) {
        while (nLiteral < nEnd) {
            const std::size_t nCount = std::min(nEnd - nLiteral, MAX_LITERAL);
            *pOut++ = char(nCount - 1);
            pOut = std::copy_n(pLine + nLiteral, nCount, pOut);
            nLiteral += nCount;
        }
    };
    // Where the line holds its name next; a run ends there.
    const auto nameFrom = [&](std::size_t nFrom) {
        return aName.size() < MIN_RUN ? std::string_view::npos : aLine.find(aName, nFrom);
    };
    std::size_t nName = nameFrom(0);
    std::size_t nAt = 0;
    std::size_t nFollow = 0; // where the reference goes on from the last run
    while (nAt < nSize) {
        if (nAt == nName) {
            writeLiteral(nAt);
            *pOut++ = char(NAME);
            nAt += aName.size();
            nFollow += aName.size();
            nLiteral = nAt;
            nName = nameFrom(nAt);
            continue;
        }
        const std::size_t nBefore = nName - nAt; // large when the name does not come
        std::size_t nFrom = nFollow;
        std::size_t nRun = 0;
        // Cheap tests first: most bytes of their own fail at the first byte.
        if (nFollow < m_aReference.size() && pLine[nAt] == m_aReference[nFollow])
            nRun = std::min(agreement(aLine, nAt, nFollow), nBefore);
        if (nRun < MIN_RUN && nSize - nAt >= MIN_RUN) {
            const std::uint32_t nFour = fourAt(pLine + nAt);
            const std::size_t nSeen = m_aIndex[slotOf(nFour)];
            if (nSeen && fourAt(m_aReference.data() + nSeen - 1) == nFour) {
                const std::size_t nOther = std::min(agreement(aLine, nAt, nSeen - 1), nBefore);
                if (nOther > nRun) {
                    nFrom = nSeen - 1;
                    nRun = nOther;
                }
            }
        }
        if (nRun < MIN_RUN) {
            // A byte of its own; the reference is followed on alongside it,
            // as a field of the same width (a digit, a letter) often differs.
            ++nAt;
            ++nFollow;
            continue;
        }
        writeLiteral(nAt);
        while (nRun >= MIN_RUN) {
            const std::size_t nPiece = std::min(nRun, MAX_RUN);
            *pOut++ = char(0x80 | (nPiece - MIN_RUN));
            *pOut++ = char(nFrom & 0xFF);
            *pOut++ = char(nFrom >> 8);
            nAt += nPiece;
            nFrom += nPiece;
            nRun -= nPiece;
        }
        nLiteral = nAt;
        nFollow = nFrom;
    }
    writeLiteral(nSize);
    rCode.resize(std::size_t(pOut - rCode.data()));
}

void LineCoder::decode(std::string_view aCode, std::string_view aName, std::string& rLine) const
{
    // The pieces' lengths first: the line grows once and each piece is copied
    // into it as it is. Every printed line of a sorted listing passes here.
    std::size_t nLength = 0;
    for (std::size_t nAt = 0; nAt < aCode.size();) {
        const auto nHead = std::uint8_t(aCode[nAt]);
        nLength += nHead < 0x80 ? nHead + 1u
            : nHead == NAME     ? aName.size()
                                : (nHead & 0x7Fu) + MIN_RUN;
        nAt += nHead < 0x80 ? nHead + 2u : nHead == NAME ? 1u : 3u;
    }
    const std::size_t nOld = rLine.size();
    rLine.resize(nOld + nLength);
    char* pOut = rLine.data() + nOld;
    for (std::size_t nAt = 0; nAt < aCode.size();) {
        const auto nHead = std::uint8_t(aCode[nAt++]);
        if (nHead < 0x80) {
            pOut = std::copy_n(aCode.data() + nAt, nHead + 1u, pOut);
            nAt += nHead + 1u;
            continue;
        }
        if (nHead == NAME) {
            pOut = std::copy(aName.begin(), aName.end(), pOut);
            continue;
        }
        const std::size_t nFrom
            = std::uint8_t(aCode[nAt]) | std::size_t(std::uint8_t(aCode[nAt + 1])) << 8;
        nAt += 2;
        pOut = std::copy_n(m_aReference.data() + nFrom, (nHead & 0x7Fu) + MIN_RUN, pOut);
    }
}

} // namespace vdesk
