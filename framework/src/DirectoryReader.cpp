// Reads the entries of an open directory, leaving out "." and "..".
#include <vona/DirectoryReader.hpp>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace com::kel::vona {

DirectoryReader::DirectoryReader(int nDirFd)
{
    if (nDirFd < 0) {
        // errno is still that of the call that failed to open the directory, so the reader must be
        // made right after it. EBADF stands in when errno is 0.
        m_nOpenError = errno ? errno : EBADF;
        return;
    }
    // On success the stream owns the descriptor, and closedir() closes both. On failure it does
    // not, so it is closed here, after errno has been saved from close().
    m_pDir = ::fdopendir(nDirFd);
    if (!m_pDir) {
        m_nOpenError = errno;
        ::close(nDirFd);
    }
}

DirectoryReader::~DirectoryReader()
{
    if (m_pDir)
        ::closedir(m_pDir);
}

int DirectoryReader::fd() const { return m_pDir ? ::dirfd(m_pDir) : -1; }

const dirent* DirectoryReader::next()
{
    if (!m_pDir)
        return nullptr;
    for (;;) {
        // readdir() returns null at the end and on an error alike; clearing errno first lets
        // m_nReadError be 0 for a plain end.
        errno = 0;
        const dirent* pEntry = ::readdir(m_pDir);
        if (!pEntry) {
            m_nReadError = errno;
            return nullptr;
        }
        if (std::strcmp(pEntry->d_name, ".") != 0 && std::strcmp(pEntry->d_name, "..") != 0)
            return pEntry;
    }
}

} // namespace com::kel::vona
