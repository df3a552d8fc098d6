#pragma once

#include <sys/stat.h>

namespace com::kel::vona::hierarchy::filehelper {

// Copies one entry of an open directory to a new entry of another: regular
// files with their data, directories with everything in them, links as
// links; modes and modification times are kept, data is on disk (fsync)
// before it returns 0. The new entry is created exclusively; what was made
// before a failure stays for the caller to remove.
class TreeCopy {
public:
    explicit TreeCopy(bool bRecursive)
        : m_bRecursive(bRecursive)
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
    bool m_bMadeTop = false;
};

} // namespace com::kel::vona::hierarchy::filehelper
