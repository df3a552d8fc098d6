// A scratch folder on a second file system, for copies across file systems.
#include "support/OtherFileSystemFolder.hpp"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

namespace com::kel::vona::test {

OtherFileSystemFolder::OtherFileSystemFolder(const std::string& rBeside)
{
    struct stat aShm, aHere;
    char aTemplate[] = "/dev/shm/vona-other-XXXXXX";
    if (::stat("/dev/shm", &aShm) == 0 && ::stat(rBeside.c_str(), &aHere) == 0
        && aShm.st_dev != aHere.st_dev && ::mkdtemp(aTemplate))
        m_aPath = aTemplate;
}

OtherFileSystemFolder::~OtherFileSystemFolder()
{
    std::error_code aError;
    if (!m_aPath.empty())
        std::filesystem::remove_all(m_aPath, aError);
}

} // namespace com::kel::vona::test
