#pragma once

#include "kinds/Section.hpp"

#include <com/kel/vona/io.hpp>
#include <vona/Sequence.hpp>

#include <string>
#include <unordered_map>
#include <vector>

namespace com::kel::vona::hierarchy {

// A bookmark file in memory: sections of key/value pairs, read from a stream
// and written back in the same format. A list read from a file keeps the
// file's lines: writing it back changes only the lines of the keys set since
// (and adds lines for new keys), so other sections, comments, unknown lines,
// their order and their line ends stay byte for byte.
class SectionList {
public:
    SectionList();
    ~SectionList();

    String getValue(const String& rKey) const;
    // Sets the key in the addressed section and in the main section. Refuses
    // (returning false, changing nothing) what the format cannot hold: an
    // empty key, a key with "=", line breaks in the key or the value.
    bool setValue(const String& rKey, const String& rValue);
    Sequence<String> getAllKeys() const;
    bool isModified() const { return m_bModified; }

    void read(const Reference<io::XInputStream>& xStream);
    void writeSection(const String& rName, const Reference<io::XOutputStream>& xStream) const;
    void write(const Reference<io::XOutputStream>& xStream) const;

private:
    // One line as read: its bytes and its end ("" for a last line without one).
    struct Line {
        std::string aBytes;
        std::string aEnd;
    };
    // The reading state: the section lines go to, and how its values are encoded.
    struct ReadState {
        Section* pSection = nullptr;
        bool bBeforeFirstHeader = true;
        bool bKeysAccepted = true;
        Int32 nValueEncoding = 0;
        // In the first part headed by the main header, where new keys go.
        bool bInFirstMainPart = false;
        bool bMainPartSeen = false;
    };
    void splitLines(const std::string& rText);
    void findURLLine();
    void readLine(std::size_t nIndex, ReadState& rState);
    void readHeader(const std::string& rRawName, std::size_t nIndex, ReadState& rState);
    Section& section(const String& rName);
    void writeLines(const Reference<io::XOutputStream>& xStream) const;
    // The end of an added line that the line nNext of the text follows.
    std::string addedLineEnd(std::size_t nNext) const;
    std::string keyLine(const String& rKey, const String& rValue, Int32 nValueEncoding) const;

    std::unordered_map<String, Section> m_aSections;
    String m_aAddressedSection;
    bool m_bModified = true;
    // The file's lines; empty for a list that was not read from one.
    std::vector<Line> m_aLines;
    // The line that holds the value of each key of the main section.
    std::unordered_map<String, std::size_t> m_aKeyLines;
    // Keys of the main section that the file did not have, in the order they were set.
    std::vector<String> m_aNewKeys;
    // The bare line of the URL that the writer puts first, if the file has it.
    std::size_t m_nURLLine = std::string::npos;
    // The line after which new keys go; none when the file has no main header.
    std::size_t m_nInsertAfter = std::string::npos;
    // The line end the file uses, for added lines.
    std::string m_aLineEnd = "\r\n";
};

} // namespace com::kel::vona::hierarchy
