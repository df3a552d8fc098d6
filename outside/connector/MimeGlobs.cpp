// The file-name patterns of the shared MIME-info database and the guess they give.
#include "MimeGlobs.hpp"

#include <vona/LineReader.hpp>
#include <vona/Strings.hpp>

#include <algorithm>
#include <cstdlib>
#include <fnmatch.h>

namespace com::kel::vona::hierarchy {

namespace {

std::string lower(std::string_view aText)
{
    std::string aResult(aText);
    for (char& c : aResult)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return aResult;
}

bool hasWildcard(std::string_view aText)
{
    return aText.find_first_of("*?[") != std::string_view::npos;
}

// The longest run of plain characters in a pattern, which every match contains; empty when the
// pattern escapes characters or has brackets other than a plain set (fnmatch's own reading of
// those is left to it).
std::string requiredText(const std::string& rPattern)
{
    if (rPattern.find('\\') != std::string::npos)
        return std::string();
    std::string_view aLongest;
    std::size_t nRun = 0;
    for (std::size_t i = 0; i <= rPattern.size(); ++i) {
        const char c = i < rPattern.size() ? rPattern[i] : '*';
        if (c != '*' && c != '?' && c != '[')
            continue;
        if (i - nRun > aLongest.size())
            aLongest = std::string_view(rPattern).substr(nRun, i - nRun);
        if (c == '[') {
            // A ']' right after "[" or "[!" belongs to the set.
            std::size_t nClose = i + 1;
            if (nClose < rPattern.size() && (rPattern[nClose] == '!' || rPattern[nClose] == '^'))
                ++nClose;
            nClose = rPattern.find_first_of("[]", nClose + 1);
            // Unclosed, or with a class such as "[:alpha:]" inside.
            if (nClose == std::string::npos || rPattern[nClose] == '[')
                return std::string();
            i = nClose;
        }
        nRun = i + 1;
    }
    return std::string(aLongest);
}

// The name in lower case in rOut (room for the name and its closing zero).
std::string_view lowerInto(std::string_view aName, char* pOut)
{
    for (std::size_t i = 0; i < aName.size(); ++i) {
        const char c = aName[i];
        pOut[i] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    pOut[aName.size()] = '\0';
    return std::string_view(pOut, aName.size());
}

// The first nMost fields of "a:b:c"; the count found.
std::size_t fields(std::string_view aLine, std::string_view* pFields, std::size_t nMost)
{
    std::size_t nFound = 0;
    while (nFound < nMost) {
        const std::size_t nEnd = aLine.find(':');
        pFields[nFound++] = aLine.substr(0, nEnd);
        if (nEnd == std::string_view::npos)
            break;
        aLine.remove_prefix(nEnd + 1);
    }
    return nFound;
}

bool isCaseSensitive(std::string_view aFlags)
{
    std::size_t nStart = 0;
    while (nStart <= aFlags.size()) {
        std::size_t nEnd = aFlags.find(',', nStart);
        if (nEnd == std::string_view::npos)
            nEnd = aFlags.size();
        if (aFlags.substr(nStart, nEnd - nStart) == "cs")
            return true;
        nStart = nEnd + 1;
    }
    return false;
}

} // namespace

void MimeGlobs::addFile(const std::string& rContent, const TextSet& rHidden, TextSet& rHiddenHere)
{
    // One pattern a line: room for them all up front spares rehashing while the file is read.
    const auto nLines
        = static_cast<std::size_t>(std::count(rContent.begin(), rContent.end(), '\n'));
    m_aSeen.reserve(m_aSeen.size() + nLines);
    m_aTypes.reserve(m_aTypes.size() + nLines);
    std::string_view aLine;
    std::string aSeen;
    for (LineReader aLines(rContent); aLines.next(aLine);) {
        if (aLine.empty() || aLine.front() == '#')
            continue;
        std::string_view aFields[4];
        const std::size_t nFields = fields(aLine, aFields, 4);
        if (nFields < 3 || aFields[1].empty() || aFields[2].empty())
            continue;
        const std::string_view aType = aFields[1];
        const std::string_view aPattern = aFields[2];
        if (aPattern == "__NOGLOBS__") {
            rHiddenHere.emplace(aType);
            continue;
        }
        aSeen.assign(aType).append(1, ':').append(aPattern);
        if (rHidden.find(aType) != rHidden.end() || !m_aSeen.insert(aSeen).second)
            continue;
        auto aKnown = m_aTypes.find(aType);
        if (aKnown == m_aTypes.end())
            aKnown = m_aTypes.emplace(aType, fromAscii(aType)).first;
        const Glob aGlob { &*aKnown, std::atoi(std::string(aFields[0]).c_str()), m_nCount++ };
        addGlob(aPattern, nFields > 3 && isCaseSensitive(aFields[3]), aGlob);
    }
}

void MimeGlobs::addGlob(std::string_view aText, bool bCaseSensitive, const Glob& rGlob)
{
    if (!hasWildcard(aText)) {
        const std::string aName = bCaseSensitive ? std::string(aText) : lower(aText);
        (bCaseSensitive ? m_aLiteral : m_aLiteralFolded)[aName.size()].add(aName, rGlob);
    } else if (aText.front() == '*' && !hasWildcard(aText.substr(1))) {
        const std::string aSuffix
            = bCaseSensitive ? std::string(aText.substr(1)) : lower(aText.substr(1));
        suffixTable(aSuffix.size(), bCaseSensitive).add(aSuffix, rGlob);
    } else {
        std::string aPattern = bCaseSensitive ? std::string(aText) : lower(aText);
        std::string aRequired = requiredText(aPattern);
        m_aGeneral.push_back(
            Pattern { std::move(aPattern), bCaseSensitive, rGlob, std::move(aRequired) });
    }
}

void MimeGlobs::KeyTable::add(const std::string& rKey, const Glob& rGlob)
{
    aTable[rKey].push_back(rGlob);
    if (!rKey.empty())
        aFirstBytes.set(static_cast<unsigned char>(rKey.front()));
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

const MimeGlobs::Glob* MimeGlobs::KeyTable::best(std::string_view aKey, const Glob* pSoFar) const
{
    if (!aKey.empty() && !aFirstBytes.test(static_cast<unsigned char>(aKey.front())))
        return pSoFar;
    return MimeGlobs::best(aTable, aKey, pSoFar);
}

const MimeGlobs::Glob* MimeGlobs::bestLiteral(
    const std::map<std::size_t, KeyTable>& rTables, std::string_view aName, const Glob* pSoFar)
{
    auto aFound = rTables.find(aName.size());
    return aFound == rTables.end() ? pSoFar : aFound->second.best(aName, pSoFar);
}

MimeGlobs::KeyTable& MimeGlobs::suffixTable(std::size_t nLength, bool bCaseSensitive)
{
    auto aAt = std::lower_bound(m_aSuffixes.begin(), m_aSuffixes.end(), nLength,
        [](const SuffixLength& rLength, std::size_t n) { return rLength.nLength > n; });
    if (aAt == m_aSuffixes.end() || aAt->nLength != nLength)
        aAt = m_aSuffixes.insert(aAt, SuffixLength { nLength, {}, {} });
    return bCaseSensitive ? aAt->aExact : aAt->aFolded;
}

const MimeGlobs::Glob* MimeGlobs::matchSuffix(std::string_view aName, std::string_view aLower) const
{
    // Longest first: the first length with a match decides.
    for (const SuffixLength& rLength : m_aSuffixes) {
        if (rLength.nLength > aName.size())
            continue;
        const std::size_t nAt = aName.size() - rLength.nLength;
        // Most lengths have no pattern starting with the name's byte there.
        if (nAt < aName.size()
            && !rLength.aExact.aFirstBytes.test(static_cast<unsigned char>(aName[nAt]))
            && !rLength.aFolded.aFirstBytes.test(static_cast<unsigned char>(aLower[nAt])))
            continue;
        if (const Glob* pBest = rLength.aFolded.best(
                aLower.substr(nAt), rLength.aExact.best(aName.substr(nAt), nullptr)))
            return pBest;
    }
    return nullptr;
}

const MimeGlobs::Glob* MimeGlobs::matchGeneral(
    std::string_view aName, std::string_view aLower, const Glob* pSoFar) const
{
    std::string aExact; // the name with its closing zero, made for a case-sensitive pattern
    for (const Pattern& rPattern : m_aGeneral) {
        if (pSoFar && rPattern.aGlob.nWeight <= pSoFar->nWeight)
            continue;
        const std::string_view aSubject = rPattern.bCaseSensitive ? aName : aLower;
        if (aSubject.find(rPattern.aRequired) == std::string_view::npos)
            continue;
        if (rPattern.bCaseSensitive && aExact.empty())
            aExact = aName;
        const char* pSubject = rPattern.bCaseSensitive ? aExact.c_str() : aLower.data();
        if (::fnmatch(rPattern.aPattern.c_str(), pSubject, 0) == 0)
            pSoFar = &rPattern.aGlob;
    }
    return pSoFar;
}

const MimeGlobs::Type* MimeGlobs::match(std::string_view aName) const
{
    if (aName.empty())
        return nullptr;
    // File names fit the buffer on the stack; a longer text gets one of its own.
    char aShort[256];
    std::string aLong;
    if (aName.size() >= sizeof aShort)
        aLong.resize(aName.size());
    const std::string_view aLower = lowerInto(aName, aLong.empty() ? aShort : aLong.data());
    const Glob* pBest
        = bestLiteral(m_aLiteralFolded, aLower, bestLiteral(m_aLiteral, aName, nullptr));
    if (pBest)
        return pBest->pType;
    pBest = matchGeneral(aName, aLower, matchSuffix(aName, aLower));
    return pBest ? pBest->pType : nullptr;
}

} // namespace com::kel::vona::hierarchy
