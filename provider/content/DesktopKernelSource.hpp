#pragma once

#include "content/DesktopKernelChanges.hpp"
#include "content/DesktopKernelWatches.hpp"

#include <vona/Condition.hpp>
#include <vona/Mutex.hpp>

#include <atomic>
#include <unordered_set>

namespace com::kel::vona::hierarchy {

class DesktopContent;

// Kernel notification (inotify) beside the polling change notifier: one
// descriptor for the process and a thread of its own that reads it while
// anything is watched. A change in a watched directory runs, within
// milliseconds, the update that the polling pass would run later for the
// content concerned (while a burst is gathered anywhere, within its wait: at
// most 24 ms); the pass stays as the safety net for what the kernel cannot
// tell (a lost queue, a refused watch, a file system without notification).
//
// Runs while the change notifier is on, unless VONA_NOTIFY_KERNEL=0 or the
// setting Notify-Kernel=false says otherwise. VONA_NOTIFY_KERNEL_WATCHES
// bounds the number of watched directories; past it, polling alone serves.
class DesktopKernelSource {
public:
    // A folder that was read for someone, or a content that gained a
    // listener: its directory (a folder's own, another content's parent) is
    // watched from now on. Cheap when it is already.
    static void notice(DesktopContent* pContent);
    // The content goes: its watch goes with the last content that needs it.
    static void forget(DesktopContent* pContent);

    // For tests: every read counts as a lost queue.
    static void setForcedOverflow(bool bForced);

private:
    DesktopKernelSource(int nInotify, int nWake, std::size_t nBudget);

    // The source, started on the first call that finds it wanted; null while
    // it is off (or cannot run).
    static DesktopKernelSource* instance();
    static DesktopKernelSource* open();
    // Under m_aMutex: a thread runs while something is watched. It is told
    // to end, never waited for (the last content may go on it).
    void keepThreadWhileWatching();
    void wake();
    void shutDown();

    // Under m_aMutex: whether the content is watched already, or was refused.
    bool isDecided(const DesktopContent* pContent) const;
    void watch(DesktopContent* pContent);
    void run();
    bool goOn();
    void readEvents();
    void update(int nWatch, const DirectoryChanges& rChanges);

    // Guards the watch table; a leaf lock: nothing is called out under it.
    Mutex m_aMutex;
    DesktopKernelWatches m_aWatches;
    std::unordered_set<const DesktopContent*> m_aRefused;
    // The reading thread's own.
    DesktopKernelChanges m_aChanges;
    std::vector<int> m_aGone;

    int m_nInotify;
    int m_nWake;
    // Under m_aMutex.
    bool m_bThreadWanted = false;
    bool m_bThreadRunning = false;
    Condition m_aThreadEnded;

    static std::atomic<bool> s_bForcedOverflow;

    friend struct KernelSourceShutdown;
};

} // namespace com::kel::vona::hierarchy
