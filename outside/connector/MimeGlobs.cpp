// The file-name patterns of the shared MIME-info database and the guess they give.
#include "MimeGlobs.hpp"

#include <vona/LineReader.hpp>

#include <algorithm>
#include <cstdlib>
#include <fnmatch.h>

namespace com::kel::vona::hierarchy {

namespace {

std::string lower(std::string_view aText)
{
    std::string aResult(aText);
    for (char& c : aResult)
        c = foldedCase(c);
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
        // The place past the end counts as a '*', so that the last run is closed like the others.
        const char c = i < rPattern.size() ? rPattern[i] : '*';
        if (c != '*' && c != '?' && c != '[')
            continue;
        // For "*.tar.?z" the runs are empty, ".tar." and "z", so ".tar." is kept.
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
            // The scan goes on behind the closing bracket, since a name contains just one
            // character of the set and not its text.
            i = nClose;
        }
        nRun = i + 1;
    }
    return std::string(aLongest);
}

// The first nMost fields of "a:b:c"; the count found.
std::size_t fields(std::string_view aLine, std::string_view* pFields, std::size_t nMost)
{
    std::size_t nFound = 0;
    while (nFound < nMost) {
        const std::size_t nEnd = aLine.find(':');
        pFields[nFound++] = aLine.substr(0, nEnd);
        // The last field has no colon behind it. Once nMost fields are found, whatever follows
        // them is ignored.
        if (nEnd == std::string_view::npos)
            break;
        aLine.remove_prefix(nEnd + 1);
    }
    return nFound;
}

// The flags are a comma-separated list and each is compared whole, so "cs" counts in "x,cs" but
// "csx" does not.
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

// Neither a literal name nor a plain "*suffix".
bool isGeneral(std::string_view aPattern)
{
    return hasWildcard(aPattern) && (aPattern.front() != '*' || hasWildcard(aPattern.substr(1)));
}

// The lines of a globs2 file that may hold a general pattern or hide a type's patterns, in file
// order: those with a '?' or a '[', with a '*' that does not open the pattern, or with
// __NOGLOBS__. The others, nearly all, are not parsed.
std::vector<std::string_view> generalLines(std::string_view aContent)
{
    std::vector<std::size_t> aStarts;
    auto mark = [&](std::size_t nAt) {
        const std::size_t nNewline = aContent.rfind('\n', nAt);
        aStarts.push_back(nNewline == std::string_view::npos ? 0 : nNewline + 1);
    };
    for (const char c : { '?', '[', '*' })
        for (std::size_t nAt = aContent.find(c); nAt != std::string_view::npos;
             nAt = aContent.find(c, nAt + 1))
            if (c != '*' || (nAt > 0 && aContent[nAt - 1] != ':'))
                mark(nAt);
    // Looked for by its rare first byte: a search for ":" would stop at every field.
    for (std::size_t nAt = aContent.find("__NOGLOBS__"); nAt != std::string_view::npos;
         nAt = aContent.find("__NOGLOBS__", nAt + 1))
        mark(nAt);
    std::sort(aStarts.begin(), aStarts.end());
    aStarts.erase(std::unique(aStarts.begin(), aStarts.end()), aStarts.end());
    std::vector<std::string_view> aLines;
    for (const std::size_t nStart : aStarts) {
        const std::size_t nEnd = aContent.find('\n', nStart);
        aLines.push_back(aContent.substr(
            nStart, nEnd == std::string_view::npos ? std::string_view::npos : nEnd - nStart));
    }
    return aLines;
}

} // namespace

void MimeGlobs::addFile(const std::string& rContent, std::size_t nRank, const TextSet& rHidden,
    TextSet& rHiddenHere, Patterns eWhich)
{
    Reading aReading { rHidden, rHiddenHere, std::string(), MimeMatch::folderStart(nRank) };
    if (eWhich == Patterns::General) {
        for (std::string_view aLine : generalLines(rContent))
            addLine(aLine, eWhich, aReading);
        return;
    }
    // One pattern a line: room for them all up front spares rehashing while the file is read.
    const auto nLines
        = static_cast<std::size_t>(std::count(rContent.begin(), rContent.end(), '\n'));
    m_aSeen.reserve(m_aSeen.size() + nLines);
    m_aTypes.reserve(m_aTypes.size() + nLines);
    std::string_view aLine;
    for (LineReader aLines(rContent); aLines.next(aLine);)
        addLine(aLine, eWhich, aReading);
}

void MimeGlobs::addLine(std::string_view aLine, Patterns eWhich, Reading& rReading)
{
    if (aLine.empty() || aLine.front() == '#')
        return;
    std::string_view aFields[4];
    const std::size_t nFields = fields(aLine, aFields, 4);
    if (nFields < 3 || aFields[1].empty() || aFields[2].empty())
        return;
    const std::string_view aType = aFields[1];
    const std::string_view aPattern = aFields[2];
    if (aPattern == "__NOGLOBS__") {
        rReading.rHiddenHere.emplace(aType);
        return;
    }
    if (eWhich == Patterns::General && !isGeneral(aPattern))
        return;
    rReading.aSeen.assign(aType).append(1, ':').append(aPattern);
    if (rReading.rHidden.find(aType) != rReading.rHidden.end()
        || !m_aSeen.insert(rReading.aSeen).second)
        return;
    auto aKnown = m_aTypes.find(aType);
    if (aKnown == m_aTypes.end())
        aKnown = m_aTypes.emplace(aType).first;
    const MimeMatch aGlob { *aKnown, std::atoi(std::string(aFields[0]).c_str()),
        rReading.nOrder++ };
    addGlob(aPattern, nFields > 3 && isCaseSensitive(aFields[3]), aGlob);
}

