// Bookmark files in memory: reading them, changing single keys, writing them back.
#include "kinds/SectionList.hpp"

#include <vona/TextConversion.hpp>

#include <algorithm>
#include <unordered_set>
#include <vector>

namespace com::kel::vona::hierarchy {

namespace {

const std::string MAIN_HEADER = "[InternetShortcut]";
// "InternetShortcut-": what the writer puts before the name of every other section.
constexpr std::size_t SECTION_PREFIX_LENGTH = 17;
const String WRITTEN_SUFFIX = u".W";
const std::string CRLF = "\r\n";
const String URL_KEY = u"URL";
constexpr Int32 READ_CHUNK = 65536;

String fromBytes(const std::string& rBytes, Int32 nEncoding)
{
    return convertTextToUnicode(rBytes, nEncoding, VONA_TEXTTOUNICODE_FLAGS);
}

std::string toBytes(const String& rText, Int32 nEncoding)
{
    return convertUnicodeToText(rText, nEncoding, VONA_UNICODETOTEXT_FLAGS);
}

// Hands one line, its end included, to the stream.
void writeLine(const Reference<io::XOutputStream>& xStream, const std::string& rLine)
{
    xStream->writeBytes(
        Sequence<Int8>(reinterpret_cast<const Int8*>(rLine.data()), Int32(rLine.size())));
}

// The maps enumerate in no useful order; files are written (and keys
// listed) sorted, so that a file read and written again comes out the same.
template <class Map> std::vector<const typename Map::value_type*> sorted(const Map& rMap)
{
    std::vector<const typename Map::value_type*> aEntries;
    aEntries.reserve(rMap.size());
    for (const auto& rEntry : rMap)
        aEntries.push_back(&rEntry);
    std::sort(aEntries.begin(), aEntries.end(),
        [](const auto* pFirst, const auto* pSecond) { return pFirst->first < pSecond->first; });
    return aEntries;
}

bool endsWith(const String& rText, const String& rSuffix)
{
    return rText.size() >= rSuffix.size()
        && rText.compare(rText.size() - rSuffix.size(), rSuffix.size(), rSuffix) == 0;
}

} // namespace

SectionList::SectionList() = default;

SectionList::~SectionList() = default;

Section& SectionList::section(const String& rName)
{
    return m_aSections.try_emplace(rName, rName).first->second;
}

String SectionList::getValue(const String& rKey) const
{
    static const String aMainSection;
    for (const String* pName : { &m_aAddressedSection, &aMainSection }) {
        auto itSection = m_aSections.find(*pName);
        if (itSection == m_aSections.end())
            continue;
        auto itKey = itSection->second.m_aKeys.find(rKey);
        if (itKey != itSection->second.m_aKeys.end())
            return itKey->second;
    }
    return String();
}

bool SectionList::setValue(const String& rKey, const String& rValue)
{
    auto hasLineBreak
        = [](const String& rText) { return rText.find_first_of(u"\r\n") != String::npos; };
    if (rKey.empty() || rKey.find(u'=') != String::npos || hasLineBreak(rKey)
        || hasLineBreak(rValue))
        return false;
    m_bModified = true;
    section(m_aAddressedSection).m_aKeys[rKey] = rValue;
    section(String()).m_aKeys[rKey] = rValue;
    if (m_aLines.empty())
        return true;
    // The key's own line changes from its "=" on; a new key gets a line of its own.
    if (auto it = m_aKeyLines.find(rKey); it != m_aKeyLines.end()) {
        std::string& rBytes = m_aLines[it->second].aBytes;
        rBytes
            = rBytes.substr(0, rBytes.find('=') + 1) + toBytes(rValue, VONA_TEXTENCODING_MS_1252);
    } else if (std::find(m_aNewKeys.begin(), m_aNewKeys.end(), rKey) == m_aNewKeys.end())
        m_aNewKeys.push_back(rKey);
    if (rKey == URL_KEY && m_nURLLine != std::string::npos)
        m_aLines[m_nURLLine].aBytes = toBytes(rValue, VONA_TEXTENCODING_ISO_8859_1);
    return true;
}

Sequence<String> SectionList::getAllKeys() const
{
    std::unordered_set<String> aSeen;
    Sequence<String> aKeys;
    for (const auto* pSection : sorted(m_aSections)) {
        for (const auto* pEntry : sorted(pSection->second.m_aKeys)) {
            if (aSeen.insert(pEntry->first).second)
                aKeys.push_back(pEntry->first);
        }
    }
    return aKeys;
}

void SectionList::read(const Reference<io::XInputStream>& xStream)
{
    m_aSections.clear();
    m_aLines.clear();
    m_aKeyLines.clear();
    m_aNewKeys.clear();
    m_nInsertAfter = std::string::npos;
    m_nURLLine = std::string::npos;
    if (!xStream.is())
        return;
    m_bModified = false;
    std::string aText;
    Sequence<Int8> aChunk;
    while (const Int32 nRead = xStream->readBytes(aChunk, READ_CHUNK))
        aText.append(reinterpret_cast<const char*>(aChunk.getConstArray()), std::size_t(nRead));
    splitLines(aText);
    ReadState aState;
    aState.pSection = &section(String());
    aState.nValueEncoding = VONA_TEXTENCODING_MS_1252;
    for (std::size_t nIndex = 0; nIndex < m_aLines.size(); ++nIndex)
        readLine(nIndex, aState);
    findURLLine();
    xStream->closeInput();
}

// The first line, when it is no header and holds the URL, is the one the writer put there:
// it follows the URL when that changes.
void SectionList::findURLLine()
{
    if (!m_aLines.empty() && !m_aLines[0].aBytes.empty() && m_aLines[0].aBytes[0] != '['
        && m_aLines[0].aBytes == toBytes(getValue(URL_KEY), VONA_TEXTENCODING_ISO_8859_1))
        m_nURLLine = 0;
}

// Lines end at CR LF, LF or a lone CR, as the line reader of the file streams has it.
void SectionList::splitLines(const std::string& rText)
{
    std::size_t nStart = 0;
    while (nStart < rText.size()) {
        const std::size_t nBreak = rText.find_first_of("\r\n", nStart);
        Line aLine;
        aLine.aBytes = rText.substr(nStart, nBreak - nStart);
        if (nBreak != std::string::npos)
            aLine.aEnd = rText.compare(nBreak, 2, CRLF) == 0 ? CRLF : rText.substr(nBreak, 1);
        nStart = nBreak == std::string::npos ? rText.size() : nBreak + aLine.aEnd.size();
        m_aLines.push_back(std::move(aLine));
    }
    for (const Line& rLine : m_aLines) {
        if (!rLine.aEnd.empty()) {
            m_aLineEnd = rLine.aEnd;
            break;
        }
    }
}

void SectionList::readLine(std::size_t nIndex, ReadState& rState)
{
    const std::string& rBytes = m_aLines[nIndex].aBytes;
    // Bytes from a zero byte on are no part of the line's text.
    const std::string aLine = rBytes.substr(0, rBytes.find('\0'));
    std::size_t nClose = aLine.rfind(']');
    if (!aLine.empty() && aLine[0] == '[' && nClose != std::string::npos && nClose > 0) {
        readHeader(aLine.substr(1, nClose - 1), nIndex, rState);
        return;
    }
    if (rState.bBeforeFirstHeader && (aLine.empty() || aLine[0] != '['))
        return;
    std::size_t nEquals = aLine.find('=');
    if (!rState.bKeysAccepted || nEquals == std::string::npos || nEquals == 0)
        return;
    const String aKey = fromBytes(aLine.substr(0, nEquals), VONA_TEXTENCODING_MS_1252);
    rState.pSection->m_aKeys[aKey] = fromBytes(aLine.substr(nEquals + 1), rState.nValueEncoding);
    if (rState.pSection->m_aName.empty())
        m_aKeyLines[aKey] = nIndex;
    if (rState.bInFirstMainPart)
        m_nInsertAfter = nIndex;
}

// The writer appends ".W" to the names of the other sections (their values
// are UTF-7); the reader takes it off again, so that a list made in memory
// and written keeps its headers instead of growing a ".W" with every save.
void SectionList::readHeader(const std::string& rRawName, std::size_t nIndex, ReadState& rState)
{
    rState.bBeforeFirstHeader = false;
    rState.bInFirstMainPart = !rState.bMainPartSeen && "[" + rRawName + "]" == MAIN_HEADER;
    if (rState.bInFirstMainPart) {
        rState.bMainPartSeen = true;
        m_nInsertAfter = nIndex;
    }
    if (rRawName.size() <= SECTION_PREFIX_LENGTH) {
        rState.pSection = &section(String());
        rState.bKeysAccepted = true;
        rState.nValueEncoding = VONA_TEXTENCODING_MS_1252;
        return;
    }
    String aName = fromBytes(rRawName.substr(SECTION_PREFIX_LENGTH), VONA_TEXTENCODING_MS_1252);
    rState.bKeysAccepted = endsWith(aName, WRITTEN_SUFFIX);
    rState.nValueEncoding = VONA_TEXTENCODING_UTF7;
    if (rState.bKeysAccepted)
        aName.resize(aName.size() - WRITTEN_SUFFIX.size());
    rState.pSection = &section(aName);
}

void SectionList::writeSection(
    const String& rName, const Reference<io::XOutputStream>& xStream) const
{
    writeLine(xStream,
        (rName.empty() ? MAIN_HEADER
                       : "[InternetShortcut-"
                    + toBytes(rName + WRITTEN_SUFFIX, VONA_TEXTENCODING_ISO_8859_1) + "]")
            + CRLF);
    Int32 nValueEncoding = rName.empty() ? VONA_TEXTENCODING_MS_1252 : VONA_TEXTENCODING_UTF7;
    if (auto it = m_aSections.find(rName); it != m_aSections.end()) {
        for (const auto* pEntry : sorted(it->second.m_aKeys))
            writeLine(xStream, keyLine(pEntry->first, pEntry->second, nValueEncoding) + CRLF);
    }
    writeLine(xStream, CRLF);
}

std::string SectionList::keyLine(
    const String& rKey, const String& rValue, Int32 nValueEncoding) const
{
    return toBytes(rKey, VONA_TEXTENCODING_MS_1252) + "=" + toBytes(rValue, nValueEncoding);
}

void SectionList::write(const Reference<io::XOutputStream>& xStream) const
{
    if (!xStream.is())
        return;
    if (!m_aLines.empty()) {
        writeLines(xStream);
    } else {
        writeLine(xStream, toBytes(getValue(URL_KEY), VONA_TEXTENCODING_ISO_8859_1) + CRLF);
        writeSection(String(), xStream);
        for (const auto* pSection : sorted(m_aSections)) {
            if (!pSection->first.empty())
                writeSection(pSection->first, xStream);
        }
    }
    xStream->closeOutput();
}

// The file's lines as read, the changed ones changed, the new keys after the last key of the
// main section (or under a main header of their own at the end).
void SectionList::writeLines(const Reference<io::XOutputStream>& xStream) const
{
    std::vector<std::string> aAdded;
    if (!m_aNewKeys.empty() && m_nInsertAfter == std::string::npos)
        aAdded.push_back(MAIN_HEADER);
    for (const String& rKey : m_aNewKeys)
        aAdded.push_back(keyLine(rKey, getValue(rKey), VONA_TEXTENCODING_MS_1252));
    const std::size_t nAddAfter
        = m_nInsertAfter == std::string::npos ? m_aLines.size() - 1 : m_nInsertAfter;
    for (std::size_t nIndex = 0; nIndex < m_aLines.size(); ++nIndex) {
        const Line& rLine = m_aLines[nIndex];
        const bool bMore = nIndex + 1 < m_aLines.size() || (nIndex == nAddAfter && !aAdded.empty());
        // A last line without an end gets one only when something follows it.
        writeLine(xStream, rLine.aBytes + (rLine.aEnd.empty() && bMore ? m_aLineEnd : rLine.aEnd));
        if (nIndex != nAddAfter)
            continue;
        for (std::size_t nAdded = 0; nAdded < aAdded.size(); ++nAdded) {
            const bool bLastAdded = nAdded + 1 == aAdded.size();
            std::string aEnd = bLastAdded ? addedLineEnd(nIndex + 1) : m_aLineEnd;
            if (bLastAdded && nIndex + 1 == m_aLines.size() && rLine.aEnd.empty())
                aEnd.clear();
            writeLine(xStream, aAdded[nAdded] + aEnd);
        }
    }
}

std::string SectionList::addedLineEnd(std::size_t nNext) const
{
    // A lone CR before an empty line that ends with LF would read back as one CR LF: that
    // empty line would be lost.
    const bool bLineFeedNext = nNext < m_aLines.size() && m_aLines[nNext].aBytes.empty()
        && m_aLines[nNext].aEnd.rfind('\n', 0) == 0;
    return m_aLineEnd == "\r" && bLineFeedNext ? CRLF : m_aLineEnd;
}

} // namespace com::kel::vona::hierarchy
