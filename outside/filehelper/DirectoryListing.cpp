// The names of a directory's entries and their statuses relative to the open directory.
#include "filehelper/DirectoryListing.hpp"

#include <vona/DirectoryReader.hpp>

#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace com::kel::vona::hierarchy {

// Reads the whole directory once, in the constructor, and keeps the names back to back in one text
// buffer, with a start offset and a type per entry under the same index. The reader lives as long
// as the listing, because later status and access checks go through its descriptor. After a failed
// open or read the listing is empty and m_nError holds the error.
DirectoryListing::DirectoryListing(const std::string& rDir)
    : m_pReader(
        std::make_unique<DirectoryReader>(::open(rDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)))
{
    if ((m_nError = m_pReader->openError()))
        return;
    while (const dirent* pEntry = m_pReader->next()) {
        m_aStarts.push_back(m_aText.size());
        m_aTypes.push_back(pEntry->d_type);
        // The + 1 takes the NUL along, so statusOf can hand fstatat a pointer into the buffer:
        // "ab" and "c" start at 0 and 3.
        m_aText.insert(
            m_aText.end(), pEntry->d_name, pEntry->d_name + std::strlen(pEntry->d_name) + 1);
    }
    if ((m_nError = m_pReader->readError())) {
        m_aStarts.clear();
        m_aText.clear();
        m_aTypes.clear();
    }
}

DirectoryListing::~DirectoryListing() = default;

bool DirectoryListing::statusOf(std::size_t i, struct stat& rStatus) const
{
    return ::fstatat(m_pReader->fd(), m_aText.data() + m_aStarts[i], &rStatus, AT_SYMLINK_NOFOLLOW)
        == 0;
}

bool DirectoryListing::entriesReachable() const
{
    return ::faccessat(m_pReader->fd(), ".", X_OK, AT_EACCESS) == 0;
}

mode_t DirectoryListing::typeOf(std::size_t i) const
{
    // 0 is no file type: the file system did not tell, and statusOf has to be asked.
    return m_aTypes[i] == DT_UNKNOWN ? 0 : DTTOIF(m_aTypes[i]);
}

const std::vector<std::string>& DirectoryListing::names() const
{
    if (!m_bNamesMade) {
        m_bNamesMade = true;
        m_aNames.reserve(size());
        for (std::size_t i = 0; i < size(); ++i)
            m_aNames.emplace_back(name(i));
    }
    return m_aNames;
}

std::vector<std::string>& DirectoryListing::names()
{
    static_cast<const DirectoryListing*>(this)->names();
    return m_aNames;
}

} // namespace com::kel::vona::hierarchy
