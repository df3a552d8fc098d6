#pragma once

#include <sys/inotify.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace com::kel::vona::hierarchy {

// What the kernel said about one watched directory since its last update.
struct DirectoryChanges {
    // Entry: came, went or moved; Arrived: another file may now have the name.
    enum : unsigned { Data = 1, Attributes = 2, Entry = 4, Arrived = 8 };

    // Entries came, went or moved: the directory must be read again.
    bool bEntries = false;
    // The directory itself changed its attributes, went or moved.
    bool bSelf = false;
    // Events were lost: anything may have changed.
    bool bLost = false;
    // Names of entries touched, with what happened to them (the flags above).
    std::map<std::string, unsigned> aNames;
    // Renames within the directory, old name then new name, in order.
    std::vector<std::pair<std::string, std::string>> aRenames;
};

// The changes that kernel notification events report, gathered per watch, and
// when each watch is due for its update. A watch is due at once, unless its
// last update, a moment ago, took a burst of events: then it waits out the
// coalescing window, so that a burst costs one update per window while single
// changes are never held back. Each further burst update in a row doubles the
// wait, up to a few windows: an update of a large folder reads its directory,
// which the kernel locks against the creates of the burst. A wait ends a
// window after the last of its events: the end of a burst is not held back.
class DesktopKernelChanges {
public:
    using Clock = std::chrono::steady_clock;

    explicit DesktopKernelChanges(Clock::duration aWindow);

    // What a read said beyond the changes it brought.
    struct Notes {
        // The kernel's queue overflowed: events were lost.
        bool bOverflow = false;
        // Watches that the kernel has taken away (their directory went).
        std::vector<int> aGone;
    };

    // Takes the events of one read.
    Notes addEvents(const char* pBuffer, std::size_t nLength, Clock::time_point aNow);
    // Every watch of the list is to be updated whole, now.
    void addOverflow(const std::vector<int>& rWatches, Clock::time_point aNow);

    // The watches due by aNow with their changes, taken out.
    std::vector<std::pair<int, DirectoryChanges>> takeDue(Clock::time_point aNow);
    bool empty() const { return m_aPending.empty(); }
    Clock::time_point nextDue() const;
    void forget(int nWatch);

private:
    struct Pending {
        DirectoryChanges aChanges;
        Clock::time_point aDue;
        Clock::time_point aLastEvent;
        // A move out seen whose move in (same cookie) may follow.
        std::unordered_map<std::uint32_t, std::string> aMovedFrom;
        std::size_t nEvents = 0;
    };
    struct LastUpdate {
        Clock::time_point aWhen;
        // Burst updates in a row, up to this one; 0 when it was no burst.
        unsigned nBursts;
    };

    // A watch's folder entries, or its entries' own changes.
    using Key = long long;
    static Key keyOf(int nWatch, bool bEntries);
    static int watchOf(Key nKey) { return int(nKey / 2); }
    static bool isEntries(Key nKey) { return nKey % 2 == 0; }

    void addEvent(const inotify_event& rEvent, Clock::time_point aNow);
    Pending& pendingFor(Key nKey, Clock::time_point aNow);
    Clock::time_point dueOf(Key nKey, const Pending& rPending) const;
    // Takes out of a watch's own changes those that its entries' update,
    // due with them, reads anyway.
    static void dropArrived(const DirectoryChanges& rEntries, DirectoryChanges& rOwn);
    // How long a watch waits after its last update.
    Clock::duration waitAfter(const LastUpdate& rLast) const;

    Clock::duration m_aWindow;
    std::unordered_map<Key, Pending> m_aPending;
    std::unordered_map<Key, LastUpdate> m_aLastUpdate;
};

} // namespace com::kel::vona::hierarchy
