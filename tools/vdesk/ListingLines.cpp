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

template <class T> T readAt(const char* pAt)
{
    T aValue;
    std::memcpy(&aValue, pAt, sizeof aValue);
    return aValue;
}

template <class T> char* writeAt(char* pAt, const T& rValue)
{
    std::memcpy(pAt, &rValue, sizeof rValue);
    return pAt + sizeof rValue;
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

Int64 ListingLines::Kept::size() const { return readAt<Int64>(m_pAt); }

ListingLines::Time ListingLines::Kept::modified() const
{
    return readAt<Time>(m_pAt + sizeof(Int64));
}

std::string_view ListingLines::Kept::code() const
{
    return { m_pAt + HEAD, readAt<std::uint32_t>(m_pAt + sizeof(Int64) + sizeof(Time)) };
}

void ListingLines::sortByName()
{
    if (!collatesAsBytes()) {
        std::stable_sort(m_aLines.begin(), m_aLines.end(),
            [](Kept a, Kept b) { return std::strcoll(a.name(), b.name()) < 0; });
        return;
    }
    // A large listing's sort would spend its time fetching names from all
    // over its blocks: the first sixteen bytes of each go beside it, and
    // only names that begin alike are looked at. The names of one folder
    // differ, so no two compare equal and the order is the stable one.
    struct Keyed {
        std::uint64_t nFirst;
        std::uint64_t nSecond;
        Kept aLine;
    };
    std::vector<Keyed> aKeyed;
    aKeyed.reserve(m_aLines.size());
    for (const Kept aLine : m_aLines) {
        const std::string_view aName(aLine.name());
        aKeyed.push_back(Keyed { wordAt(aName, 0), wordAt(aName, 8), aLine });
    }
    std::sort(aKeyed.begin(), aKeyed.end(), [](const Keyed& a, const Keyed& b) {
        if (a.nFirst != b.nFirst)
            return a.nFirst < b.nFirst;
        if (a.nSecond != b.nSecond)
            return a.nSecond < b.nSecond;
        return std::strcmp(a.aLine.name(), b.aLine.name()) < 0;
    });
    std::transform(aKeyed.begin(), aKeyed.end(), m_aLines.begin(),
        [](const Keyed& rKeyed) { return rKeyed.aLine; });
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
    const LineCoder* pCoder = m_pCoder.load(std::memory_order_acquire);
    thread_local std::string t_aLine; // a line being coded
    std::string& rLine = pCoder ? t_aLine : aLine.aText;
    rLine.clear();
    // Room for the whole line at once: grown field by field, a line was copied five times.
    rLine.reserve(2 * rEntry.aURL.size() + LINE_ROOM);
    appendEntry(rLine, m_bJson, rEntry, m_aStyle);
    if (pCoder) {
        pCoder->encode(rLine, aLine.aText);
        aLine.bCoded = true;
    }
    aLine.nLine = aLine.aText.size();
    appendLocal(aLine.aText, nameIn(rEntry.aURL));
    aLine.aText += '\0';
    aLine.nSize = rEntry.nSize.value_or(-1);
    util::DateTime aDate;
    rEntry.aModified.get(aDate);
    aLine.aModified
        = Time { aDate.Year, aDate.Month, aDate.Day, aDate.Hours, aDate.Minutes, aDate.Seconds };
    return aLine;
}

void ListingLines::add(const Prepared& rLine)
{
    // Enough lines to have met the kinds of a folder (files, folders, links,
    // hidden ones, the common types).
    constexpr std::size_t nLessons = 256;
    std::string_view aCode = rLine.line();
    if (!rLine.bCoded) {
        m_aText.clear();
        if (m_pCoder.load(std::memory_order_relaxed)) {
            m_aCoder.encode(rLine.line(), m_aText);
        } else {
            m_aCoder.learnAndEncode(rLine.line(), m_aText);
            if (++m_nTaught == nLessons)
                m_pCoder.store(&m_aCoder, std::memory_order_release);
        }
        aCode = m_aText;
    }
    const std::string_view aName = std::string_view(rLine.aText).substr(rLine.nLine);
    char* pAt = room(Kept::HEAD + aCode.size() + aName.size());
    m_aLines.push_back(Kept(pAt));
    pAt = writeAt(pAt, rLine.nSize);
    pAt = writeAt(pAt, rLine.aModified);
    pAt = writeAt(pAt, std::uint32_t(aCode.size()));
    pAt = std::copy(aCode.begin(), aCode.end(), pAt);
    std::copy(aName.begin(), aName.end(), pAt);
}

void ListingLines::print(Output& rOutput, const std::string& rOrder, bool bReverse)
{
    // Sorted as handles: the lines stay where they are.
    sortByName();
    if (rOrder == "time")
        std::stable_sort(m_aLines.begin(), m_aLines.end(),
            [](Kept a, Kept b) { return a.modified() > b.modified(); });
    else if (rOrder == "size")
        std::stable_sort(
            m_aLines.begin(), m_aLines.end(), [](Kept a, Kept b) { return a.size() > b.size(); });
    else if (rOrder != "name")
        throw Failure(EXIT_USAGE, "--sort takes name, time or size, not '" + rOrder + "'");
    if (bReverse)
        std::reverse(m_aLines.begin(), m_aLines.end());
    for (const Kept aLine : m_aLines) {
        m_aText.clear();
        m_aCoder.decode(aLine.code(), m_aText);
        rOutput.line(m_aText);
    }
}

} // namespace vdesk
