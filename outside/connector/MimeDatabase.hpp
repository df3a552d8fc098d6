#pragma once

#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unordered_map>
#include <vector>

#include "MimeGlobs.hpp"

namespace com::kel::vona::hierarchy {

// What the shared MIME-info database says about a file: its type, from the name and the kind of
// file alone (contents are never read, so that listing a large folder stays cheap), and the icon
// names of a type.
class MimeDatabase {
public:
    // The database folders ($XDG_DATA_HOME/mime, then each of $XDG_DATA_DIRS), most important
    // first.
    static std::vector<std::string> standardDirectories();

    explicit MimeDatabase(const std::vector<std::string>& rDirectories);

    using Type = MimeGlobs::Type;

    // The type of the file called aName whose lstat record is pStat (null when it has none);
    // it lives as long as this object.
    const Type& typeOf(std::string_view aName, const struct stat* pStat) const;
    // One of the types given by the kind of file ("inode/directory", ...) or for no match.
    const Type& fixedType(std::string_view aName) const;

    // Icon names for a type, most specific first.
    std::vector<std::string> iconNames(const std::string& rType) const;

private:
    void addIcons(const std::string& rContent, std::unordered_map<std::string, std::string>& rMap);

    MimeGlobs m_aGlobs;
    TextMap<String> m_aFixed;
    std::unordered_map<std::string, std::string> m_aIcons;
    std::unordered_map<std::string, std::string> m_aGenericIcons;
};

} // namespace com::kel::vona::hierarchy
