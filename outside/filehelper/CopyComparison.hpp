#pragma once

#include "CopyManifest.hpp"

namespace com::kel::vona::hierarchy::filehelper {

// Rebuilds the manifest of a copy that is complete and in place, when the
// one made while copying is gone (the copying process was killed): an entry
// of the source is recorded only where the copy holds the same kind of
// entry at the same place with the same size and modification time to the
// nanosecond (a link: the same target), and only when the source has not
// changed since the copy was made (its change time is not later than the
// copy's). What the copy cannot vouch for is
// left out, so a removal by the manifest keeps it.
class CopyComparison {
public:
    explicit CopyComparison(CopyManifest& rManifest)
        : m_rManifest(rManifest)
    {
    }

    void compare(int nSrcDir, const char* pSrcName, int nCopyDir, const char* pCopyName);

private:
    void compareDirectory(int nSrcDir, const char* pSrcName, int nCopyDir, const char* pCopyName);

    CopyManifest& m_rManifest;
};

} // namespace com::kel::vona::hierarchy::filehelper
