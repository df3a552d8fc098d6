// The lines of a sorted listing, kept compact until they are printed in order.
#include "ListingLines.hpp"

#include <algorithm>
#include <cstring>

#include "Failure.hpp"
#include "Text.hpp"

namespace vdesk {

using namespace com::kel::vona;

namespace {

constexpr std::size_t BLOCK_SIZE = 1 << 20;

} // namespace

ListingLines::ListingLines(bool bJson, const ListStyle& rStyle)
    : m_bJson(bJson)
    , m_aStyle(rStyle)
{
}

char* ListingLines::room(std::size_t nSize)
{
    if (nSize > m_nFree) {
        const std::size_t nBlock = std::max(nSize, BLOCK_SIZE);
        m_aBlocks.push_back(std::make_unique<char[]>(nBlock));
        m_pFree = m_aBlocks.back().get();
        m_nFree = nBlock;
    }
    char* pRoom = m_pFree;
    m_pFree += nSize;
    m_nFree -= nSize;
    return pRoom;
}

void ListingLines::add(const Entry& rEntry)
{
    m_aText.clear();
    appendEntry(m_aText, m_bJson, rEntry, m_aStyle);
    const std::size_t nText = m_aText.size();
    m_aText += toLocal(nameOf(rEntry.aURL));
    m_aText += '\0';
    char* pRoom = room(m_aText.size());
    std::memcpy(pRoom, m_aText.data(), m_aText.size());
    util::DateTime aDate;
    rEntry.aModified.get(aDate);
    m_aLines.push_back(
        Line { std::string_view(pRoom, nText), pRoom + nText, rEntry.nSize.value_or(-1),
            Time(aDate.Year, aDate.Month, aDate.Day, aDate.Hours, aDate.Minutes, aDate.Seconds) });
}

void ListingLines::print(Output& rOutput, const std::string& rOrder, bool bReverse)
{
    std::stable_sort(m_aLines.begin(), m_aLines.end(),
        [](const Line& a, const Line& b) { return std::strcoll(a.pName, b.pName) < 0; });
    if (rOrder == "time")
        std::stable_sort(m_aLines.begin(), m_aLines.end(),
            [](const Line& a, const Line& b) { return a.aModified > b.aModified; });
    else if (rOrder == "size")
        std::stable_sort(m_aLines.begin(), m_aLines.end(),
            [](const Line& a, const Line& b) { return a.nSize > b.nSize; });
    else if (rOrder != "name")
        throw Failure(EXIT_USAGE, "--sort takes name, time or size, not '" + rOrder + "'");
    if (bReverse)
        std::reverse(m_aLines.begin(), m_aLines.end());
    for (const Line& rLine : m_aLines)
        rOutput.line(rLine.aText);
}

} // namespace vdesk
