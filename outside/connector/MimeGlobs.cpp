// The file-name patterns of the shared MIME-info database and the guess they give.
#include "MimeGlobs.hpp"

#include <vona/LineReader.hpp>

#include <algorithm>
#include <cstdlib>
#include <fnmatch.h>

namespace com::kel::vona::hierarchy {

namespace {

std::string lower(const std::string& rText)
{
    std::string aResult(rText);
    for (char& c : aResult)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return aResult;
}

bool hasWildcard(const std::string& rText)
{
    return rText.find_first_of("*?[") != std::string::npos;
}

// Splits "a:b:c" into its fields.
std::vector<std::string> fields(const std::string& rLine)
{
    std::vector<std::string> aFields;
    std::size_t nStart = 0;
    for (;;) {
        std::size_t nEnd = rLine.find(':', nStart);
        aFields.push_back(rLine.substr(nStart, nEnd == std::string::npos ? nEnd : nEnd - nStart));
        if (nEnd == std::string::npos)
            return aFields;
        nStart = nEnd + 1;
    }
}

bool isCaseSensitive(const std::string& rFlags)
{
    std::size_t nStart = 0;
    while (nStart <= rFlags.size()) {
        std::size_t nEnd = rFlags.find(',', nStart);
        if (nEnd == std::string::npos)
            nEnd = rFlags.size();
        if (rFlags.compare(nStart, nEnd - nStart, "cs") == 0)
            return true;
        nStart = nEnd + 1;
    }
    return false;
}

} // namespace

void MimeGlobs::addFile(const std::string& rContent, const std::unordered_set<std::string>& rHidden,
    std::unordered_set<std::string>& rHiddenHere)
{
    std::string aLine;
    for (LineReader aLines(rContent); aLines.next(aLine);) {
        if (aLine.empty() || aLine.front() == '#')
            continue;
        std::vector<std::string> aFields = fields(aLine);
        if (aFields.size() < 3 || aFields[1].empty() || aFields[2].empty())
            continue;
        const std::string& rType = aFields[1];
        const std::string& rPattern = aFields[2];
        if (rPattern == "__NOGLOBS__") {
            rHiddenHere.insert(rType);
            continue;
        }
        if (rHidden.count(rType) || !m_aSeen.insert(rType + ':' + rPattern).second)
            continue;
        Glob aGlob { rType, std::atoi(aFields[0].c_str()), m_nCount++ };
        addGlob(rPattern, aFields.size() > 3 && isCaseSensitive(aFields[3]), aGlob);
    }
}

void MimeGlobs::addGlob(const std::string& rPattern, bool bCaseSensitive, const Glob& rGlob)
{
    if (!hasWildcard(rPattern)) {
        if (bCaseSensitive)
            m_aLiteral[rPattern].push_back(rGlob);
        else
            m_aLiteralFolded[lower(rPattern)].push_back(rGlob);
    } else if (rPattern.front() == '*' && !hasWildcard(rPattern.substr(1))) {
        const std::string aSuffix = bCaseSensitive ? rPattern.substr(1) : lower(rPattern.substr(1));
        SuffixTable& rTable = (bCaseSensitive ? m_aSuffix : m_aSuffixFolded)[aSuffix.size()];
        rTable.aTable[aSuffix].push_back(rGlob);
        if (!aSuffix.empty())
            rTable.aFirstBytes.set(static_cast<unsigned char>(aSuffix.front()));
    } else {
        m_aGeneral.push_back(
            Pattern { bCaseSensitive ? rPattern : lower(rPattern), bCaseSensitive, rGlob });
    }
}

const MimeGlobs::Glob* MimeGlobs::best(
    const Table& rTable, std::string_view aKey, const Glob* pSoFar)
{
    auto aFound = rTable.find(aKey);
    if (aFound == rTable.end())
        return pSoFar;
    for (const Glob& rGlob : aFound->second)
        if (!pSoFar || rGlob.nWeight > pSoFar->nWeight
            || (rGlob.nWeight == pSoFar->nWeight && rGlob.nOrder < pSoFar->nOrder))
            pSoFar = &rGlob;
    return pSoFar;
}

const MimeGlobs::Glob* MimeGlobs::SuffixTable::best(
    std::string_view aSuffix, const Glob* pSoFar) const
{
    if (!aSuffix.empty() && !aFirstBytes.test(static_cast<unsigned char>(aSuffix.front())))
        return pSoFar;
    return MimeGlobs::best(aTable, aSuffix, pSoFar);
}

const MimeGlobs::Glob* MimeGlobs::matchSuffix(std::string_view aName, std::string_view aLower) const
{
    // Walks the suffix lengths of both tables together, longest first: the first length with a
    // match decides.
    auto aExact = m_aSuffix.begin();
    auto aFolded = m_aSuffixFolded.begin();
    while (aExact != m_aSuffix.end() || aFolded != m_aSuffixFolded.end()) {
        std::size_t nExact = aExact != m_aSuffix.end() ? aExact->first : 0;
        std::size_t nFolded = aFolded != m_aSuffixFolded.end() ? aFolded->first : 0;
        std::size_t nLength = std::max(nExact, nFolded);
        const Glob* pBest = nullptr;
        if (nLength <= aName.size()) {
            if (nExact == nLength)
                pBest = aExact->second.best(aName.substr(aName.size() - nLength), pBest);
            if (nFolded == nLength)
                pBest = aFolded->second.best(aLower.substr(aLower.size() - nLength), pBest);
        }
        if (pBest)
            return pBest;
        if (nExact == nLength)
            ++aExact;
        if (nFolded == nLength)
            ++aFolded;
    }
    return nullptr;
}

std::string MimeGlobs::match(const std::string& rName) const
{
    if (rName.empty())
        return std::string();
    const std::string aLower = lower(rName);
    const Glob* pBest = best(m_aLiteralFolded, aLower, best(m_aLiteral, rName, nullptr));
    if (pBest)
        return pBest->aType;
    pBest = matchSuffix(rName, aLower);
    for (const Pattern& rPattern : m_aGeneral) {
        if (pBest && rPattern.aGlob.nWeight <= pBest->nWeight)
            continue;
        const std::string& rSubject = rPattern.bCaseSensitive ? rName : aLower;
        if (::fnmatch(rPattern.aPattern.c_str(), rSubject.c_str(), 0) == 0)
            pBest = &rPattern.aGlob;
    }
    return pBest ? pBest->aType : std::string();
}

} // namespace com::kel::vona::hierarchy
