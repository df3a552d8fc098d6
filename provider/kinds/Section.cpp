// One section of a bookmark file: its name and its key/value pairs.
#include "kinds/Section.hpp"

namespace com::kel::vona::hierarchy {

Section::Section(const String& rName)
    : m_aName(rName)
{
}

bool Section::hasKey(const String& rKey) const { return m_aKeys.count(rKey) > 0; }

} // namespace com::kel::vona::hierarchy
