// The settings file is the user's to edit: whatever it holds parses, and what
// the service writes back parses to the same keys.
#include "framework/services/SettingsTree.hpp"

#include <cstdlib>
#include <string>

using com::kel::vona::config::SettingsTree;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize)
{
    SettingsTree aTree;
    aTree.parse(std::string(reinterpret_cast<const char*>(pData), nSize));
    std::string aWritten = aTree.serialize();
    SettingsTree aAgain;
    aAgain.parse(aWritten);
    if (aAgain.serialize() != aWritten)
        std::abort();
    return 0;
}
