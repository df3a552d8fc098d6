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
    void setValue(const String& rKey, const String& rValue);
    Sequence<String> getAllKeys() const;
    bool isModified() const { return m_bModified; }

    void read(const Reference<io::XInputStream>& xStream);
    void writeSection(const String& rName, const Reference<io::XOutputStream>& xStream) const;
    void write(const Reference<io::XOutputStream>& xStream) const;

private:
    std::unordered_map<String, Section> m_aSections;
    String m_aAddressedSection;
    bool m_bModified = true;
};

} // namespace com::kel::vona::hierarchy
