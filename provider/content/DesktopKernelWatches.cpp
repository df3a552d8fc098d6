// The table of kernel watches: directories, and the contents that need them.
#include "content/DesktopKernelWatches.hpp"

#include <sys/inotify.h>

#include <algorithm>
#include <cerrno>

namespace com::kel::vona::hierarchy {

namespace {

// IN_ONLYDIR is a condition, not an event: adding a path that is not a directory fails. IN_IGNORED
// needs no request, the kernel sends it unasked.
constexpr std::uint32_t nWatchedEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO
    | IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

} // namespace

DesktopKernelWatches::DesktopKernelWatches(int nDescriptor, std::size_t nBudget)
    : m_nDescriptor(nDescriptor)
    , m_nBudget(nBudget)
{
}

// Sets rError only when it returns Refused. A directory known by its path is joined before the
// budget is checked, so a full table still accepts more contents for it.
DesktopKernelWatches::Added DesktopKernelWatches::add(
    DesktopContent* pContent, Role eRole, const std::string& rDirectory, int& rError)
{
    if (knows(pContent))
        return Added::Known;
    // The same directory gives the same watch; a new one must fit the budget.
    auto aKnown = m_aWatchFor.find(rDirectory);
    if (aKnown != m_aWatchFor.end()) {
        join(m_aWatches[aKnown->second], pContent, eRole);
        m_aWatchOf[pContent] = aKnown->second;
        return Added::Watched;
    }
    if (m_aWatches.size() >= m_nBudget) {
        // The error the kernel gives at its own watch limit, so the caller reports both cases
        // alike. With a budget of 2, the third directory ends here.
        rError = ENOSPC;
        return Added::Refused;
    }
    const int nWatch = ::inotify_add_watch(m_nDescriptor, rDirectory.c_str(), nWatchedEvents);
    if (nWatch < 0) {
        rError = errno;
        return Added::Refused;
    }
    // Another path to a directory already watched (a link on the way) gives its watch.
    Watch& rWatch = m_aWatches[nWatch];
    // An empty path marks a record just made. An existing one keeps its first path and the second
    // is not entered in m_aWatchFor, because forgetWatch erases only the path stored in the
    // record.
    if (rWatch.aDirectory.empty()) {
        rWatch.aDirectory = rDirectory;
        m_aWatchFor[rDirectory] = nWatch;
    }
    join(rWatch, pContent, eRole);
    m_aWatchOf[pContent] = nWatch;
    return Added::Watched;
}

void DesktopKernelWatches::join(Watch& rWatch, DesktopContent* pContent, Role eRole)
{
    if (eRole == Role::Folder)
        rWatch.aFolders.push_back(pContent);
    else
        rWatch.aEntries.insert(pContent);
}

// Does nothing for an unknown content, so contents that were refused or already dropped may be
// passed too.
void DesktopKernelWatches::remove(DesktopContent* pContent)
{
    auto aOf = m_aWatchOf.find(pContent);
    if (aOf == m_aWatchOf.end())
        return;
    const int nWatch = aOf->second;
    m_aWatchOf.erase(aOf);
    auto aWatch = m_aWatches.find(nWatch);
    if (aWatch == m_aWatches.end())
        return;
    Watch& rWatch = aWatch->second;
    std::erase(rWatch.aFolders, pContent);
    rWatch.aEntries.erase(pContent);
    if (rWatch.aFolders.empty() && rWatch.aEntries.empty()) {
        ::inotify_rm_watch(m_nDescriptor, nWatch);
        // The kernel answers the removal with IN_IGNORED; when that reaches dropWatch, the watch
        // is no longer found and nothing happens.
        forgetWatch(aWatch);
    }
}

void DesktopKernelWatches::forgetWatch(std::unordered_map<int, Watch>::iterator aWatch)
{
    // Goes first, since the key is read from the record that the next line destroys.
    m_aWatchFor.erase(aWatch->second.aDirectory);
    m_aWatches.erase(aWatch);
}

// For a watch the kernel has already ended, hence no inotify_rm_watch. Its contents become unknown
// again, so a later add can watch them anew.
void DesktopKernelWatches::dropWatch(int nWatch)
{
    auto aWatch = m_aWatches.find(nWatch);
    if (aWatch == m_aWatches.end())
        return;
    for (DesktopContent* pContent : aWatch->second.aFolders)
        m_aWatchOf.erase(pContent);
    for (DesktopContent* pContent : aWatch->second.aEntries)
        m_aWatchOf.erase(pContent);
    forgetWatch(aWatch);
}

// The pointer holds only until the record is erased.
const DesktopKernelWatches::Watch* DesktopKernelWatches::find(int nWatch) const
{
    auto aWatch = m_aWatches.find(nWatch);
    return aWatch == m_aWatches.end() ? nullptr : &aWatch->second;
}

// A copy in no particular order, which stays usable while the table changes.
std::vector<int> DesktopKernelWatches::watches() const
{
    std::vector<int> aWatches;
    aWatches.reserve(m_aWatches.size());
    for (const auto& rWatch : m_aWatches)
        aWatches.push_back(rWatch.first);
    return aWatches;
}

} // namespace com::kel::vona::hierarchy
