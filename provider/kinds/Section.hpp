#pragma once

#include <vona/Strings.hpp>

#include <unordered_map>

namespace com::kel::vona::hierarchy {

// One section of a bookmark file: its internal name (empty for the main
// section) and its keys, compared exactly.
class Section {
public:
    explicit Section(const String& rName = String());

    bool hasKey(const String& rKey) const;

    String m_aName;
    std::unordered_map<String, String> m_aKeys;
};

} // namespace com::kel::vona::hierarchy
