#pragma once

#include "CopyManifest.hpp"

#include <string>
#include <vector>

namespace com::kel::vona::hierarchy::filehelper {

// Removes from a copy's source exactly what the copy took: an entry goes
// only while it is still the one recorded in the manifest, in the state it
// was copied in; a directory goes only when it is empty afterwards. The walk
// goes by descriptors opened with O_NOFOLLOW, so nothing swapped in can
// lead it elsewhere. Whatever is new, changed or cannot be removed stays
// where it is and is listed.
class CopiedRemoval {
public:
    explicit CopiedRemoval(const CopyManifest& rManifest)
        : m_rManifest(rManifest)
    {
    }

    // rPath names the entry pName of nDir, for the list of what stayed.
    // 0, or the first error met; the walk goes on past errors.
    int removeEntry(int nDir, const char* pName, const std::string& rPath);
    // The entries left in place (new, changed or not removable), not the
    // directories that stayed only because they hold one.
    const std::vector<std::string>& leftInPlace() const { return m_aLeft; }

private:
    int removeItem(
        int nDir, const char* pName, const CopyManifest::Entry& rEntry, const std::string& rPath);
    int removeDirectory(
        int nDir, const char* pName, const CopyManifest::Entry& rEntry, const std::string& rPath);
    // Takes over nDirFd.
    int removeContents(int nDirFd, const CopyManifest::Entry& rEntry, const std::string& rPath);
    int leave(const std::string& rPath, int nError);

    const CopyManifest& m_rManifest;
    std::vector<std::string> m_aLeft;
};

} // namespace com::kel::vona::hierarchy::filehelper
