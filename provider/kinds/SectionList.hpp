#pragma once

#include "kinds/Section.hpp"

#include <com/kel/vona/io.hpp>
#include <vona/Sequence.hpp>

#include <unordered_map>

namespace com::kel::vona::hierarchy {

// A bookmark file in memory: sections of key/value pairs, read from a line
// stream and written back in the same format.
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
    // The reading state: the section lines go to, and how its values are encoded.
    struct ReadState {
        Section* pSection = nullptr;
        bool bBeforeFirstHeader = true;
        bool bKeysAccepted = true;
        Int32 nValueEncoding = 0;
    };
    void readLine(const std::string& rLine, ReadState& rState);
    void readHeader(const std::string& rRawName, ReadState& rState);
    Section& section(const String& rName);

    std::unordered_map<String, Section> m_aSections;
    String m_aAddressedSection;
    bool m_bModified = true;
};

} // namespace com::kel::vona::hierarchy