void MimeGlobs::addGlob(std::string_view aText, bool bCaseSensitive, const MimeMatch& rGlob)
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
        // Heaviest first, and after every pattern of its weight read before it: general() then
        // stops at the first pattern no heavier than its match.
        const auto aAt = std::upper_bound(m_aGeneral.begin(), m_aGeneral.end(), rGlob.nWeight,
            [](int nWeight, const Pattern& rPattern) { return nWeight > rPattern.aGlob.nWeight; });
        m_aGeneral.insert(
            aAt, Pattern { std::move(aPattern), bCaseSensitive, rGlob, std::move(aRequired) });
    }
}

void MimeGlobs::KeyTable::add(const std::string& rKey, const MimeMatch& rGlob)
{
    aTable[rKey].push_back(rGlob);
    if (!rKey.empty())
        aFirstBytes.set(static_cast<unsigned char>(rKey.front()));
}

MimeMatch MimeGlobs::KeyTable::best(std::string_view aKey, const MimeMatch& rSoFar) const
{
    if (!aKey.empty() && !aFirstBytes.test(static_cast<unsigned char>(aKey.front())))
        return rSoFar;
    auto aFound = aTable.find(aKey);
    if (aFound == aTable.end())
        return rSoFar;
    MimeMatch aBest = rSoFar;
    for (const MimeMatch& rGlob : aFound->second)
        if (rGlob.beats(aBest))
            aBest = rGlob;
    return aBest;
}

MimeMatch MimeGlobs::bestLiteral(
    const std::map<std::size_t, KeyTable>& rTables, std::string_view aName, const MimeMatch& rSoFar)
{
    auto aFound = rTables.find(aName.size());
    return aFound == rTables.end() ? rSoFar : aFound->second.best(aName, rSoFar);
}

MimeGlobs::KeyTable& MimeGlobs::suffixTable(std::size_t nLength, bool bCaseSensitive)
{
    // The lengths are kept in falling order, so the comparison is reversed. With 8, 4, 3 and a new
    // length 5, the search stops at 4 and 5 goes in before it. An insertion may move the tables,
    // so a returned reference holds only until the next one.
    auto aAt = std::lower_bound(m_aSuffixes.begin(), m_aSuffixes.end(), nLength,
        [](const SuffixLength& rLength, std::size_t n) { return rLength.nLength > n; });
    if (aAt == m_aSuffixes.end() || aAt->nLength != nLength)
        aAt = m_aSuffixes.insert(aAt, SuffixLength { nLength, {}, {} });
    return bCaseSensitive ? aAt->aExact : aAt->aFolded;
}

MimeMatch MimeGlobs::literal(
    std::string_view aName, std::string_view aLower, const MimeMatch& rSoFar) const
{
    return bestLiteral(m_aLiteralFolded, aLower, bestLiteral(m_aLiteral, aName, rSoFar));
}

void MimeGlobs::suffix(std::string_view aName, std::string_view aLower, SuffixMatch& rBest) const
{
    // Longest first: the first length with a match decides. Each length looks at the name's
    // end only, and a length longer than the name at where it starts.
    if (!m_aSuffixes.empty()) {
        const std::size_t nLongest = m_aSuffixes.front().nLength;
        rBest.read(aName.size() >= nLongest ? nLongest : SuffixMatch::WHOLE_NAME);
    }
    for (const SuffixLength& rLength : m_aSuffixes) {
        if (rLength.nLength > aName.size())
            continue;
        const std::size_t nAt = aName.size() - rLength.nLength;
        // Most lengths have no pattern starting with the name's byte there.
        if (nAt < aName.size()
            && !rLength.aExact.aFirstBytes.test(static_cast<unsigned char>(aName[nAt]))
            && !rLength.aFolded.aFirstBytes.test(static_cast<unsigned char>(aLower[nAt])))
            continue;
        if (const MimeMatch aBest = rLength.aFolded.best(
                aLower.substr(nAt), rLength.aExact.best(aName.substr(nAt), MimeMatch {}))) {
            rBest.offer(aBest, rLength.nLength);
            return;
        }
    }
}

MimeMatch MimeGlobs::general(
    std::string_view aName, std::string_view aLower, const MimeMatch& rSoFar) const
{
    MimeMatch aBest = rSoFar;
    std::string aExact; // the name with its closing zero, made for a case-sensitive pattern
    // The heaviest pattern that matches wins, the first read of its weight among equals: in
    // the patterns' order, the first that matches.
    for (const Pattern& rPattern : m_aGeneral) {
        if (aBest && rPattern.aGlob.nWeight <= aBest.nWeight)
            break;
        const std::string_view aSubject = rPattern.bCaseSensitive ? aName : aLower;
        if (aSubject.find(rPattern.aRequired) == std::string_view::npos)
            continue;
        if (rPattern.bCaseSensitive && aExact.empty())
            aExact = aName;
        // aLower is closed by a zero byte: the caller's buffer has room for it.
        const char* pSubject = rPattern.bCaseSensitive ? aExact.c_str() : aLower.data();
        if (::fnmatch(rPattern.aPattern.c_str(), pSubject, 0) == 0)
            aBest = rPattern.aGlob;
    }
    return aBest;
}

} // namespace com::kel::vona::hierarchy
