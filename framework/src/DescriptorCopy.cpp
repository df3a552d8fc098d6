// DescriptorCopy: moving bytes between descriptors inside the kernel.
#include <vona/DescriptorCopy.hpp>

#include <vona/Errno.hpp>

#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>

namespace com::kel::vona {

namespace {

mode_t kindOf(int nFd)
{
    struct stat aStat;
    return ::fstat(nFd, &aStat) == 0 ? aStat.st_mode & S_IFMT : 0;
}

// A pipe holds 64 KiB unless asked for more: a splice into it then moves 16 pages and its
// reader wakes for each. A megabyte, what an unprivileged process may ask by default, lets
// both ends move more at a time. Only ever raised; a refusal leaves the pipe as it was.
void widenPipe(int nFd)
{
    constexpr int nWanted = 1 << 20;
    const int nSize = ::fcntl(nFd, F_GETPIPE_SZ);
    if (nSize >= 0 && nSize < nWanted)
        ::fcntl(nFd, F_SETPIPE_SZ, nWanted);
}

} // namespace

// Only from a regular file or a pipe: their end stays an end, so the reads after the kernel's
// last move see it again. A terminal's end of input (Ctrl-D) is read once and gone.
DescriptorCopy::DescriptorCopy(int nIn, int nOut)
    : DescriptorCopy(nIn, kindOf(nIn), nOut, kindOf(nOut))
{
}

DescriptorCopy::DescriptorCopy(int nIn, mode_t nInKind, int nOut, mode_t nOutKind)
    : m_nIn(nIn)
    , m_nOut(nOut)
    , m_eWay(Way::Done)
{
    if (nInKind == S_IFIFO || (nInKind == S_IFREG && nOutKind == S_IFIFO))
        m_eWay = Way::Splice;
    else if (nInKind == S_IFREG)
        m_eWay = nOutKind == S_IFREG ? Way::CopyRange : Way::SendFile;
    if (m_eWay == Way::Splice && nOutKind == S_IFIFO)
        widenPipe(nOut);
}

long DescriptorCopy::moveOnce(std::size_t nMax) const
{
    switch (m_eWay) {
    case Way::CopyRange:
        return retryOnInterrupt(::copy_file_range, m_nIn, nullptr, m_nOut, nullptr, nMax, 0u);
    case Way::Splice:
        return retryOnInterrupt(
            ::splice, m_nIn, nullptr, m_nOut, nullptr, nMax, unsigned(SPLICE_F_MOVE));
    case Way::SendFile:
        return retryOnInterrupt(::sendfile, m_nOut, m_nIn, nullptr, nMax);
    case Way::Done:
        break;
    }
    return 0;
}

std::size_t DescriptorCopy::move(std::size_t nMax)
{
    while (m_eWay != Way::Done) {
        const long nMoved = moveOnce(nMax);
        if (nMoved > 0)
            return static_cast<std::size_t>(nMoved);
        // Between two files on different file systems (or where the file system has no copy of
        // its own) sendfile still moves the bytes in the kernel; everything else ends this way.
        m_eWay = nMoved < 0 && m_eWay == Way::CopyRange ? Way::SendFile : Way::Done;
    }
    return 0;
}

} // namespace com::kel::vona
