// The settings file is the user's to edit: whatever it holds parses or is
// refused, and what the service writes back parses to the same keys.
#include "framework/services/SettingsTree.hpp"

#include <cstdlib>
#include <string>

using com::kel::vona::config::SettingsTree;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize)
{
    SettingsTree aTree;
    if (aTree.parse(std::string(reinterpret_cast<const char*>(pData), nSize)) != 0)
        return 0;
    std::string aWritten = aTree.serialize();
    SettingsTree aAgain;
    if (aAgain.parse(aWritten) != 0 || aAgain.serialize() != aWritten)
        std::abort();
    return 0;
}
