// An owned file descriptor, closed on destruction.
#include <vona/FileDescriptor.hpp>

#include <cerrno>
#include <unistd.h>
#include <utility>

namespace com::kel::vona {

FileDescriptor::FileDescriptor(FileDescriptor&& rOther) noexcept
    : m_nFd(std::exchange(rOther.m_nFd, -1))
{
}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& rOther) noexcept
{
    if (this != &rOther) {
        close();
        m_nFd = std::exchange(rOther.m_nFd, -1);
    }
    return *this;
}

FileDescriptor::~FileDescriptor() { close(); }

int FileDescriptor::close()
{
    if (m_nFd < 0)
        return 0;
    // Linux releases the descriptor even when close reports an error, so it
    // must never be retried.
    const int nResult = ::close(std::exchange(m_nFd, -1));
    return nResult == 0 || errno == EINTR ? 0 : errno;
}

int FileDescriptor::release() { return std::exchange(m_nFd, -1); }

} // namespace com::kel::vona
