// The "[Group]" / "Key=Value" text format, kept line for line.
#include "KeyFile.hpp"

#include <vona/LineReader.hpp>

namespace com::kel::vona::hierarchy {

namespace {

// A text of blanks alone comes back empty. The carriage return counts as a blank, so a header such
// as "[Main]" followed by one still ends in ']' for the parser.
std::string trimmed(const std::string& rText)
{
    std::size_t nBegin = rText.find_first_not_of(" \t\r");
    if (nBegin == std::string::npos)
        return std::string();
    std::size_t nEnd = rText.find_last_not_of(" \t\r");
    return rText.substr(nBegin, nEnd - nBegin + 1);
}

} // namespace

KeyFile::KeyFile(const std::string& rText)
{
    std::string aGroup;
    // The lines are stored without their newlines, so this records whether the last one had one,
    // and toString() can end the text the same way.
    m_bFinalNewline = rText.empty() || rText.back() == '\n';
    std::string aText;
    for (LineReader aLines(rText); aLines.next(aText);) {
        Line aLine;
        aLine.aText = aText;
        std::string aContent = trimmed(aLine.aText);
        if (aContent.size() >= 2 && aContent.front() == '[' && aContent.back() == ']') {
            aGroup = aContent.substr(1, aContent.size() - 2);
            aLine.bHeader = true;
        } else if (!aContent.empty() && aContent.front() != '#') {
            // The split is at the first '=', so "Exec=a=b" gives the key "Exec" and the value
            // "a=b". A line without '=' keeps an empty key and only its text.
            std::size_t nEqual = aContent.find('=');
            if (nEqual != std::string::npos) {
                aLine.aKey = trimmed(aContent.substr(0, nEqual));
                aLine.aValue = trimmed(aContent.substr(nEqual + 1));
            }
        }
        // Lines above the first header get the empty group name and stay out of the index.
        aLine.aGroup = aGroup;
        m_aLines.push_back(std::move(aLine));
    }
    buildIndex();
}

// The newline keeps the two parts apart: "ab" with "c" and "a" with "bc" would otherwise give the
// same key.
std::string KeyFile::indexKey(const std::string& rGroup, const std::string& rKey)
{
    return rGroup + '\n' + rKey;
}

void KeyFile::buildIndex()
{
    m_aIndex.clear();
    std::unordered_map<std::string, bool> aGroupDone;
    std::string aCurrent;
    bool bFirstOccurrence = false;
    for (std::size_t i = 0; i < m_aLines.size(); ++i) {
        const Line& rLine = m_aLines[i];
        if (rLine.bHeader) {
            // The group that ends here is marked before aCurrent changes, so that a later header
            // of the same name, even the very next one, is not indexed.
            if (bFirstOccurrence)
                aGroupDone[aCurrent] = true;
            aCurrent = rLine.aGroup;
            bFirstOccurrence = !aGroupDone[aCurrent];
        } else if (bFirstOccurrence && !rLine.aKey.empty()) {
            // emplace keeps the first of repeated keys, which is also the line that setValue()
            // changes.
            m_aIndex.emplace(indexKey(rLine.aGroup, rLine.aKey), i);
        }
    }
}

std::optional<std::string> KeyFile::getValue(
    const std::string& rGroup, const std::string& rKey) const
{
    auto aFound = m_aIndex.find(indexKey(rGroup, rKey));
    if (aFound == m_aIndex.end())
        return std::nullopt;
    return m_aLines[aFound->second].aValue;
}

bool KeyFile::setValue(
    const std::string& rGroup, const std::string& rKey, const std::string& rValue)
{
    std::optional<std::size_t> nHeader;
    std::size_t nInsert = 0;
    for (std::size_t i = 0; i < m_aLines.size(); ++i) {
        Line& rLine = m_aLines[i];
        if (rLine.bHeader) {
            // The next header ends the search, so a later group of the same name is left alone,
            // just as getValue() ignores it.
            if (nHeader)
                break;
            if (rLine.aGroup == rGroup)
                nHeader = nInsert = i;
        } else if (nHeader) {
            if (rLine.aKey == rKey) {
                // The line keeps its place and key, so the index stays valid without a rebuild.
                rLine.aValue = rValue;
                rLine.aText = rKey + '=' + rValue;
                return true;
            }
            // Blank lines at the end of the group do not move the insertion point. With the header
            // at 0, "a=1" at 1 and a blank line at 2, a new key goes in at 2, above the blank
            // line.
            if (!trimmed(rLine.aText).empty())
                nInsert = i;
        }
    }
    if (!nHeader)
        return false;
    Line aLine { rKey + '=' + rValue, rGroup, rKey, rValue, false };
    m_aLines.insert(m_aLines.begin() + static_cast<std::ptrdiff_t>(nInsert + 1), std::move(aLine));
    // The insertion moved every later line down by one, so the line numbers in the index have to
    // be made again.
    buildIndex();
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
