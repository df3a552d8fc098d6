// The lines of a sorted listing, kept compact until they are printed in order.
#include "ListingLines.hpp"

#include <algorithm>
#include <bit>
#include <clocale>
#include <cstdint>
#include <cstring>

#include "Failure.hpp"
#include "Output.hpp"
#include "Text.hpp"

namespace vdesk {

using namespace com::kel::vona;

namespace {

constexpr std::size_t BLOCK_SIZE = 1 << 20;
// What a line needs besides its URL (twice: the URL and the name), in the longest form (JSON).
constexpr std::size_t LINE_ROOM = 192;
// Printed lines are gathered up to this much and written at once.
constexpr std::size_t PRINT_BLOCK = 1 << 16;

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
    unsigned char aBytes[8] = {};
    if (nFrom < aName.size())
        std::memcpy(aBytes, aName.data() + nFrom, std::min<std::size_t>(8, aName.size() - nFrom));
    std::uint64_t nWord = 0;
    std::memcpy(&nWord, aBytes, sizeof nWord);
    return std::endian::native == std::endian::little ? __builtin_bswap64(nWord) : nWord;
}

// A time as one number that compares as its fields do in turn: each but the
// year is below 256.
std::uint64_t timeKey(const ListingLines::Time& rTime)
{
    std::uint64_t nKey = rTime[0];
    for (std::size_t i = 1; i < rTime.size(); ++i)
        nKey = nKey << 8 | std::uint8_t(rTime[i]);
    return nKey;
}

// A size as a number that compares as sizes do, none (-1) below all others.
std::uint64_t sizeKey(Int64 nSize) { return std::uint64_t(nSize) ^ std::uint64_t(1) << 63; }

char* writeLength(char* pAt, std::size_t nLength)
{
    for (; nLength >= 0x80; nLength >>= 7)
        *pAt++ = char(0x80 | (nLength & 0x7F));
    *pAt++ = char(nLength);
    return pAt;
}

std::size_t lengthSize(std::size_t nLength)
{
    std::size_t nBytes = 1;
    for (; nLength >= 0x80; nLength >>= 7)
        ++nBytes;
    return nBytes;
}

} // namespace

ListingLines::Record::Record(const char* pAt)
{
    std::size_t nLength = 0;
    for (unsigned nShift = 0;; nShift += 7) {
        const auto nByte = std::uint8_t(*pAt++);
        nLength |= std::size_t(nByte & 0x7F) << nShift;
        if (nByte < 0x80)
            break;
    }
    aCode = std::string_view(pAt, nLength);
    pName = pAt + nLength;
}

ListingLines::ListingLines(bool bJson, const ListStyle& rStyle, const std::string& rOrder)
    : m_bJson(bJson)
    , m_aStyle(rStyle)
    , m_aOrder(rOrder)
    , m_eOrder(rOrder == "name" ? Order::NAME
            : rOrder == "time"  ? Order::TIME
            : rOrder == "size"  ? Order::SIZE
                                : Order::NONE)
    , m_bBytes(collatesAsBytes())
{
}

void ListingLines::sort(std::deque<Kept>& rLines) const
{
    if (!m_bBytes) {
        std::stable_sort(rLines.begin(), rLines.end(), [](const Kept& a, const Kept& b) {
            return std::strcoll(record(a).pName, record(b).pName) < 0;
        });
        if (m_eOrder != Order::NAME)
            std::stable_sort(rLines.begin(), rLines.end(),
                [](const Kept& a, const Kept& b) { return a.nFirst < b.nFirst; });
        return;
    }
    // The names of one folder differ, so no two lines compare equal and the
    // order is the stable one.
    std::sort(rLines.begin(), rLines.end(), [](const Kept& a, const Kept& b) {
        if (a.nFirst != b.nFirst)
            return a.nFirst < b.nFirst;
        if (a.nSecond != b.nSecond)
            return a.nSecond < b.nSecond;
        return std::strcmp(record(a).pName, record(b).pName) < 0;
    });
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
    // The name and its zero; what the words hold of it is not kept again.
    std::string_view aName = std::string_view(rLine.aText).substr(rLine.nLine);
    Kept aKept { 0, 0, nullptr };
    if (m_bBytes) {
        const std::size_t nInWords = m_eOrder == Order::NAME ? 16 : 8;
        aKept.nFirst = wordAt(aName, 0);
        aKept.nSecond = wordAt(aName, 8);
        aName.remove_prefix(std::min(nInWords, aName.size() - 1));
    }
    if (m_eOrder == Order::TIME || m_eOrder == Order::SIZE) {
        aKept.nSecond = aKept.nFirst;
        // The largest first.
        aKept.nFirst = ~(m_eOrder == Order::TIME ? timeKey(rLine.aModified) : sizeKey(rLine.nSize));
    }
    char* pAt = room(lengthSize(aCode.size()) + aCode.size() + aName.size());
    aKept.pAt = pAt;
    pAt = writeLength(pAt, aCode.size());
    pAt = std::copy(aCode.begin(), aCode.end(), pAt);
    std::copy(aName.begin(), aName.end(), pAt);
    m_aLines.push_back(aKept);
}

void ListingLines::print(Output& rOutput, bool bReverse)
{
    if (m_eOrder == Order::NONE)
        throw Failure(EXIT_USAGE, "--sort takes name, time or size, not '" + m_aOrder + "'");
    // Sorted where they are: a copy into one array would double what the
    // lines take at the moment the listing takes the most.
    sort(m_aLines);
    if (bReverse)
        std::reverse(m_aLines.begin(), m_aLines.end());
    const char cEnd = rOutput.lineEnd();
    m_aText.clear();
    for (const Kept& rKept : m_aLines) {
        m_aCoder.decode(record(rKept).aCode, m_aText);
        m_aText += cEnd;
        if (m_aText.size() >= PRINT_BLOCK) {
            rOutput.lines(m_aText);
            m_aText.clear();
        }
    }
    rOutput.lines(m_aText);
}

} // namespace vdesk
