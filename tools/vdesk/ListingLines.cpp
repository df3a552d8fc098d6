// The lines of a sorted listing, kept compact until they are printed in order.
#include "ListingLines.hpp"

#include <algorithm>
#include <bit>
#include <clocale>
#include <cstdint>
#include <cstring>
#include <optional>

#include "Failure.hpp"
#include "Output.hpp"
#include "Text.hpp"

#include <vona/OrderedWork.hpp>

namespace vdesk {

using namespace com::kel::vona;

namespace {

constexpr std::size_t BLOCK_SIZE = 1 << 20;
// What a line needs besides its URL (twice: the URL and the name), in the longest form (JSON).
constexpr std::size_t LINE_ROOM = 192;
// Printed lines are decoded and written in runs of this many (some 60 KiB of
// JSON); a listing of a few runs is printed by its thread alone. The helpers
// take four runs at a time (waking one costs some microseconds) and at most
// four such batches wait to be written.
constexpr std::size_t PRINT_RUN = 256;
constexpr OrderedWork<std::size_t, std::string>::Pace PRINT_PACE { 4, 4, 4 };
// How many lines ahead a line's record is asked for from memory.
constexpr std::size_t PREFETCH = 8;
// The lines are sorted in parts of about this many, at most MAX_PARTS: few
// enough that moving each line to its part stays in the processor's cache.
// Two parts are sorted by the printing thread alone.
constexpr std::size_t PART_SIZE = 512;
constexpr std::size_t MAX_PARTS = 64;
constexpr OrderedWork<std::size_t, std::size_t>::Pace SORT_PACE { 2, 1 };
// They are shared out to their parts in slices of this many.
constexpr std::size_t SLICE = 8192;
// A listing of fewer lines is sorted and printed by its thread alone (in the
// same steps): waking helpers would cost more than they do (a 10,000-line
// listing printed some milliseconds later with them).
constexpr std::size_t HELPED_FROM = 32768;

// The helpers a listing of this many lines is printed with: none, or as many
// as the machine gives.
std::optional<unsigned> helpersFor(std::size_t nLines)
{
    return nLines < HELPED_FROM ? std::optional<unsigned>(0) : std::nullopt;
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
    unsigned char aBytes[8] = {};
    if (nFrom < aName.size())
        std::memcpy(aBytes, aName.data() + nFrom, std::min<std::size_t>(8, aName.size() - nFrom));
    std::uint64_t nWord = 0;
    std::memcpy(&nWord, aBytes, sizeof nWord);
    if constexpr (std::endian::native == std::endian::little)
        nWord = __builtin_bswap64(nWord);
    return nWord;
}

// The bytes of a word of a name (see wordAt), the first one first.
void wordToBytes(std::uint64_t nWord, char* pBytes)
{
    if constexpr (std::endian::native == std::endian::little)
        nWord = __builtin_bswap64(nWord);
    std::memcpy(pBytes, &nWord, sizeof nWord);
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

// The two words of a line as one number, compared without a branch.
__extension__ typedef unsigned __int128 Wide;

Wide wide(std::uint64_t nFirst, std::uint64_t nSecond) { return Wide(nFirst) << 64 | nSecond; }

// The number of splitters at or before a line's words: the part it goes to.
// The search does not branch on what it compares: the lines come in no
// order, so a branch would go the wrong way every other time.
std::size_t partOf(Wide nLine, const std::vector<Wide>& rSplitters)
{
    const Wide* pBase = rSplitters.data();
    for (std::size_t nLeft = rSplitters.size(); nLeft > 1;) {
        const std::size_t nHalf = nLeft / 2;
        pBase += nHalf * std::size_t(nLine >= pBase[nHalf]);
        nLeft -= nHalf;
    }
    return std::size_t(pBase - rSplitters.data()) + std::size_t(nLine >= *pBase);
}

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

bool ListingLines::before(const Kept& a, const Kept& b)
{
    if (a.nFirst != b.nFirst)
        return a.nFirst < b.nFirst;
    if (a.nSecond != b.nSecond)
        return a.nSecond < b.nSecond;
    return std::strcmp(record(a).pName, record(b).pName) < 0;
}

void ListingLines::collate()
{
    std::stable_sort(m_aLines.begin(), m_aLines.end(), [](const Kept& a, const Kept& b) {
        return std::strcoll(record(a).pName, record(b).pName) < 0;
    });
    if (m_eOrder != Order::NAME)
        std::stable_sort(m_aLines.begin(), m_aLines.end(),
            [](const Kept& a, const Kept& b) { return a.nFirst < b.nFirst; });
}

void ListingLines::sortInParts()
{
    const std::size_t nLines = m_aLines.size();
    const std::size_t nParts = std::clamp<std::size_t>(nLines / PART_SIZE, 1, MAX_PARTS);
    if (nParts == 1) {
        std::sort(m_aLines.begin(), m_aLines.end(), before);
        return;
    }
    // The parts are split by the words of an even sample of the lines,
    // several a part, sorted: they come out near their size however the
    // names are spread. Lines of the same words go to the same part, where
    // the rest of their names decides.
    const std::size_t nSample = std::min(nLines, nParts * 16);
    std::vector<Wide> aSample;
    aSample.reserve(nSample);
    for (std::size_t n = 0; n < nSample; ++n) {
        const Kept& rLine = m_aLines[n * nLines / nSample];
        aSample.push_back(wide(rLine.nFirst, rLine.nSecond));
    }
    std::sort(aSample.begin(), aSample.end());
    std::vector<Wide> aSplitters;
    aSplitters.reserve(nParts - 1);
    for (std::size_t nPart = 1; nPart < nParts; ++nPart)
        aSplitters.push_back(aSample[nPart * nSample / nParts]);
    // Which part each line goes to is found for slices of the lines on a
    // few threads; the parts' sizes come back in turn.
    std::vector<std::uint8_t> aPartOf(nLines);
    std::vector<std::size_t> aBounds(nParts + 1, 0);
    OrderedWork<std::size_t, std::vector<std::size_t>> aSplit(
        [&](const std::size_t& nFrom) {
            std::vector<std::size_t> aSizes(nParts, 0);
            const std::size_t nTo = std::min(nFrom + SLICE, nLines);
            auto aLine = m_aLines.cbegin() + std::ptrdiff_t(nFrom);
            for (std::size_t n = nFrom; n < nTo; ++n, ++aLine) {
                aPartOf[n] = std::uint8_t(partOf(wide(aLine->nFirst, aLine->nSecond), aSplitters));
                ++aSizes[aPartOf[n]];
            }
            return aSizes;
        },
        [&](std::vector<std::size_t>& rSizes) {
            for (std::size_t nPart = 0; nPart < nParts; ++nPart)
                aBounds[nPart + 1] += rSizes[nPart];
        },
        { 1, 1 }, helpersFor(nLines));
    for (std::size_t nFrom = 0; nFrom < nLines; nFrom += SLICE)
        aSplit.add(nFrom);
    aSplit.finish();
    for (std::size_t nPart = 1; nPart <= nParts; ++nPart)
        aBounds[nPart] += aBounds[nPart - 1];
    // Each line is moved once, to the next free place of its part; what was
    // there takes its place and is moved on in turn.
    std::vector<std::size_t> aFree(aBounds.begin(), aBounds.end() - 1);
    for (std::size_t nPart = 0; nPart < nParts; ++nPart) {
        while (aFree[nPart] < aBounds[nPart + 1]) {
            const std::size_t nAt = aFree[nPart];
            const std::uint8_t nOwn = aPartOf[nAt];
            if (nOwn == nPart) {
                ++aFree[nPart];
                continue;
            }
            const std::size_t nTo = aFree[nOwn]++;
            std::swap(m_aLines[nAt], m_aLines[nTo]);
            std::swap(aPartOf[nAt], aPartOf[nTo]);
        }
    }
    // The parts are sorted on a few threads.
    OrderedWork<std::size_t, std::size_t> aSort(
        [&](const std::size_t& nPart) {
            std::sort(m_aLines.begin() + std::ptrdiff_t(aBounds[nPart]),
                m_aLines.begin() + std::ptrdiff_t(aBounds[nPart + 1]), before);
            return nPart;
        },
        [](std::size_t&) {}, SORT_PACE, helpersFor(nLines));
    for (std::size_t nPart = 0; nPart < nParts; ++nPart)
        aSort.add(nPart);
    aSort.finish();
}

std::size_t ListingLines::wordsToBytes(const Kept& rLine, char* pBytes) const
{
    if (m_eOrder != Order::NAME) {
        wordToBytes(rLine.nSecond, pBytes);
        return 8;
    }
    wordToBytes(rLine.nFirst, pBytes);
    wordToBytes(rLine.nSecond, pBytes + 8);
    return 16;
}

void ListingLines::nameOf(const Kept& rLine, std::string& rName) const
{
    rName.clear();
    const char* pRest = record(rLine).pName;
    if (!m_bBytes) {
        rName += pRest;
        return;
    }
    // The words' bytes, up to the name's end; the rest only when they are full.
    char aWords[16];
    const std::size_t nInWords = wordsToBytes(rLine, aWords);
    const std::size_t nName = std::find(aWords, aWords + nInWords, '\0') - aWords;
    rName.append(aWords, nName);
    if (nName == nInWords)
        rName += pRest;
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
    thread_local std::string t_aName;
    t_aName.clear();
    appendLocal(t_aName, nameIn(rEntry.aURL));
    std::string& rLine = pCoder ? t_aLine : aLine.aText;
    rLine.clear();
    // Room for the whole line at once: grown field by field, a line was copied five times.
    rLine.reserve(2 * rEntry.aURL.size() + LINE_ROOM);
    appendEntry(rLine, m_bJson, rEntry, m_aStyle);
    if (pCoder) {
        pCoder->encode(rLine, t_aName, aLine.aText);
        aLine.bCoded = true;
    }
    aLine.nLine = aLine.aText.size();
    aLine.aText += t_aName;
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
    // The name and its zero.
    std::string_view aName = std::string_view(rLine.aText).substr(rLine.nLine);
    std::string_view aCode = rLine.line();
    if (!rLine.bCoded) {
        const std::string_view aOwnName = aName.substr(0, aName.size() - 1);
        m_aText.clear();
        if (m_pCoder.load(std::memory_order_relaxed)) {
            m_aCoder.encode(rLine.line(), aOwnName, m_aText);
        } else {
            m_aCoder.learnAndEncode(rLine.line(), aOwnName, m_aText);
            if (++m_nTaught == nLessons)
                m_pCoder.store(&m_aCoder, std::memory_order_release);
        }
        aCode = m_aText;
    }
    // What the words hold of the name is not kept again.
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
    // The lines are moved where they are: a copy into one array would double
    // what they take at the moment the listing takes the most.
    if (m_bBytes)
        sortInParts();
    else
        collate();
    // Runs of lines are decoded on a few threads, each into one block that
    // is written at once, in turn.
    const std::size_t nLines = m_aLines.size();
    const char cEnd = rOutput.lineEnd();
    OrderedWork<std::size_t, std::string> aWork(
        [&](const std::size_t& nFrom) {
            const std::size_t nTo = std::min(nFrom + PRINT_RUN, nLines);
            std::string aText;
            std::string aName;
            const auto lineAt = [&](std::size_t n) -> const Kept& {
                return m_aLines[bReverse ? nLines - 1 - n : n];
            };
            for (std::size_t n = nFrom; n < nTo; ++n) {
                // In name order the records lie all over the blocks: each is
                // asked for from memory a few lines before it is decoded.
                if (n + PREFETCH < nTo)
                    __builtin_prefetch(lineAt(n + PREFETCH).pAt);
                const Kept& rLine = lineAt(n);
                nameOf(rLine, aName);
                m_aCoder.decode(record(rLine).aCode, aName, aText);
                aText += cEnd;
                // The lines of a run are much alike in length.
                if (n == nFrom)
                    aText.reserve(aText.size() * (nTo - nFrom) * 5 / 4);
            }
            return aText;
        },
        [&](std::string& rText) { rOutput.lines(rText); }, PRINT_PACE, helpersFor(nLines));
    for (std::size_t nFrom = 0; nFrom < nLines; nFrom += PRINT_RUN)
        aWork.add(nFrom);
    aWork.finish();
}

} // namespace vdesk
