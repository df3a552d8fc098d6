// The "[Group]" / "Key=Value" text format, kept line for line.
#include "KeyFile.hpp"

#include <vona/LineReader.hpp>

namespace com::kel::vona::hierarchy {

namespace {

std::string_view trimmed(std::string_view aText)
{
    std::size_t nBegin = aText.find_first_not_of(" \t\r");
    if (nBegin == std::string_view::npos)
        return std::string_view();
    std::size_t nEnd = aText.find_last_not_of(" \t\r");
    return aText.substr(nBegin, nEnd - nBegin + 1);
}

} // namespace

KeyFile::KeyFile(const std::string& rText)
    : m_aText(rText)
{
    m_bFinalNewline = m_aText.empty() || m_aText.back() == '\n';
    Range* pGroup = nullptr;
    std::string_view aText;
    for (LineReader aLines(m_aText); aLines.next(aText);) {
        Line& rLine = m_aLines.emplace_back();
        rLine.aText = aText;
        const std::string_view aContent = trimmed(aText);
        if (aContent.size() >= 2 && aContent.front() == '[' && aContent.back() == ']') {
            rLine.bHeader = true;
            const std::size_t nHeader = m_aLines.size() - 1;
            auto [aAt, bFirst] = m_aGroups.try_emplace(
                std::string(aContent.substr(1, aContent.size() - 2)), nHeader, nHeader + 1);
            pGroup = bFirst ? &aAt->second : nullptr;
        } else if (!aContent.empty() && aContent.front() != '#') {
            std::size_t nEqual = aContent.find('=');
            if (nEqual != std::string_view::npos) {
                rLine.aKey = trimmed(aContent.substr(0, nEqual));
                rLine.aValue = trimmed(aContent.substr(nEqual + 1));
            }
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
            if (m_aLines[i].aKey == rKey)
                return std::string(m_aLines[i].aValue);
    return std::nullopt;
}

KeyFile::Line KeyFile::written(const std::string& rKey, const std::string& rValue)
{
    const std::string_view aText = m_aWritten.emplace_back(rKey + '=' + rValue);
    return Line { aText, aText.substr(0, rKey.size()), aText.substr(rKey.size() + 1), false };
}

bool KeyFile::setValue(
    const std::string& rGroup, const std::string& rKey, const std::string& rValue)
{
    std::optional<Range> aGroup = findGroup(rGroup);
    if (!aGroup)
        return false;
    std::size_t nInsert = aGroup->first;
    for (std::size_t i = aGroup->first + 1; i < aGroup->second; ++i) {
        Line& rLine = m_aLines[i];
        if (rLine.aKey == rKey) {
            rLine = written(rKey, rValue);
            return true;
        }
        if (!trimmed(rLine.aText).empty())
            nInsert = i;
    }
    m_aLines.insert(
        m_aLines.begin() + static_cast<std::ptrdiff_t>(nInsert + 1), written(rKey, rValue));
    // The lines below the new one move down by one.
    for (auto& [rName, rRange] : m_aGroups) {
        rRange.first += rRange.first > nInsert ? 1 : 0;
        rRange.second += rRange.second > nInsert ? 1 : 0;
    }
    return true;
}

std::string KeyFile::toString() const
{
    std::string aText;
    for (std::size_t i = 0; i < m_aLines.size(); ++i) {
        aText += m_aLines[i].aText;
        if (i + 1 < m_aLines.size() || m_bFinalNewline)
            aText += '\n';
    }
    return aText;
}

} // namespace com::kel::vona::hierarchy
