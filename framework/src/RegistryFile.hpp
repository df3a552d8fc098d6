#pragma once

#include <map>
#include <string>

#include <vona/Types.hpp>

namespace com::kel::vona {

struct RegistryEntry {
    bool bHasValue = false;
    String aValue;
};

// Every key by its full path ("/" is the root, "/a/b" below it), in order.
using RegistryEntries = std::map<String, RegistryEntry>;

// Both throw registry::InvalidRegistryException naming the file.
RegistryEntries readRegistryFile(const std::string& rPath);
void writeRegistryFile(const std::string& rPath, const RegistryEntries& rEntries);

// The full path of rName below rBase, ignoring empty components ("" stays rBase).
String joinKeyPath(const String& rBase, const String& rName);

} // namespace com::kel::vona
