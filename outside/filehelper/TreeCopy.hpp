#pragma once

#include "CopyControl.hpp"
#include "CopyManifest.hpp"

#include <dirent.h>
#include <map>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace com::kel::vona::hierarchy::filehelper {

// Copies one entry of an open directory to a new entry of another: regular
// files with their data, directories with everything in them, links as
// links, pipes, sockets and device nodes as new ones of the same kind, and
// names of one file within the tree (hard links) as names of one new file;
// modes, modification times and user extended attributes are kept, and the
// owner and group where the process may set them (as cp -a does); data is on
// disk (fsync) before it returns 0. The new entry is created exclusively;
// what was made before a failure stays for the caller to remove.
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
    // After a failure below the top entry: the source entry that could not
    // be copied, as a path from the top's folder ("item/sub/fifo").
    const std::string& failedEntry() const { return m_aFailedEntry; }

private:
    // nType: the kind the directory listing gave (DT_REG...), or DT_UNKNOWN.
    int copyItem(int nSrcDir, const char* pSrcName, int nDestDir, const char* pDestName, bool bTop,
        unsigned char nType = DT_UNKNOWN);
    int copyByKind(
        int nSrcDir, const char* pSrcName, int nDestDir, const char* pDestName, bool bTop);
    int copyFile(int nSrcDir, const char* pSrcName, int nDestDir, const char* pDestName, bool bTop);
    int copyDirectory(int nSrcDir, const char* pSrcName, const struct stat& rStat, int nDestDir,
        const char* pDestName, bool bTop);
    int copyLink(int nSrcDir, const char* pSrcName, const struct stat& rStat, int nDestDir,
        const char* pDestName, bool bTop);
    int copyNode(const char* pSrcName, const struct stat& rStat, int nDestDir,
        const char* pDestName, bool bTop);
    // Where a file with several names was met before, gives pDestName to its
    // copy: 0, or -1 when this is the first name met (the caller copies).
    int linkToCopied(const struct stat& rStat, int nDestDir, const char* pDestName, bool bTop);
    void rememberCopied(const struct stat& rStat, const char* pDestName, bool bTop);
    // The path of pName in the directory being filled, from the top's folder.
    std::string below(const std::string& rTop, const char* pName) const;
    // Takes over nSrcFd.
    int copyContents(int nSrcFd, int nDestFd);

    bool m_bRecursive;
    CopyManifest* m_pManifest;
    CopyControl* m_pControl;
    bool m_bMadeTop = false;
    std::string m_aFailedEntry;
    // The top entry's names and the directories entered below it.
    std::string m_aSourceTop;
    std::string m_aDestTop;
    int m_nTopDir = -1;
    std::vector<std::string> m_aEntered;
    // Files with several names, by device and inode: the path of their copy
    // from the destination's top folder.
    std::map<std::pair<dev_t, ino_t>, std::string> m_aCopiedLinks;
    // For the data the kernel does not move itself.
    std::vector<char> m_aBuffer;
};

} // namespace com::kel::vona::hierarchy::filehelper
