#pragma once

#include <sys/types.h>

namespace com::kel::vona::hierarchy::filehelper {

// Removes one entry of an open directory: a file or link by unlinking it, a
// directory with everything below it. The walk goes by descriptors opened
// with O_NOFOLLOW, so a link met anywhere is removed and never followed, and
// a directory renamed or swapped for a link meanwhile cannot lead it out of
// the tree. It does not descend into another mounted file system (EXDEV).
class TreeRemoval {
public:
    // bOwnTree: the tree is one this library made, so directories it left
    // without write permission may be opened up to be emptied.
    explicit TreeRemoval(bool bOwnTree)
        : m_bOwnTree(bOwnTree)
    {
    }

    // 0, or the first error met; removal goes on past errors as far as it
    // can, like rm -r.
    int removeEntry(int nDir, const char* pName);

private:
    int removeDirectory(int nDir, const char* pName);
    // Takes over nDirFd.
    int removeContents(int nDirFd);
    int removeChild(int nDirFd, const char* pName, unsigned char nType);

    bool m_bOwnTree;
    dev_t m_nDevice = 0;
    bool m_bDeviceKnown = false;
};

} // namespace com::kel::vona::hierarchy::filehelper
