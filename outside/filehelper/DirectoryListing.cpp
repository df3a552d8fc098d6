// The names of a directory's entries and their statuses relative to the open directory.
#include "filehelper/DirectoryListing.hpp"

#include <vona/DirectoryReader.hpp>

#include "StatusPrefetch.hpp"

#include <cstring>
#include <fcntl.h>
#include <functional>

namespace com::kel::vona::hierarchy {

DirectoryListing::DirectoryListing(const std::string& rDir)
    : m_pReader(
        std::make_unique<DirectoryReader>(::open(rDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)))
{
    if ((m_nError = m_pReader->openError()))
        return;
    while (const dirent* pEntry = m_pReader->next()) {
        m_aStarts.push_back(m_aText.size());
        m_aText.insert(
            m_aText.end(), pEntry->d_name, pEntry->d_name + std::strlen(pEntry->d_name) + 1);
    }
    if ((m_nError = m_pReader->readError())) {
        m_aStarts.clear();
        m_aText.clear();
    }
}

// The helpers stop before the names they read go.
DirectoryListing::~DirectoryListing() { m_pPrefetch.reset(); }

bool DirectoryListing::statusOf(std::size_t i, struct stat& rStatus) const
{
    if (!m_bPrefetchTried) {
        m_bPrefetchTried = true;
        if (const unsigned nThreads = filehelper::StatusPrefetch::threadsFor(size()))
            m_pPrefetch = std::make_unique<filehelper::StatusPrefetch>(
                m_pReader->fd(), m_aText.data(), m_aStarts.data(), size(), nThreads);
    }
    if (m_pPrefetch)
        return m_pPrefetch->statusOf(i, rStatus);
    return ::fstatat(m_pReader->fd(), m_aText.data() + m_aStarts[i], &rStatus, AT_SYMLINK_NOFOLLOW)
        == 0;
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

bool DirectoryListing::statusOf(const std::string& rName, struct stat& rStatus) const
{
    if (m_nError != 0)
        return false;
    const std::less<const std::string*> aBefore;
    if (m_bNamesMade && !m_aNames.empty() && !aBefore(&rName, m_aNames.data())
        && aBefore(&rName, m_aNames.data() + m_aNames.size())
        && rName == name(&rName - m_aNames.data()))
        return statusOf(static_cast<std::size_t>(&rName - m_aNames.data()), rStatus);
    return ::fstatat(m_pReader->fd(), rName.c_str(), &rStatus, AT_SYMLINK_NOFOLLOW) == 0;
}

} // namespace com::kel::vona::hierarchy
