// Kernel notification events gathered per watched directory and coalesced.
#include "content/DesktopKernelChanges.hpp"

#include <algorithm>
#include <cstring>

namespace com::kel::vona::hierarchy {

namespace {

// More events than this in one update make a burst.
constexpr std::size_t nBurstEvents = 8;
// The wait after a burst update grows to at most 2^this windows.
constexpr unsigned nMostDoublings = 3;

// These change the directory's list of names. The self events below also arrive with an entry's
// name (IN_ATTRIB does), so addEvent counts them for the directory only when the event carries no
// name.
constexpr std::uint32_t nEntryEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
constexpr std::uint32_t nSelfEvents = IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED;

// Flags add up: IN_CREATE gives Entry | Arrived (12), IN_DELETE only Entry (4), IN_CLOSE_WRITE
// only Data (1).
unsigned namedChange(std::uint32_t nMask)
{
    unsigned nChange = 0;
    if (nMask & (IN_MODIFY | IN_CLOSE_WRITE))
        nChange |= DirectoryChanges::Data;
    if (nMask & IN_ATTRIB)
        nChange |= DirectoryChanges::Attributes;
    if (nMask & nEntryEvents)
        nChange |= DirectoryChanges::Entry;
    if (nMask & (IN_CREATE | IN_MOVED_TO))
        nChange |= DirectoryChanges::Arrived;
    return nChange;
}

} // namespace

DesktopKernelChanges::DesktopKernelChanges(Clock::duration aWindow)
    : m_aWindow(aWindow)
{
}

// Watch 5 gives key 10 for its entries and 11 for their own changes. Halving a key gives the watch
// back, and sorting by key puts the entries first; takeDue relies on both.
DesktopKernelChanges::Key DesktopKernelChanges::keyOf(int nWatch, bool bEntries)
{
    return Key(nWatch) * 2 + (bEntries ? 0 : 1);
}

DesktopKernelChanges::Pending& DesktopKernelChanges::pendingFor(Key nKey, Clock::time_point aNow)
{
    auto [aIt, bNew] = m_aPending.try_emplace(nKey);
    if (bNew) {
        auto aLast = m_aLastUpdate.find(nKey);
        aIt->second.aDue = aLast == m_aLastUpdate.end()
            ? aNow
            : std::max(aNow, aLast->second.aWhen + waitAfter(aLast->second));
    }
    aIt->second.aLastEvent = aNow;
    ++aIt->second.nEvents;
    return aIt->second;
}

// Waiting ends early when the events stop for a window: the burst is over.
// A watch's own changes wait for the update of its entries that is pending:
// that update comes first, and reads the names that arrived anyway.
DesktopKernelChanges::Clock::time_point DesktopKernelChanges::dueOf(
    Key nKey, const Pending& rPending) const
{
    Clock::time_point aDue = std::min(rPending.aDue, rPending.aLastEvent + m_aWindow);
    if (!isEntries(nKey)) {
        auto aEntries = m_aPending.find(keyOf(watchOf(nKey), true));
        if (aEntries != m_aPending.end())
            aDue = std::max(aDue, dueOf(aEntries->first, aEntries->second));
    }
    return aDue;
}

DesktopKernelChanges::Clock::duration DesktopKernelChanges::waitAfter(const LastUpdate& rLast) const
{
    if (rLast.nBursts == 0)
        return Clock::duration::zero();
    return m_aWindow * (1u << std::min(rLast.nBursts - 1, nMostDoublings));
}

DesktopKernelChanges::Notes DesktopKernelChanges::addEvents(
    const char* pBuffer, std::size_t nLength, Clock::time_point aNow)
{
    Notes aNotes;
    std::size_t nOffset = 0;
    while (nOffset + sizeof(inotify_event) <= nLength) {
        inotify_event aEvent;
        // Copied out because the plain char buffer promises no alignment for the struct.
        std::memcpy(&aEvent, pBuffer + nOffset, sizeof aEvent);
        if (aEvent.mask & IN_Q_OVERFLOW)
            aNotes.bOverflow = true;
        else
            addEvent(aEvent, aNow);
        if (aEvent.mask & IN_IGNORED)
            aNotes.aGone.push_back(aEvent.wd);
        if (aEvent.len != 0 && !(aEvent.mask & IN_Q_OVERFLOW)) {
            const char* pName = pBuffer + nOffset + sizeof aEvent;
            // The kernel pads names with null bytes up to len; strnlen cuts the padding off and
            // never reads past the record.
            std::string aName(pName, strnlen(pName, aEvent.len));
            // The folder's entries and the entries' own changes are updated
            // apart: a file's write must not hold back the next file's create.
            Pending& rPending
                = pendingFor(keyOf(aEvent.wd, (aEvent.mask & nEntryEvents) != 0), aNow);
            DirectoryChanges& rChanges = rPending.aChanges;
            if (aEvent.mask & IN_MOVED_FROM) {
                rPending.aMovedFrom[aEvent.cookie] = aName;
            } else if (aEvent.mask & IN_MOVED_TO) {
                // Both halves of a move within one directory carry the same cookie. A half without
                // its partner in this record stays a plain departure or arrival, through aNames
                // below.
                auto aFrom = rPending.aMovedFrom.find(aEvent.cookie);
                if (aFrom != rPending.aMovedFrom.end()) {
                    rChanges.aRenames.emplace_back(std::move(aFrom->second), aName);
                    rPending.aMovedFrom.erase(aFrom);
                }
            }
            // Combined, not replaced: a delete (4) and then a create (12) of one name leave 12.
            rChanges.aNames[aName] |= namedChange(aEvent.mask);
        }
        nOffset += sizeof(inotify_event) + aEvent.len;
    }
    return aNotes;
}

// Writes and attribute changes of a named entry end at the early return, so they never make the
// directory itself be read again.
void DesktopKernelChanges::addEvent(const inotify_event& rEvent, Clock::time_point aNow)
{
    const bool bEntries = (rEvent.mask & nEntryEvents) != 0;
    const bool bSelf = rEvent.len == 0 && (rEvent.mask & nSelfEvents) != 0;
    if (!bEntries && !bSelf)
        return;
    DirectoryChanges& rChanges = pendingFor(keyOf(rEvent.wd, true), aNow).aChanges;
    rChanges.bEntries = rChanges.bEntries || bEntries;
    rChanges.bSelf = rChanges.bSelf || bSelf;
}

void DesktopKernelChanges::addOverflow(const std::vector<int>& rWatches, Clock::time_point aNow)
{
    for (int nWatch : rWatches) {
        Pending& rPending = m_aPending[keyOf(nWatch, true)];
        rPending.aDue = aNow;
        rPending.aLastEvent = aNow;
        rPending.aChanges.bEntries = true;
        rPending.aChanges.bSelf = true;
        rPending.aChanges.bLost = true;
    }
}

std::vector<std::pair<int, DirectoryChanges>> DesktopKernelChanges::takeDue(Clock::time_point aNow)
{
    std::vector<Key> aDueKeys;
    for (const auto& [nKey, rPending] : m_aPending)
        if (dueOf(nKey, rPending) <= aNow)
            aDueKeys.push_back(nKey);
    std::vector<std::pair<Key, DirectoryChanges>> aDueByKey;
    aDueByKey.reserve(aDueKeys.size());
    for (Key nKey : aDueKeys) {
        auto aIt = m_aPending.find(nKey);
        aDueByKey.emplace_back(nKey, std::move(aIt->second.aChanges));
        LastUpdate& rLast = m_aLastUpdate[nKey];
        rLast.aWhen = aNow;
        rLast.nBursts = aIt->second.nEvents > nBurstEvents ? rLast.nBursts + 1 : 0;
        m_aPending.erase(aIt);
    }
    // A watch's entries before their own changes: a new file is reported
    // before its first write is compared.
    std::sort(aDueByKey.begin(), aDueByKey.end(),
        [](const auto& rLeft, const auto& rRight) { return rLeft.first < rRight.first; });
    std::vector<std::pair<int, DirectoryChanges>> aDue;
    aDue.reserve(aDueByKey.size());
    for (std::size_t i = 1; i < aDueByKey.size(); ++i) {
        const Key nKey = aDueByKey[i].first;
        if (!isEntries(nKey) && aDueByKey[i - 1].first == keyOf(watchOf(nKey), true))
            dropArrived(aDueByKey[i - 1].second, aDueByKey[i].second);
    }
    for (auto& [nKey, rChanges] : aDueByKey)
        if (isEntries(nKey) || !rChanges.aNames.empty())
            aDue.emplace_back(watchOf(nKey), std::move(rChanges));
    // Watches quiet for their wait need no memory of their last update: the
    // next burst starts again from one window.
    std::erase_if(m_aLastUpdate, [&](const auto& rLast) {
        return rLast.second.aWhen + std::max(m_aWindow, waitAfter(rLast.second)) < aNow
            && m_aPending.count(rLast.first) == 0;
    });
    return aDue;
}

// The entries' update, just before, reads the status and texts of every name
// that arrived (it makes their contents, or updates the live ones), after
// these events were queued: their own changes would compare what it has just
// read. A change after that reading comes as an event of its own.
void DesktopKernelChanges::dropArrived(const DirectoryChanges& rEntries, DirectoryChanges& rOwn)
{
    for (const auto& [rName, nChange] : rEntries.aNames)
        if (nChange & DirectoryChanges::Arrived)
            rOwn.aNames.erase(rName);
}

DesktopKernelChanges::Clock::time_point DesktopKernelChanges::nextDue() const
{
    Clock::time_point aNext = Clock::time_point::max();
    for (const auto& [nKey, rPending] : m_aPending)
        aNext = std::min(aNext, dueOf(nKey, rPending));
    return aNext;
}

// Drops both keys of the watch, including changes that are not due yet.
void DesktopKernelChanges::forget(int nWatch)
{
    for (bool bEntries : { true, false }) {
        m_aPending.erase(keyOf(nWatch, bEntries));
        m_aLastUpdate.erase(keyOf(nWatch, bEntries));
    }
}

} // namespace com::kel::vona::hierarchy
