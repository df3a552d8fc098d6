// The record of what a tree copy read, and whether an entry is still that.
#include "CopyManifest.hpp"

namespace com::kel::vona::hierarchy::filehelper {

namespace {

bool sameTime(const struct timespec& rA, const struct timespec& rB)
{
    return rA.tv_sec == rB.tv_sec && rA.tv_nsec == rB.tv_nsec;
}

} // namespace

bool CopyManifest::Entry::matches(const struct stat& rNow) const
{
    if (rNow.st_dev != nDevice || rNow.st_ino != nInode
        || (rNow.st_mode & S_IFMT) != (nMode & S_IFMT))
        return false;
    if (isDirectory())
        return true;
    if (rNow.st_size != nSize || !sameTime(rNow.st_mtim, aModified))
        return false;
    // The change time also moves on a change of mode or owner, which the
    // copy would otherwise lose; but removing one name of a file with
    // several moves it too, so it cannot judge those.
    return nLinks > 1 || sameTime(rNow.st_ctim, aChanged);
}

void CopyManifest::add(const std::string& rName, const struct stat& rStat) { record(rName, rStat); }

void CopyManifest::enter(const std::string& rName, const struct stat& rStat)
{
    m_aOpen.push_back(record(rName, rStat));
}

void CopyManifest::leave()
{
    if (!m_aOpen.empty())
        m_aOpen.pop_back();
}

CopyManifest::Entry* CopyManifest::record(const std::string& rName, const struct stat& rStat)
{
    auto pEntry = std::make_unique<Entry>();
    pEntry->nDevice = rStat.st_dev;
    pEntry->nInode = rStat.st_ino;
    pEntry->nMode = rStat.st_mode;
    pEntry->nSize = rStat.st_size;
    pEntry->nLinks = rStat.st_nlink;
    pEntry->aModified = rStat.st_mtim;
    pEntry->aChanged = rStat.st_ctim;
    Entry* pMade = pEntry.get();
    if (m_aOpen.empty())
        m_pTop = std::move(pEntry);
    else
        m_aOpen.back()->aChildren[rName] = std::move(pEntry);
    return pMade;
}

} // namespace com::kel::vona::hierarchy::filehelper
