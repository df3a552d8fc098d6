#pragma once

#include "filehelper/CrossDeviceMove.hpp"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <vona/Types.hpp>

namespace com::kel::vona::hierarchy {

// Moves an item to a name that is not taken, or copies it there: by a rename
// where source and destination share a file system; otherwise, and for a
// copy, by a copy that is put into place only when complete (CrossDeviceMove),
// after which a move removes from the source exactly what was copied, never
// what is new or changed since. Missing parent directories of the
// destination are created. Nothing is ever replaced or merged into.
//
//     ItemMove aMove(aFrom, aTo);
//     aMove.setAbortCheck(...); aMove.setProgress(...);
//     Int32 nError = aMove.run();            // place() + removeSource()
//
// A caller that must record the copy before the source goes (a trash's
// journal) calls place(), then removeSource() itself. Paths are 8-bit (system
// encoding); results are system error numbers.
class ItemMove {
public:
    using Progress = CrossDeviceMove::Progress;

    ItemMove(std::string aSource, std::string aDestination);
    ~ItemMove();
    ItemMove(const ItemMove&) = delete;
    ItemMove& operator=(const ItemMove&) = delete;

    // A copy: the source stays as it is, and no rename is tried.
    void keepSource() { m_bKeepSource = true; }
    // Bytes of file data copied out of the total; not called for a rename.
    void setProgress(Progress aProgress) { m_aProgress = std::move(aProgress); }
    // Asked on the moving thread before the rename and between entries and
    // chunks of a copy; true stops the work with ECANCELED, nothing changed.
    void setAbortCheck(std::function<bool()> aAborted) { m_aAborted = std::move(aAborted); }
    // The folders that hold the source and the destination, already open; see
    // CrossDeviceMove::setSourceFolder. Both the rename and a copy go through them.
    void setSourceFolder(int nFolder) { m_nSourceFolder = nFolder; }
    void setDestinationFolder(int nFolder) { m_nDestinationFolder = nFolder; }
    // Called once, right before a copy first starts to make anything.
    void setBeforeCopy(std::function<void()> aBeforeCopy)
    {
        m_aBeforeCopy = std::move(aBeforeCopy);
    }

    // Puts the whole item at the destination: 0, or the error with nothing
    // changed (EEXIST: the destination is taken; ENOENT: no source; EINVAL:
    // a folder into itself; ECANCELED: aborted). May be called again after
    // a failure, as a retry.
    vona::Int32 place();
    // Whether place() copied: a move's source is then still there.
    bool copied() const { return m_pCopy && m_pCopy->copied(); }
    // After a move that copied: removes from the source what the copy took.
    // 0 when the source is gone; ENOTEMPTY when only new or changed entries
    // stayed; else the first error. leftInPlace() names what stayed. Does
    // nothing (0) after a rename or for a copy. May be called again.
    vona::Int32 removeSource();
    // place(), then removeSource().
    vona::Int32 run();

    const std::vector<std::string>& leftInPlace() const;
    // After a copy that failed below the top of the item: the entry that
    // could not be copied, as a path from the source's folder ("m2/fifo").
    const std::string& failedEntry() const;

private:
    vona::Int32 rename();
    vona::Int32 copy();
    bool aborted() const { return m_aAborted && m_aAborted(); }

    std::string m_aSource;
    std::string m_aDestination;
    int m_nSourceFolder = -1;
    int m_nDestinationFolder = -1;
    bool m_bKeepSource = false;
    Progress m_aProgress;
    std::function<bool()> m_aAborted;
    std::function<void()> m_aBeforeCopy;
    std::unique_ptr<CrossDeviceMove> m_pCopy;
};

} // namespace com::kel::vona::hierarchy
