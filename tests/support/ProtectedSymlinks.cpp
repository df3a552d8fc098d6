// Turning the kernel's protection of links in sticky folders on for the tests.
#include "support/ProtectedSymlinks.hpp"

#include <fstream>
#include <string>

namespace com::kel::vona::test {

bool protectSymlinks()
{
    constexpr const char* pSetting = "/proc/sys/fs/protected_symlinks";
    std::ofstream(pSetting) << "1\n";
    std::string aValue;
    std::ifstream(pSetting) >> aValue;
    return aValue == "1";
}

} // namespace com::kel::vona::test
