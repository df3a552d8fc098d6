#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <vona/Types.hpp>

#include "IconFinder.hpp"
#include "MimeDatabase.hpp"
#include "TextHash.hpp"

namespace com::kel::vona::hierarchy {

// The MIME database (which keeps each type's name as a framework text too) and the icon themes of
// one environment, with the icon files of each MIME type kept, worked out once however many files
// have the type. Every connector of the process made for the same folders and theme shares one,
// so the database is read and the themes are indexed once. Safe to use from many threads.
class TypeTexts {
public:
    static constexpr int LARGE_ICON_SIZE = 48;
    static constexpr int SMALL_ICON_SIZE = 16;

    struct Icons {
        std::string aLarge;
        std::string aSmall;
    };

    // The one for the process environment as it is now (MIME folders, icon theme setting, icon
    // folders); a new one when any of them differs from the last.
    static std::shared_ptr<TypeTexts> shared();

    TypeTexts(const std::vector<std::string>& rMimeDirectories, std::string aTheme,
        std::vector<std::string> aIconDirectories);

    const MimeDatabase& database() const { return m_aDatabase; }
    // The icon files of a type at the two sizes; the themes are read at the first call.
    const Icons& icons(std::string_view aType);

private:
    const MimeDatabase m_aDatabase;
    IconFinder m_aIconFinder;
    std::mutex m_aMutex;
    TextMap<Icons> m_aIcons;
};

} // namespace com::kel::vona::hierarchy
