#pragma once

#include <cstdint>
#include <functional>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace com::kel::vona {

// Removes one entry of an open directory: a file or link by unlinking it, a
// directory with everything below it. The walk goes by descriptors opened
// with O_NOFOLLOW, so a link met anywhere is removed and never followed, and
// a directory renamed or swapped for a link meanwhile cannot lead it out of
// the tree. It does not descend into another mounted file system (EXDEV).
// However deep the tree, it holds a bounded number of descriptors: past that
// depth the folders above are closed and reopened on the way back by "..",
// which must still be the folder that was left (device and inode), as rm does.
class TreeRemoval {
public:
    // Hears the size of each file or link removed, in bytes.
    using Observer = std::function<void(std::uint64_t nBytes)>;

    // bOwnTree: the tree is the caller's to remove whole (one it made, or an
    // item of the user's trash), so directories without write permission for
    // their owner may be opened up to be emptied.
    explicit TreeRemoval(bool bOwnTree, Observer aObserver = {})
        : m_bOwnTree(bOwnTree)
        , m_aObserver(std::move(aObserver))
    {
    }

    // The file system the walk stays on; else the one of the first directory it opens.
    void stayOn(dev_t nDevice)
    {
        m_nDevice = nDevice;
        m_bDeviceKnown = true;
    }

    // 0, or the first error met; removal goes on past errors as far as it
    // can, like rm -r.
    int removeEntry(int nDir, const char* pName);

private:
    struct Level;

    int unlinkObserved(int nDir, const char* pName);
    int removeDirectory(int nDir, const char* pName);
    // Opens the directory pName of nDir as a level of the walk: 0, a negative
    // number when it turned out to be no directory and was unlinked instead,
    // or the error.
    int enter(int nDir, const char* pName, Level& rLevel);
    // Takes the next entry of the deepest level: unlinks it, or enters it.
    void step(std::vector<Level>& rLevels, int& rFirstError);
    // The deepest level is read through: removes it from its parent, which
    // is reopened first where it was closed.
    int leave(std::vector<Level>& rLevels, int nTopDir, const char* pTopName);
    static int reopenAbove(const Level& rBelow, Level& rAbove);
    static void closeShallowLevels(std::vector<Level>& rLevels);

    bool m_bOwnTree;
    Observer m_aObserver;
    dev_t m_nDevice = 0;
    bool m_bDeviceKnown = false;
};

} // namespace com::kel::vona
