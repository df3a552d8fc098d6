// The keys of a settings file as a tree, parsed from and written back to text.
#include "SettingsTree.hpp"

#include <vona/LineReader.hpp>
#include <vona/Path.hpp>
#include <vona/Strings.hpp>
#include <vona/ValueEscapes.hpp>

namespace com::kel::vona::config {

namespace {

// Turns settings text into a tree of nodes and back. Parsing goes line by line: a header moves the
// open section through create, and a name with a value becomes a child of that section.
// Serializing walks the same nodes recursively, values before sections, because a value line
// belongs to whichever header came last. The two storable checks bound what the text form can
// carry, but only parse applies one of them here.
std::string_view trim(std::string_view aText)
{
    // CR counts as a blank, so text with CR LF line ends leaves no CR on a value.
    const char* pBlanks = " \t\r";
    std::size_t nStart = aText.find_first_not_of(pBlanks);
    if (nStart == std::string_view::npos)
        return {};
    return aText.substr(nStart, aText.find_last_not_of(pBlanks) - nStart + 1);
}

} // namespace

std::vector<String> SettingsTree::splitPath(const String& rPath)
{
    std::vector<String> aParts;
    std::size_t nStart = 0;
    // With "a/" the last round starts at 2, the size, finds an empty part, drops it and moves
    // nStart to 3, which ends the loop.
    while (nStart <= rPath.size()) {
        std::size_t nEnd = rPath.find(u'/', nStart);
        if (nEnd == String::npos)
            nEnd = rPath.size();
        if (nEnd > nStart)
            aParts.push_back(rPath.substr(nStart, nEnd - nStart));
        nStart = nEnd + 1;
    }
    return aParts;
}

bool SettingsTree::isStorableName(const String& rName)
{
    if (rName.empty() || rName.find_first_of(u"=[]\r\n#;") != String::npos)
        return false;
    return rName.front() != u' ' && rName.front() != u'\t' && rName.back() != u' '
        && rName.back() != u'\t';
}

bool SettingsTree::isStorableHeader(std::string_view aPath)
{
    if (aPath.size() > s_nMaxHeaderBytes)
        return false;
    std::size_t nParts = 0;
    // A part is counted where a non-slash follows a slash or starts the path, so "/a//b" gives 2,
    // as splitPath would, without building strings.
    for (std::size_t i = 0; i < aPath.size(); ++i)
        nParts += aPath[i] != '/' && (i == 0 || aPath[i - 1] == '/');
    return nParts <= s_nMaxHeaderParts;
}

SettingsTree::Node& SettingsTree::create(const String& rPath)
{
    Node* pNode = &m_aRoot;
    for (const String& rPart : splitPath(rPath)) {
        auto& rChild = pNode->aChildren[rPart];
        if (!rChild)
            rChild = std::make_unique<Node>();
        pNode = rChild.get();
    }
    return *pNode;
}

std::size_t SettingsTree::parse(const std::string& rText)
{
    m_aRoot = Node();
    Node* pSection = &m_aRoot;
    std::string_view aNext;
    std::size_t nLine = 0;
    for (LineReader aLines(rText); aLines.next(aNext);) {
        ++nLine;
        std::string_view aLine = trim(aNext);
        if (aLine.empty() || aLine.front() == '#' || aLine.front() == ';')
            continue;
        if (aLine.front() == '[' && aLine.back() == ']') {
            const std::string_view aPath = aLine.substr(1, aLine.size() - 2);
            if (!isStorableHeader(aPath)) {
                m_aRoot = Node();
                return nLine;
            }
            pSection = &create(fromUtf8(aPath));
            continue;
        }
        std::size_t nEquals = aLine.find('=');
        std::string_view aName = trim(aLine.substr(0, nEquals));
        if (nEquals == std::string_view::npos || aName.empty())
            continue;
        // A repeated name reuses its node, so the last value wins and subkeys already made by a
        // header are kept.
        auto& rChild = pSection->aChildren[fromUtf8(aName)];
        if (!rChild)
            rChild = std::make_unique<Node>();
        // Trimming comes before unescaping; the other way round, a blank written as \s at the end
        // of a value would be lost.
        rChild->aValue = fromUtf8(unescapeValue(trim(aLine.substr(nEquals + 1))));
    }
    return 0;
}

std::string SettingsTree::serialize() const
{
    std::string aOut;
    writeNode(m_aRoot, String(), aOut);
    return aOut;
}

// A key's values come right after its header; its subkeys that hold children or no value get
// sections of their own, so that empty keys survive a round trip too.
void SettingsTree::writeNode(const Node& rNode, const String& rPath, std::string& rOut) const
{
    if (!rPath.empty())
        rOut += (rOut.empty() ? "[" : "\n[") + toUtf8(rPath) + "]\n";
    for (const auto& [rName, pChild] : rNode.aChildren) {
        if (pChild->aValue)
            rOut += toUtf8(rName) + " = " + escapeValue(toUtf8(*pChild->aValue)) + "\n";
    }
    for (const auto& [rName, pChild] : rNode.aChildren) {
        if (!pChild->aChildren.empty() || !pChild->aValue)
            writeNode(*pChild, joinPath(rPath, rName), rOut);
    }
}

} // namespace com::kel::vona::config
