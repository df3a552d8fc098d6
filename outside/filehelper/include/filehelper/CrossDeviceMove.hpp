#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <vona/Types.hpp>

namespace com::kel::vona::hierarchy {

// Moves or copies an item where a rename cannot (another file system)
// without ever losing anything. Two steps, so that a caller can record the
// copy (a trash index, say) before the source goes:
//
// copy() builds the whole item (files, directories, links as links, modes,
// times, user extended attributes, owner and group where the process may)
// under a locked ".vona-tmp-" name beside the destination, puts it on disk
// and renames it into place without replacing anything, creating missing
// parent directories. On failure or abort the temporary copy and the
// parents it made are removed and the source is untouched. A process killed
// meanwhile leaves the source whole and an unlocked temporary that the next
// copy or write into that folder removes.
//
// removeSource() then removes from the source only what was copied: an
// entry only while its device, inode, size and times are what the copy
// read, a directory only when it is empty afterwards. Anything new or
// changed since stays in place and is listed in leftInPlace().
//
// Paths are 8-bit (system encoding); results are system error numbers.
class CrossDeviceMove {
public:
    // Bytes of file data copied so far out of the total; called on the
    // copying thread.
    using Progress = std::function<void(std::uint64_t nDone, std::uint64_t nTotal)>;

    CrossDeviceMove(std::string aSource, std::string aDestination);
    ~CrossDeviceMove();
    CrossDeviceMove(const CrossDeviceMove&) = delete;
    CrossDeviceMove& operator=(const CrossDeviceMove&) = delete;

    void setProgress(Progress aProgress);
    // The copy stops soon after *pAbort becomes true (set from any thread)
    // and fails with ECANCELED, leaving no destination.
    void setAbortFlag(const std::atomic<bool>* pAbort);
    // The same with a check of the caller's, asked on the copying thread
    // between entries and chunks of data.
    void setAbortCheck(std::function<bool()> aAborted);
    // The folders that hold the source and the destination, where the caller has them open
    // (borrowed: kept open by the caller for the time of the move). They are used in place of
    // the paths' folders, which are then never looked up again, so that a folder that was
    // checked and then swapped for a link is not followed. A given destination folder has no
    // parents to make.
    void setSourceFolder(int nFolder) { m_nSourceFolder = nFolder; }
    void setDestinationFolder(int nFolder) { m_nDestinationFolder = nFolder; }

    // 0 when the complete copy is in place. EEXIST when the destination is
    // taken, EINVAL when it lies inside the source directory, EISDIR for a
    // directory without bRecursive, or the error met (failedEntry() names
    // the entry below the top that could not be copied, a device node the
    // process may not make, say).
    vona::Int32 copy(bool bRecursive = true);
    // After a successful copy: 0 when the source is gone; otherwise the
    // first error met, or ENOTEMPTY when entries stayed only because they
    // were new or changed. Either way leftInPlace() names what stayed.
    vona::Int32 removeSource();
    // Both steps: the copy's error (nothing changed), else removeSource's.
    vona::Int32 move();
    // Finishes the removal of a source whose complete copy is in place at
    // the destination when the process that copied was killed before its
    // removeSource was done: an entry goes only where the copy holds the
    // same kind of entry at the same place with the same size and
    // modification time to the nanosecond (a link: the same target), a
    // folder only when empty afterwards. Results as for removeSource; 0
    // when the source is gone already, ENOENT without a destination.
    vona::Int32 finishRemoval();

    // Removes what copies to the destination's folder left when their process was killed while
    // copying (their partial temporaries; a live copy's is never touched). 0, or the error
    // met opening the folder; a missing folder holds nothing.
    vona::Int32 removeAbandonedCopies();

    // Whether the copy is in place at the destination.
    bool copied() const { return m_bCopied; }
    // Absolute paths of the source entries that removeSource left: new,
    // changed or not removable ones, not the folders that stayed only
    // because they hold one.
    const std::vector<std::string>& leftInPlace() const { return m_aLeftInPlace; }
    // After a failed copy: the source entry below the top that could not be
    // copied, as a path from the source's folder ("item/sub/fifo"); empty
    // when the failure was the top's own.
    const std::string& failedEntry() const { return m_aFailedEntry; }

private:
    int copyIntoPlace(bool bRecursive);

    struct Manifest;

    std::string m_aSource;
    std::string m_aDestination;
    int m_nSourceFolder = -1;
    int m_nDestinationFolder = -1;
    Progress m_aProgress;
    std::function<bool()> m_aAborted;
    std::unique_ptr<Manifest> m_pManifest;
    bool m_bCopied = false;
    std::vector<std::string> m_aLeftInPlace;
    std::string m_aFailedEntry;
};

} // namespace com::kel::vona::hierarchy
