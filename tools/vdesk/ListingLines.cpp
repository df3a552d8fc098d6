// The lines of a sorted listing, kept compact until they are printed in order.
#include "ListingLines.hpp"

#include <algorithm>
#include <clocale>
#include <cstdint>
#include <cstring>

#include "Failure.hpp"
#include "Text.hpp"

namespace vdesk {

using namespace com::kel::vona;

namespace {

constexpr std::size_t BLOCK_SIZE = 1 << 20;
// What a line needs besides its URL (twice: the URL and the name), in the longest form (JSON).
constexpr std::size_t LINE_ROOM = 192;

// How long a start the two texts share, compared eight bytes at a time.
std::size_t sharedLength(std::string_view aOne, std::string_view aOther)
{
    const std::size_t nLimit = std::min(aOne.size(), aOther.size());
    std::size_t nShared = 0;
    for (; nShared + 8 <= nLimit; nShared += 8) {
        std::uint64_t nOne = 0;
        std::uint64_t nTwo = 0;
        std::memcpy(&nOne, aOne.data() + nShared, 8);
        std::memcpy(&nTwo, aOther.data() + nShared, 8);
        if (nOne != nTwo)
            break;
    }
    while (nShared < nLimit && aOne[nShared] == aOther[nShared])
        ++nShared;
    return nShared;
}

// Whether the collation is the order of the bytes, as in the C locales: the
// names can then be compared by their first bytes as numbers.
bool collatesAsBytes()
{
    const char* pName = std::setlocale(LC_COLLATE, nullptr);
    return pName
        && (std::strcmp(pName, "C") == 0 || std::strcmp(pName, "POSIX") == 0
            || std::strcmp(pName, "C.UTF-8") == 0 || std::strcmp(pName, "C.utf8") == 0);
}

// Eight bytes of a name from nFrom on, the first one highest, zeros after its
// end: numbers that compare as the bytes do.
std::uint64_t wordAt(std::string_view aName, std::size_t nFrom)
{
    std::uint64_t nWord = 0;
    for (std::size_t i = 0; i < 8; ++i)
        nWord = nWord << 8 | (nFrom + i < aName.size() ? std::uint8_t(aName[nFrom + i]) : 0);
    return nWord;
}

} // namespace

std::vector<const ListingLines::Line*> ListingLines::byName() const
{
    std::vector<const Line*> aOrder;
    aOrder.reserve(m_aLines.size());
    if (!collatesAsBytes()) {
        for (const Line& rLine : m_aLines)
            aOrder.push_back(&rLine);
        std::stable_sort(aOrder.begin(), aOrder.end(),
            [](const Line* a, const Line* b) { return std::strcoll(a->name(), b->name()) < 0; });
        return aOrder;
    }
    // A large listing's sort would spend its time fetching names from all
    // over its blocks: the first sixteen bytes of each go beside its pointer,
    // and only names that begin alike are looked at.
    struct Keyed {
        std::uint64_t nFirst;
        std::uint64_t nSecond;
        const Line* pLine;
    };
    std::vector<Keyed> aKeyed;
    aKeyed.reserve(m_aLines.size());
    for (const Line& rLine : m_aLines) {
        const std::string_view aName(rLine.name());
        aKeyed.push_back(Keyed { wordAt(aName, 0), wordAt(aName, 8), &rLine });
    }
    std::stable_sort(aKeyed.begin(), aKeyed.end(), [](const Keyed& a, const Keyed& b) {
        if (a.nFirst != b.nFirst)
            return a.nFirst < b.nFirst;
        if (a.nSecond != b.nSecond)
            return a.nSecond < b.nSecond;
        return std::strcmp(a.pLine->name(), b.pLine->name()) < 0;
    });
    for (const Keyed& rKeyed : aKeyed)
        aOrder.push_back(rKeyed.pLine);
    return aOrder;
}

ListingLines::ListingLines(bool bJson, const ListStyle& rStyle)
    : m_bJson(bJson)
    , m_aStyle(rStyle)
{
}

char* ListingLines::room(std::size_t nSize)
{
    if (nSize > m_nFree) {
        const std::size_t nBlock = std::max(nSize, BLOCK_SIZE);
        // Not zeroed: every byte is written before it is read, and the pages of a block that a
        // short listing does not reach are never touched.
        m_aBlocks.push_back(std::make_unique_for_overwrite<char[]>(nBlock));
        m_pFree = m_aBlocks.back().get();
        m_nFree = nBlock;
    }
    char* pRoom = m_pFree;
    m_pFree += nSize;
    m_nFree -= nSize;
    return pRoom;
}

ListingLines::Prepared ListingLines::prepare(const Entry& rEntry) const
{
    Prepared aLine;
    // Room for the whole line at once: grown field by field, a line was copied five times.
    aLine.aText.reserve(2 * rEntry.aURL.size() + LINE_ROOM);
    appendEntry(aLine.aText, m_bJson, rEntry, m_aStyle);
    aLine.nLine = aLine.aText.size();
    appendLocal(aLine.aText, nameIn(rEntry.aURL));
    aLine.aText += '\0';
    aLine.nSize = rEntry.nSize.value_or(-1);
    util::DateTime aDate;
    rEntry.aModified.get(aDate);
    aLine.aModified
        = Time(aDate.Year, aDate.Month, aDate.Day, aDate.Hours, aDate.Minutes, aDate.Seconds);
    return aLine;
}

void ListingLines::add(const Prepared& rLine)
{
    if (m_aLines.empty())
        m_aFirst = rLine.line();
    const std::size_t nShared = sharedLength(rLine.line().substr(0, UINT16_MAX), m_aFirst);
    const std::size_t nKept = rLine.aText.size() - nShared;
    char* pRoom = room(nKept);
    std::memcpy(pRoom, rLine.aText.data() + nShared, nKept);
    m_aLines.push_back(Line { pRoom, rLine.nSize, std::uint32_t(rLine.nLine - nShared),
        std::uint16_t(nShared), rLine.aModified });
}

void ListingLines::print(Output& rOutput, const std::string& rOrder, bool bReverse)
{
    // Sorted as pointers: the lines stay where they are.
    std::vector<const Line*> aOrder = byName();
    if (rOrder == "time")
        std::stable_sort(aOrder.begin(), aOrder.end(),
            [](const Line* a, const Line* b) { return a->aModified > b->aModified; });
    else if (rOrder == "size")
        std::stable_sort(aOrder.begin(), aOrder.end(),
            [](const Line* a, const Line* b) { return a->nSize > b->nSize; });
    else if (rOrder != "name")
        throw Failure(EXIT_USAGE, "--sort takes name, time or size, not '" + rOrder + "'");
    if (bReverse)
        std::reverse(aOrder.begin(), aOrder.end());
    for (const Line* pLine : aOrder) {
        m_aText.assign(m_aFirst, 0, pLine->nShared);
        m_aText.append(pLine->pRest, pLine->nRest);
        rOutput.line(m_aText);
    }
}

} // namespace vdesk
