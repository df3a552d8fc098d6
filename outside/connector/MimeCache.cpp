// A database folder's mime.cache: literal names and "*suffix" patterns to their types.
#include "MimeCache.hpp"

#include <algorithm>
#include <sys/stat.h>

namespace com::kel::vona::hierarchy {

namespace {

constexpr std::uint16_t MAJOR_VERSION = 1;
// The layout whose entries carry weights and the case-sensitive flag.
constexpr std::uint16_t MINOR_VERSION = 2;
// Far above any database's cache; a bigger file is no cache of ours to map.
constexpr std::size_t SIZE_LIMIT = 64 * 1024 * 1024;
// Header: major, minor, then the offsets of nine lists.
constexpr std::size_t HEADER_SIZE = 40;
constexpr std::uint32_t LITERAL_LIST_AT = 12;
constexpr std::uint32_t SUFFIX_TREE_AT = 16;
// A literal entry (name, type, weight and flags) or a tree node (character, then child count
// and first child, or for a leaf type and weight and flags).
constexpr std::size_t ENTRY_SIZE = 12;
constexpr std::uint32_t WEIGHT_MASK = 0xff;
constexpr std::uint32_t CASE_SENSITIVE_FLAG = 0x100;

// The character (UTF-8) that ends aText and its length in bytes; 0 when those bytes are no whole,
// shortest-form character, which no pattern of the tree can end with.
std::size_t lastCharacter(std::string_view aText, std::uint32_t& rCharacter)
{
    const std::size_t nSize = aText.size();
    if (nSize > 0 && static_cast<unsigned char>(aText.back()) < 0x80) {
        rCharacter = static_cast<unsigned char>(aText.back());
        return 1;
    }
    std::size_t nLength = 1;
    while (nLength <= nSize && nLength <= 4
        && (static_cast<unsigned char>(aText[nSize - nLength]) & 0xC0) == 0x80)
        ++nLength;
    if (nLength > nSize || nLength > 4)
        return 0;
    const auto nLead = static_cast<unsigned char>(aText[nSize - nLength]);
    const std::size_t nExpected = nLead < 0x80 ? 1
        : (nLead & 0xE0) == 0xC0               ? 2
        : (nLead & 0xF0) == 0xE0               ? 3
        : (nLead & 0xF8) == 0xF0               ? 4
                                               : 0;
    if (nExpected != nLength)
        return 0;
    std::uint32_t nCharacter = nLength == 1 ? nLead : nLead & (0x7Fu >> nLength);
    for (std::size_t i = nSize - nLength + 1; i < nSize; ++i)
        nCharacter = nCharacter << 6 | (static_cast<unsigned char>(aText[i]) & 0x3F);
    constexpr std::uint32_t LEAST[] = { 0, 0, 0x80, 0x800, 0x10000 };
    if (nCharacter < LEAST[nLength] || nCharacter > 0x10FFFF
        || (nCharacter >= 0xD800 && nCharacter <= 0xDFFF))
        return 0;
    rCharacter = nCharacter;
    return nLength;
}

} // namespace

// Which leaves of a node count: the case-sensitive ones when the path to it spelt the name as it
// is, the others when it spelt the name in lower case.
struct MimeCache::Leaves {
    bool bCaseSensitive;
    bool bFolded;
    std::size_t nLength;
    const TextSet& rHidden;
    std::uint64_t nStart;
};

std::unique_ptr<MimeCache> MimeCache::open(const std::string& rFolder)
{
    struct stat aGlobs { };
    if (::stat((rFolder + "/globs2").c_str(), &aGlobs) != 0)
        return nullptr;
    std::optional<MappedFile> aFile
        = MappedFile::open(rFolder + "/mime.cache", HEADER_SIZE, SIZE_LIMIT, aGlobs.st_mtim);
    std::uint16_t nMajor = 0;
    std::uint16_t nMinor = 0;
    if (!aFile || !aFile->readU16(0, nMajor) || !aFile->readU16(2, nMinor)
        || nMajor != MAJOR_VERSION || nMinor != MINOR_VERSION)
        return nullptr;
    std::unique_ptr<MimeCache> pCache(new MimeCache(std::move(*aFile)));
    pCache->indexLiterals();
    pCache->indexRoots();
    return pCache;
}

void MimeCache::indexRoots()
{
    std::uint32_t nTree = 0;
    if (!m_aFile.readU32(SUFFIX_TREE_AT, nTree) || !m_aFile.readU32(nTree, m_aRoots.nCount)
        || !m_aFile.readU32(nTree + 4, m_aRoots.nFirst)
        || !m_aFile.holds(m_aRoots.nFirst, m_aRoots.nCount, ENTRY_SIZE)) {
        m_aRoots = Nodes {};
        return;
    }
    for (std::uint32_t i = 0; i < m_aRoots.nCount; ++i) {
        const std::uint32_t nNode = m_aRoots.nFirst + ENTRY_SIZE * i;
        std::uint32_t nCharacter = 0;
        Nodes aChildren;
        if (m_aFile.readU32(nNode, nCharacter) && nCharacter != 0 && nCharacter < 0x80
            && !m_aAsciiRoots[nCharacter] && m_aFile.readU32(nNode + 4, aChildren.nCount)
            && m_aFile.readU32(nNode + 8, aChildren.nFirst))
            m_aAsciiRoots[nCharacter] = aChildren;
    }
}

void MimeCache::indexLiterals()
{
    std::uint32_t nList = 0;
    std::uint32_t nCount = 0;
    if (!m_aFile.readU32(LITERAL_LIST_AT, nList) || !m_aFile.readU32(nList, nCount)
        || !m_aFile.holds(nList + 4, nCount, ENTRY_SIZE))
        return;
    for (std::uint32_t i = 0; i < nCount; ++i) {
        std::uint32_t nText = 0;
        std::string_view aText;
        if (m_aFile.readU32(nList + 4 + ENTRY_SIZE * i, nText) && m_aFile.readString(nText, aText)
            && !aText.empty()) {
            m_aLiteralFirstBytes.set(static_cast<unsigned char>(aText.front()));
            m_aLiteralLengths.set(std::min<std::size_t>(aText.size(), 255));
        }
    }
}

MimeCache::MimeCache(MappedFile aFile)
    : m_aFile(std::move(aFile))
{
}

MimeMatch MimeCache::entry(std::uint32_t nType, std::uint32_t nFlags, std::uint32_t nPlace,
    const TextSet& rHidden, std::uint64_t nStart, bool& rCaseSensitive) const
{
    std::string_view aType;
    if (!m_aFile.readString(nType, aType) || aType.empty()
        || (!rHidden.empty() && rHidden.count(aType)))
        return {};
    rCaseSensitive = (nFlags & CASE_SENSITIVE_FLAG) != 0;
    return MimeMatch { aType, static_cast<int>(nFlags & WEIGHT_MASK), nStart + nPlace };
}

std::uint32_t MimeCache::firstLiteral(
    std::uint32_t nList, std::uint32_t nCount, std::string_view aKey) const
{
    std::uint32_t nLow = 0;
    std::uint32_t nHigh = nCount;
    while (nLow < nHigh) {
        const std::uint32_t nMiddle = nLow + (nHigh - nLow) / 2;
        std::uint32_t nText = 0;
        int nOrder = 0;
        if (!m_aFile.readU32(nList + 4 + ENTRY_SIZE * nMiddle, nText)
            || !m_aFile.compareString(nText, aKey, nOrder))
            return nCount;
        if (nOrder < 0)
            nLow = nMiddle + 1;
        else
            nHigh = nMiddle;
    }
    return nLow;
}

MimeMatch MimeCache::literal(std::string_view aName, std::string_view aLower,
    const TextSet& rHidden, std::uint64_t nStart, const MimeMatch& rSoFar) const
{
    MimeMatch aBest = rSoFar;
    const auto mayBeLiteral = [this](std::string_view aKey) {
        return !aKey.empty() && m_aLiteralFirstBytes.test(static_cast<unsigned char>(aKey.front()))
            && m_aLiteralLengths.test(std::min<std::size_t>(aKey.size(), 255));
    };
    // Most names have no literal of their length or first byte: they leave before the list
    // is read.
    if (!mayBeLiteral(aName) && !mayBeLiteral(aLower))
        return aBest;
    std::uint32_t nList = 0;
    std::uint32_t nCount = 0;
    if (!m_aFile.readU32(LITERAL_LIST_AT, nList) || !m_aFile.readU32(nList, nCount)
        || !m_aFile.holds(nList + 4, nCount, ENTRY_SIZE))
        return aBest;
    auto take = [&](std::string_view aKey, bool bCaseSensitive, bool bFolded) {
        if (!mayBeLiteral(aKey))
            return;
        for (std::uint32_t i = firstLiteral(nList, nCount, aKey); i < nCount; ++i) {
            const std::uint32_t nEntry = nList + 4 + ENTRY_SIZE * i;
            std::uint32_t nText = 0;
            std::uint32_t nType = 0;
            std::uint32_t nFlags = 0;
            int nOrder = 0;
            if (!m_aFile.readU32(nEntry, nText) || !m_aFile.compareString(nText, aKey, nOrder)
                || nOrder != 0 || !m_aFile.readU32(nEntry + 4, nType)
                || !m_aFile.readU32(nEntry + 8, nFlags))
                return;
            bool bEntryCaseSensitive = false;
            const MimeMatch aMatch = entry(nType, nFlags, i, rHidden, nStart, bEntryCaseSensitive);
            if (aMatch && (bEntryCaseSensitive ? bCaseSensitive : bFolded) && aMatch.beats(aBest))
                aBest = aMatch;
        }
    };
    if (aName == aLower)
        take(aName, true, true);
    else {
        take(aName, true, false);
        take(aLower, false, true);
    }
    return aBest;
}

bool MimeCache::child(const Nodes& rNodes, std::uint32_t nCharacter, Nodes& rChild) const
{
    // The zeros among a node's children are its leaves: no pattern holds that character.
    if (nCharacter == 0)
        return false;
    if (rNodes == m_aRoots && nCharacter < 0x80) {
        if (!m_aAsciiRoots[nCharacter])
            return false;
        rChild = *m_aAsciiRoots[nCharacter];
        return true;
    }
    if (!m_aFile.holds(rNodes.nFirst, rNodes.nCount, ENTRY_SIZE))
        return false;
    // Children are sorted by character, the leaves (character 0) first.
    std::uint32_t nLow = 0;
    std::uint32_t nHigh = rNodes.nCount;
    while (nLow < nHigh) {
        const std::uint32_t nMiddle = nLow + (nHigh - nLow) / 2;
        const std::uint32_t nNode = rNodes.nFirst + ENTRY_SIZE * nMiddle;
        std::uint32_t nHere = 0;
        m_aFile.readU32(nNode, nHere);
        if (nHere == nCharacter)
            return m_aFile.readU32(nNode + 4, rChild.nCount)
                && m_aFile.readU32(nNode + 8, rChild.nFirst);
        if (nHere < nCharacter)
            nLow = nMiddle + 1;
        else
            nHigh = nMiddle;
    }
    return false;
}

bool MimeCache::branches(const Nodes& rNodes) const
{
    if (!m_aFile.holds(rNodes.nFirst, rNodes.nCount, ENTRY_SIZE))
        return false;
    // Leaves come first; any other entry, in whatever order a damaged file holds them, may be
    // found by a character.
    for (std::uint32_t i = 0; i < rNodes.nCount; ++i) {
        std::uint32_t nCharacter = 0;
        if (m_aFile.readU32(rNodes.nFirst + ENTRY_SIZE * i, nCharacter) && nCharacter != 0)
            return true;
    }
    return false;
}

void MimeCache::offerLeaves(const Nodes& rNodes, const Leaves& rWhich, SuffixMatch& rBest) const
{
    if (!m_aFile.holds(rNodes.nFirst, rNodes.nCount, ENTRY_SIZE))
        return;
    for (std::uint32_t i = 0; i < rNodes.nCount; ++i) {
        const std::uint32_t nNode = rNodes.nFirst + ENTRY_SIZE * i;
        std::uint32_t nCharacter = 0;
        std::uint32_t nType = 0;
        std::uint32_t nFlags = 0;
        m_aFile.readU32(nNode, nCharacter);
        if (nCharacter != 0)
            return;
        m_aFile.readU32(nNode + 4, nType);
        m_aFile.readU32(nNode + 8, nFlags);
        bool bCaseSensitive = false;
        const MimeMatch aMatch
            = entry(nType, nFlags, nNode, rWhich.rHidden, rWhich.nStart, bCaseSensitive);
        if (aMatch && (bCaseSensitive ? rWhich.bCaseSensitive : rWhich.bFolded))
            rBest.offer(aMatch, rWhich.nLength);
    }
}

void MimeCache::suffix(
    std::string_view aName, const TextSet& rHidden, std::uint64_t nStart, SuffixMatch& rBest) const
{
    // The tree holds the suffixes backwards: walk it from the name's last character, once as the
    // name is spelt and once in lower case; the two paths part at the first upper-case letter.
    Nodes aExact = m_aRoots;
    Nodes aFolded = aExact;
    bool bExact = true;
    bool bFolded = true;
    for (std::size_t nUsed = 0;;) {
        if (bExact && bFolded && aExact == aFolded)
            offerLeaves(aExact, Leaves { true, true, nUsed, rHidden, nStart }, rBest);
        else {
            if (bExact)
                offerLeaves(aExact, Leaves { true, false, nUsed, rHidden, nStart }, rBest);
            if (bFolded)
                offerLeaves(aFolded, Leaves { false, true, nUsed, rHidden, nStart }, rBest);
        }
        // How much of the name the answer was read from: what was walked, when no node reached
        // leads further whatever comes before; else also what came next.
        const Nodes aExactHere = aExact;
        const Nodes aFoldedHere = aFolded;
        const bool bExactHere = bExact;
        const bool bFoldedHere = bFolded;
        auto end = [&](std::size_t nNext) {
            const bool bLeads
                = (bExactHere && branches(aExactHere)) || (bFoldedHere && branches(aFoldedHere));
            rBest.read(bLeads ? nNext : nUsed);
        };
        std::uint32_t nCharacter = 0;
        const std::size_t nLength
            = lastCharacter(aName.substr(0, aName.size() - nUsed), nCharacter);
        if (nLength == 0)
            return end(SuffixMatch::WHOLE_NAME);
        const std::uint32_t nFolded = foldedCase(nCharacter);
        if (bExact && bFolded && aExact == aFolded && nFolded == nCharacter) {
            // Still one path: one step for both.
            bExact = bFolded = child(aExact, nCharacter, aExact);
            aFolded = aExact;
        } else {
            bExact = bExact && child(aExact, nCharacter, aExact);
            bFolded = bFolded && child(aFolded, nFolded, aFolded);
        }
        if (!bExact && !bFolded)
            return end(nUsed + nLength);
        nUsed += nLength;
    }
}

std::string_view MimeCache::icon(std::string_view aType, IconList eList) const
{
    // Entries of a type and an icon name, sorted by type.
    constexpr std::size_t ICON_ENTRY_SIZE = 8;
    std::uint32_t nList = 0;
    std::uint32_t nCount = 0;
    if (!m_aFile.readU32(static_cast<std::uint32_t>(eList), nList)
        || !m_aFile.readU32(nList, nCount) || !m_aFile.holds(nList + 4, nCount, ICON_ENTRY_SIZE))
        return {};
    std::uint32_t nLow = 0;
    std::uint32_t nHigh = nCount;
    while (nLow < nHigh) {
        const std::uint32_t nMiddle = nLow + (nHigh - nLow) / 2;
        const std::uint32_t nEntry = nList + 4 + ICON_ENTRY_SIZE * nMiddle;
        std::uint32_t nType = 0;
        std::string_view aHere;
        if (!m_aFile.readU32(nEntry, nType) || !m_aFile.readString(nType, aHere))
            return {};
        if (aHere == aType) {
            std::uint32_t nIcon = 0;
            std::string_view aIcon;
            return m_aFile.readU32(nEntry + 4, nIcon) && m_aFile.readString(nIcon, aIcon)
                ? aIcon
                : std::string_view();
        }
        if (aHere < aType)
            nLow = nMiddle + 1;
        else
            nHigh = nMiddle;
    }
    return {};
}

} // namespace com::kel::vona::hierarchy
