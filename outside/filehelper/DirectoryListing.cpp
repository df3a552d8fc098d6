// The names of a directory's entries and their statuses relative to the open directory.
#include "filehelper/DirectoryListing.hpp"

#include <vona/DirectoryReader.hpp>

#include <fcntl.h>

namespace com::kel::vona::hierarchy {

DirectoryListing::DirectoryListing(const std::string& rDir)
    : m_pReader(std::make_unique<DirectoryReader>(
        ::open(rDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)))
{
    if ((m_nError = m_pReader->openError()))
        return;
    while (const dirent* pEntry = m_pReader->next())
        m_aNames.emplace_back(pEntry->d_name);
    if ((m_nError = m_pReader->readError()))
        m_aNames.clear();
}

DirectoryListing::~DirectoryListing() = default;

bool DirectoryListing::statusOf(const std::string& rName, struct stat& rStatus) const
{
    return m_nError == 0
        && ::fstatat(m_pReader->fd(), rName.c_str(), &rStatus, AT_SYMLINK_NOFOLLOW) == 0;
}

} // namespace com::kel::vona::hierarchy
