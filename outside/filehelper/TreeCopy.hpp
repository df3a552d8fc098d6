#pragma once

#include "CopyControl.hpp"
#include "CopyManifest.hpp"

#include <sys/stat.h>

namespace com::kel::vona::hierarchy::filehelper {

// Copies one entry of an open directory to a new entry of another: regular
// files with their data, directories with everything in them, links as
// links; modes, modification times and user extended attributes are kept,
// and the owner and group where the process may set them (as cp -a does);
// data is on disk (fsync) before it returns 0. The new entry is created exclusively; what was made
// before a failure stays for the caller to remove.
class TreeCopy {
public:
    // pManifest, when given, records every entry copied; pControl, when
    // given, hears of the bytes copied and can stop the copy (ECANCELED).
    explicit TreeCopy(
        bool bRecursive, CopyManifest* pManifest = nullptr, CopyControl* pControl = nullptr)
        : m_bRecursive(bRecursive)
        , m_pManifest(pManifest)
        , m_pControl(pControl)
    {
    }

    int copyEntry(int nSrcDir, const char* pSrcName, int nDestDir, const char* pDestName);
    // Whether the last copyEntry created its top-level entry, i.e. whether
    // there is anything of ours to remove after a failure.
    bool madeTop() const { return m_bMadeTop; }

private:
    int copyItem(int nSrcDir, const char* pSrcName, int nDestDir, const char* pDestName, bool bTop);
    int copyFile(int nSrcDir, const char* pSrcName, int nDestDir, const char* pDestName, bool bTop);
    int copyDirectory(int nSrcDir, const char* pSrcName, const struct stat& rStat, int nDestDir,
        const char* pDestName, bool bTop);
    int copyLink(int nSrcDir, const char* pSrcName, const struct stat& rStat, int nDestDir,
        const char* pDestName, bool bTop);
    // Takes over nSrcFd.
    int copyContents(int nSrcFd, int nDestFd);

    bool m_bRecursive;
    CopyManifest* m_pManifest;
    CopyControl* m_pControl;
    bool m_bMadeTop = false;
};

} // namespace com::kel::vona::hierarchy::filehelper
