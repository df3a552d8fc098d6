// Turning the kernel's protection of links in sticky folders on for a test.
#include "support/ProtectedSymlinks.hpp"

#include <fstream>
#include <sstream>

namespace com::kel::vona::test {

namespace {

constexpr const char* pSetting = "/proc/sys/fs/protected_symlinks";

std::string setting()
{
    std::ifstream aIn(pSetting);
    std::ostringstream aText;
    aText << aIn.rdbuf();
    return aText.str();
}

} // namespace

ProtectedSymlinks::ProtectedSymlinks()
    : m_aWas(setting())
{
    if (m_aWas != "1\n")
        std::ofstream(pSetting) << "1\n";
    m_bOn = setting() == "1\n";
}

ProtectedSymlinks::~ProtectedSymlinks()
{
    if (m_bOn && m_aWas == "0\n")
        std::ofstream(pSetting) << m_aWas;
}

} // namespace com::kel::vona::test
