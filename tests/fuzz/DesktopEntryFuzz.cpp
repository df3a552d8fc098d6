// Desktop entries on the desktop are anyone's files: the name lookup must
// cope with any bytes, and renaming one must keep every other line.
#include "FuzzInput.hpp"

#include "DesktopEntryFile.hpp"
#include "KeyFile.hpp"

#include <vona/ValueEscapes.hpp>

#include <cstdlib>

using namespace com::kel::vona;
using namespace com::kel::vona::hierarchy;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize)
{
    std::string aText(reinterpret_cast<const char*>(pData), nSize);
    KeyFile aFile(aText);
    unescapeValue(aText);
    if (unescapeValue(escapeValue(aText)) != aText)
        std::abort();

    std::string aPath = com::kel::vona::fuzz::writeInput("entry.desktop", pData, nSize);
    for (const char* pLang : { "", "C", "de_DE.UTF-8@euro", "sr@latin" })
        DesktopEntryFile::readName(aPath, pLang);
    if (DesktopEntryFile::writeName(aPath, "de_DE.UTF-8", "Neuer Name")) {
        auto aName = DesktopEntryFile::readName(aPath, "de_DE.UTF-8");
        if (!aName || *aName != "Neuer Name")
            std::abort();
    }
    return 0;
}
