// Makes the missing parent directories of a path and can take them back.
#include "ParentDirectories.hpp"

#include <vona/Path.hpp>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace com::kel::vona::hierarchy::filehelper {

int ParentDirectories::create(const std::string& rItemPath)
{
    return createDirectory(dirnameOf(rItemPath));
}

int ParentDirectories::createDirectory(const std::string& rDir)
{
    struct stat aStat;
    if (::stat(rDir.c_str(), &aStat) == 0)
        return S_ISDIR(aStat.st_mode) ? 0 : ENOTDIR;
    if (errno != ENOENT)
        return errno;
    const std::string aParent = dirnameOf(rDir);
    if (aParent == rDir)
        return ENOENT;
    if (const int nError = createDirectory(aParent))
        return nError;
    if (::mkdir(rDir.c_str(), 0777) != 0)
        return errno == EEXIST ? 0 : errno; // made meanwhile by someone else: not ours
    m_aMade.push_back(rDir);
    return 0;
}

void ParentDirectories::rollback()
{
    for (auto it = m_aMade.rbegin(); it != m_aMade.rend(); ++it)
        ::rmdir(it->c_str());
    m_aMade.clear();
}

} // namespace com::kel::vona::hierarchy::filehelper
