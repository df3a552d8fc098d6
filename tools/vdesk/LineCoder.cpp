// Lines coded as runs of a reference line and bytes of their own.
#include "LineCoder.hpp"

#include <algorithm>
#include <cstring>

namespace vdesk {

LineCoder::LineCoder(std::string_view aReference)
    : m_aReference(aReference.substr(0, UINT16_MAX))
{
    // Backwards: the earliest place of a slot is the one kept, as a line
    // most often goes on where its last run of the reference ended.
    for (std::size_t nAt = m_aReference.size(); nAt >= MIN_RUN; --nAt) {
        const std::size_t nFrom = nAt - MIN_RUN;
        m_aIndex[slotOf(fourAt(m_aReference.data() + nFrom))] = std::uint16_t(nFrom + 1);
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
    std::size_t nSame = 0;
    while (nSame < nLimit && aLine[nAt + nSame] == m_aReference[nFrom + nSame])
        ++nSame;
    return nSame;
}

void LineCoder::encode(std::string_view aLine, std::string& rCode) const
{
    std::size_t nLiteral = 0; // where the bytes not yet written begin
    auto writeLiteral = [&](std::size_t nEnd) {
        while (nLiteral < nEnd) {
            const std::size_t nCount = std::min(nEnd - nLiteral, MAX_LITERAL);
            rCode += char(nCount - 1);
            rCode.append(aLine.substr(nLiteral, nCount));
            nLiteral += nCount;
        }
    };
    std::size_t nAt = 0;
    std::size_t nFollow = 0; // where the reference goes on from the last run
    while (nAt < aLine.size()) {
        std::size_t nFrom = nFollow;
        std::size_t nRun = nFollow < m_aReference.size() ? agreement(aLine, nAt, nFollow) : 0;
        if (nRun < MIN_RUN && aLine.size() - nAt >= MIN_RUN) {
            const std::size_t nSeen = m_aIndex[slotOf(fourAt(aLine.data() + nAt))];
            const std::size_t nOther = nSeen ? agreement(aLine, nAt, nSeen - 1) : 0;
            if (nOther > nRun) {
                nFrom = nSeen - 1;
                nRun = nOther;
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
            rCode += char(0x80 | (nPiece - MIN_RUN));
            rCode += char(nFrom & 0xFF);
            rCode += char(nFrom >> 8);
            nAt += nPiece;
            nFrom += nPiece;
            nRun -= nPiece;
        }
        nLiteral = nAt;
        nFollow = nFrom;
    }
    writeLiteral(aLine.size());
}

void LineCoder::decode(std::string_view aCode, std::string& rLine) const
{
    std::size_t nAt = 0;
    while (nAt < aCode.size()) {
        const auto nHead = std::uint8_t(aCode[nAt++]);
        if (nHead < 0x80) {
            rLine.append(aCode.substr(nAt, nHead + 1u));
            nAt += nHead + 1u;
            continue;
        }
        const std::size_t nFrom
            = std::uint8_t(aCode[nAt]) | std::size_t(std::uint8_t(aCode[nAt + 1])) << 8;
        nAt += 2;
        rLine.append(m_aReference, nFrom, (nHead & 0x7F) + MIN_RUN);
    }
}

} // namespace vdesk
