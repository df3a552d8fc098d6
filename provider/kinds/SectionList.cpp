#include "kinds/SectionList.hpp"

#include <com/kel/vona/hierarchy.hpp>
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
const char CRLF[] = "\r\n";

String fromBytes(const std::string& rBytes, Int32 nEncoding)
{
    return convertTextToUnicode(rBytes, nEncoding, VONA_TEXTTOUNICODE_FLAGS);
}

std::string toBytes(const String& rText, Int32 nEncoding)
{
    return convertUnicodeToText(rText, nEncoding, VONA_UNICODETOTEXT_FLAGS);
}

void writeLine(const Reference<io::XOutputStream>& xStream, const std::string& rLine)
{
    std::string aLine = rLine + CRLF;
    xStream->writeBytes(
        Sequence<Int8>(reinterpret_cast<const Int8*>(aLine.data()), Int32(aLine.size())));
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
    if (!xStream.is())
        return;
    Reference<XLineInputStream> xLines(xStream, Query);
    if (xLines.is()) {
        m_bModified = false;
        ReadState aState;
        aState.pSection = &section(String());
        aState.nValueEncoding = VONA_TEXTENCODING_MS_1252;
        for (Sequence<Int8> aLine = xLines->readLine(); !aLine.empty();
             aLine = xLines->readLine()) {
            std::string aBytes(reinterpret_cast<const char*>(aLine.getConstArray()), aLine.size());
            readLine(aBytes.substr(0, aBytes.find('\0')), aState);
        }
    }
    xStream->closeInput();
}

void SectionList::readLine(const std::string& rLine, ReadState& rState)
{
    std::size_t nClose = rLine.rfind(']');
    if (!rLine.empty() && rLine[0] == '[' && nClose != std::string::npos && nClose > 0) {
        readHeader(rLine.substr(1, nClose - 1), rState);
        return;
    }
    if (rState.bBeforeFirstHeader && (rLine.empty() || rLine[0] != '['))
        return;
    std::size_t nEquals = rLine.find('=');
    if (!rState.bKeysAccepted || nEquals == std::string::npos || nEquals == 0)
        return;
    rState.pSection->m_aKeys[fromBytes(rLine.substr(0, nEquals), VONA_TEXTENCODING_MS_1252)]
        = fromBytes(rLine.substr(nEquals + 1), rState.nValueEncoding);
}

// The writer appends ".W" to the names of the other sections (their values
// are UTF-7); the reader takes it off again, so that a file read and written
// keeps its headers instead of growing a ".W" with every save.
void SectionList::readHeader(const std::string& rRawName, ReadState& rState)
{
    rState.bBeforeFirstHeader = false;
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
        rName.empty() ? MAIN_HEADER
                      : "[InternetShortcut-"
                + toBytes(rName + WRITTEN_SUFFIX, VONA_TEXTENCODING_ISO_8859_1) + "]");
    Int32 nValueEncoding = rName.empty() ? VONA_TEXTENCODING_MS_1252 : VONA_TEXTENCODING_UTF7;
    if (auto it = m_aSections.find(rName); it != m_aSections.end()) {
        for (const auto* pEntry : sorted(it->second.m_aKeys))
            writeLine(xStream,
                toBytes(pEntry->first, VONA_TEXTENCODING_MS_1252) + "="
                    + toBytes(pEntry->second, nValueEncoding));
    }
    writeLine(xStream, std::string());
}

void SectionList::write(const Reference<io::XOutputStream>& xStream) const
{
    if (!xStream.is())
        return;
    writeLine(xStream, toBytes(getValue(u"URL"), VONA_TEXTENCODING_ISO_8859_1));
    writeSection(String(), xStream);
    for (const auto* pSection : sorted(m_aSections)) {
        if (!pSection->first.empty())
            writeSection(pSection->first, xStream);
    }
    xStream->closeOutput();
}

} // namespace com::kel::vona::hierarchy
