#pragma once

#include <optional>
#include <string>
#include <vector>

namespace com::kel::vona::hierarchy {

// The name of a desktop entry file (".desktop"), read and written in the user's language.
class DesktopEntryFile {
public:
    // The keys that may hold the name for a locale such as "de_DE.UTF-8@euro", in the order of
    // precedence: Name[de_DE@euro], Name[de_DE], Name[de@euro], Name[de], Name.
    static std::vector<std::string> nameKeys(const std::string& rLang);

    // The name (UTF-8) the entry shows in that language; nothing when the path is no regular
    // file or has no name in its "Desktop Entry" group.
    static std::optional<std::string> readName(const std::string& rPath, const std::string& rLang);

    // Sets the name (UTF-8) under the key it is shown from, keeping the rest of the file as it
    // was. The file is replaced in one step, so that a failure leaves the old one whole.
    static bool writeName(
        const std::string& rPath, const std::string& rLang, const std::string& rName);
};

} // namespace com::kel::vona::hierarchy
