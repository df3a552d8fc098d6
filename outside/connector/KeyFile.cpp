// The "[Group]" / "Key=Value" text format, kept line for line.
#include "KeyFile.hpp"

#include <vona/LineReader.hpp>

namespace com::kel::vona::hierarchy {

namespace {

std::string_view trimmed(std::string_view aText)
{
    // The carriage return counts as blank, so files with CRLF line ends give the same names and
    // values.
    std::size_t nBegin = aText.find_first_not_of(" \t\r");
    if (nBegin == std::string_view::npos)
        return std::string_view();
    std::size_t nEnd = aText.find_last_not_of(" \t\r");
    return aText.substr(nBegin, nEnd - nBegin + 1);
}

// Of a trimmed line.
bool isHeader(std::string_view aContent)
{
    // The length check keeps a lone "[" or "]" from matching, and lets the constructor cut off
    // both brackets without going below zero.
    return aContent.size() >= 2 && aContent.front() == '[' && aContent.back() == ']';
}

// A line's key and value: nothing for headers, comments, blank lines and lines without "=".
std::optional<std::pair<std::string_view, std::string_view>> keyAndValue(std::string_view aLine)
{
    const std::string_view aContent = trimmed(aLine);
    if (aContent.empty() || aContent.front() == '#' || isHeader(aContent))
        return std::nullopt;
    // The first "=" separates, so a value may contain more of them: "Exec=a --b=c" has the key
    // "Exec" and the value "a --b=c".
    const std::size_t nEqual = aContent.find('=');
    if (nEqual == std::string_view::npos)
        return std::nullopt;
    return std::pair(trimmed(aContent.substr(0, nEqual)), trimmed(aContent.substr(nEqual + 1)));
}

bool hasKey(std::string_view aLine, const std::string& rKey)
{
    const auto aPair = keyAndValue(aLine);
    return aPair && aPair->first == rKey;
}

} // namespace

// The views in m_aLines and m_aGroups must point into the member m_aText, not into rText, which
// may be gone once the constructor returns.
KeyFile::KeyFile(const std::string& rText)
    : m_aText(rText)
{
    m_bFinalNewline = m_aText.empty() || m_aText.back() == '\n';
    Range* pGroup = nullptr;
    std::string_view aText;
    // Only the headers are looked at here: the keys of the few groups asked for are found then.
    for (LineReader aLines(m_aText); aLines.next(aText);) {
        m_aLines.push_back(aText);
        const std::string_view aContent
            = aText.find('[') == std::string_view::npos ? std::string_view() : trimmed(aText);
        if (isHeader(aContent)) {
            const std::size_t nHeader = m_aLines.size() - 1;
            // For a repeated group name try_emplace keeps the first range, and pGroup becomes null
            // so that the lines of the repeat extend no group. The pointer stays valid as groups
            // are added, since an unordered_map does not move its elements.
            auto [aAt, bFirst] = m_aGroups.try_emplace(
                aContent.substr(1, aContent.size() - 2), nHeader, nHeader + 1);
            pGroup = bFirst ? &aAt->second : nullptr;
        }
        if (pGroup)
            pGroup->second = m_aLines.size();
    }
}

std::optional<KeyFile::Range> KeyFile::findGroup(const std::string& rGroup) const
{
    auto aFound = m_aGroups.find(rGroup);
    if (aFound == m_aGroups.end())
        return std::nullopt;
    return aFound->second;
}

std::optional<std::string> KeyFile::getValue(
    const std::string& rGroup, const std::string& rKey) const
{
    if (std::optional<Range> aGroup = findGroup(rGroup))
        for (std::size_t i = aGroup->first + 1; i < aGroup->second; ++i)
            if (const auto aPair = keyAndValue(m_aLines[i]); aPair && aPair->first == rKey)
                return std::string(aPair->second);
    return std::nullopt;
}

std::string_view KeyFile::written(const std::string& rKey, const std::string& rValue)
{
    // A deque does not move its elements when it grows at the end, so views of lines written
    // earlier stay valid. A replaced line's text stays here until the object goes.
    return m_aWritten.emplace_back(rKey + '=' + rValue);
}

bool KeyFile::setValue(
    const std::string& rGroup, const std::string& rKey, const std::string& rValue)
{
    std::optional<Range> aGroup = findGroup(rGroup);
    if (!aGroup)
        return false;
    // nInsert ends on the last line of the group that is not blank, or on the header, so a new key
    // goes before the blank lines that separate groups.
    std::size_t nInsert = aGroup->first;
    for (std::size_t i = aGroup->first + 1; i < aGroup->second; ++i) {
        if (hasKey(m_aLines[i], rKey)) {
            // Only the first line with the key changes, the same one getValue reads.
            m_aLines[i] = written(rKey, rValue);
            return true;
        }
        if (!trimmed(m_aLines[i]).empty())
            nInsert = i;
    }
    m_aLines.insert(
        m_aLines.begin() + static_cast<std::ptrdiff_t>(nInsert + 1), written(rKey, rValue));
    // The lines below the new one move down by one.
    for (auto& [rName, rRange] : m_aGroups) {
        // With a header at 0, a key at 1, a blank line at 2 and the next header at 3, nInsert is 1
        // and the new line becomes 2. This group's end and the next group's start both move from 3
        // to 4; groups above keep their numbers.
        rRange.first += rRange.first > nInsert ? 1 : 0;
        rRange.second += rRange.second > nInsert ? 1 : 0;
    }
    return true;
}

std::string KeyFile::toString() const
{
    std::string aText;
    for (std::size_t i = 0; i < m_aLines.size(); ++i) {
        aText += m_aLines[i];
        // The last line gets a newline only if the original text ended with one, so an unchanged
        // file keeps its ending.
        if (i + 1 < m_aLines.size() || m_bFinalNewline)
            aText += '\n';
    }
    return aText;
}

} // namespace com::kel::vona::hierarchy
