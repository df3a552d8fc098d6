#pragma once

#include <cstdint>
#include <functional>
#include <sys/types.h>
#include <utility>

namespace com::kel::vona {

// Removes one entry of an open directory: a file or link by unlinking it, a
// directory with everything below it. The walk goes by descriptors opened
// with O_NOFOLLOW, so a link met anywhere is removed and never followed, and
// a directory renamed or swapped for a link meanwhile cannot lead it out of
// the tree. It does not descend into another mounted file system (EXDEV).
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
    int unlinkObserved(int nDir, const char* pName);
    int removeDirectory(int nDir, const char* pName);
    // Takes over nDirFd.
    int removeContents(int nDirFd);
    int removeChild(int nDirFd, const char* pName, unsigned char nType);

    bool m_bOwnTree;
    Observer m_aObserver;
    dev_t m_nDevice = 0;
    bool m_bDeviceKnown = false;
};

} // namespace com::kel::vona
