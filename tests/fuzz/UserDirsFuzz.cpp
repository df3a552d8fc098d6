// user-dirs.dirs decides where the desktop is: any content gives an absolute
// folder name (or the default), never a relative one.
#include "FuzzInput.hpp"

#include "XdgPaths.hpp"

#include <cstdlib>

using namespace com::kel::vona::hierarchy;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize)
{
    com::kel::vona::fuzz::writeInput("user-dirs.dirs", pData, nSize);
    std::string aDesktop = XdgPaths::desktopDirectory();
    if (aDesktop.empty() || aDesktop.front() != '/')
        std::abort();
    return 0;
}
